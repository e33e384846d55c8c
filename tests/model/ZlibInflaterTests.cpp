/*
 * Checks ZlibInflater against ZlibDeflater output in raw and gzip formats, reading through buffers
 * of 1, 1000 and 65536 bytes. A stream cut to half its length must give back less than the source.
 * It also checks that a set-up made to fail throws std::bad_alloc.
 */
#include "model/ZlibDeflater.h"
#include "model/ZlibInflater.h"

#include <gtest/gtest.h>

#include <new>

// Read in pieces of any size, both formats give back their source; a stream cut short or
// damaged ends early instead.
TEST (ZlibInflater, readsBothFormatsInPiecesAndStopsAtDamage)
{
    juce::Random random (7);
    // Bytes drawn from sixteen letters compress well, so the data spans a long compressed stream.
    juce::MemoryBlock data (200000);

    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) (random.nextInt (16) + 'a');

    for (const auto format : { ZlibInflater::Format::raw, ZlibInflater::Format::gzip })
    {
        SCOPED_TRACE (format == ZlibInflater::Format::raw ? "raw" : "gzip");
        juce::MemoryOutputStream compressed;

        {
            // The deflater lives in its own block, so it is destroyed before the compressed bytes
            // are read.
            ZlibDeflater deflater (compressed, 6, format == ZlibInflater::Format::raw ? ZlibDeflater::Format::raw
                                                                                       : ZlibDeflater::Format::gzip);
            ASSERT_TRUE (deflater.write (data.getData(), data.getSize()));
            ASSERT_TRUE (deflater.finish());
        }

        for (const auto piece : { 1, 1000, 65536 })
        {
            juce::MemoryInputStream source (compressed.getData(), compressed.getDataSize(), false);
            ZlibInflater inflater (source, format);
            juce::MemoryOutputStream back;
            juce::HeapBlock<char> buffer (piece);

            // read returns how many bytes it placed in the buffer; 0 or less ends the loop.
            for (int count; (count = inflater.read (buffer, piece)) > 0;)
                back.write (buffer, (size_t) count);

            // After a full read the inflater must report itself exhausted.
            EXPECT_TRUE (inflater.isExhausted());
            EXPECT_EQ (back.getMemoryBlock(), data) << piece;
        }

        // Only the first half of the compressed bytes, so the stream ends partway through.
        juce::MemoryInputStream cut (compressed.getData(), compressed.getDataSize() / 2, false);
        ZlibInflater inflater (cut, format);
        juce::MemoryOutputStream back;
        // A length of -1 copies until the inflater gives no more.
        back.writeFromInputStream (inflater, -1);
        EXPECT_LT (back.getDataSize(), data.getSize());
    }
}

TEST (ZlibInflater, aSetUpThatCannotHaveItsMemoryThrows)
{
    // An empty source, so the throw can only come from setting up, never from reading.
    juce::MemoryInputStream source ("", 0, false);
    ZlibInflater::failSetUpAfter (0);
    EXPECT_THROW (ZlibInflater (source, ZlibInflater::Format::gzip), std::bad_alloc);
    // Reset so that later inflaters set up normally.
    ZlibInflater::failSetUpAfter (-1);
}
