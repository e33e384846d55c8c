#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MasterLf;

// Tints the area under the mouse with the folder-hover colour, as folder slots are tinted.
class MouseOverBox : public juce::Component
{
public:
    explicit MouseOverBox (MasterLf& masterLf);
    ~MouseOverBox() override = default;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    bool hover = false;

private:
    MasterLf& lf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseOverBox)
};
