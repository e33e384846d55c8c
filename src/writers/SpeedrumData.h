#pragma once

#include "writers/WriterContract.h"

// Writes Speedrum kits (.speedkit): the kit is held as a property tree, pads addressed by number.
class SpeedrumData
{
public:
    SpeedrumData();
    ~SpeedrumData();

    // Loads and checks the kit; the check is part of loading for this format.
    bool load (const juce::File& file);
    bool isValid() const;
    void setParameters (juce::ValueTree& optionsTree, int pad);
    void clearPad (int pad);
    void save();

    // Nothing to prepare: its pads are found by their number.
    void init() {}

    static constexpr const char* formatName = "Speedrum"; // as the run's lines name the format
    WriterContract contract { "speedkit", "outputSpeedrum", formatName };
    juce::ValueTree root, currentPad;
    juce::String savedName;

private:
    juce::ValueTree padNode (int pad) const;
    void writeSamplePart (juce::ValueTree& layer);

    JUCE_DECLARE_NON_COPYABLE (SpeedrumData)
};
