/*
 * Runs the PADS page. It builds sixteen pad buttons in one radio group, a label editor under each,
 * and, for every folder slot, name, count and size cells plus an enable toggle. State is held in
 * currentPad and in a flag vector shared with every cell. Picking a pad sets currentPad and
 * setEnables redraws toggles, cell alpha and pad dimming. A toggle writes iPadVal into the folders
 * tree and saves. A cell hover fills the flags and bumps iUpdate, which valueChanged turns into
 * lit indicators. ValueTree listeners keep labels, cell bindings and enables in step when the tree
 * changes elsewhere, and clear commands arrive from buttons or from the iClear property.
 */
#include "panels/folders/PadsPanel.h"

#include "app/MasterLf.h"
#include "app/PageFrame.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/FolderSlots.h"

namespace
{
    // Also the upper bound that indexOf applies to every index it reads back, slot indices from
    // the enable toggles included.
    constexpr int numPads = 16;

    const juce::Identifier padProperty { "Pad" };
    const juce::Identifier enableProperty { "Enable" };

    // Pad k sits in column k mod 4 and row k div 4, row 0 at the bottom.
    int columnX (int k) { return 120 * (k % 4); }
    // Pad index 5 sits in column 1 and row 1, giving x offset 120 and y offset 142; resized
    // subtracts the row offset, so higher rows draw higher.
    int rowY (int k) { return 142 * (k / 4); }

    // Styling shared by the name, count and size cells.
    void configureCell (PadOverlay& cell, const juce::String& tooltip)
    {
        cell.label->justify = HeaderLabel::justifyLeft;
        cell.label->backgroundStyle = 1;
        cell.label->textStyle = 1;
        cell.label->setTooltip (tooltip);
    }
}

PadsPanel::PadsPanel (juce::ValueTree appDataTree, MasterLf& lf)
    : masterLf (lf)
{
    // Opener failures go to the status line; the lambda holds lf by reference, so the MasterLf
    // must outlive this panel.
    desktopOpener.onFailure = [&lf] (const juce::String& message) { lf.sendMessage (message); };
    appData = appDataTree;
    const auto preset = appData.getChildWithName (iPreset);
    padLabels = preset.getChildWithName (iPadLabels);
    folders = preset.getChildWithName (iFolders);
    theme = appData.getChildWithName (iTheme);

    // One flag per pad, all false; every cell holds the same vector, and valueChanged reads it.
    indicatorFlags = std::make_shared<std::vector<bool>> ((size_t) numPads, false);
    theme.addListener (this);

    // Pad flags and labels changed elsewhere (a preset or label-set load, the FOLDERS page)
    // show here at once.
    folders.addListener (this);
    padLabels.addListener (this);

    // Points at the same iUpdate property that the cells' bumpUpdate increments, so each hover or
    // exit reaches valueChanged.
    updateValue.referTo (appData.getPropertyAsValue (iUpdate, nullptr));
    updateValue.addListener (this);
    // The iClear property carries clear commands from elsewhere: "1" clears the current pad, "2"
    // clears all pads.
    clearValue.referTo (appData.getPropertyAsValue (iClear, nullptr));
    clearValue.addListener (this);

    fileOps = std::make_shared<FileOps> (appData, masterLf);
    padLabelsFolder = fileOps->padLabelFolder;
    fileBox = std::make_unique<NuFileBox> (appData, padLabelsFolder, masterLf, "*.bll", fileOps, "PAD LABELS");
    fileBox->mode = 2;
    addAndMakeVisible (*fileBox);

    for (int k = 0; k < numPads; ++k)
    {
        auto button = std::make_unique<juce::TextButton> (juce::String (k + 1));
        button->setClickingTogglesState (true);
        // The pad index is stored on the button so buttonClicked can tell pad buttons from enable
        // toggles through indexOf.
        button->getProperties().set (padProperty, k);
        button->addListener (this);
        // Radio group 1 keeps exactly one pad button toggled, the current pad.
        button->setRadioGroupId (1);
        button->setTooltip ("Click the Pad to show which Folders are assigned to it");
        addAndMakeVisible (*button);
        padButtons.push_back (std::move (button));
    }

    for (int k = 0; k < numPads; ++k)
    {
        auto editor = std::make_unique<juce::TextEditor>();
        addAndMakeVisible (*editor);
        editor->setJustification (juce::Justification::centred);
        editor->addListener (this);
        // The pad index on the editor lets the editor callbacks find which label to commit.
        editor->getProperties().set (iButtonId, k);
        editor->setTooltip ("Type a label for the type of Sound you want to use for this Pad. You can save/load labels as Label Sets using the Save button over on the right.");
        labelEditors.push_back (std::move (editor));
        // Fills the editor from the tree now; later changes arrive through the padLabels listener.
        showLabel (k);
    }

    for (int i = 0; i < FolderSlots::numSlots; ++i)
    {
        // Each cell gets the shared flags and a reference to currentPad, so it always sees the pad
        // chosen here.
        auto cell = std::make_unique<PadOverlay> (appData, masterLf, i, indicatorFlags, currentPad, desktopOpener);
        configureCell (*cell, "Drop a Folder or multiple folders here, multiple will be added to consecutive slots replacing any existing folders");
        // Only the name cells limit their text length; count and size cells keep the default.
        cell->label->maxChars = 25;
        addAndMakeVisible (*cell);
        nameCells.push_back (std::move (cell));

        auto toggle = std::make_unique<juce::ToggleButton> (juce::String (i + 1));
        // The slot index is stored on the toggle, read back by indexOf in buttonClicked.
        toggle->getProperties().set (enableProperty, i);
        toggle->addListener (this);
        toggle->setTooltip ("Assign this folder as a candidate to the current Pad");
        addAndMakeVisible (*toggle);
        enableToggles.push_back (std::move (toggle));
    }

    // Count and size cells are PadOverlays too, so hovering, dragging or dropping on them acts
    // like the name cell of the same slot.
    for (int i = 0; i < FolderSlots::numSlots; ++i)
    {
        auto count = std::make_unique<PadOverlay> (appData, masterLf, i, indicatorFlags, currentPad, desktopOpener);
        configureCell (*count, "How many audio files are in this Folder");
        addAndMakeVisible (*count);
        countCells.push_back (std::move (count));

        auto size = std::make_unique<PadOverlay> (appData, masterLf, i, indicatorFlags, currentPad, desktopOpener);
        configureCell (*size, "How much space the audio files use");
        addAndMakeVisible (*size);
        sizeCells.push_back (std::move (size));
    }

    // Needs all three cell vectors filled, since it indexes each of them for every slot.
    bindCells();

    for (int k = 0; k < numPads; ++k)
    {
        padIndicators.push_back (std::make_unique<PadIndicator>());
        addAndMakeVisible (*padIndicators.back());
    }

    clearPadButton.setTooltip ("Clears All Pad Assignments for current Pad");
    addAndMakeVisible (clearPadButton);
    clearPadButton.addListener (this);
    clearPadButton.setButtonText ("X");

    clearAllButton.setButtonText ("CLEAR ALL");
    clearAllButton.setTooltip ("Clears All Pad Assignments for all Pads");
    addAndMakeVisible (clearAllButton);
    clearAllButton.addListener (this);

    setupHeader (foldersHeader, "FOLDERS", "Dropping Multiple folders on the slots will add them to successive slots");
    setupHeader (filesHeader, {}, "Total Audio Files in Folder");
    setupHeader (sizeHeader, {}, "Total File Size of Folder");
    // The two headers show the totals kept on the folders node and follow them as they change.
    filesHeader->text.referTo (folders.getPropertyAsValue (iWavTotal, nullptr));
    sizeHeader->text.referTo (folders.getPropertyAsValue (iBytesDisplay, nullptr));

    addAndMakeVisible (saveAsButton);
    saveAsButton.setButtonText ("SAVE AS");
    saveAsButton.addListener (this);
    saveAsButton.setHelpText ("Saves a Preset");

    // Shows pad 1 selected to match currentPad 0; without notification, so buttonClicked does not
    // run.
    padButtons[0]->setToggleState (true, juce::dontSendNotification);

    for (auto& indicator : padIndicators)
        indicator->setAlpha (0.0f);

    // First refresh of toggles, cell alpha and pad dimming for pad 1.
    setEnables();
    setSize (PageFrame::width, PageFrame::height);
}

PadsPanel::~PadsPanel()
{
    // Every listener added in the constructor is removed before the members it was attached to go
    // away.
    for (auto& button : padButtons)
        button->removeListener (this);

    for (auto& toggle : enableToggles)
        toggle->removeListener (this);

    for (auto& editor : labelEditors)
        editor->removeListener (this);

    clearPadButton.removeListener (this);
    clearAllButton.removeListener (this);
    saveAsButton.removeListener (this);
    theme.removeListener (this);
    folders.removeListener (this);
    padLabels.removeListener (this);
    updateValue.removeListener (this);
    clearValue.removeListener (this);
}

void PadsPanel::bindCells()
{
    for (int i = 0; i < FolderSlots::numSlots; ++i)
    {
        auto slotNode = folders.getChild (i);
        // Binding each label's Value to the slot node's property makes name, count and size follow
        // the tree with no further code; when slot nodes are replaced, this must run again, as
        // valueTreeChildAdded does.
        nameCells[(size_t) i]->label->text.referTo (slotNode.getPropertyAsValue (iDirName, nullptr));
        countCells[(size_t) i]->label->text.referTo (slotNode.getPropertyAsValue (iWavTotal, nullptr));
        sizeCells[(size_t) i]->label->text.referTo (slotNode.getPropertyAsValue (iBytesDisplay, nullptr));
    }
}

void PadsPanel::setupHeader (std::unique_ptr<HeaderLabel>& header, juce::String text, juce::String tooltip)
{
    // Each call replaces the header, so it is meant to run once per header.
    header = std::make_unique<HeaderLabel> (masterLf);
    header->backgroundStyle = 2;
    header->textStyle = 2;
    header->justify = HeaderLabel::justifyLeft;
    header->text.setValue (text);
    header->setTooltip (tooltip);
    addAndMakeVisible (*header);
}

void PadsPanel::paint (juce::Graphics& g)
{
    PageFrame::paint (g, *this, masterLf);
}

void PadsPanel::resized()
{
    if (PageFrame::restoreSize (*this))
        return;

    // Editor colours are re-applied on every layout pass as well as on theme changes.
    updateEditorColours();

    for (int k = 0; k < numPads; ++k)
    {
        // Pad 0 goes to (20, 456), pad 4 one row higher at (20, 314), pad 15 at (380, 30); the
        // indicator sits just under the button and the label editor under that.
        padButtons[(size_t) k]->setBounds (20 + columnX (k), 456 - rowY (k), 100, 95);
        padIndicators[(size_t) k]->setBounds (22 + columnX (k), 552 - rowY (k), 96, 5);
        labelEditors[(size_t) k]->setBounds (20 + columnX (k), 558 - rowY (k), 100, 24);
    }

    clearPadButton.setBounds (504, 34, 18, 24);
    foldersHeader->setBounds (530, 34, 150, 25);
    filesHeader->setBounds (690, 34, 80, 25);
    sizeHeader->setBounds (780, 34, 80, 25);

    for (int i = 0; i < FolderSlots::numSlots; ++i)
    {
        // Slot 0 at y 64, slot 1 at 94, slot 3 at 154: one row every 30 pixels.
        const auto y = 64 + 30 * i;
        enableToggles[(size_t) i]->setBounds (500, y, 25, 25);
        nameCells[(size_t) i]->setBounds (530, y, 150, 25);
        countCells[(size_t) i]->setBounds (690, y, 80, 25);
        sizeCells[(size_t) i]->setBounds (780, y, 80, 25);
    }

    // Below the slot list, under the size column: clears the candidates of every pad.
    clearAllButton.setBounds (780, 559, 80, 24);
    fileBox->setBounds (880, 26, 330, 521);
    saveAsButton.setBounds (887, 559, 100, 24);
}

int PadsPanel::indexOf (const juce::Component& widget, const juce::Identifier& property)
{
    // A widget without this property gives a void var, so it maps to -1.
    const auto& value = widget.getProperties()[property];

    if (value.isVoid())
        return -1;

    const auto index = SettingsValue::toInt (value);
    // A stored index outside 0 to 15 also maps to -1, so the caller ignores the widget.
    return (index >= 0 && index < numPads) ? index : -1;
}

void PadsPanel::setEnables()
{
    // With no valid current pad nothing is redrawn.
    if (! FolderSlots::isSlot (currentPad))
        return;

    for (int i = 0; i < FolderSlots::numSlots; ++i)
    {
        // A slot that is a candidate for the current pad shows a ticked toggle and full-alpha
        // cells; any other slot shows half alpha.
        const auto on = FolderSlots::isCandidate (folders, i, currentPad);
        enableToggles[(size_t) i]->setToggleState (on, juce::dontSendNotification);

        for (auto* cells : { &nameCells, &countCells, &sizeCells })
            (*cells)[(size_t) i]->setAlpha (PadOverlay::alphaFor (on));
    }

    for (int k = 0; k < numPads; ++k)
    {
        bool served = false;

        // The search for pad k stops at the first candidate slot; a pad with none is dimmed to
        // 0.2.
        for (int i = 0; i < FolderSlots::numSlots && ! served; ++i)
            served = FolderSlots::isCandidate (folders, i, k);

        padButtons[(size_t) k]->setAlpha (served ? 1.0f : 0.2f);
    }
}

void PadsPanel::clearPads (bool all)
{
    // One refresh at the end instead of one per flag written.
    {
        // Sets clearing to true and puts back its old value when this block ends; while it is set,
        // valueTreePropertyChanged skips setEnables for each pad flag written.
        const juce::ScopedValueSetter<bool> bulk (clearing, true);

        for (int i = 0; i < FolderSlots::numSlots; ++i)
        {
            auto slotNode = folders.getChild (i);

            for (int k = 0; k < numPads; ++k)
                if (all || k == currentPad)
                    slotNode.getChild (k).setProperty (iPadVal, "0", nullptr);
        }
    }

    // Runs after the block, so clearing is already false again.
    setEnables();
}

void PadsPanel::buttonClicked (juce::Button* button)
{
    if (button == &saveAsButton)
    {
        fileOps->savePadLabels();
        return;
    }

    if (button == &clearPadButton)
    {
        clearPads (false);
        return;
    }

    if (button == &clearAllButton)
    {
        clearPads (true);
        return;
    }

    // Pad buttons and enable toggles are both Buttons; only the property each carries tells them
    // apart, so the named buttons are checked first.
    if (const auto pad = indexOf (*button, padProperty); pad >= 0)
    {
        // Clicking a pad makes it current; the radio group untoggles the previous one.
        currentPad = pad;
        setEnables();
        return;
    }

    if (const auto slot = indexOf (*button, enableProperty); slot >= 0)
    {
        auto padNode = folders.getChild (slot).getChild (currentPad);

        // Nothing is written or saved when the slot or the current pad has no node in the tree.
        if (padNode.isValid())
        {
            // Stores the toggle's new state as this slot's flag for the current pad, then
            // refreshes the page and asks for a save.
            padNode.setProperty (iPadVal, button->getToggleState(), nullptr);
            setEnables();
            masterLf.save();
        }
    }
}

void PadsPanel::valueChanged (juce::Value& value)
{
    // The framework hands listeners a copy of the Value: compare sources, not addresses.
    if (value.refersToSameSourceAs (updateValue))
    {
        // Indicator k is fully shown when flag k is set and hidden otherwise, e.g. a slot serving
        // pads 1 and 3 lights indicators 0 and 2.
        for (int k = 0; k < numPads; ++k)
            padIndicators[(size_t) k]->setAlpha ((*indicatorFlags)[(size_t) k] ? 1.0f : 0.0f);
    }
    else if (value.refersToSameSourceAs (clearValue))
    {
        // Only the two commands act: a stale or foreign value clears nothing.
        const auto code = SettingsValue::toText (clearValue.getValue());

        if (code == "1")
            clearPads (false);
        else if (code == "2")
            clearPads (true);
    }
}

void PadsPanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A theme colour change recolours the label editors.
    if (tree.getType() == iColours)
    {
        updateEditorColours();
        return;
    }

    // A changed pad label refreshes only that pad's editor; a node that is not found gives -1,
    // which showLabel ignores.
    if (tree.getParent() == padLabels && property == iPadVal)
    {
        showLabel (padLabels.indexOf (tree));
        return;
    }

    // A pad flag changed elsewhere refreshes the page, except during clearPads, which refreshes
    // once at its end.
    if (! clearing && tree.getType() == iPad && tree.getParent().getParent() == folders)
        setEnables();
}

void PadsPanel::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == padLabels)
    {
        // A label set added or removed reloads all sixteen editors.
        for (int k = 0; k < numPads; ++k)
            showLabel (k);
    }
    else if (parent == folders || parent.getParent() == folders)
    {
        // A slot or pad node added to or removed from folders leaves the cell bindings on old
        // nodes, so they are rebound and the page refreshed.
        bindCells();
        setEnables();
    }
}

void PadsPanel::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // Removal is handled as addition: both resync everything from the tree as it is now.
    valueTreeChildAdded (parent, child);
}

void PadsPanel::showLabel (int pad)
{
    // Indices outside the editor list, such as -1 from a node that is not found, are ignored.
    if (pad >= 0 && pad < (int) labelEditors.size())
        labelEditors[(size_t) pad]->setText (SettingsValue::toText (padLabels.getChild (pad).getProperty (iPadVal)),
                                             juce::dontSendNotification);
}

void PadsPanel::commitLabel (int pad)
{
    auto padNode = padLabels.getChild (pad);

    // A pad with no label node keeps its typed text unsaved in the tree.
    if (padNode.isValid())
        padNode.setProperty (iPadVal, labelEditors[(size_t) pad]->getText(), nullptr);
}

void PadsPanel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    const auto pad = indexOf (editor, iButtonId);

    if (pad < 0)
        return;

    commitLabel (pad);
    // Losing focus runs textEditorFocusLost, which commits the same text again; the unchanged
    // value triggers no second notification.
    editor.giveAwayKeyboardFocus();
    // Only Return asks for a save; a commit on focus loss alone waits for the next save.
    masterLf.save();
}

void PadsPanel::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    // The focus loss commits the text, without a save request.
    editor.giveAwayKeyboardFocus();
}

void PadsPanel::textEditorFocusLost (juce::TextEditor& editor)
{
    if (const auto pad = indexOf (editor, iButtonId); pad >= 0)
        commitLabel (pad);
}

void PadsPanel::updateEditorColours()
{
    const auto colour = masterLf.getThemeColour (8);

    // Passing true also makes this the colour of text typed from now on, not only of text already
    // there.
    for (auto& editor : labelEditors)
        editor->applyColourToAllText (colour, true);
}
