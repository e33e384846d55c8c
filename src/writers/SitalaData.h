#pragma once

#include "writers/BackgroundDeflater.h"
#include "writers/WriterContract.h"

// Writes Sitala kits (.sitala, a ZIP archive holding kit1.xml and optionally the samples).
class SitalaData
{
public:
    SitalaData();
    ~SitalaData();

    // Parses the archive's top-level "kit1.xml"; false when it is missing, does not parse or
    // its root is not "sitala".
    bool load (const juce::File& file);

    void init();
    bool isValid() const;
    void setParameters (juce::ValueTree& optionsTree);
    void nextPad();
    void save();

    static constexpr const char* formatName = "Sitala"; // as the run's lines name the format
    WriterContract contract { "sitala", "outputSitala", formatName };

    const juce::String rootTag { "sitala" };
    const juce::String displayName { "Sitala" };
    const juce::String samplesPrefix { "Samples/" };

    std::unique_ptr<juce::XmlElement> root;
    juce::XmlElement* sounds = nullptr;
    juce::XmlElement* currentSound = nullptr;

    // The samples stored in the archive, in pad order, each once; embeddedNames holds the
    // entry name of each below samplesPrefix.
    juce::Array<juce::File> embeddedSamples;
    juce::StringArray embeddedNames;
    std::vector<FileStamp> embeddedStamps; // the state of each that the kit's values describe

    // The most the queued samples can take in the archive: it holds at most 4 GiB.
    juce::int64 embeddedBytes = 0;

private:
    void writeLevels (juce::XmlElement* parameters);
    void writeSamplePart (juce::XmlElement* sound);

    // The entry name the current sample is stored under, queuing it when it is new; empty
    // (after a shown line) when the archive could not hold it.
    juce::String embedCurrentSample();

    // Streams the archive into a temporary file beside the target and saves that as the kit.
    bool writeArchive (const juce::File& target);

    // Measures and checksums again each embedded sample that changed since its pads were
    // written, and gives their sounds the new values; false (with the refusal) when one no
    // longer reads.
    bool describeChangedSamples();

    // Adds the embedded sample's entry, its bytes in the state the kit describes.
    bool addSample (ZipStreamWriter& archive, int index);

    // The run's, when it has one; else the kit's own.
    BackgroundDeflater& deflater();

    std::unique_ptr<BackgroundDeflater> ownDeflater;

    JUCE_DECLARE_NON_COPYABLE (SitalaData)
};
