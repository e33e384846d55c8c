#pragma once

#include <juce_core/juce_core.h>

/** Builds a juce::XmlElement tree from UTF-8 text with libexpat, which neither recurses
    nor expands entities without bound, so that outside XML never reaches the framework's
    own parser.

    The tree matches what the framework's parser gives for the same text: elements and
    attributes in document order, text that holds only whitespace dropped, each CDATA
    section a text element of its own, comments and processing instructions skipped, and
    nothing read after the document element. Documents with a document type declaration
    are refused, as are those past the limits below.
*/
class ExpatReader
{
public:
    struct Limits
    {
        int maxDepth = 256;
        int maxAttributesPerElement = 1024;   // each attribute is added by a walk of those before it
        int maxDistinctNames = 16384;         // names are interned in a pool that is kept sorted
    };

    /** The document element, or nullptr when the text is malformed, declares a document
        type or exceeds the limits. The text is taken as UTF-8 whatever it declares.
    */
    static std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes, const Limits& limits);

    ExpatReader() = delete;
};
