/*
 * Builds sixteen dualSliders for one parameter, one for each pad, and stacks them in 35-pixel rows
 * with pad 16 at the top.
 */
#include "panels/folders/SliderBank.h"

SliderBank::SliderBank (juce::ValueTree appData, juce::Identifier parameter,
                        std::shared_ptr<PadDisplay>& padDisplay, MasterLf& masterLf)
{
    for (int i = 0; i < 16; ++i)
    {
        auto& slider = sliders.emplace_back (std::make_unique<dualSlider> (appData, parameter, i, padDisplay, masterLf));
        addAndMakeVisible (*slider);
    }
}

void SliderBank::paint (juce::Graphics&)
{
}

void SliderBank::resized()
{
    constexpr int rowHeight = 35;

    // Entry i goes to row 15 - i: i = 15 gets y 0 at the top, and i = 0 gets y 525 at the bottom.
    for (int i = 0; i < 16; ++i)
        sliders[(size_t) i]->setBounds (0, rowHeight * (15 - i), getWidth(), rowHeight);
}
