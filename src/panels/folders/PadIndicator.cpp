/*
 * Paints the pad marker solid red inside a one-pixel grey outline.
 */
#include "panels/folders/PadIndicator.h"

void PadIndicator::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::red);
    g.setColour (juce::Colours::grey);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}

void PadIndicator::resized()
{
}
