#include "SettingsFile.h"

#include "SafeXml.h"

juce::ValueTree SettingsFile::load (const juce::File& settingsFile)
{
    if (auto xml = SafeXml::parseFile (settingsFile, SafeXml::settingsLimits))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

bool SettingsFile::save (const juce::ValueTree& tree, const juce::File& settingsFile)
{
    if (auto xml = tree.createXml())
        return xml->writeTo (settingsFile);

    return false;
}
