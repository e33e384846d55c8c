#pragma once

#include "support/TempHome.h"

#include <juce_data_structures/juce_data_structures.h>

// An application-data folder laid out as the program keeps it (default templates,
// a word list, a repaired settings tree) in a temporary HOME, and a way to make one
// run on it through the headless runner.
class RunFixture
{
public:
    RunFixture();

    struct Result
    {
        int exitCode = -1;
        juce::String output; // what the log view would have shown
    };

    // Writes the settings, runs beatloom-run with the given extra arguments.
    Result run (const juce::StringArray& extraArgs = {});

    juce::String log() const { return appData.getChildFile ("log.txt").loadFileAsString(); }

    juce::ValueTree options() { return settings.getChildWithName ("PRESET").getChildWithName ("OPTIONS"); }
    juce::ValueTree folders() { return settings.getChildWithName ("PRESET").getChildWithName ("FOLDERS"); }
    juce::ValueTree templates() { return settings.getChildWithName ("PRESET").getChildWithName ("TEMPLATES"); }

    // Puts a folder into slot `slot` and makes it a candidate for the given pads.
    void setSlot (int slot, const juce::File& folder, std::initializer_list<int> pads);
    void setSlotForAllPads (int slot, const juce::File& folder);

    // Makes `count` short WAV files in a new folder below the sample root.
    juce::File makeSampleFolder (const juce::String& name, int count, const juce::String& prefix = "Sample");

    juce::File readSettingsFile() const { return appData.getChildFile ("Settings.xml"); }
    juce::ValueTree savedSettings() const;

    TempHome home;
    juce::File appData, samples, mpcOut;
    juce::ValueTree settings;
};
