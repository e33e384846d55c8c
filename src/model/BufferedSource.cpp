/*
 * Serves reads from a heap buffer that is refilled from the wrapped stream at the reader's own
 * position, seeking the source only when its position has drifted. Reads at least a buffer long
 * bypass the buffer, and a test counter can make the next buffer allocation throw.
 */
#include "BufferedSource.h"

#include <cstring>
#include <new>

std::atomic<int> BufferedSource::buffersBeforeFailure { -1 };

namespace
{
    // No more than the source holds: most samples are smaller than the buffer asked for.
    int checkedSize (int bytes, juce::InputStream& source, std::atomic<int>& beforeFailure)
    {
        // With the counter at 2, two more buffers succeed and the third throws; -1 means never.
        if (beforeFailure.load() >= 0 && beforeFailure.fetch_sub (1) == 0)
            throw std::bad_alloc();

        const auto length = source.getTotalLength();
        // An unknown (negative) length keeps the size asked for, and the result is never below 16
        // bytes.
        return juce::jmax (16, length >= 0 ? (int) juce::jmin ((juce::int64) bytes, length) : bytes);
    }
}

BufferedSource::BufferedSource (juce::InputStream& sourceStream, int bufferBytes)
    : source (sourceStream),
      bufferSize (checkedSize (bufferBytes, sourceStream, buffersBeforeFailure)),
      buffer ((size_t) bufferSize),
      bufferStart (sourceStream.getPosition()),
      bufferEnd (bufferStart),
      position (bufferStart)
{
}

void BufferedSource::failBufferAfter (int count)
{
    buffersBeforeFailure = count;
}

bool BufferedSource::isExhausted()
{
    // Past the buffer, a source that has been read ahead or sought elsewhere cannot speak for this
    // position, so the total length decides instead.
    return position >= bufferEnd && (source.getPosition() != position ? position >= getTotalLength()
                                                                       : source.isExhausted());
}

bool BufferedSource::setPosition (juce::int64 newPosition)
{
    // Only the position moves: the source is sought lazily by the next fill or direct read, and a
    // position outside the buffer forces a refill.
    position = juce::jmax ((juce::int64) 0, newPosition);
    return true;
}

bool BufferedSource::fill()
{
    if (source.getPosition() != position && ! source.setPosition (position))
        return false;

    const auto count = source.read (buffer, bufferSize);
    bufferStart = position;
    bufferEnd = position + juce::jmax (0, count);
    return count > 0;
}

int BufferedSource::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    int done = 0;

    while (done < maxBytesToRead)
    {
        if (position < bufferStart || position >= bufferEnd)
        {
            // A long read goes straight to the destination.
            if (maxBytesToRead - done >= bufferSize)
            {
                if (source.getPosition() != position && ! source.setPosition (position))
                    break;

                const auto count = source.read (dest + done, maxBytesToRead - done);

                if (count <= 0)
                    break;

                done += count;
                position += count;
                continue;
            }

            if (! fill())
                break;
        }

        const auto count = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), bufferEnd - position);
        std::memcpy (dest + done, buffer + (position - bufferStart), (size_t) count);
        done += count;
        position += count;
    }

    return done;
}
