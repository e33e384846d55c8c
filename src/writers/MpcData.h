#pragma once

#include "writers/WriterContract.h"

// Writes MPC drum programs (.xpm): one Instrument per pad, samples copied beside the program.
class MpcData
{
public:
    MpcData();
    ~MpcData();

    // Parses a program; false when it cannot be read or its root is not "MPCVObject".
    bool load (const juce::File& file);

    void init();
    bool isValid() const;
    void setParameters (juce::ValueTree& optionsTree);
    void nextPad();
    void save();

    static constexpr const char* formatName = "MPC"; // as the run's lines name the format
    WriterContract contract { "xpm", "outputMpc", formatName };

    std::unique_ptr<juce::XmlElement> program;
    juce::XmlElement* instruments = nullptr;
    juce::XmlElement* programName = nullptr;
    juce::XmlElement* currentInstrument = nullptr;
    juce::String savedName;

private:
    void writeSamplePart (juce::XmlElement* triggerMode, juce::XmlElement* sliceEnd, juce::XmlElement* sampleName);

    JUCE_DECLARE_NON_COPYABLE (MpcData)
};
