#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include "writers/BackgroundDeflater.h"
#include "writers/ZipStreamWriter.h"

namespace
{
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
        file.deleteFile();

        {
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
            const auto deflated = ZipStreamWriter::deflate (in);
            return deflated.has_value() && zip.addDeflated (*deflated, "Samples/Kick.wav", time);
        });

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
    const auto before = deflater.take (sample);
    ASSERT_NE (before, nullptr);
    EXPECT_EQ (before->size, 5000);

    ASSERT_TRUE (sample.replaceWithData (noise (6000, 2).getData(), 6000));
    EXPECT_EQ (deflater.take (sample), nullptr);
    EXPECT_EQ (deflater.take (folder.getChildFile ("Snare.wav")), nullptr);
    folder.deleteRecursively();
}
