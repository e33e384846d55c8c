#pragma once

#include <juce_core/juce_core.h>

#include <optional>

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

    // A path setting as a file: none when it is empty or relative, which must never turn into a
    // path below "/" or the working directory, nor when the framework cannot hold it as text:
    // taken apart as a path, such text is cut in the wrong places or read past its end.
    static juce::File toFile (const juce::var& value);

    // A number taken from outside: a finite number, or text in plain decimal form ("-1",
    // "0.5", ".5", "2e3") whose value is finite. "1x", "inf", "nan", "0x10" and "1e309" are none.
    static std::optional<double> toFinite (const juce::var& value);

    // A scale factor: such a number, not negative, without a sign in its text.
    static bool isFactor (const juce::var& value);
};
