#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Keeps every text the logger marks for display, in order, without a message loop:
// logger->displayText.referTo (juce::Value (shown.get())).
struct ShownTexts : public juce::Value::ValueSource
{
    juce::var getValue() const override { return current; }

    void setValue (const juce::var& newValue) override
    {
        current = newValue;
        shown << newValue.toString();
    }

    juce::var current;
    juce::String shown;
};
