#pragma once

#include <juce_core/juce_core.h>

// Names from settings, presets and the word list end up as file and folder names; these keep
// each of them a single component inside its parent folder.
class PathSafety
{
public:
    // The longest file or folder name, in bytes of UTF-8, that common file systems take.
    static constexpr int maxNameBytes = 255;

    // Separators become '-', control characters are dropped, leading '~' is dropped, and "." or
    // ".." give an empty string (callers treat an empty name as unset). Anything else is kept, up
    // to maxNameBytes: the rest of a longer name is cut off at a character boundary.
    static juce::String safeComponent (const juce::String& name);

    // The folder itself when the sanitised name is empty or the folder is unset.
    static juce::File childOf (const juce::File& folder, const juce::String& name);

    // A file below the folder named by a relative path of '/'-separated components, each of
    // them one that safeComponent keeps as it is (so never "." or "..", never absolute). The
    // folder itself when the path is empty or not of that form.
    static juce::File descendantOf (const juce::File& folder, const juce::String& relativePath);

    // The name as disks that ignore letter case compare it (full Unicode case folding):
    // "BD_01.wav", "bd_01.wav" and "Straße", "STRASSE" fold alike.
    static juce::String caseFolded (const juce::String& name);

    // "Name (n).ext" for a name of the form "Name.ext" (or "Name (n)" without an extension),
    // its stem shortened so that the whole stays within maxNameBytes.
    static juce::String numberedName (const juce::String& name, int n);

    // The text's leading characters that take at most maxBytes bytes of UTF-8.
    static juce::String clippedToBytes (const juce::String& text, int maxBytes);

    // Whether the framework's text holds the bytes as they are, so that a path of them can be
    // taken apart: UTF-8 without overlong forms. Its text functions decode "\xc0\xaf" as '/' and
    // "\xc0\x80" as the end of the text, and step over a lead byte's continuation bytes without
    // looking, past the end of a text that lacks them (a Latin-1 name).
    static bool isHeldAsText (const char* bytes);

    // The path as the system resolves it, links and ".." followed; empty when it cannot be had
    // (a part of it missing, say).
    static juce::String realPathOf (const juce::String& path);
};
