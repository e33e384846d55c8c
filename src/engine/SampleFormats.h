#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The readers that measure a sample, tried in a fixed order: WAV, AIFF, FLAC,
// Ogg Vorbis, then the platform's own reader.
//
// A WAV or AIFF file is checked before any reader sees it: a chunk that runs past the
// end of the file, or a loop, cue or marker list longer than its chunk, makes it
// unreadable. The readers then see only the chunks that measure a sample; the others
// (metadata, embedded XML) are shown to them as padding. A reader that claims more frames
// than any codec packs into the file's bytes, or frames too wide to decode, is refused too,
// so that no file costs more than reading a real sample of its size.
class SampleFormats
{
public:
    SampleFormats();

    // The first reader that accepts the file, or nullptr.
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File& file) const;

private:
    class GuardedStream;

    std::vector<std::unique_ptr<juce::AudioFormat>> formats;

    JUCE_DECLARE_NON_COPYABLE (SampleFormats)
};
