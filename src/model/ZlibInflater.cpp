#include "ZlibInflater.h"

#include <new>

namespace
{
    constexpr int blockBytes = 32768;
}

std::atomic<int> ZlibInflater::setUpsBeforeFailure { -1 };

ZlibInflater::ZlibInflater (juce::InputStream& sourceStream, Format format)
    : source (sourceStream),
      block (blockBytes)
{
    if (setUpsBeforeFailure.load() >= 0 && setUpsBeforeFailure.fetch_sub (1) == 0)
        throw std::bad_alloc();

    // Window bits: negative for raw deflate, plus 16 for the gzip header and trailer.
    const auto windowBits = format == Format::raw ? -MAX_WBITS : MAX_WBITS + 16;

    // Given valid arguments, zlib fails here only when memory is short.
    if (inflateInit2 (&stream, windowBits) != Z_OK)
        throw std::bad_alloc();
}

ZlibInflater::~ZlibInflater()
{
    inflateEnd (&stream);
}

void ZlibInflater::failSetUpAfter (int count)
{
    setUpsBeforeFailure = count;
}

int ZlibInflater::read (void* destBuffer, int maxBytesToRead)
{
    stream.next_out = static_cast<Bytef*> (destBuffer);
    stream.avail_out = (uInt) juce::jmax (0, maxBytesToRead);

    while (! ended && stream.avail_out > 0)
    {
        if (stream.avail_in == 0)
        {
            const auto count = source.read (block, blockBytes);

            // A stream cut short ends here, as a damaged one does.
            if (count <= 0)
            {
                ended = true;
                break;
            }

            stream.next_in = block;
            stream.avail_in = (uInt) count;
        }

        const auto result = inflate (&stream, Z_NO_FLUSH);

        if (result == Z_MEM_ERROR)
            throw std::bad_alloc();

        if (result != Z_OK)
            ended = true;
    }

    return juce::jmax (0, maxBytesToRead) - (int) stream.avail_out;
}
