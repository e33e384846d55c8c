/*
 * Hosts the create and edit panels beside a column of mode buttons and keeps the chosen mode both
 * in a Value shared with the create panel and in the preset's options node. A button click sets
 * the mode, writes it to the options and saves the settings. A change of that option, whether from
 * a click or a loaded preset, is turned into a usable mode and mirrored on the buttons.
 */
#include "panels/processing/ProcessingPanel.h"

#include "app/MasterLf.h"
#include "app/PageFrame.h"
#include "app/RadioPageButton.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"

ProcessingPanel::ProcessingPanel (juce::ValueTree appData, MasterLf& lf, std::shared_ptr<ScanThread>& worker)
    : appTree (appData), masterLf (lf)
{
    optionsTree = appTree.getChildWithName (iPreset).getChildWithName (iOptions);

    // The create panel receives modeValue itself, so it follows every mode this page sets.
    createPanel = std::make_unique<CreatePanel> (appTree, masterLf, worker, modeValue);
    editPanel = std::make_unique<EditPanel> (appTree, masterLf);
    addAndMakeVisible (*createPanel);
    addAndMakeVisible (*editPanel);
    scanThread = worker;

    const struct { juce::TextButton& button; const char* text; const char* tooltip; } modeButtons[] = {
        { createButton,  "CREATE KITS",    "Generate Kits for MPC & Live" },
        { editButton,    "EDIT EXISTING",  "Edit a directory of existing presets" },
        { convertButton, "CONVERT (SOON)", "Under Development" },
    };

    for (const auto& entry : modeButtons)
        RadioPageButton::setUp (*this, entry.button, entry.text, entry.tooltip, *this);

    // Every start opens in create mode, whatever the settings held.
    modeValue = 1;
    // Written before the tree listener is attached, so this first write does not come back through
    // valueTreePropertyChanged.
    runPanels();
    optionsTree.addListener (this);

    createPanel->setExternalVisibility();
    setSize (PageFrame::width, PageFrame::height);
}

ProcessingPanel::~ProcessingPanel()
{
    optionsTree.removeListener (this);

    for (auto* button : { &createButton, &editButton, &convertButton })
        button->removeListener (this);
}

void ProcessingPanel::buttonClicked (juce::Button* button)
{
    if (button == &createButton)
        modeValue = 1;
    else if (button == &editButton)
        modeValue = 2;
    else if (button == &convertButton)
        modeValue = 3;
    else
        return;

    // Clicks on any other button have returned before the write and save.
    runPanels();
}

void ProcessingPanel::runPanels()
{
    optionsTree.setProperty (iProcessingPanelID, (int) modeValue.getValue(), nullptr);
    masterLf.save();
    createPanel->setVisible (true);
    showModeButtons();
}

void ProcessingPanel::showModeButtons()
{
    const auto mode = (int) modeValue.getValue();
    // dontSendNotification sets the radio look without notifying the buttons' listeners.
    createButton.setToggleState (mode == 1, juce::dontSendNotification);
    editButton.setToggleState (mode == 2, juce::dontSendNotification);
    convertButton.setToggleState (mode == 3, juce::dontSendNotification);
}

void ProcessingPanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != optionsTree || property != iProcessingPanelID)
        return;

    // A preset may carry another mode, or none that is usable: the page takes what the form shows.
    const auto stored = optionsTree.getProperty (iProcessingPanelID);
    const auto mode = CreatePanel::processingMode (stored);
    modeValue = mode;

    // Writing the corrected mode back notifies this method again at once, with the value it just
    // wrote.
    if (SettingsValue::toInt (stored) != mode)
        optionsTree.setProperty (iProcessingPanelID, mode, nullptr);

    showModeButtons();
}

void ProcessingPanel::paint (juce::Graphics& g)
{
    PageFrame::paint (g, *this, masterLf);
}

void ProcessingPanel::resized()
{
    if (PageFrame::restoreSize (*this))
        return;

    // The mode buttons stack at x 10 in 30-pixel steps; the create panel sits to their right from
    // x 150.
    createButton.setBounds (10, 40, 120, 20);
    editButton.setBounds (10, 70, 120, 20);
    createPanel->setBounds (150, 20, 1060, 580);
}
