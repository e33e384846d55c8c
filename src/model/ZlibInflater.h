#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

#include <zlib.h>

// Reads a deflated stream through zlib itself. juce::GZIPDecompressorInputStream (and
// juce::ZipFile, which reads through it and through juce::BufferedInputStream) cannot tell
// that a buffer or zlib's state could not be had, and then reads into a null pointer; this
// one throws std::bad_alloc instead. It reads forwards only.
class ZlibInflater  : public juce::InputStream
{
public:
    enum class Format { raw, gzip };

    // Throws std::bad_alloc when its buffer or zlib's state cannot be had.
    ZlibInflater (juce::InputStream& source, Format format);
    ~ZlibInflater() override;

    juce::int64 getTotalLength() override                   { return -1; }
    juce::int64 getPosition() override                      { return (juce::int64) stream.total_out; }
    bool isExhausted() override                             { return ended; }
    bool setPosition (juce::int64 newPosition) override     { return newPosition == getPosition(); }
    int read (void* destBuffer, int maxBytesToRead) override;

    // For tests: after `count` more set-ups, the next one fails as when memory is short.
    static void failSetUpAfter (int count);

private:
    static std::atomic<int> setUpsBeforeFailure;

    juce::InputStream& source;
    juce::HeapBlock<Bytef, true> block;
    z_stream stream {};
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE (ZlibInflater)
};
