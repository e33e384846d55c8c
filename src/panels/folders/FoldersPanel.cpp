/*
 * Builds the FOLDERS page: four header labels, the clear-all button, and sixteen FolderOptions
 * rows that share the pad display and one DesktopOpener. The panel listens to the folders tree so
 * that counts finishing later refresh the status message. It spreads dropped folders over the
 * empty slots through the rows' addDirectory, saves after each load, and reports all refusals
 * together at the end.
 */
#include "panels/folders/FoldersPanel.h"

#include "app/MasterLf.h"
#include "app/PageFrame.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/FolderSlots.h"
#include "panels/folders/PadDisplay.h"
#include "panels/folders/RefusedFolders.h"

FoldersPanel::FoldersPanel (juce::ValueTree appData, MasterLf& masterLf, std::shared_ptr<PadDisplay>& padDisplay)
    : lf (masterLf)
{
    // A failure to open a folder on the desktop shows in the status line.
    desktopOpener.onFailure = [&masterLf] (const juce::String& message) { masterLf.sendMessage (message); };
    padsHeader = std::make_unique<HeaderLabel> (lf);
    foldersHeader = std::make_unique<HeaderLabel> (lf);
    totalLabel = std::make_unique<HeaderLabel> (lf);
    storageLabel = std::make_unique<HeaderLabel> (lf);

    createLabel (*padsHeader, "PADS",
                 "Shows which Pads each folder is assigned to. \n\n When multiple folders are assigned to the same pads one will randomly be chosen");
    createLabel (*foldersHeader, "DROPPED FOLDERS     (DROP MULTIPLE FOLDERS HERE)",
                 "Dropping Multiple folders here will add them to successive empty slots");
    createLabel (*totalLabel, {}, "Shows total Wavs/Aiff files found");
    createLabel (*storageLabel, {}, "Shows how much storage space the samples use");

    totalLabel->justify = HeaderLabel::justifyLeft;
    storageLabel->justify = HeaderLabel::justifyLeft;

    appTree = appData;
    foldersTree = appTree.getChildWithName (iPreset).getChildWithName (iFolders);

    foldersTree.addListener (this);
    // The two total labels follow the folders node's own count properties, so they update whenever
    // those properties are rewritten.
    totalLabel->text.referTo (foldersTree.getPropertyAsValue (iWavTotal, nullptr));
    storageLabel->text.referTo (foldersTree.getPropertyAsValue (iBytesDisplay, nullptr));

    // Counts stored in a settings file may be stale: the folders are counted afresh, off the
    // message thread, and a missing one counts 0 at once.
    for (auto slotNode : foldersTree)
    {
        const auto path = slotNode.getProperty (iDirPath);

        if (SettingsValue::toText (path).isNotEmpty())
            FolderSlots::measure (slotNode, SettingsValue::toFile (path), 0.0);
    }

    countBytes.getTotalBytes (foldersTree);
    countBytes.getTotalSamples (foldersTree);

    addAndMakeVisible (clearAllButton);
    clearAllButton.addListener (this);
    clearAllButton.setButtonText ("X");
    clearAllButton.setTooltip ("Clear all Folders");

    for (int i = 0; i < numRows; ++i)
    {
        rows.push_back (std::make_unique<FolderOptions> (appTree, i, padDisplay, lf, desktopOpener));
        addAndMakeVisible (*rows.back());
    }

    setSize (PageFrame::width, PageFrame::height);
}

FoldersPanel::~FoldersPanel()
{
    foldersTree.removeListener (this);
    clearAllButton.removeListener (this);
}

void FoldersPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Counts end off the message thread, after the load message was written.
    if (property == iBytesDisplay || property == iWavTotal)
        lf.refreshMessage();
}

void FoldersPanel::createLabel (HeaderLabel& label, const juce::String& text, const juce::String& tooltip)
{
    label.text.setValue (text);
    label.setTooltip (tooltip);
    label.backgroundStyle = 2;
    label.textStyle = 2;
    addAndMakeVisible (label);
}

void FoldersPanel::paint (juce::Graphics& g)
{
    PageFrame::paint (g, *this, lf);
}

void FoldersPanel::resized()
{
    if (PageFrame::restoreSize (*this))
        return;

    padsHeader->setBounds (20, 16, 426, 26);
    foldersHeader->setBounds (455, 16, 550, 26);
    totalLabel->setBounds (1015, 16, 80, 26);
    storageLabel->setBounds (1105, 16, 80, 26);
    clearAllButton.setBounds (1195, 16, lf.itemWidth, lf.itemHeight - 2);

    // Rows stack downward by rowHeight: for example, row 3 sits at y = 50 + 3 × 35 = 155.
    for (int i = 0; i < (int) rows.size(); ++i)
        rows[(size_t) i]->setBounds (rowX, rowY + i * rowHeight, getWidth(), rowHeight);
}

void FoldersPanel::buttonClicked (juce::Button* button)
{
    if (button != &clearAllButton)
        return;

    // No save request: the emptied slots reach the file with the next save or at exit.
    for (auto& row : rows)
    {
        row->removeFolder();
        // Totals are recounted after each row's removal, sixteen times in all.
        countBytes.getTotalBytes (foldersTree);
        countBytes.getTotalSamples (foldersTree);
    }
}

bool FoldersPanel::isInterestedInFileDrag (const juce::StringArray&)
{
    // Every drag is accepted; anything that is not a usable folder is refused later, during the
    // load.
    return true;
}

void FoldersPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // Each accepted folder takes the lowest empty slot at its turn, so the search for the
    // next one never needs to start below the number loaded so far.
    int loaded = 0;
    RefusedFolders refused;

    for (const auto& path : files)
    {
        const auto folder = SettingsValue::toFile (path);

        // Once all sixteen rows are loaded, any remaining paths are skipped without a refusal.
        if (loaded >= numRows || folder == juce::File())
            continue;

        for (int slot = loaded; slot < numRows; ++slot)
        {
            if (SettingsValue::toText (foldersTree.getChild (slot).getProperty (iDirPath)).isNotEmpty())
                continue;

            if (rows[(size_t) slot]->addDirectory (folder, &refused))
            {
                lf.save();
                ++loaded;
            }

            // The search stops at the first empty slot whether or not the folder loaded, so a
            // refused folder leaves that slot for the next path. Example: with slots 0 and 2 full
            // and folders A and B dropped, A goes to slot 1, and B searches from slot 1 and lands
            // in slot 3.
            break;
        }
    }

    // The refusals outweigh the last load's message: the loaded folders show in their rows.
    if (! refused.isEmpty())
        refused.sendTo (lf);
}

void FoldersPanel::fileDragEnter (const juce::StringArray&, int, int)
{
}

void FoldersPanel::fileDragExit (const juce::StringArray&)
{
}
