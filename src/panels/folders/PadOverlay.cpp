/*
 * One cell of a folder slot, which lights that slot's pads, reorders folders and takes dropped
 * folders. Hovering writes, for each pad, whether this slot is a candidate for it into a flag
 * vector shared with the owning panel. It then bumps the iUpdate property so that panel lights the
 * matching indicators, and mouse exit clears the flags the same way. Dragging a cell onto another
 * slot's cell moves its folder there and saves. Dropped folders load into this slot and the ones
 * after it. The current pad is an int held by reference, so each cell sees the panel's choice
 * without being told; alpha follows whether this slot is a candidate for it.
 */
#include "panels/folders/PadOverlay.h"

#include "app/ContextMenu.h"
#include "app/MasterLf.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/FolderMenu.h"
#include "panels/folders/FolderSlots.h"
#include "panels/folders/SlotDrag.h"

PadOverlay::PadOverlay (juce::ValueTree appDataTree, MasterLf& lf, int slotIndex,
                        std::shared_ptr<std::vector<bool>>& sharedFlags, int& currentPadIndex, DesktopOpener& opener)
    : indicatorFlags (sharedFlags),
      masterLf (lf),
      appData (appDataTree),
      slot (slotIndex),
      currentPad (currentPadIndex),
      desktopOpener (opener)
{
    folders = appData.getChildWithName (iPreset).getChildWithName (iFolders);

    label = std::make_unique<HeaderLabel> (masterLf);
    addAndMakeVisible (*label);
    // The label fills the whole cell, so mouse events land on it; forwarding them here keeps
    // hover, right click and drag working on this cell.
    label->addMouseListener (this, false);
}

PadOverlay::~PadOverlay()
{
    // Detaches the forwarding added in the constructor while the label still exists.
    label->removeMouseListener (this);
}

void PadOverlay::bumpUpdate()
{
    // Writing count + 1 (4 becomes 5) always changes the value, so every listener on iUpdate is
    // notified; writing an unchanged value would notify no one.
    appData.setProperty (iUpdate, SettingsValue::toInt (appData.getProperty (iUpdate)) + 1, nullptr);
}

void PadOverlay::mouseEnter (const juce::MouseEvent&)
{
    // Flag k says whether this slot is a candidate for pad k; with no shared flags only the update
    // bump happens.
    if (indicatorFlags != nullptr)
        for (int k = 0; k < (int) indicatorFlags->size() && k < FolderSlots::numSlots; ++k)
            (*indicatorFlags)[(size_t) k] = FolderSlots::isCandidate (folders, slot, k);

    bumpUpdate();

    const auto path = SettingsValue::toText (folders.getChild (slot).getProperty (iDirPath));

    // A slot with no folder path shows nothing on the status line.
    if (path.isNotEmpty())
        masterLf.sendMessage (path);
}

void PadOverlay::mouseExit (const juce::MouseEvent&)
{
    // Every flag goes false, so the next refresh puts all indicators dark.
    if (indicatorFlags != nullptr)
        std::fill (indicatorFlags->begin(), indicatorFlags->end(), false);

    bumpUpdate();
}

void PadOverlay::mouseDown (const juce::MouseEvent& event)
{
    if (ContextMenu::isRequest (event))
        runFolderMenu();
}

void PadOverlay::mouseDrag (const juce::MouseEvent&)
{
    // The drag is tagged with dragDescription, which itemDropped uses to recognise a source that
    // is a PadOverlay.
    SlotDrag::start (*this, dragDescription);
}

void PadOverlay::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void PadOverlay::resized()
{
    label->setBounds (getLocalBounds());
}

bool PadOverlay::isInterestedInDragSource (const SourceDetails&)
{
    // Every source is accepted here; itemDropped acts only when sourceOf yields a PadOverlay.
    return true;
}

void PadOverlay::itemDragEnter (const SourceDetails&)
{
}

void PadOverlay::itemDropped (const SourceDetails& details)
{
    // The name, count and size cells of one slot share its index, so dropping one onto another of
    // the same slot does nothing.
    if (auto* source = SlotDrag::sourceOf<PadOverlay> (details, dragDescription))
        reorderFolders (source->slot, slot);
}

bool PadOverlay::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void PadOverlay::filesDropped (const juce::StringArray& files, int, int)
{
    // Item i goes to slot + i: a refused item still uses up its slot number. No save request:
    // the loaded folders reach the file with the next save or at exit.
    for (int i = 0; i < files.size(); ++i)
    {
        const auto& path = files[i];
        // Three folders dropped on slot 5 target slots 5, 6 and 7; a target past the last slot
        // fails isSlot and that folder is skipped.
        const auto target = slot + i;

        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File folder (path);

        // A folder that is already in some slot is reported and not loaded a second time.
        if (countBytes.folderAlreadyLoaded (folders, folder))
        {
            masterLf.sendMessage ("This Directory is already Loaded");
            continue;
        }

        if (FolderSlots::isSlot (target))
            FolderSlots::load (folders, target, folder, masterLf);
    }

    repaint();
    // Puts back the alpha that fileDragEnter raised to full, now that the loaded folders may have
    // changed this slot's candidate state.
    applyAlphaRule();
}

void PadOverlay::fileDragEnter (const juce::StringArray&, int, int)
{
    // Full alpha marks this cell as the drop target while files hover over it, whatever its
    // candidate state.
    setAlpha (1.0f);
}

void PadOverlay::fileDragExit (const juce::StringArray&)
{
    applyAlphaRule();
}

void PadOverlay::applyAlphaRule()
{
    // With no valid current pad the alpha is left as it is.
    if (FolderSlots::isSlot (currentPad))
        setAlpha (alphaFor (FolderSlots::isCandidate (folders, slot, currentPad)));
}

void PadOverlay::reorderFolders (int source, int destination)
{
    // Moving onto itself or from or to an index outside the slot range does nothing and saves
    // nothing.
    if (source == destination || ! FolderSlots::isSlot (source) || ! FolderSlots::isSlot (destination))
        return;

    FolderSlots::move (folders, source, destination, true);
    // A reorder is saved at once, unlike a file drop.
    masterLf.save();
}

void PadOverlay::removeFolder (int slotIndex)
{
    FolderSlots::clear (folders, slotIndex);
    repaint();
}

void PadOverlay::runFolderMenu()
{
    // If the cell is deleted before the menu returns, the SafePointer reads null and the chosen id
    // is dropped instead of reaching a dead object.
    juce::Component::SafePointer<PadOverlay> cell (this);

    ContextMenu::show (FolderMenu::build (true), [cell] (int id)
    {
        if (cell != nullptr)
            cell->action (id);
    });
}

void PadOverlay::action (int id)
{
    // Every menu item is handled by FolderMenu::perform, with this cell's slot and the opener
    // shared by all cells.
    FolderMenu::perform (id, appData, slot, masterLf, desktopOpener);
}
