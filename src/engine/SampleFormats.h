#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The readers that measure a sample: the one whose format the file's first bytes name
// first, then those its extension names, then the others (WAV, AIFF, FLAC, Ogg Vorbis),
// the platform's own reader last.
//
// A WAV or AIFF file is checked before any reader sees it. A chunk that runs past the end of
// the file, bytes that are no chunk, or a loop, cue or marker list longer than its chunk end
// the chunk list: after the format and the whole sample data that is a damaged tail, which is
// left out; before them the file is unreadable. The readers then see only the chunks that
// measure a sample, under sizes that hold. A length below zero or beyond what the file holds,
// a reader that claims more frames than any codec packs into the file's bytes, or frames too
// wide to decode make it unreadable too, so that no file costs more than reading a real
// sample of its size.
class SampleFormats
{
public:
    SampleFormats();

    // The first reader that accepts the file, or nullptr.
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File& file) const;

    // What a sample file is read by at a time: headers and chunk lists come in many small
    // reads, each a call to the system when unbuffered.
    static constexpr int readBufferBytes = 4096;

private:
    class GuardedStream;

    struct Candidate
    {
        std::unique_ptr<juce::AudioFormat> format;
        std::vector<const char*> magic;     // the first four bytes of its files
    };

    std::vector<juce::AudioFormat*> triesFor (const juce::File& file, const char* magic) const;

    std::vector<Candidate> formats;

    JUCE_DECLARE_NON_COPYABLE (SampleFormats)
};
