/*
 * Checks ZlibDeflater in its raw and gzip formats by decompressing its output with JUCE's
 * GZIPDecompressorInputStream and comparing the result with the input. It also checks that a
 * set-up made to fail throws std::bad_alloc before any byte is written.
 */
#include "model/ZlibDeflater.h"

#include <gtest/gtest.h>

#include <new>

// Both formats come back whole through a decompressor, from nothing to many blocks of output.
TEST (ZlibDeflater, bothFormatsDecompressToTheirSource)
{
    // A fixed seed gives the same random bytes on every run, and random bytes barely compress.
    juce::Random random (41);

    for (const auto bytes : { 0, 1, 70000, 300000 })
    {
        juce::MemoryBlock data ((size_t) bytes);

        for (int i = 0; i < bytes; ++i)
            data[i] = (char) random.nextInt (256);

        for (const auto format : { ZlibDeflater::Format::raw, ZlibDeflater::Format::gzip })
        {
            SCOPED_TRACE (juce::String (bytes) + (format == ZlibDeflater::Format::raw ? " raw" : " gzip"));
            juce::MemoryOutputStream compressed;
            // Level 9; write and then finish must both succeed before the compressed stream is
            // read.
            ZlibDeflater deflater (compressed, 9, format);
            ASSERT_TRUE (deflater.write (data.getData(), data.getSize()));
            ASSERT_TRUE (deflater.finish());

            juce::MemoryInputStream source (compressed.getData(), compressed.getDataSize(), false);
            juce::GZIPDecompressorInputStream inflater (&source, false,
                                                        format == ZlibDeflater::Format::raw ? juce::GZIPDecompressorInputStream::deflateFormat
                                                                                             : juce::GZIPDecompressorInputStream::gzipFormat);
            juce::MemoryBlock back;
            // Reads the inflated stream to its end.
            inflater.readIntoMemoryBlock (back);

            // Two empty blocks are compared through a null pointer.
            EXPECT_EQ (back.getSize(), data.getSize());

            if (! data.isEmpty())
            {
                EXPECT_EQ (back, data);
            }
        }
    }
}

TEST (ZlibDeflater, aSetUpThatCannotHaveItsMemoryThrowsAndWritesNothing)
{
    juce::MemoryOutputStream compressed;
    // A limit of 0 makes the set-up fail; setting it back to -1 afterwards lets later deflaters
    // set up normally.
    ZlibDeflater::failSetUpAfter (0);
    EXPECT_THROW (ZlibDeflater (compressed, 9, ZlibDeflater::Format::raw), std::bad_alloc);
    ZlibDeflater::failSetUpAfter (-1);
    // The throw comes before anything reaches the output stream.
    EXPECT_EQ (compressed.getDataSize(), 0u);
}
