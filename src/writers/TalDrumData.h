#pragma once

#include "writers/WriterContract.h"

// Writes TAL-Drum kits (.taldrum, XML): one pad element per pad, its first mapping
// pointing at the sample by absolute path and by a path relative to the kit folder.
class TalDrumData
{
public:
    TalDrumData();
    ~TalDrumData();

    // Parses a kit; false when it cannot be read or its root is not rootTag (any case).
    bool load (const juce::File& file);

    void init();
    bool isValid() const;
    void setParameters (juce::ValueTree& optionsTree);
    void nextPad();
    void save();

    static constexpr const char* formatName = "TAL-Drum"; // as the run's lines name the format
    WriterContract contract { "taldrum", "outputTalDrum", formatName };

    const juce::String rootTag { "taldrum" };
    const juce::String displayName { "Tal-Drum" };

    std::unique_ptr<juce::XmlElement> kit;
    juce::XmlElement* pads = nullptr;
    juce::XmlElement* currentPad = nullptr;

private:
    void writeSamplePart (juce::XmlElement* mapping);

    JUCE_DECLARE_NON_COPYABLE (TalDrumData)
};
