#pragma once

#include "panels/processing/FileOps.h"
#include "panels/processing/NuFileBox.h"
#include "panels/processing/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HeaderLabel;
class MasterLf;

// The "PRESETS/THEMES" page: the preset and theme libraries side by side, the theme editor,
// and the buttons that save presets, themes and the default preset. Its FileOps also serves
// the main window's DEFAULT button.
class PresetPanel : public juce::Component,
                    public juce::Button::Listener
{
public:
    PresetPanel (juce::ValueTree appData, MasterLf& lf);
    ~PresetPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    std::unique_ptr<NuFileBox> presetBox;
    std::unique_ptr<NuFileBox> themeBox;
    std::shared_ptr<FileOps> fileOps;
    juce::File presetFolder;
    juce::File themeFolder;
    MasterLf& lf;
    std::unique_ptr<ThemeColours> themeEditor;
    std::unique_ptr<HeaderLabel> loadFoldersLabel;
    juce::TextButton savePresetButton;
    juce::TextButton saveDefaultButton;
    juce::ToggleButton loadFoldersToggle;
    juce::TextButton saveThemeButton;
    juce::ValueTree appTree;
    juce::ValueTree themeTree;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};
