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

    // Writes the source's audio as a new WAV file at target and reads it back. Returns the
    // frames written, or -1 when no reader decodes the source or the written file does not
    // hold them all; target is then removed.
    static juce::int64 convert (const juce::File& source, const juce::File& target);
};
