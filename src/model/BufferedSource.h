#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Reads a stream through a buffer, for readers that ask for a few bytes at a time.
// juce::BufferedInputStream does not tell when its buffer could not be had, and then writes
// through a null pointer; this one throws std::bad_alloc instead.
class BufferedSource  : public juce::InputStream
{
public:
    // Throws std::bad_alloc when the buffer cannot be had.
    BufferedSource (juce::InputStream& source, int bufferBytes);

    juce::int64 getTotalLength() override   { return source.getTotalLength(); }
    juce::int64 getPosition() override      { return position; }
    bool isExhausted() override;
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destBuffer, int maxBytesToRead) override;

    // For tests: after `count` more buffers, the next one fails as when memory is short.
    static void failBufferAfter (int count);

private:
    bool fill();

    static std::atomic<int> buffersBeforeFailure;

    juce::InputStream& source;
    const int bufferSize;
    juce::HeapBlock<char, true> buffer;
    juce::int64 bufferStart = 0, bufferEnd = 0, position = 0;

    JUCE_DECLARE_NON_COPYABLE (BufferedSource)
};
