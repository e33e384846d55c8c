#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The red marker under a pad button of the PADS page; shown and hidden through its alpha.
class PadIndicator : public juce::Component
{
public:
    PadIndicator() = default;
    ~PadIndicator() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadIndicator)
};
