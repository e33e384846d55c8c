#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MasterLf;

// The small 4 x 4 pad display at the top left of the window. A pure indicator: whatever the
// mouse is over lights the pads it concerns (setToggleState with dontSendNotification on
// padButtons[pad - 1]) and puts the display dark again with resetDisplay. Clicks pass
// through to what lies beneath.
class PadDisplay : public juce::Component
{
public:
    explicit PadDisplay (MasterLf& lf);
    ~PadDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void resetDisplay();

    int displayWidth = 77;
    int displayHeight = 77;

    // Entry k is pad k + 1: pad 1 bottom left, rows filled upward, pad 16 top right.
    std::vector<std::unique_ptr<juce::TextButton>> padButtons;

    int gridX = 0;
    int columnStep = 17;
    int rowStep = 17;
    int margin = 7;
    int padWidth = 12;
    int padHeight = 12;
    MasterLf* masterLf;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadDisplay)
};
