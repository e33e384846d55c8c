#pragma once

#include "panels/folders/dualSlider.h"

#include <memory>
#include <vector>

// One column of the PARAMS page: the sixteen pads' sliders of one parameter, pad 16 on top.
class SliderBank : public juce::Component
{
public:
    SliderBank (juce::ValueTree appData, juce::Identifier parameter,
                std::shared_ptr<PadDisplay>& padDisplay, MasterLf& masterLf);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Entry i is pad i + 1.
    std::vector<std::unique_ptr<dualSlider>> sliders;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderBank)
};
