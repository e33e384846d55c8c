#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

/** Builds and repairs the settings tree at start-up, before anything binds to it.

    Missing nodes and properties get their defaults, appended at the end of their
    node; values that are present are kept, except for the root test, the lists
    that must hold sixteen entries and the pad labels, which are reset every time.
*/
class TreeValidate
{
public:
    /** Default scale factors of one output format. */
    struct outputFactors
    {
        double volume = 1.0;
        double pan = 1.0;
        double release = 1.0;
    };

    /** Default template of one output format. */
    struct templateParams
    {
        juce::String name;
        int mode = 1;
    };

    /** Validates and completes the whole tree.

        A tree that is invalid, not "APPDATA" or without "PRESET" is replaced by a
        new one (the caller's handle then refers to it), and an existing settings
        file is kept beside it as "Settings.xml.bak" before the caller overwrites it.
    */
    static void checkAndBuildConfig (juce::ValueTree& tree, const juce::File& settingsFile);

    /** The "OPTIONS" properties in the order they are created, each with its default text. */
    static const std::vector<std::pair<juce::Identifier, juce::String>>& optionDefaults();

    /** The default text of one "OPTIONS" property; empty for a name that is not an option. */
    static juce::String optionDefault (const juce::Identifier& option);

    /** Adds the colour as lower-case ARGB hex without leading zeros, unless the property exists. */
    static void colourCheck (juce::ValueTree colours, const juce::String& name, juce::uint32 argb);

    /** Makes sure "PARAMS" holds a child of this type with exactly 16 ranges, rebuilding them otherwise. */
    static void paramChildCheck (juce::ValueTree& params, const juce::Identifier& type, const juce::String& prefix);

    /** The range of one node of a "PARAMS" list as it may be stored: both bounds finite numbers
        within 0..1 and min <= max. A bound that is no number takes its default (0 and 1), one
        outside 0..1 the nearest end, an inverted pair is swapped. Values that need no repair
        keep their form.
    */
    static std::pair<juce::var, juce::var> checkedRange (const juce::ValueTree& range);

    /** Writes checkedRange back into the node, where it differs. */
    static void checkRange (juce::ValueTree range);

    /** Makes sure "OUTPUTS" holds a child of this type with its three scale factors; a factor
        that is not a finite number of 0 or more takes the default.
    */
    static void checkOutput (juce::ValueTree& outputs, const outputFactors& factors, const juce::Identifier& type);

    /** Makes sure "TEMPLATES" holds a child of this type with its template name and mode. */
    static void checkTemplate (juce::ValueTree& templates, const templateParams& defaults, const juce::Identifier& type);

    TreeValidate() = delete;
};
