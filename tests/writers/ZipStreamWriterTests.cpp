/*
 * Checks that a zip entry deflated ahead of time produces the same bytes as one deflated while
 * streaming, and that the background deflater hands back data only for files it may still vouch
 * for. noise builds repeatable payloads, and archive writes a zip through a callback into a
 * temporary file and reads it back, so two archives can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include "writers/BackgroundDeflater.h"
#include "writers/ZipStreamWriter.h"

namespace
{
    // Seeded, so equal seeds give equal data; with one byte, bytes / 2 is 0, so the block holds a
    // single zero.
    juce::MemoryBlock noise (int bytes, int seed)
    {
        juce::MemoryBlock data ((size_t) bytes);
        juce::Random random (seed);

        // Half noise, half silence: both compress differently.
        for (int i = 0; i < bytes; ++i)
            static_cast<char*> (data.getData())[i] = (char) (i < bytes / 2 ? random.nextInt (256) : 0);

        return data;
    }

    juce::MemoryBlock archive (const juce::File& file, const std::function<bool (ZipStreamWriter&)>& add)
    {
        // Clears the previous run so the stream starts on an empty file rather than after old
        // bytes.
        file.deleteFile();

        {
            // Scoped so writer and stream close and flush before the file is read back.
            juce::FileOutputStream out (file);
            ZipStreamWriter zip (out);
            EXPECT_TRUE (add (zip));
            EXPECT_TRUE (zip.finish());
        }

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
}

TEST (ZipStreamWriter, anEntryCompressedAheadIsStoredAsOneCompressedInPlace)
{
    const auto folder = TempFolder::create ("zip-test");
    const juce::Time time (2024, 2, 29, 13, 37, 58);
    const auto target = folder.getChildFile ("kit.zip");

    // Covers empty, one byte, and inputs past 64 KiB and 1 MiB; each size doubles as its seed.
    for (const auto bytes : { 0, 1, 70000, (1 << 20) + 3 })
    {
        SCOPED_TRACE (bytes);
        const auto data = noise (bytes, bytes);

        const auto streamed = archive (target, [&] (ZipStreamWriter& zip)
        {
            juce::MemoryInputStream in (data, false);
            return zip.addEntry (in, "Samples/Kick.wav", time);
        });

        const auto ahead = archive (target, [&] (ZipStreamWriter& zip)
        {
            juce::MemoryInputStream in (data, false);
            // An empty optional makes the callback return false, failing the archive check.
            const auto deflated = ZipStreamWriter::deflate (in);
            return deflated.has_value() && zip.addDeflated (*deflated, "Samples/Kick.wav", time);
        });

        // Equal bytes mean headers, CRC, sizes and data all match.
        EXPECT_EQ (ahead, streamed);
    }

    folder.deleteRecursively();
}

TEST (BackgroundDeflater, aFileChangedAfterItWasQueuedIsNotTakenAsItWas)
{
    const auto folder = TempFolder::create ("deflater-test");
    const auto sample = folder.getChildFile ("Kick.wav");
    ASSERT_TRUE (sample.replaceWithData (noise (5000, 1).getData(), 5000));

    BackgroundDeflater deflater;
    deflater.add (sample);
    // The size is expected to equal the 5000 bytes written, not the compressed length.
    const auto before = deflater.take (sample);
    ASSERT_NE (before, nullptr);
    EXPECT_EQ (before->size, 5000);

    // After the rewrite the earlier result must not be handed out, nor anything for a file never
    // added.
    ASSERT_TRUE (sample.replaceWithData (noise (6000, 2).getData(), 6000));
    EXPECT_EQ (deflater.take (sample), nullptr);
    EXPECT_EQ (deflater.take (folder.getChildFile ("Snare.wav")), nullptr);
    folder.deleteRecursively();
}

TEST (BackgroundDeflater, filesPastWhatItMayHoldAreLeftToTheArchive)
{
    const auto folder = TempFolder::create ("deflater-test");
    const auto large = folder.getChildFile ("Large.wav");
    const auto small = folder.getChildFile ("Small.wav");

    // Sparse: all but ten bytes of what it may hold, without writing them.
    {
        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        // Writing one byte at maxHeldBytes - 11 leaves the file maxHeldBytes - 10 long.
        ASSERT_TRUE (out.setPosition (BackgroundDeflater::maxHeldBytes - 11));
        ASSERT_TRUE (out.writeByte (1));
    }

    ASSERT_TRUE (small.replaceWithData (noise (100, 3).getData(), 100));

    BackgroundDeflater deflater;
    deflater.add (large);
    deflater.add (small);

    EXPECT_NE (deflater.take (large), nullptr);
    // Another 100 bytes would pass the limit by 90, so it is expected not to be held.
    EXPECT_EQ (deflater.take (small), nullptr);
    folder.deleteRecursively();
}

TEST (BackgroundDeflater, samplesCompressedSideBySideAreEachTakenWithTheirOwnData)
{
    const auto folder = TempFolder::create ("deflater-test");
    juce::Array<juce::File> samples;

    for (int i = 0; i < 12; ++i)
    {
        samples.add (folder.getChildFile ("Hit " + juce::String (i) + ".wav"));
        // Sizes differ by 997 per file, up to 30967 for i = 11, so swapped results would show.
        ASSERT_TRUE (samples.getLast().replaceWithData (noise (20000 + 997 * i, i).getData(), (size_t) (20000 + 997 * i)));
    }

    BackgroundDeflater deflater (4);

    for (const auto& sample : samples)
        deflater.add (sample);

    // Taken in the opposite order, so that most are taken before or while others are compressed.
    for (int i = samples.size(); --i >= 0;)
    {
        juce::FileInputStream in (samples[i]);
        // Reference result, deflated directly on this thread from the same file.
        const auto expected = ZipStreamWriter::deflate (in);
        const auto taken = deflater.take (samples[i]);

        ASSERT_TRUE (expected.has_value());
        ASSERT_NE (taken, nullptr) << i;
        EXPECT_EQ (taken->crc, expected->crc) << i;
        EXPECT_EQ (taken->size, expected->size) << i;
        EXPECT_EQ (taken->data, expected->data) << i;
    }

    folder.deleteRecursively();
}
