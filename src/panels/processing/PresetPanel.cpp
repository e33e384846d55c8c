/*
 * Builds the presets and themes page: one FileOps created here is shared by both file boxes, which
 * list its preset and theme folders with "*.blp" and "*.blt", and by the save buttons. The page
 * holds a fixed 1230 by 620 size and places every child at fixed pixels. The load-folders toggle
 * is bound to the app tree's property, and clicking it also writes the state and saves the
 * settings.
 */
#include "panels/processing/PresetPanel.h"

#include "app/HeaderLabel.h"
#include "app/MasterLf.h"
#include "model/staticIDs.h"

namespace
{
    constexpr int panelBackgroundSlot = 1;
    constexpr int borderSlot = 2;
}

PresetPanel::PresetPanel (juce::ValueTree appData, MasterLf& masterLf)
    : lf (masterLf),
      appTree (appData),
      themeTree (appData.getChildWithName (iTheme))
{
    // Created before the boxes, which keep their own copy of this shared pointer and whose folders
    // are read from it.
    fileOps = std::make_shared<FileOps> (appTree, lf);

    presetFolder = fileOps->presetFolder;
    presetBox = std::make_unique<NuFileBox> (appTree, presetFolder, lf, "*.blp", fileOps, "GLOBAL PRESET");
    themeFolder = fileOps->themeFolder;
    themeBox = std::make_unique<NuFileBox> (appTree, themeFolder, lf, "*.blt", fileOps, "THEMES");

    // Mode 0 makes a double-click in the first box load a preset, mode 1 in the second load a
    // theme.
    presetBox->mode = 0;
    themeBox->mode = 1;

    for (auto* child : std::initializer_list<juce::Component*> { presetBox.get(), themeBox.get(), &savePresetButton,
                                                                 &saveDefaultButton, &loadFoldersToggle, &saveThemeButton })
        addAndMakeVisible (child);

    savePresetButton.setButtonText ("SAVE PRESET");
    saveDefaultButton.setButtonText ("SAVE DEFAULT");
    loadFoldersToggle.setButtonText ({});
    saveThemeButton.setButtonText ("SAVE THEME");

    savePresetButton.setTooltip ("Saves a Preset");
    saveDefaultButton.setTooltip ("Saves the Default Preset which the Default Button uses for an init state");
    loadFoldersToggle.setTooltip ("Should the Directories be loaded when loading a Preset? Genrally these are specific to the computer that the preset was saved on");
    saveThemeButton.setTooltip ("Saves a Theme");

    // The toggle's state refers to the root's load-folders property, updated synchronously, so a
    // change made in the tree, such as by a loaded preset, moves the toggle too.
    loadFoldersToggle.getToggleStateValue().referTo (appTree.getPropertyAsValue (iLoadPresetFolders, nullptr, true));
    loadFoldersToggle.setClickingTogglesState (true);

    for (auto* button : std::initializer_list<juce::Button*> { &savePresetButton, &saveDefaultButton,
                                                               &loadFoldersToggle, &saveThemeButton })
        button->addListener (this);

    themeEditor = std::make_unique<ThemeColours> (themeTree, lf);
    addAndMakeVisible (*themeEditor);

    loadFoldersLabel = std::make_unique<HeaderLabel> (lf);
    addAndMakeVisible (*loadFoldersLabel);
    loadFoldersLabel->createLabel (4, "LOAD FOLDERS",
                                   "Should Folders be loaded when loading a preset, these tend to be machine specific so only useful on the computer it was saved on",
                                   HeaderLabel::noBorder, HeaderLabel::noBackground, HeaderLabel::justifyRight);
    // The caption's 100 pixels hold it whole only a size below the labels' usual 14.
    loadFoldersLabel->fontHeight = 12.0f;

    setSize (1230, 620);
}

PresetPanel::~PresetPanel()
{
    for (auto* button : std::initializer_list<juce::Button*> { &savePresetButton, &saveDefaultButton,
                                                               &loadFoldersToggle, &saveThemeButton })
        button->removeListener (this);
}

void PresetPanel::paint (juce::Graphics& g)
{
    g.fillAll (lf.getThemeColour (panelBackgroundSlot));
    g.setColour (lf.getThemeColour (borderSlot));
    g.drawRect (getLocalBounds(), lf.borderThickness);
}

void PresetPanel::resized()
{
    // Any other size is put back at once; setSize calls resized again, and that second call lays
    // out the children.
    if (getWidth() != 1230 || getHeight() != 620)
    {
        setSize (1230, 620);
        return;
    }

    // The two lists are 420 wide with a 20-pixel gap and end at y 565, just above the button row
    // at 570; the editor takes the right column from x 900 down to the bottom.
    presetBox->setBounds (20, 20, 420, 545);
    themeBox->setBounds (460, 20, 420, 545);
    themeEditor->setBounds (900, 25, 305, getHeight() - 25);
    savePresetButton.setBounds (30, 570, 100, 20);
    loadFoldersLabel->setBounds (140, 570, 100, 20);
    loadFoldersToggle.setBounds (240, 570, 100, 20);
    saveDefaultButton.setBounds (330, 570, 100, 20);
    saveThemeButton.setBounds (470, 570, 100, 20);
}

void PresetPanel::buttonClicked (juce::Button* button)
{
    if (button == &savePresetButton)
    {
        fileOps->savePreset();
    }
    else if (button == &saveThemeButton)
    {
        fileOps->saveTheme();
    }
    else if (button == &saveDefaultButton)
    {
        // Writes the current preset tree to FileOps' default preset file.
        fileOps->saveToFile (fileOps->defaultPresetFile, fileOps->presetTree);
    }
    else if (button == &loadFoldersToggle)
    {
        // The click has already flipped the toggle; its state is written to the tree and the
        // settings are saved straight away.
        appTree.setProperty (iLoadPresetFolders, loadFoldersToggle.getToggleState(), nullptr);
        lf.save();
    }
}
