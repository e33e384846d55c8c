#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads and writes "Settings.xml". */
class SettingsFile
{
public:
    /** Returns the tree held by the file, or an invalid tree when the file is
        missing, not a regular file, empty, not XML or refused by SafeXml (past
        SafeXml::settingsLimits, so that the tree and its saved text stay small).
    */
    static juce::ValueTree load (const juce::File& settingsFile);

    /** Writes the tree in the framework's default XML text format, replacing the
        file atomically. Returns false, leaving the old file as it was, when the tree
        is invalid or the file could not be written whole.
    */
    static bool save (const juce::ValueTree& tree, const juce::File& settingsFile);

    SettingsFile() = delete;
};
