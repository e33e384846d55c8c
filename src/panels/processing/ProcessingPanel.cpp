#include "panels/processing/ProcessingPanel.h"

#include "app/MasterLf.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"

ProcessingPanel::ProcessingPanel (juce::ValueTree appData, MasterLf& lf, std::shared_ptr<ScanThread>& worker)
    : appTree (appData), masterLf (lf)
{
    optionsTree = appTree.getChildWithName (iPreset).getChildWithName (iOptions);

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
    {
        addAndMakeVisible (entry.button);
        entry.button.setButtonText (entry.text);
        entry.button.addListener (this);
        entry.button.setClickingTogglesState (true);
        entry.button.setRadioGroupId (1);
        entry.button.setTooltip (entry.tooltip);
    }

    // Every start opens in create mode, whatever the settings held.
    modeValue = 1;
    runPanels();
    optionsTree.addListener (this);

    createPanel->setExternalVisibility();
    setSize (1230, 620);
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

    if (SettingsValue::toInt (stored) != mode)
        optionsTree.setProperty (iProcessingPanelID, mode, nullptr);

    showModeButtons();
}

void ProcessingPanel::paint (juce::Graphics& g)
{
    g.fillAll (masterLf.getThemeColour (1));
    g.setColour (masterLf.getThemeColour (2));
    g.drawRect (getLocalBounds(), masterLf.borderThickness);
}

void ProcessingPanel::resized()
{
    if (getWidth() != 1230 || getHeight() != 620)
    {
        setBounds (getX(), getY(), 1230, 620);
        return;
    }

    createButton.setBounds (10, 40, 120, 20);
    editButton.setBounds (10, 70, 120, 20);
    createPanel->setBounds (150, 20, 1060, 580);
}
