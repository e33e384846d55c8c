/*
 * Checks that SampleFormats refuses files whose chunk sizes or counts would send a reader past the
 * data, or far beyond the file's size. It also checks that damaged files of kinds that really
 * occur, and files carrying sampler metadata, are still measured. Test files are built byte by
 * byte with AudioChunkFiles or written by juce's own writers into a fresh folder for each test.
 * They are then opened through createReaderFor, and the file's own frame count, rate and channels
 * are compared with what is expected.
 */
#include <gtest/gtest.h>

#include "engine/AudioChunkFiles.h"
#include "engine/AudioChunkList.h"
#include "engine/PlatformAudioFormat.h"
#include "engine/SampleFormats.h"
#include "support/TempFolder.h"

#include <cstring>
#include <vector>

namespace
{
    using namespace AudioChunkFiles;

    // Format tag 1 (PCM), mono, 44100 Hz, 2-byte frames of 16 bits.
    const auto pcmMono = fmt ({ 1, 1, 44100, 2, 16 });

    juce::MemoryBlock be32 (juce::uint32 value)
    {
        juce::MemoryOutputStream out;
        out.writeIntBigEndian ((int) value);
        return out.getMemoryBlock();
    }

    // withCount (1000, 28, 60) is a smpl body sized for its 36-byte header and one 24-byte loop,
    // whose count at offset 28 claims 1000 loops; withCount (2, 0, 28) does the same for a cue
    // chunk holding one 24-byte point.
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

        // The stream passes to the writer only once a writer exists; if createWriterFor fails, the
        // unique_ptr still deletes it.
        stream.release();
        juce::AudioBuffer<float> buffer (2, numFrames);
        buffer.clear();
        // The file is complete only when writer is destroyed at the return.
        writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
        return file;
    }

    // These are the keys juce's WAV and AIFF writers read for a loop, two cue points, their labels
    // and the unity note; the test then checks which chunks the writers produced.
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

    juce::MemoryBlock withContainerSize (juce::MemoryBlock bytes, juce::uint32 size)
    {
        // FORM files take the size big-endian and RIFF ones little-endian; bytes 4-7 hold it in
        // both.
        const bool bigEndian = bytes.getSize() >= 4 && std::memcmp (bytes.getData(), "FORM", 4) == 0;
        bytes.copyFrom ((bigEndian ? be32 (size) : le32 (size)).getData(), 4, 4);
        return bytes;
    }

    // True sizes in ds64, the data chunk's own size field left at -1.
    juce::MemoryBlock rf64 (juce::int64 dataSize)
    {
        juce::MemoryOutputStream ds64;
        ds64.writeInt64 (0);
        // The data size, then the frame count: dataSize / 2 frames of pcmMono's 2-byte frames, so
        // rf64 (30) measures 15 frames.
        ds64.writeInt64 (dataSize);
        ds64.writeInt64 (dataSize / 2);
        ds64.writeInt (0);
        auto bytes = wave ({ { "ds64", ds64.getMemoryBlock() }, { "fmt ", pcmMono }, { "data", zeros (30), 0xffffffffu } });
        // This is written over wave()'s result, so the form's own size is all ones as well and
        // only ds64 gives the true sizes.
        bytes.copyFrom ("RF64\xff\xff\xff\xff", 0, 8);
        return bytes;
    }

    juce::StringArray chunkIds (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::StringArray ids;

        // A file that AudioChunkList cannot read gives no ids, so the caller's contains checks
        // fail.
        if (const auto list = AudioChunkList::read (in))
            for (const auto& chunk : list->chunks)
                ids.add (juce::String (chunk.id, 4));

        return ids;
    }

    class SampleFormatsGuard  : public ::testing::Test
    {
    protected:
        // Each test gets a fresh folder, removed afterwards with everything the test wrote into
        // it.
        void SetUp() override       { folder = TempFolder::create ("audio-guard"); }
        void TearDown() override    { folder.deleteRecursively(); }

        juce::File folder;
        SampleFormats formats;
    };
}

TEST_F (SampleFormatsGuard, hostileFilesAreUnreadable)
{
    // Each lie sits before the sample data, where it cannot be cut off as a damaged tail.
    const auto beforeData = [] (Chunk lie) { return wave ({ { "fmt ", pcmMono }, std::move (lie), { "data", zeros (4) } }); };
    // An AIFF with the lie placed between COMM (2 frames of 16-bit mono) and a 12-byte SSND.
    const auto beforeSsnd = [] (Chunk lie) { return aiff ({ { "COMM", comm (1, 2, 16, rate44100) }, std::move (lie),
                                                            { "SSND", zeros (12) } }); };

    // "smpl declaring 16 MB" has a 28-byte body but a size of 16 << 20 = 16777216. "AIFF frames
    // too wide to decode" holds all its data, 64 frames of 2000 × 4 = 8000 bytes after SSND's
    // 8-byte header, so it is refused for its frame width alone. "AIFF counting more frames than
    // SSND holds" needs 500 × 2 = 1000 bytes where only 200 follow.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases
    {
        { "FLAC claiming 2^31 - 1 frames", flacClaimingTwoBillionFrames() },
        { "smpl declaring 16 MB", beforeData ({ "smpl", zeros (28), 16u << 20 }) },
        { "cue declaring 16 MB", beforeData ({ "cue ", zeros (28), 16u << 20 }) },
        { "INST declaring 2.8 GB", beforeData ({ "INST", zeros (23), 0xa8000000u }) },
        { "data running past the end", wave ({ { "fmt ", pcmMono }, { "data", zeros (40), 4000u } }) },
        { "more loops than the smpl chunk holds", beforeData ({ "smpl", withCount (1000, 28, 36 + 24) }) },
        { "more cue points than the cue chunk holds", beforeData ({ "cue ", withCount (2, 0, 4 + 24) }) },
        { "smpl too short for its header", beforeData ({ "smpl", zeros (20) }) },
        { "bytes that are no chunk before the data", beforeData ({ "\x01\x02\x03\x04", zeros (6) }) },
        { "RF64 with a negative data size", rf64 (-86277953904496397) },
        { "AIFF chunk running past the end", beforeSsnd ({ "APPL", zeros (4), 1u << 30 }) },
        { "AIFF frames too wide to decode", aiff ({ { "COMM", comm (2000, 64, 32, rate44100) },
                                                    { "SSND", zeros (8 + 64 * 8000) } }) },
        { "AIFF frames of no bytes", aiff ({ { "COMM", comm (1, 64, 0, rate44100) }, { "SSND", zeros (8) } }) },
        { "WAV without data", wave ({ { "fmt ", pcmMono }, { "LIST", zeros (4) } }) },
        { "AIFF without SSND", aiff ({ { "COMM", comm (1, 100, 16, rate44100) } }) },
        { "more AIFF markers than MARK holds", beforeSsnd ({ "MARK", be32 (0x01000000) }) },
        { "AIFF counting 2^32 - 1 frames", aiff ({ { "COMM", comm (1, 0xffffffffu, 16, rate44100) },
                                                   { "SSND", zeros (8 + 200) } }) },
        { "AIFF counting more frames than SSND holds", aiff ({ { "COMM", comm (1, 500, 16, rate44100) },
                                                               { "SSND", zeros (8 + 200) } }) },
    };

    // Each case is written under all three extensions, so a refusal cannot hinge on which format a
    // name picks; each write replaces the previous file of that name.
    for (const auto& [name, bytes] : cases)
        for (const auto* extension : { ".wav", ".aif", ".flac" })
            EXPECT_TRUE (formats.createReaderFor (writeFile (folder, juce::String ("hostile") + extension, bytes)) == nullptr)
                << name << " as " << extension;
}

// Shapes real sample libraries hold. Each measures as sox measures it (frames, rate, channels),
// except where sox gives up: there the data is still found where the file has it.
TEST_F (SampleFormatsGuard, damagedRealFilesMeasure)
{
    // 8-bit mono takes one byte per frame, so a data size in bytes is also a frame count.
    const auto pcm8 = fmt ({ 1, 1, 22050, 1, 8 });
    // A 36-byte smpl header that counts zero loops, well formed in itself.
    const auto smpl = [] { return withCount (0, 28, 36); };

    // An odd data chunk without its pad byte, a loop chunk therefore one byte early, and a
    // tail claiming 2.4 GB.
    auto unpaddedWithLyingTail = wave ({ { "fmt ", pcm8 }, { "data", zeros (7), {}, false }, { "smpl", smpl() } });
    // These 11 bytes (an id, a little-endian size and three body bytes) are appended after the
    // RIFF size was set, so they lie past what the container claims.
    unpaddedWithLyingTail.append ("junk\x00\x0e\x0e\x8fxyz", 11);

    auto trailingZeros = wave ({ { "fmt ", pcmMono }, { "data", zeros (10) } });
    // 10 bytes of 16-bit mono make 5 frames; the 37 bytes after them lie outside the RIFF size.
    trailingZeros.append (zeros (37).getData(), 37);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 frames;
        double sampleRate;
        unsigned int channels = 1;
    };

    // "RIFF size past the end" is 8-bit stereo with blockAlign 2, so 100 bytes make 50 frames. In
    // "a second data chunk" only the first chunk's 100 frames count. In "AIFF chunk past the end
    // after SSND", 101 one-byte frames follow an odd SSND that has no pad byte.
    const std::vector<Case> cases
    {
        { "unpadded odd data, misplaced smpl, lying tail", unpaddedWithLyingTail, 7, 22050.0 },
        { "RIFF size short of the data", withContainerSize (wave ({ { "fmt ", pcm8 }, { "data", zeros (100) } }), 20), 100, 22050.0 },
        { "RIFF size past the end", withContainerSize (wave ({ { "fmt ", fmt ({ 1, 2, 22050, 2, 8 }) }, { "data", zeros (100) } }), 100000),
          50, 22050.0, 2 },
        { "odd LIST without its pad byte before the data",
          wave ({ { "fmt ", pcm8 }, { "LIST", literal ("INFOabcde"), {}, false }, { "data", zeros (100) } }), 100, 22050.0 },
        { "a second data chunk", wave ({ { "fmt ", pcm8 }, { "data", zeros (100) }, { "data", zeros (10) } }), 100, 22050.0 },
        { "zeros after the data", trailingZeros, 5, 44100.0 },
        { "smpl declaring 16 MB after the data", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) }, { "smpl", zeros (28), 16u << 20 } }), 2, 44100.0 },
        { "INST declaring 2.8 GB after the data", wave ({ { "fmt ", pcmMono }, { "data", zeros (4) }, { "INST", zeros (23), 0xa8000000u } }), 2, 44100.0 },
        { "more loops than smpl holds after the data",
          wave ({ { "fmt ", pcmMono }, { "data", zeros (4) }, { "smpl", withCount (1000, 28, 36 + 24) } }), 2, 44100.0 },
        { "AIFF with an odd SSND without its pad byte",
          aiff ({ { "COMM", comm (1, 7, 8, rate48000) }, { "SSND", zeros (8 + 7), {}, false }, { "MARK", zeros (2) } }), 7, 48000.0 },
        { "AIFF chunk past the end after SSND",
          aiff ({ { "COMM", comm (1, 101, 8, rate44100) }, { "SSND", zeros (8 + 101), {}, false }, { "APPL", zeros (4), 1u << 30 } }), 101, 44100.0 },
        { "FORM size short of the data",
          withContainerSize (aiff ({ { "COMM", comm (1, 100, 8, rate44100) }, { "SSND", zeros (8 + 100) } }), 10), 100, 44100.0 },
    };

    for (const auto& c : cases)
    {
        for (const auto* extension : { ".wav", ".aif" })
        {
            SCOPED_TRACE (juce::String (c.name) + " as " + extension);
            const auto reader = formats.createReaderFor (writeFile (folder, juce::String ("damaged") + extension, c.bytes));
            // ASSERT ends only this case, and SCOPED_TRACE names the case and extension that
            // failed.
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, c.frames);
            EXPECT_EQ (reader->sampleRate, c.sampleRate);
            EXPECT_EQ (reader->numChannels, c.channels);
            // The file must have been measured by a reader other than PlatformAudioFormat's.
            EXPECT_NE (reader->getFormatName(), PlatformAudioFormat().getFormatName());
        }
    }
}

TEST_F (SampleFormatsGuard, realSamplesWithMetadataStillMeasure)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    // 1234 frames of 24-bit stereo at 48000 Hz through juce's WAV writer, and 777 frames at 44100
    // Hz through its AIFF writer.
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

    const auto rf64File = writeFile (folder, "long.wav", rf64 (30));

    struct Case
    {
        juce::File file;
        juce::int64 frames;
        double sampleRate;
    };

    // xmlFile's 20 data bytes of 16-bit mono are 10 frames, and rf64 (30) gives 15.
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
