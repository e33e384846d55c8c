#pragma once

#include <juce_core/juce_core.h>

// Readers for settings values. A value read from a file is text, one set at run time may be a
// number or a true/false value, so every reader accepts all three forms alike.
class SettingsValue
{
public:
    static int toInt (const juce::var& value);
    static juce::int64 toInt64 (const juce::var& value);
    static double toDouble (const juce::var& value);

    // On for "1", "true", true or any non-zero number; off for "0", "false", false, "" and void.
    static bool toFlag (const juce::var& value);

    static juce::String toText (const juce::var& value);
};
