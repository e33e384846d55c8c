#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Stands in for the operating system's own audio-file service, which this build lacks.

    It measures WAV and AIFF/AIFC files that the framework's readers refuse (ADPCM,
    mu-law, A-law, unusual AIFC compression types, unfamiliar format tags) from
    their headers alone: the reader it returns reports the sample rate, channel
    count and length, and reads silence. It is tried last, so files the framework
    can decode never reach it.
*/
class PlatformAudioFormat  : public juce::AudioFormat
{
public:
    PlatformAudioFormat();
    ~PlatformAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;

    /** Like the framework's readers, deletes the stream on failure only when asked to. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** Reading only: always nullptr. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo,
                                              double sampleRateToUse,
                                              unsigned int numberOfChannels,
                                              int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;

    using juce::AudioFormat::createWriterFor;

private:
    class MeasuringReader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlatformAudioFormat)
};
