#include "SafeXml.h"

namespace
{
    // Also matched inside comments or text: harmless there, and not worth a second parser.
    bool hasDeclarations (const juce::String& text)
    {
        return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
    }
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    if (text.isEmpty() || hasDeclarations (text))
        return {};

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    // Read as text first so that the check sees the same characters the parser would.
    return parse (file.loadFileAsString());
}
