#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** Parses XML that comes from outside the program (settings, presets, themes,
    pad labels, templates).

    The text goes through ExpatReader, never the framework's parser, which can loop,
    recurse without bound or take quadratic time on crafted input. A document carrying a
    document type declaration is refused, and so is one past the limits of its kind: nested
    deeper, larger or (for the settings) of more elements than any real file.
*/
class SafeXml
{
public:
    // Templates and presets (and the themes and pad labels stored like them); the settings.
    static constexpr juce::int64 maxDocumentBytes = (juce::int64) 64 << 20;
    static constexpr juce::int64 maxSettingsBytes = (juce::int64) 16 << 20;
    static constexpr int maxDepth = 256;

    // What one document may build, whatever its bytes: 64 MB of "x<b/>" is 13 million
    // elements, gigabytes as a tree. Sized from the largest template (an Ableton Live rack
    // of 128 pads) with a wide margin; each format's templates have their own, smaller
    // budget (TemplateFormats).
    struct Size
    {
        juce::int64 elements = 0;   // text nodes included
        juce::int64 attributes = 0;
        juce::int64 textBytes = 0;
    };

    static constexpr int maxDocumentElements = 1000000, maxDocumentAttributes = 1000000;
    static constexpr juce::int64 maxDocumentTextBytes = (juce::int64) 32 << 20;
    static constexpr Size documentBudget { maxDocumentElements, maxDocumentAttributes, maxDocumentTextBytes };

    struct Limits
    {
        juce::int64 maxBytes = maxDocumentBytes;
        int maxDepth = SafeXml::maxDepth;
        int maxElements = maxDocumentElements;
        int maxAttributes = maxDocumentAttributes;
        juce::int64 maxTextBytes = maxDocumentTextBytes;
    };

    // The settings are saved back indented by depth, keeping every node: a file of many
    // small nodes deep down would come back many times its size. Real ones hold a few
    // hundred nodes, five levels deep.
    static constexpr Limits settingsLimits { maxSettingsBytes, 64, 100000, maxDocumentAttributes, maxDocumentTextBytes };

    /** Returns the document element, or nullptr when the text is refused or malformed. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text,
                                                    juce::int64 maxBytes = maxDocumentBytes);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits);

    /** Returns the document element, or nullptr when the file is missing, not a regular
        file, unreadable, refused or malformed.
    */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file,
                                                        juce::int64 maxBytes = maxDocumentBytes);
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits);

    // A document's limits with a budget of its own.
    static Limits withBudget (const Size& budget);

    // What a tree holds, counted as the parser counts it.
    static Size measure (const juce::XmlElement& root);

    SafeXml() = delete;
};
