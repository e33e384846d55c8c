#pragma once

#include <juce_core/juce_core.h>

/** Parses XML that comes from outside the program (settings, presets, themes,
    pad labels, templates).

    A document carrying a document type declaration or an entity definition is
    refused: the framework's parser expands entities recursively, so a small
    crafted file can exhaust memory or the stack.
*/
class SafeXml
{
public:
    /** Returns the document element, or nullptr when the text is refused or malformed. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Returns the document element, or nullptr when the file is unreadable, refused or malformed. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    SafeXml() = delete;
};
