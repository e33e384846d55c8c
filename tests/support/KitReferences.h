#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The sample files that the presets below some folders name, found as each sampler finds
// them, so that a test can tell a kit naming a file that is not there.
class KitReferences
{
public:
    // Every preset below the roots; hidden names are left out, as temporaries bear them.
    static juce::Array<juce::File> presetsBelow (const juce::Array<juce::File>& roots);

    // The files a preset names as its samples, each path it gives for one counting on its
    // own. Empty pads and samples stored inside a Sitala archive name no file. Nothing when
    // the preset cannot be read.
    static std::optional<juce::Array<juce::File>> samplesNamedBy (const juce::File& preset);

    // "<preset> names <file>" for every sample file a preset below the roots names that does
    // not exist as a file, and "<preset> cannot be read" for a preset whose names are unknown.
    static juce::StringArray missingSamples (const juce::Array<juce::File>& roots);

private:
    static juce::Array<juce::File> mpcSamples (const juce::File& program, const juce::XmlElement& root);
    static juce::Array<juce::File> liveSamples (const juce::File& rack, const juce::XmlElement& root);
    // Speedrum's layers and TAL-Drum's mappings: each names its sample by an absolute path and
    // by one relative to the kit's folder.
    static juce::Array<juce::File> pathPairs (const juce::File& kit, const juce::XmlElement& root, const char* tag,
                                              const char* absolute, const char* relative);
    static juce::Array<juce::File> sitalaSamples (const juce::File& kit, const juce::XmlElement& root);

    // The Live user library a rack lies in, from which its samples' relative paths start.
    static juce::File userLibraryOf (const juce::File& rack);

    // Every element below root, root too, with that tag.
    static juce::Array<const juce::XmlElement*> elementsNamed (const juce::XmlElement& root, const juce::String& tag);
};
