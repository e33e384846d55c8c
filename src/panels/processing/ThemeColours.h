#pragma once

#include "panels/processing/MouseOverBox.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <vector>

class HeaderLabel;
class MasterLf;

// The theme editor: a colour selector, one button per theme slot and a few dummy widgets
// showing the theme. Each change in the selector is written to the chosen slot's colour in
// "THEME"/"COLOURS" at once; the look-and-feel then takes the whole theme again.
class ThemeColours : public juce::Component,
                     public juce::Button::Listener,
                     public juce::ChangeListener,
                     public juce::ValueTree::Listener
{
public:
    ThemeColours (juce::ValueTree themeTree, MasterLf& masterLf);
    ~ThemeColours() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    static constexpr int numSlots = 24;

    int currentIndex = 0;
    juce::Slider dummySlider;
    juce::ValueTree coloursTree;
    std::unique_ptr<MouseOverBox> mouseOverBox;
    std::unique_ptr<juce::ColourSelector> colourSelector;
    std::vector<std::unique_ptr<juce::TextButton>> colourButtons;
    std::unique_ptr<HeaderLabel> dummyFolderCell;
    juce::TextEditor dummyEditor;
    juce::ToggleButton dummyToggle;
    MasterLf& lf;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeColours)
};
