#pragma once

#include <juce_core/juce_core.h>

// What a collection name and an edit run's name prefix must be for every kit's folder and file
// to exist on disk, and how long the name of a created kit can get.
class NameRules
{
public:
    enum class Fault { none, empty, notSingleName, controlCharacter, leadingDot, tooLong };

    // A created kit's file name: a counter ("2147483647 ") or a copy mark (" (2147483647)"),
    // the two words of the word list cut to maxWordsBytes, and an extension (".speedkit").
    static constexpr int maxWordsBytes = 129;
    static constexpr int longestKitNameBytes = 13 + maxWordsBytes + 9;

    // Folder names: at most 255 bytes of UTF-8.
    static Fault collectionFault (const juce::String& name);

    // The prefix followed by the longest kit name stays within 255 bytes; also, a prefix can be
    // empty (an edit run that overwrites needs none).
    static Fault prefixFault (const juce::String& prefix);

    static constexpr int maxPrefixBytes = 255 - longestKitNameBytes;

private:
    static Fault partFault (const juce::String& text, int maxBytes);
};
