#pragma once

#include "writers/WriterContract.h"

// Writes Ableton Live drum racks (.adg, gzip-compressed XML) into the Live user library.
class LiveData
{
public:
    LiveData();
    ~LiveData();

    // Reads a gzip-compressed rack; false when it cannot be read or parsed, or when its
    // root is not "Ableton".
    bool load (const juce::File& file);

    void init();
    bool isValid() const;
    void setParameters();
    void nextPad();

    // Create mode: the branch at this pad's position is removed by removePads().
    void markEmptyPad (int pad);
    void removePads();

    void save (bool);

    static constexpr const char* formatName = "Ableton Live"; // as the run's lines name the format
    WriterContract contract { "adg", "outputLive", formatName };
    juce::File abletonFullInstrumentBase, abletonFullSampleBase;
    std::unique_ptr<juce::XmlElement> preset;

    juce::XmlElement* branchPresets = nullptr;
    juce::XmlElement* currentBranch = nullptr;

    // Positions among the branches, in pad order.
    juce::Array<int> padsToRemove;

private:
    void processSampleParams (juce::XmlElement* simpler);

    // The Live user library holds both base folders; references into it are relative to it.
    juce::File userLibrary() const;
    juce::String libraryRelativePath (const juce::File& file) const;

    void saveCreated();
    void saveEdited();

    JUCE_DECLARE_NON_COPYABLE (LiveData)
};
