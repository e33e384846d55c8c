#include "SafeXml.h"

namespace
{
    // Also matched inside comments or text: harmless there, and not worth a second parser.
    // Templates are parsed for every kit, so only the rare "<!" is looked at closely.
    bool hasDeclarations (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p != '<' || *(p + 1) != '!')
                continue;

            const auto rest = p + 2;

            if (rest.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("DOCTYPE"), 7) == 0
                 || rest.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("ENTITY"), 6) == 0)
                return true;
        }

        return false;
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
