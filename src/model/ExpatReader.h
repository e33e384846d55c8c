#pragma once

#include <juce_core/juce_core.h>

#include <limits>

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

        // What the tree may hold in all: elements (text and CDATA nodes are elements too),
        // attributes and bytes of kept text. Bytes read are no bound on these: a few bytes
        // of text can stand for a whole element.
        int maxElements = std::numeric_limits<int>::max();
        int maxAttributes = std::numeric_limits<int>::max();
        juce::int64 maxTextBytes = std::numeric_limits<juce::int64>::max();

        int maxAttributesPerElement = 1024;
        juce::int64 maxAttributeSteps = 64 << 20;   // the sum over elements of n (n - 1) / 2 for n attributes
        int maxDistinctNames = 16384;               // the framework's name pool is a sorted array
    };

    /** The document element, or nullptr when the text is malformed, declares a document
        type or exceeds the limits. The text is taken as UTF-8 whatever it declares.
    */
    static std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes, const Limits& limits);

    ExpatReader() = delete;
};
