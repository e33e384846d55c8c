#pragma once

#include <juce_core/juce_core.h>

/** Parses XML that comes from outside the program (settings, presets, themes,
    pad labels, templates).

    The text goes through ExpatReader, never the framework's parser, which can loop,
    recurse without bound or take quadratic time on crafted input. A document carrying a
    document type declaration is refused, and so is one nested deeper than any real file
    or larger than the cap of its kind.
*/
class SafeXml
{
public:
    // Templates and presets (and the themes and pad labels stored like them); the settings.
    static constexpr juce::int64 maxDocumentBytes = (juce::int64) 64 << 20;
    static constexpr juce::int64 maxSettingsBytes = (juce::int64) 16 << 20;
    static constexpr int maxDepth = 256;

    /** Returns the document element, or nullptr when the text is refused or malformed. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text,
                                                    juce::int64 maxBytes = maxDocumentBytes);

    /** Returns the document element, or nullptr when the file is missing, not a regular
        file, unreadable, refused or malformed.
    */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file,
                                                        juce::int64 maxBytes = maxDocumentBytes);

    SafeXml() = delete;
};
