#include "SafeXml.h"

#include "ExpatReader.h"
#include "RegularFile.h"

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, juce::int64 maxBytes)
{
    // Up to the first NUL, as the framework's parser read it.
    const auto numBytes = text.getNumBytesAsUTF8();

    if (numBytes == 0 || (juce::int64) numBytes > maxBytes)
        return {};

    ExpatReader::Limits limits;
    limits.maxDepth = maxDepth;
    return ExpatReader::parse (text.toRawUTF8(), numBytes, limits);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file, juce::int64 maxBytes)
{
    // Read as text first: byte order marks and UTF-16 are handled as File::loadFileAsString does.
    return parse (RegularFile::readText (file, maxBytes), maxBytes);
}
