/*
 * Tests a buffering wrapper over an input stream. Reads at scattered positions, shorter and longer
 * than the 256-byte buffer and past the end, must give the source's bytes and position. A static
 * hook can make buffer allocation throw.
 */
#include "model/BufferedSource.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
    // Byte i is i*7 + i/251 cut to a char. The i/251 term breaks the 256 period: byte 0 is 0, byte
    // 256 is 1793 and keeps 1.
    juce::MemoryBlock numberedBytes (size_t size)
    {
        juce::MemoryBlock data (size);

        for (size_t i = 0; i < size; ++i)
            data[i] = (char) (i * 7 + i / 251);

        return data;
    }
}

// Reads that jump back and forth, short and longer than the buffer, give the source's bytes.
TEST (BufferedSource, givesTheSourcesBytesWhereverItIsReadFrom)
{
    const auto data = numberedBytes (10000);
    juce::MemoryInputStream source (data, false);
    BufferedSource buffered (source, 256);

    struct Read
    {
        juce::int64 position;
        int bytes;
    };

    const Read reads[] = { { 0, 4 }, { 4, 12 }, { 300, 1000 }, { 250, 20 }, { 9990, 100 }, { 5, 3 }, { 255, 2 },
                           { 10000, 10 }, { 12000, 5 } };

    for (const auto& r : reads)
    {
        SCOPED_TRACE (juce::String (r.position) + " + " + juce::String (r.bytes));
        ASSERT_TRUE (buffered.setPosition (r.position));

        juce::MemoryBlock got ((size_t) r.bytes);
        const auto count = buffered.read (got.getData(), r.bytes);
        // Bytes left, clamped to 0..bytes: at 9990 asking 100 gives 10; at 12000, 10000-12000 is
        // negative and gives 0.
        const auto expected = (int) juce::jlimit ((juce::int64) 0, (juce::int64) r.bytes, 10000 - r.position);

        ASSERT_EQ (count, expected);
        EXPECT_EQ (std::memcmp (got.getData(), static_cast<const char*> (data.getData()) + r.position, (size_t) count), 0);
        EXPECT_EQ (buffered.getPosition(), juce::jmax (r.position, r.position + count));
        EXPECT_EQ (buffered.isExhausted(), r.position + count >= 10000);
    }
}

TEST (BufferedSource, aBufferThatCannotBeHadThrows)
{
    juce::MemoryInputStream source (numberedBytes (100), false);
    // After one allocation is allowed the next throws std::bad_alloc, and the third succeeds
    // again. The hook is static, so -1 switches it off for later tests.
    BufferedSource::failBufferAfter (1);

    BufferedSource first (source, 64);
    EXPECT_THROW (BufferedSource (source, 64), std::bad_alloc);
    BufferedSource later (source, 64);
    BufferedSource::failBufferAfter (-1);
}
