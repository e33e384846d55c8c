#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A button that picks one page or mode of its owner: it stays down until another button of
// the owner's group is clicked.
class RadioPageButton
{
public:
    static void setUp (juce::Component& owner, juce::TextButton& button, const juce::String& text,
                       const juce::String& tooltip, juce::Button::Listener& listener);
};
