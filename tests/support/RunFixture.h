#pragma once

#include "support/TempHome.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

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
        int signal = 0;      // the one that ended the program, if one did
        juce::String output; // what the log view would have shown
    };

    // A signal sent to the program once its output holds the text, the condition holds (when
    // there is one: it is asked every few milliseconds) and the delay has passed.
    struct Signal
    {
        int number = 0;
        juce::String afterOutput;
        int delayMilliseconds = 0;
        std::function<bool()> condition {};
    };

    // Writes the settings, runs beatloom-run with the given extra arguments.
    Result run (const juce::StringArray& extraArgs = {});
    Result run (const juce::StringArray& extraArgs, const Signal& signal);

    // Runs a program (no shell) and collects its standard output; a program ended by a
    // signal reports 128 + the signal's number.
    static Result runProgram (const juce::StringArray& args);
    static Result runProgram (const juce::StringArray& args, const Signal& signal);

    // Starts a program (no shell) with its standard output on a pipe: its process, or 0 when it
    // could not be started, and the pipe's read end in output.
    static pid_t start (const juce::StringArray& args, int& output);

    juce::String log() const { return appData.getChildFile ("log.txt").loadFileAsString(); }

    juce::ValueTree options() { return settings.getChildWithName ("PRESET").getChildWithName ("OPTIONS"); }
    juce::ValueTree folders() { return settings.getChildWithName ("PRESET").getChildWithName ("FOLDERS"); }
    juce::ValueTree templates() { return settings.getChildWithName ("PRESET").getChildWithName ("TEMPLATES"); }

    // Puts a folder into slot `slot` and makes it a candidate for the given pads.
    void setSlot (int slot, const juce::File& folder, std::initializer_list<int> pads);
    void setSlotForAllPads (int slot, const juce::File& folder);

    // Makes `count` short WAV files in a new folder below the sample root.
    juce::File makeSampleFolder (const juce::String& name, int count, const juce::String& prefix = "Sample");

    // Replaces the word list the kit names are drawn from.
    void setWordList (const juce::String& text);

    // Sets the MPC template mode (1 single, 2 cycle, 3 random) and the single template's name.
    void setMpcTemplateMode (int mode, const juce::String& singleName = "000 Default Template.xpm");

    // The folder holding the MPC templates, and the default template's text.
    juce::File mpcTemplateFolder() const { return appData.getChildFile ("Templates/MPC"); }
    static juce::String defaultMpcTemplateText();

    // The MPC kit folder of the default collection, and the programs in it by name.
    juce::File kitFolder() const { return mpcOut.getChildFile ("Beatloom"); }
    juce::Array<juce::File> programs() const;

    // Turns every format on, each copying its samples and Sitala embedding them, the export
    // folders beside the MPC one.
    void enableAllFormatsWithCopies();

    // What the runs left in the export folders and the worker's Live folders: the kits, the
    // kits by extension, and temporary files (hidden names, or "_temp" ones).
    juce::Array<juce::File> kits (const juce::Array<juce::File>& liveFolders) const;
    std::map<juce::String, int> kitsByFormat (const juce::Array<juce::File>& liveFolders) const;
    juce::StringArray temporariesLeft (const juce::Array<juce::File>& liveFolders) const;

    // Sample copies in the same folders that no preset on disk names, as its sampler finds
    // its samples (KitReferences).
    juce::StringArray copiesNamedByNoKit (const juce::Array<juce::File>& liveFolders) const;

    // A kit's XML text: Live's unzipped, Sitala's taken from its archive.
    static juce::String kitText (const juce::File& kit);

    juce::File readSettingsFile() const { return appData.getChildFile ("Settings.xml"); }
    juce::ValueTree savedSettings() const;

    TempHome home;
    juce::File appData, samples, mpcOut;
    juce::ValueTree settings;
};
