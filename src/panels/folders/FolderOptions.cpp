/*
 * One row of the folders page, bound to one slot child of the preset's "FOLDERS" node. Its labels
 * show the slot's path, file total and size text through Values that refer to the slot's
 * properties. Each pad toggle refers to iPadVal of the matching pad child. The row listens to the
 * whole folders node and rebinds whenever children are added, removed or reordered. Mouse events
 * from its children reach it too: hovering mirrors the toggles onto the shared pad display,
 * dragging starts a slot move, dropping a row reorders slots, and a context click opens
 * FolderMenu. A dropped folder loads into this slot after a duplicate check.
 */
#include "panels/folders/FolderOptions.h"

#include "app/ContextMenu.h"
#include "app/MasterLf.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/FolderMenu.h"
#include "panels/folders/FolderSlots.h"
#include "panels/folders/SlotDrag.h"
#include "panels/folders/PadDisplay.h"
#include "panels/folders/RefusedFolders.h"

namespace
{
    // Column x positions in pixels, each leaving a 10-pixel gap: the path label spans 435 to 985,
    // totals start at 995, bytes at 995 + 80 + 10 = 1085, and remove at 1085 + 80 + 10 = 1175.
    constexpr int pathX = 435, totalX = 995, bytesX = 1085, removeX = 1175;
    constexpr int pathWidth = 550, countWidth = 80;
    // The hover highlight stops 28 pixels short of the row's right edge.
    constexpr int highlightInset = 28;
}

FolderOptions::FolderOptions (juce::ValueTree appData, int slotIndex, std::shared_ptr<PadDisplay> display,
                              MasterLf& masterLf, DesktopOpener& opener)
    : dropTooltip ("Drag & Drop a folder or multiple folders here to load to this slot and successive slots if multiple"),
      slot (slotIndex),
      padDisplay (std::move (display)),
      lf (masterLf),
      desktopOpener (opener)
{
    // Kept whole so that FolderMenu::perform can look up the folders node again on its own.
    appTree = appData;

    pathLabel = std::make_unique<HeaderLabel> (lf);
    totalLabel = std::make_unique<HeaderLabel> (lf);
    bytesLabel = std::make_unique<HeaderLabel> (lf);

    foldersTree = appTree.getChildWithName (iPreset).getChildWithName (iFolders);
    // If the folders node has no child at this index, slotTree is invalid until
    // valueTreeChildAdded fetches it again.
    slotTree = foldersTree.getChild (slot);

    // The whole "FOLDERS" node is watched, so that a slot node replaced by a preset load is
    // bound afresh.
    foldersTree.addListener (this);

    // This must run after the labels are made, because setTooltips uses them. It must also run
    // before the mouse-listener loop below, because it creates the pad toggles as children that
    // the loop has to reach.
    setRefers();

    for (auto* label : { pathLabel.get(), totalLabel.get(), bytesLabel.get() })
    {
        label->justify = HeaderLabel::justifyLeft;
        label->backgroundStyle = 1;
        label->textStyle = 1;
        label->border = true;
        addAndMakeVisible (*label);
    }

    pathLabel->maxChars = 82;
    setTooltips();
    removeButton.setTooltip ("Removes the folder");

    addAndMakeVisible (removeButton);
    removeButton.addListener (this);
    removeButton.setButtonText ("X");

    // Events over the labels and buttons reach the row too: the row hovers, drags and opens
    // its menu as one. Each child is listened to by itself: a component listening to its own
    // nested events would hear its own ones twice and open two menus.
    for (auto* child : getChildren())
        child->addMouseListener (this, false);
}

FolderOptions::~FolderOptions()
{
    // Undoes each registration made in the constructor and in setToggleButton.
    for (auto* child : getChildren())
        child->removeMouseListener (this);

    for (auto& toggle : padToggles)
        toggle->removeListener (this);

    removeButton.removeListener (this);
    foldersTree.removeListener (this);
}

void FolderOptions::setRefers()
{
    // On the first call this creates the toggles; on later calls it only rebinds the existing ones
    // to the current slot node.
    for (int k = 0; k < numPads; ++k)
        setToggleButton (k);

    pathLabel->text.referTo (slotTree.getPropertyAsValue (iDirPath, nullptr));
    totalLabel->text.referTo (slotTree.getPropertyAsValue (iWavTotal, nullptr));
    bytesLabel->text.referTo (slotTree.getPropertyAsValue (iBytesDisplay, nullptr));
    setTooltips();
}

void FolderOptions::setTooltips()
{
    const auto path = SettingsValue::toText (slotTree.getProperty (iDirPath));
    // A slot is flagged missing only when it has a path that is no longer a folder; an empty slot
    // keeps the normal tooltips.
    const auto missing = path.isNotEmpty() && ! SettingsValue::toFile (path).isDirectory();
    const juce::String missingText ("This folder no longer exists: it counts 0 files");

    pathLabel->setTooltip (missing ? missingText : dropTooltip);
    totalLabel->setTooltip (missing ? missingText : "Total files found in this folder and its sub folders");
    bytesLabel->setTooltip (missing ? missingText : "Shows how much storage space the samples in this folder use");
}

void FolderOptions::setToggleButton (int k)
{
    // Each button is created and given a listener only once, so rebinding never registers the row
    // twice.
    if ((int) padToggles.size() <= k)
    {
        padToggles.push_back (std::make_unique<juce::TextButton>());
        padToggles.back()->addListener (this);
    }

    auto& toggle = *padToggles[(size_t) k];
    toggle.setButtonText (juce::String (k + 1));
    toggle.setClickingTogglesState (true);

    auto padNode = slotTree.getChild (k);

    // Without a pad child, the toggle is pointed at a fresh empty Value, which detaches it from
    // any pad node it followed before.
    if (padNode.isValid())
        toggle.getToggleStateValue().referTo (padNode.getPropertyAsValue (iPadVal, nullptr));
    else
        toggle.getToggleStateValue().referTo (juce::Value());

    // The pad index is stored on the button so that buttonClicked can tell which pad it belongs
    // to.
    toggle.getProperties().set (iButtonId, k);
    toggle.setTooltip ("Assign folder " + juce::String (slot + 1) + " as a candidate for Pad " + juce::String (k + 1));
    addAndMakeVisible (toggle);
}

void FolderOptions::doMpcpadDisplay()
{
    // The states are rebuilt from the toggles on every call, so they always reflect the current
    // binding.
    padStates.clearQuick();

    for (auto& toggle : padToggles)
        padStates.add (toggle->getToggleState());

    if (padDisplay == nullptr)
        return;

    // The bound covers both lists, so when their counts differ only the shorter length is copied.
    for (size_t p = 0; p < padDisplay->padButtons.size() && (int) p < padStates.size(); ++p)
        padDisplay->padButtons[p]->setToggleState (padStates[(int) p], juce::dontSendNotification);
}

void FolderOptions::setHovered (bool isHovered)
{
    hovered = isHovered;
    repaint();

    // Entering shows this row's pad candidates on the shared display; leaving resets the display.
    if (hovered)
        doMpcpadDisplay();
    else if (padDisplay != nullptr)
        padDisplay->resetDisplay();
}

void FolderOptions::mouseEnter (const juce::MouseEvent&)
{
    const auto path = pathLabel->text.toString();

    if (path.isNotEmpty())
        lf.sendMessage (path);

    setHovered (true);
}

void FolderOptions::mouseExit (const juce::MouseEvent&)
{
    setHovered (false);
}

void FolderOptions::mouseDown (const juce::MouseEvent& event)
{
    // Only a context-menu request acts here; ordinary clicks are left to the child buttons.
    if (ContextMenu::isRequest (event))
        runFolderMenu();
}

void FolderOptions::mouseDrag (const juce::MouseEvent&)
{
    SlotDrag::start (*this, dragDescription);
}

void FolderOptions::paint (juce::Graphics& g)
{
    if (! hovered)
        return;

    g.setColour (lf.getThemeColour (5));
    g.fillRect (0, 0, getWidth() - highlightInset, lf.itemWidth + 8);
}

void FolderOptions::resized()
{
    for (int k = 0; k < (int) padToggles.size(); ++k)
        padToggles[(size_t) k]->setBounds (5 + k * (lf.itemWidth + toggleGap), 5, lf.itemWidth, lf.itemHeight - 2);

    pathLabel->setBounds (pathX, 4, pathWidth, lf.itemHeight);
    totalLabel->setBounds (totalX, 4, countWidth, lf.itemHeight);
    bytesLabel->setBounds (bytesX, 4, countWidth, lf.itemHeight);
    removeButton.setBounds (removeX, 5, lf.itemWidth, lf.itemHeight - 2);
}

bool FolderOptions::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

void FolderOptions::itemDragEnter (const SourceDetails&)
{
}

void FolderOptions::itemDropped (const SourceDetails& details)
{
    // Only a drop that resolves to another row moves anything: that row's slot goes to this one.
    if (auto* source = SlotDrag::sourceOf<FolderOptions> (details, dragDescription))
        reorderFolders (source->slot, slot);
}

bool FolderOptions::concernsSlot (const juce::ValueTree& tree) const
{
    // Pad nodes are children of the slot node, so a change to any pad's iPadVal also counts as
    // concerning this slot.
    return tree == slotTree || tree.getParent() == slotTree;
}

void FolderOptions::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Every measure of the slot writes its total, also when the folder went missing.
    if (tree == slotTree && (property == iDirPath || property == iWavTotal))
        setTooltips();

    // The labels and toggles follow through their values; the highlight is the row's own.
    if (concernsSlot (tree))
        repaint();
}

void FolderOptions::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // The slot is looked up again by index, so after a preset load or a reorder the row shows
    // whatever node now sits at its position.
    if (parent == foldersTree)
        slotTree = foldersTree.getChild (slot);

    if (parent == foldersTree || parent == slotTree)
        setRefers();
}

void FolderOptions::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // Removal needs the same rebinding as an addition; the child argument is not used by that
    // path.
    valueTreeChildAdded (parent, child);
}

void FolderOptions::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    juce::ValueTree none;
    // A reorder can put a different node at this index, so the row rebinds; an empty child is
    // passed because it goes unused.
    valueTreeChildAdded (parent, none);
}

void FolderOptions::buttonClicked (juce::Button* button)
{
    if (button == &removeButton)
    {
        removeFolder();
        // After the slot is emptied, the folder totals and the size text are recounted directly
        // here.
        countBytes.getTotalBytes (foldersTree);
        countBytes.getTotalSamples (foldersTree);
        repaint();
        lf.save();
        return;
    }

    const auto k = SettingsValue::toInt (button->getProperties()[iButtonId]);
    auto padNode = slotTree.getChild (k);

    // The stored index and the pad node are both checked before anything is written.
    if (k < 0 || k >= numPads || ! padNode.isValid())
        return;

    padNode.setProperty (iPadVal, button->getToggleState(), nullptr);
    doMpcpadDisplay();
    repaint();
    lf.save();
}

bool FolderOptions::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void FolderOptions::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first item loads, into this slot; several spread over the slots when dropped
    // on the page outside the rows.
    if (const auto folder = SettingsValue::toFile (files[0]); folder != juce::File())
        addDirectory (folder);

    lf.save();
}

void FolderOptions::fileDragEnter (const juce::StringArray&, int, int)
{
    setHovered (true);
}

void FolderOptions::fileDragExit (const juce::StringArray&)
{
    setHovered (false);
}

bool FolderOptions::addDirectory (juce::File folder, RefusedFolders* refusals)
{
    // A path already held by any slot is refused before loading, and the reason is reported
    // through RefusedFolders.
    if (countBytes.folderAlreadyLoaded (foldersTree, folder))
    {
        RefusedFolders::tell (refusals, FolderSlots::displayName (folder), RefusedFolders::Reason::alreadyLoaded, lf);
        return false;
    }

    // The result is true only when the load reports loaded, so callers spreading several folders
    // can tell which ones took.
    const auto loaded = FolderSlots::load (foldersTree, slot, folder, lf, refusals) == FolderSlots::LoadResult::loaded;
    repaint();
    return loaded;
}

void FolderOptions::removeFolder()
{
    removeFolder (slot);
}

void FolderOptions::removeFolder (int slotIndex)
{
    FolderSlots::clear (foldersTree, slotIndex);
    repaint();
}

void FolderOptions::reorderFolders (int source, int destination)
{
    // Both indices are checked before the move, so a stale drag source cannot touch a nonexistent
    // slot.
    if (! FolderSlots::isSlot (source) || ! FolderSlots::isSlot (destination))
        return;

    FolderSlots::move (foldersTree, source, destination, false);
    lf.save();
}

void FolderOptions::runFolderMenu()
{
    // The menu answers later, and the row may be deleted by then; the SafePointer turns that into
    // a null check.
    juce::Component::SafePointer<FolderOptions> row (this);

    ContextMenu::show (FolderMenu::build (false), [row] (int id)
    {
        if (row != nullptr)
            row->action (id);
    });
}

void FolderOptions::action (int id)
{
    // The menu is built without the single-pad item, so from a row only the all-pads clear can
    // reach sendClear.
    FolderMenu::perform (id, appTree, slot, lf, desktopOpener);
}
