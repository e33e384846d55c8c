#include "ZlibDeflater.h"

#include <new>

namespace
{
    constexpr int blockBytes = 32768;
}

std::atomic<int> ZlibDeflater::setUpsBeforeFailure { -1 };

ZlibDeflater::ZlibDeflater (juce::OutputStream& targetStream, int level, Format format)
    : target (targetStream),
      block (blockBytes)
{
    if (setUpsBeforeFailure.load() >= 0 && setUpsBeforeFailure.fetch_sub (1) == 0)
        throw std::bad_alloc();

    // Window bits: negative for raw deflate, plus 16 for the gzip header and trailer.
    const auto windowBits = format == Format::raw ? -MAX_WBITS : MAX_WBITS + 16;

    // Given valid arguments, zlib fails here only when memory is short.
    if (deflateInit2 (&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

ZlibDeflater::~ZlibDeflater()
{
    deflateEnd (&stream);
}

void ZlibDeflater::failSetUpAfter (int count)
{
    setUpsBeforeFailure = count;
}

bool ZlibDeflater::write (const void* data, size_t bytes)
{
    auto* next = static_cast<const Bytef*> (data);

    // zlib counts its input in unsigned ints.
    while (bytes > 0)
    {
        const auto part = (uInt) juce::jmin (bytes, (size_t) (1u << 30));
        stream.next_in = const_cast<Bytef*> (next);
        stream.avail_in = part;

        if (! deflateAll (Z_NO_FLUSH))
            return false;

        next += part;
        bytes -= part;
    }

    return true;
}

bool ZlibDeflater::finish()
{
    stream.next_in = nullptr;
    stream.avail_in = 0;
    return deflateAll (Z_FINISH);
}

bool ZlibDeflater::deflateAll (int flush)
{
    for (;;)
    {
        stream.next_out = block;
        stream.avail_out = blockBytes;
        const auto result = deflate (&stream, flush);

        const auto produced = (size_t) blockBytes - stream.avail_out;

        // Short of room zlib only ever is with nothing left to take in.
        if (result == Z_BUF_ERROR && produced == 0)
            return flush != Z_FINISH;

        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return false;

        if (produced > 0 && ! target.write (block, produced))
            return false;

        // zlib is done with the input once it leaves room in the block; at the end, once
        // it says so.
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_out > 0)
            return true;
    }
}
