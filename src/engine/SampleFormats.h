#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The readers that measure a sample, tried in a fixed order: WAV, AIFF, FLAC,
// Ogg Vorbis, then the platform's own reader.
class SampleFormats
{
public:
    SampleFormats();

    // The first reader that accepts the file, or nullptr.
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File& file) const;

private:
    std::vector<std::unique_ptr<juce::AudioFormat>> formats;

    JUCE_DECLARE_NON_COPYABLE (SampleFormats)
};
