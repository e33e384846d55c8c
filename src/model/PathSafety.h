#pragma once

#include <juce_core/juce_core.h>

// Names from settings, presets and the word list end up as file and folder names; these keep
// each of them a single component inside its parent folder.
class PathSafety
{
public:
    // Separators become '-', control characters are dropped, leading '~' is dropped, and "." or
    // ".." give an empty string (callers treat an empty name as unset). Anything else is kept.
    static juce::String safeComponent (const juce::String& name);

    // The folder itself when the sanitised name is empty or the folder is unset.
    static juce::File childOf (const juce::File& folder, const juce::String& name);

    // A file below the folder named by a relative path of '/'-separated components, each of
    // them one that safeComponent keeps as it is (so never "." or "..", never absolute). The
    // folder itself when the path is empty or not of that form.
    static juce::File descendantOf (const juce::File& folder, const juce::String& relativePath);
};
