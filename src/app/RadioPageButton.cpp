/*
 * Sets up a text button as a child of its owner in radio group 1: it is made visible, given text
 * and tooltip, listened to, and each click toggles it.
 */
#include "app/RadioPageButton.h"

void RadioPageButton::setUp (juce::Component& owner, juce::TextButton& button, const juce::String& text,
                             const juce::String& tooltip, juce::Button::Listener& listener)
{
    owner.addAndMakeVisible (button);
    button.setButtonText (text);
    button.addListener (&listener);
    button.setClickingTogglesState (true);
    button.setRadioGroupId (1);
    button.setTooltip (tooltip);
}
