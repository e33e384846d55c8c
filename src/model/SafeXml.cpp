/*
 * Maps SafeXml's limits onto ExpatReader's, and counts an existing tree into a Size of the kind
 * withBudget turns into limits.
 */
#include "SafeXml.h"

#include "ExpatReader.h"
#include "RegularFile.h"

#include <vector>

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, juce::int64 maxBytes)
{
    return parse (text, Limits { maxBytes });
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, const Limits& limits)
{
    // Up to the first NUL, as the framework's parser read it.
    const auto numBytes = text.getNumBytesAsUTF8();

    // The byte cap is checked here on the UTF-8 length; ExpatReader is given only the other
    // limits.
    if (numBytes == 0 || (juce::int64) numBytes > limits.maxBytes)
        return {};

    ExpatReader::Limits readerLimits;
    readerLimits.maxDepth = limits.maxDepth;
    readerLimits.maxElements = limits.maxElements;
    readerLimits.maxAttributes = limits.maxAttributes;
    readerLimits.maxTextBytes = limits.maxTextBytes;
    return ExpatReader::parse (text.toRawUTF8(), numBytes, readerLimits);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file, juce::int64 maxBytes)
{
    return parseFile (file, Limits { maxBytes });
}

// readText gives an empty string for a missing, irregular or oversized file, which parse then
// refuses, so every such case ends as nullptr.
std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file, const Limits& limits)
{
    // Read as text first: byte order marks and UTF-16 are handled as File::loadFileAsString does.
    return parse (RegularFile::readText (file, limits.maxBytes), limits);
}

SafeXml::Limits SafeXml::withBudget (const Size& budget)
{
    Limits limits;
    limits.maxElements = (int) budget.elements;
    limits.maxAttributes = (int) budget.attributes;
    limits.maxTextBytes = budget.textBytes;
    return limits;
}

SafeXml::Size SafeXml::measure (const juce::XmlElement& root)
{
    Size size;
    std::vector<const juce::XmlElement*> pending { &root };

    // Without recursion, however deep the tree.
    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();
        // Each node counts once, text nodes included: "<a>hi<b/></a>" gives 3 elements, 2 text
        // bytes, 0 attributes.
        ++size.elements;

        if (element->isTextElement())
        {
            size.textBytes += (juce::int64) element->getText().getNumBytesAsUTF8();
            continue;
        }

        // Text nodes carry no attributes, so only elements add here.
        size.attributes += element->getNumAttributes();

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return size;
}
