#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Small audio files made on the fly, so no audio is committed.
namespace AudioFixtures
{
    enum class Kind { wav, aiff };

    // Writes a short sine burst; returns false when the file could not be written.
    bool write (const juce::File& file, Kind kind, double sampleRate, int numChannels, int numFrames,
                int bitsPerSample = 16);

    inline bool writeWav (const juce::File& file, double sampleRate = 44100.0, int numChannels = 1, int numFrames = 441)
    {
        return write (file, Kind::wav, sampleRate, numChannels, numFrames);
    }

    inline bool writeAiff (const juce::File& file, double sampleRate = 44100.0, int numChannels = 1, int numFrames = 441)
    {
        return write (file, Kind::aiff, sampleRate, numChannels, numFrames);
    }
}
