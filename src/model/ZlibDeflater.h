#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

#include <zlib.h>

// Deflates into a stream through zlib itself. juce::GZIPCompressorOutputStream cannot tell
// that zlib had no memory for its state: it then writes nothing, and loops for ever as it
// ends. This one throws std::bad_alloc instead, and writes nothing as it ends. It never
// flushes its target either: a file stream's flush also syncs the file to the disk.
class ZlibDeflater
{
public:
    enum class Format { raw, gzip };

    // Throws std::bad_alloc when zlib gets no memory for its state.
    ZlibDeflater (juce::OutputStream& target, int level, Format format);
    ~ZlibDeflater();

    // False when the target refuses a block.
    bool write (const void* data, size_t bytes);

    // Writes what zlib still holds and the format's end; nothing may be written after it.
    bool finish();

    // For tests: after `count` more set-ups, the next one fails as when memory is short.
    static void failSetUpAfter (int count);

private:
    bool deflateAll (int flush);

    static std::atomic<int> setUpsBeforeFailure;

    juce::OutputStream& target;
    z_stream stream {};
    juce::HeapBlock<Bytef, true> block;

    JUCE_DECLARE_NON_COPYABLE (ZlibDeflater)
};
