#include <gtest/gtest.h>

#include "engine/AudioChunkFiles.h"
#include "engine/AudioChunkList.h"
#include "engine/SampleFormats.h"
#include "support/TempFolder.h"

#include <vector>

namespace
{
    using namespace AudioChunkFiles;

    const auto pcmMono = fmt ({ 1, 1, 44100, 2, 16 });

    juce::MemoryBlock be32 (juce::uint32 value)
    {
        juce::MemoryOutputStream out;
        out.writeIntBigEndian ((int) value);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock withCount (juce::uint32 count, size_t countOffset, size_t size)
    {
        juce::MemoryBlock body (size, true);
        body.copyFrom (le32 (count).getData(), (int) countOffset, 4);
        return body;
    }

    juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // A sample as a sampler editor leaves it: loops, cue points or markers, a MIDI note.
    juce::File writeWithMetadata (const juce::File& file, juce::AudioFormat& format, double sampleRate, int numFrames,
                                  const juce::StringPairArray& metadata)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, 2, 24,
                                                                                 metadata, 0));
        if (writer == nullptr)
            return {};

        stream.release();
        juce::AudioBuffer<float> buffer (2, numFrames);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
        return file;
    }

    juce::StringPairArray loopsCuesAndNote()
    {
        juce::StringPairArray metadata;
        metadata.set ("MidiUnityNote", "60");
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Type", "0");
        metadata.set ("Loop0Start", "100");
        metadata.set ("Loop0End", "900");
        metadata.set ("NumCuePoints", "2");
        metadata.set ("NumCueLabels", "2");

        for (int i = 0; i < 2; ++i)
        {
            const auto cue = "Cue" + juce::String (i);
            metadata.set (cue + "Identifier", juce::String (i + 1));
            metadata.set (cue + "Offset", juce::String (200 * (i + 1)));
            metadata.set ("CueLabel" + juce::String (i) + "Identifier", juce::String (i + 1));
            metadata.set ("CueLabel" + juce::String (i) + "Text", "hit " + juce::String (i));
        }

        return metadata;
    }

    // A short FLAC whose stream header claims 2^31 - 1 frames.
    juce::MemoryBlock flacClaimingTwoBillionFrames()
    {
        juce::MemoryBlock bytes;
        juce::FlacAudioFormat flac;

        {
            // The writer owns and deletes the stream; the block outlives both.
            std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (bytes, false),
                                                                                   44100.0, 1, 16, {}, 0));
            juce::AudioBuffer<float> buffer (1, 64);
            buffer.clear();
            writer->writeFromAudioSampleBuffer (buffer, 0, 64);
        }

        // STREAMINFO follows "fLaC" and its block header; its frame count is the low 32 of the
        // 36 bits that end at byte 18.
        auto* frames = static_cast<juce::uint8*> (bytes.getData()) + 8 + 14;
        const juce::uint8 lying[] = { 0x7f, 0xff, 0xff, 0xff };
        std::copy (std::begin (lying), std::end (lying), frames);
        return bytes;
    }

    juce::StringArray chunkIds (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::StringArray ids;

        if (const auto list = AudioChunkList::read (in))
            for (const auto& chunk : list->chunks)
                ids.add (juce::String (chunk.id, 4));

        return ids;
    }

    class SampleFormatsGuard  : public ::testing::Test
    {
    protected:
        void SetUp() override       { folder = TempFolder::create ("audio-guard"); }
        void TearDown() override    { folder.deleteRecursively(); }

        juce::File folder;
        SampleFormats formats;
    };
}

TEST_F (SampleFormatsGuard, filesWithLyingChunksAreUnreadable)
{
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases
    {
        { "FLAC claiming 2^31 - 1 frames", flacClaimingTwoBillionFrames() },
        { "smpl declaring 16 MB", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) },
                                          { "smpl", zeros (28), 16u << 20 } }) },
        { "cue declaring 16 MB", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) },
                                         { "cue ", zeros (28), 16u << 20 } }) },
        { "INST declaring 2.8 GB", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) },
                                           { "INST", zeros (23), 0xa8000000u } }) },
        { "data running past the end", wave ({ { "fmt ", pcmMono }, { "data", zeros (40), 4000u } }) },
        { "more loops than the smpl chunk holds", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) },
                                                          { "smpl", withCount (1000, 28, 36 + 24) } }) },
        { "more cue points than the cue chunk holds", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) },
                                                              { "cue ", withCount (2, 0, 4 + 24) } }) },
        { "smpl too short for its header", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) },
                                                   { "smpl", zeros (20) } }) },
        { "AIFF chunk running past the end", aiff ({ { "COMM", comm (1, 2, 16, rate44100) },
                                                     { "SSND", zeros (12) }, { "APPL", zeros (4), 1u << 30 } }) },
        { "AIFF frames too wide to decode", aiff ({ { "COMM", comm (2000, 64, 32, rate44100) },
                                                    { "SSND", zeros (8 + 64 * 8000) } }) },
        { "AIFF frames of no bytes", aiff ({ { "COMM", comm (1, 64, 0, rate44100) } }) },
        { "more AIFF markers than MARK holds", aiff ({ { "COMM", comm (1, 2, 16, rate44100) },
                                                       { "SSND", zeros (12) }, { "MARK", be32 (0x01000000) } }) },
    };


    for (const auto& [name, bytes] : cases)
    {
        const auto magic = juce::String (static_cast<const char*> (bytes.getData()), 4);
        const auto extension = magic == "fLaC" ? ".flac" : magic == "FORM" ? ".aif" : ".wav";
        const auto file = writeFile (folder, juce::String ("lying") + extension, bytes);
        EXPECT_TRUE (formats.createReaderFor (file) == nullptr) << name;
    }
}

TEST_F (SampleFormatsGuard, realSamplesWithMetadataStillMeasure)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    const auto wavFile = writeWithMetadata (folder.getChildFile ("loop.wav"), wav, 48000.0, 1234, loopsCuesAndNote());
    const auto aiffFile = writeWithMetadata (folder.getChildFile ("loop.aif"), aiff, 44100.0, 777, loopsCuesAndNote());

    // Only worth anything while the files really hold the chunks.
    for (auto* id : { "smpl", "cue ", "LIST" })
        EXPECT_TRUE (chunkIds (wavFile).contains (id)) << id;

    for (auto* id : { "MARK", "INST" })
        EXPECT_TRUE (chunkIds (aiffFile).contains (id)) << id;

    // An embedded XML chunk that the framework's own parser would never finish.
    const auto xmlFile = writeFile (folder, "ixml.wav",
                                    wave ({ { "fmt ", pcmMono }, { "iXML", literal ("<a><?b?>x</a>") },
                                            { "data", zeros (20) } }));

    // RF64: true sizes in ds64, the data chunk's own size field left at -1.
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (0);
    ds64.writeInt64 (30);
    ds64.writeInt64 (15);
    ds64.writeInt (0);
    auto rf64 = wave ({ { "ds64", ds64.getMemoryBlock() }, { "fmt ", pcmMono }, { "data", zeros (30), 0xffffffffu } });
    rf64.copyFrom ("RF64\xff\xff\xff\xff", 0, 8);
    const auto rf64File = writeFile (folder, "long.wav", rf64);

    struct Case
    {
        juce::File file;
        juce::int64 frames;
        double sampleRate;
    };

    for (const auto& c : { Case { wavFile, 1234, 48000.0 }, Case { aiffFile, 777, 44100.0 },
                           Case { xmlFile, 10, 44100.0 }, Case { rf64File, 15, 44100.0 } })
    {
        SCOPED_TRACE (c.file.getFileName());
        auto reader = formats.createReaderFor (c.file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
    }
}
