#pragma once

#include <juce_core/juce_core.h>

// Writes a sample of another format as a WAV file of the same audio: same sample rate,
// channels and frames, and the same bit depth where WAV holds it (else the next one up).
class WavConversion
{
public:
    // Whether the file is taken as a WAV as it is: named .wav (in any letter case) and holding
    // WAV data. Anything else, "Kick.wav" holding AIFF too, is converted.
    static bool isWav (const juce::File& file);

    struct Result
    {
        juce::int64 frames = -1; // written, or -1 when there is no converted file
        juce::String failure;    // why there is no WAV: the sample's reading, the writer's making or the
                                 // writing failed; empty when no reader decodes the source
    };

    // Writes the source's audio as a new WAV file at target and reads it back. A conversion
    // that fails, leaves the file without every frame or reads a source that changed meanwhile
    // removes target and says why.
    static Result convert (const juce::File& source, const juce::File& target);
};
