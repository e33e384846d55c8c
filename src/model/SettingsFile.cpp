#include "SettingsFile.h"

#include "SafeXml.h"
#include "XmlText.h"
#include "utilities.h"

juce::ValueTree SettingsFile::load (const juce::File& settingsFile)
{
    if (auto xml = SafeXml::parseFile (settingsFile, SafeXml::settingsLimits))
        return XmlText::fromXml (*xml);

    return {};
}

bool SettingsFile::save (const juce::ValueTree& tree, const juce::File& settingsFile)
{
    auto xml = XmlText::toXml (tree);

    if (xml == nullptr)
        return false;

    // XmlElement::writeTo (File) does not see a write cut short and would install a
    // truncated file; the text is made in memory and the replace checks what reached disk.
    juce::MemoryOutputStream text;
    xml->writeTo (text);
    return utilities::replaceWithData (settingsFile, text.getData(), text.getDataSize());
}
