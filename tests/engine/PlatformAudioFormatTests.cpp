/*
 * Tests a read-only WAVE and AIFF/AIFC reader, mostly on files built in memory, chunk by chunk,
 * with the AudioChunkFiles helpers. Each test hands bytes to open(), which passes createReaderFor
 * a fresh stream it may delete on failure, and then checks the length, rate and channel count the
 * reader reports. expectSaneAndSilent then requires every reader that opens to report finite,
 * positive header values and to read silence. Further tests cover malformed and truncated headers,
 * agreement with JUCE's own readers on real files, ownership of the stream on failure and success,
 * and randomly mutated bytes.
 */
#include <gtest/gtest.h>

#include "engine/PlatformAudioFormat.h"
#include "engine/AudioChunkFiles.h"
#include "support/AudioFixtures.h"

#include <cmath>
#include <optional>
#include <vector>

namespace
{
    using namespace AudioChunkFiles;

    // The SSND body is the 8 bytes of offset and block size that AIFF puts before the samples,
    // then one byte for each of the 1234 mono mu-law frames.
    juce::MemoryBlock ulawAifc()
    {
        return aifc ({ { "FVER", le32 (0) },
                       { "COMM", comm (1, 1234, 16, rate22050, "ulaw") },
                       { "SSND", zeros (8 + 1234) } });
    }

    // IMA ADPCM, mono, 22050 Hz, 256-byte blocks of 505 frames; the 512 data bytes hold two
    // blocks, 1010 frames, so reporting 1000 shows that the fact chunk wins.
    juce::MemoryBlock imaWaveWithFact()
    {
        return wave ({ { "fmt ", fmt ({ imaAdpcm, 1, 22050, 256, 4, 505 }) },
                       { "fact", le32 (1000) },
                       { "data", zeros (512) } });
    }

    // The stream refers to the caller's bytes without copying them, so those bytes must outlive
    // the reader; passing true lets a failed open delete the stream instead of leaking it.
    std::unique_ptr<juce::AudioFormatReader> open (const void* data, size_t size)
    {
        PlatformAudioFormat format;
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::MemoryBlock& bytes)
    {
        return open (bytes.getData(), bytes.getSize());
    }

    // Lets the comparison test open the same file through JUCE's formats and ours in the same way.
    std::unique_ptr<juce::AudioFormatReader> open (juce::AudioFormat& format, const juce::File& file)
    {
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::FileInputStream (file), true));
    }

    // Both channels are prefilled with 1.0, so the magnitude is zero only if the read wrote zeros
    // over all 32 samples of each channel, including those past the end of a short file.
    void expectSaneAndSilent (juce::AudioFormatReader& reader)
    {
        EXPECT_TRUE (std::isfinite (reader.sampleRate));
        EXPECT_GT (reader.sampleRate, 0.0);
        EXPECT_GT (reader.numChannels, 0u);
        EXPECT_GE (reader.lengthInSamples, 0);

        juce::AudioBuffer<float> buffer (2, 32);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 32);

        reader.read (&buffer, 0, 32, 0, true, true);
        EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
    }

    // Sets the caller's flag from its destructor, so a test can tell whether createReaderFor or
    // the reader deleted it; the flag must outlive the stream, and the stream keeps its own copy
    // of the contents.
    class TrackedStream  : public juce::MemoryInputStream
    {
    public:
        TrackedStream (const juce::MemoryBlock& contents, bool& deletedFlag)
            : MemoryInputStream (contents, true), deleted (deletedFlag)
        {
        }

        ~TrackedStream() override    { deleted = true; }

    private:
        bool& deleted;
    };
}

// The format reads only: asking for a writer gives null.
TEST (PlatformAudioFormat, describesItselfAndDoesNotWrite)
{
    PlatformAudioFormat format;
    EXPECT_EQ (format.getFormatName(), "Platform audio file");

    for (auto* extension : { ".wav", ".wave", ".bwf", ".aif", ".aiff", ".aifc" })
        EXPECT_TRUE (format.getFileExtensions().contains (extension)) << extension;

    juce::MemoryOutputStream out;
    EXPECT_EQ (format.createWriterFor (&out, 44100.0, 2u, 16, {}, 0), nullptr);
}

TEST (PlatformAudioFormat, measuresWaveFiles)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        juce::int64 frames;
        double sampleRate;
        unsigned int channels;
    };

    // Worked lengths: two IMA blocks give 1010 frames, the 14-byte tail gives 1 from its 4-byte
    // header and 20 from 10 bytes of 4-bit samples; stereo 512-byte blocks still hold 505 frames;
    // PCM divides 400 bytes by a block align of 4; the unfamiliar tag turns 64000 bytes at 16000
    // bytes per second into 4 seconds, 128000 frames at 32000 Hz.
    const std::vector<Case> cases
    {
        { "IMA ADPCM, frames from fact", imaWaveWithFact(), 1000, 22050.0, 1 },

        { "IMA ADPCM without fact, two blocks and a partial one",
          wave ({ { "fmt ", fmt ({ imaAdpcm, 1, 22050, 256, 4, 505 }) },
                  { "data", zeros (2 * 256 + 4 + 10) } }),
          2 * 505 + 1 + 20, 22050.0, 1 },

        { "IMA ADPCM without fact or samplesPerBlock",
          wave ({ { "fmt ", fmt ({ imaAdpcm, 2, 44100, 512, 4 }) },
                  { "data", zeros (3 * 512) } }),
          3 * 505, 44100.0, 2 },

        { "MS ADPCM without fact",
          wave ({ { "fmt ", fmt ({ msAdpcm, 1, 11025, 256, 4, 500, 30 }) },
                  { "data", zeros (3 * 256) } }),
          3 * 500, 11025.0, 1 },

        { "mu-law with fact",
          wave ({ { "fmt ", fmt ({ 7, 2, 8000, 2, 8 }) },
                  { "fact", le32 (300) },
                  { "data", zeros (600) } }),
          300, 8000.0, 2 },

        { "A-law without fact",
          wave ({ { "fmt ", fmt ({ 6, 2, 8000, 2, 8 }) },
                  { "data", zeros (600) } }),
          300, 8000.0, 2 },

        { "PCM ignores fact",
          wave ({ { "fmt ", fmt ({ 1, 2, 48000, 4, 16 }) },
                  { "fact", le32 (999) },
                  { "data", zeros (400) } }),
          100, 48000.0, 2 },

        { "IEEE float",
          wave ({ { "fmt ", fmt ({ 3, 1, 96000, 4, 32 }) },
                  { "data", zeros (40) } }),
          10, 96000.0, 1 },

        { "odd-sized chunk before fmt is padded",
          wave ({ { "junk", zeros (3) },
                  { "fmt ", fmt ({ 1, 1, 44100, 2, 16 }) },
                  { "data", zeros (200) } }),
          100, 44100.0, 1 },

        { "data before fmt",
          wave ({ { "data", zeros (200) },
                  { "fmt ", fmt ({ 1, 1, 44100, 2, 16 }) } }),
          100, 44100.0, 1 },

        { "data size beyond the end is clamped",
          wave ({ { "fmt ", fmt ({ 1, 2, 44100, 4, 16 }) },
                  { "data", zeros (400), 1000000u } }),
          100, 44100.0, 2 },

        { "unfamiliar tag without fact falls back to the byte rate",
          wave ({ { "fmt ", fmt ({ 0x55, 1, 32000, 1, 0, {}, 0, 16000 }) },
                  { "data", zeros (64000) } }),
          128000, 32000.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto reader = open (c.file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        EXPECT_EQ (reader->numChannels, c.channels);
        expectSaneAndSilent (*reader);
    }
}

// Each input must give null rather than a reader; the fmt chunk cut off by the end declares 16
// bytes but only 8 are present.
TEST (PlatformAudioFormat, rejectsMalformedHeaders)
{
    const auto pcm = fmt ({ 1, 1, 44100, 2, 16 });

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases
    {
        { "empty", {} },
        { "truncated RIFF header", literal ("RIFF\x10\0\0\0WA") },
        { "not audio", literal ("PK\x03\x04 not a sample at all") },
        { "RIFF of another form", container ("RIFF", "AVI ", Endian::little, { { "data", zeros (8) } }) },
        { "no fmt", wave ({ { "data", zeros (8) } }) },
        { "no data", wave ({ { "fmt ", pcm } }) },
        { "fmt too short", wave ({ { "fmt ", zeros (14) }, { "data", zeros (8) } }) },
        { "fmt cut off by the end", wave ({ { "data", zeros (8) }, { "fmt ", zeros (8), 16u } }) },
        { "zero channels", wave ({ { "fmt ", fmt ({ 1, 0, 44100, 2, 16 }) }, { "data", zeros (8) } }) },
        { "zero sample rate", wave ({ { "fmt ", fmt ({ 1, 1, 0, 2, 16 }) }, { "data", zeros (8) } }) },
        { "zero block align", wave ({ { "fmt ", fmt ({ imaAdpcm, 1, 22050, 0, 4 }) }, { "data", zeros (8) } }) },
        { "AIFF without COMM", aiff ({ { "SSND", zeros (16) } }) },
        { "COMM too short", aiff ({ { "COMM", zeros (10) } }) },
        { "AIFC COMM without compression type", aifc ({ { "COMM", comm (1, 10, 16, rate44100) } }) },
        { "AIFF zero channels", aiff ({ { "COMM", comm (0, 10, 16, rate44100) } }) },
        { "AIFF zero rate", aiff ({ { "COMM", comm (1, 10, 16, rateZero) } }) },
        { "AIFF infinite rate", aiff ({ { "COMM", comm (1, 10, 16, rateInfinite) } }) },
        { "AIFF negative rate", aiff ({ { "COMM", comm (1, 10, 16, rateNegative) } }) },
        { "FORM of another type", container ("FORM", "8SVX", Endian::big, { { "COMM", comm (1, 10, 16, rate44100) } }) },
    };

    for (const auto& [name, bytes] : cases)
        EXPECT_EQ (open (bytes), nullptr) << name;
}

// COMM stores its rate as an 80-bit extended float; each table must convert exactly, while the 77
// frames pass through unchanged.
TEST (PlatformAudioFormat, convertsExtendedSampleRates)
{
    const std::vector<std::pair<const juce::uint8*, double>> cases
    {
        { rate8000, 8000.0 }, { rate11025, 11025.0 }, { rate22050, 22050.0 },
        { rate44100, 44100.0 }, { rate48000, 48000.0 }, { rate96000, 96000.0 },
    };

    for (const auto& [bytes, expected] : cases)
    {
        auto reader = open (aiff ({ { "COMM", comm (2, 77, 16, bytes) } }));
        ASSERT_NE (reader, nullptr) << expected;
        EXPECT_EQ (reader->sampleRate, expected);
        EXPECT_EQ (reader->lengthInSamples, 77);
    }
}

// For mu-law the reader reports the 16 bits the COMM chunk declares.
TEST (PlatformAudioFormat, measuresCompressedAifc)
{
    {
        auto reader = open (ulawAifc());
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 22050.0);
        EXPECT_EQ (reader->lengthInSamples, 1234);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        expectSaneAndSilent (*reader);
    }

    {
        // IMA4 counts packets of 64 frames.
        auto reader = open (aifc ({ { "COMM", comm (2, 10, 16, rate44100, "ima4") } }));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 640);
        EXPECT_EQ (reader->numChannels, 2u);
    }
}

// Real files written by AudioFixtures, including one of 0 frames and one of 3, must give the same
// header values through JUCE's reader and ours.
TEST (PlatformAudioFormat, agreesWithJuceOnFilesItCanRead)
{
    struct Case
    {
        AudioFixtures::Kind kind;
        double sampleRate;
        int channels;
        int frames;
    };

    const std::vector<Case> cases
    {
        { AudioFixtures::Kind::wav,  44100.0, 1, 441 },
        { AudioFixtures::Kind::wav,  48000.0, 2, 1001 },
        { AudioFixtures::Kind::wav,  22050.0, 2, 0 },
        { AudioFixtures::Kind::aiff, 44100.0, 1, 441 },
        { AudioFixtures::Kind::aiff, 96000.0, 2, 1001 },
        { AudioFixtures::Kind::aiff, 11025.0, 1, 3 },
    };

    for (const auto& c : cases)
    {
        const bool isWav = c.kind == AudioFixtures::Kind::wav;
        SCOPED_TRACE (juce::String (isWav ? "wav " : "aiff ") + juce::String (c.sampleRate) + " Hz, "
                      + juce::String (c.channels) + " ch, " + juce::String (c.frames) + " frames");

        juce::TemporaryFile temp (isWav ? ".wav" : ".aiff");
        ASSERT_TRUE (AudioFixtures::write (temp.getFile(), c.kind, c.sampleRate, c.channels, c.frames));

        std::unique_ptr<juce::AudioFormat> juceFormat;

        if (isWav)
            juceFormat = std::make_unique<juce::WavAudioFormat>();
        else
            juceFormat = std::make_unique<juce::AiffAudioFormat>();

        PlatformAudioFormat ours;
        auto expected = open (*juceFormat, temp.getFile());
        auto actual = open (ours, temp.getFile());
        ASSERT_NE (expected, nullptr);
        ASSERT_NE (actual, nullptr);

        EXPECT_EQ (actual->lengthInSamples, expected->lengthInSamples);
        EXPECT_EQ (actual->lengthInSamples, c.frames);
        EXPECT_EQ (actual->sampleRate, expected->sampleRate);
        EXPECT_EQ (actual->numChannels, expected->numChannels);
        EXPECT_EQ (actual->bitsPerSample, expected->bitsPerSample);
    }
}

// On failure the stream is deleted only when deleteIfFails is true, and otherwise the test deletes
// it; on success the reader owns it even when false and deletes it when reset.
TEST (PlatformAudioFormat, deletesTheStreamOnFailureOnlyWhenAsked)
{
    for (const bool deleteIfFails : { false, true })
    {
        bool deleted = false;
        auto* stream = new TrackedStream (literal ("garbage"), deleted);

        PlatformAudioFormat format;
        EXPECT_EQ (format.createReaderFor (stream, deleteIfFails), nullptr);
        EXPECT_EQ (deleted, deleteIfFails);

        if (! deleted)
            delete stream;
    }

    bool deleted = false;
    PlatformAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new TrackedStream (ulawAifc(), deleted), false));
    ASSERT_NE (reader, nullptr);
    EXPECT_FALSE (deleted);
    reader.reset();
    EXPECT_TRUE (deleted);
}

// Every prefix of a file is opened: shorter than headerEnd it must be refused, from there on it
// must report the full frame count.
TEST (PlatformAudioFormat, everyTruncationIsRefusedUntilTheHeaderIsComplete)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        size_t headerEnd;       // first length at which everything needed is present
        juce::int64 frames;
    };

    // Wave: 12 bytes of RIFF header, fmt 8 + 20, fact 8 + 4, then the 8-byte data header. AIFC:
    // 12, FVER 8 + 4, COMM header 8, and its 22-byte body; neither needs any sample bytes.
    const std::vector<Case> cases
    {
        { "IMA ADPCM wave", imaWaveWithFact(), 12 + (8 + 20) + (8 + 4) + 8, 1000 },
        { "mu-law AIFC", ulawAifc(), 12 + (8 + 4) + 8 + 22, 1234 },
    };

    for (const auto& c : cases)
    {
        for (size_t length = 0; length <= c.file.getSize(); ++length)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + juce::String ((int) length) + " bytes");
            auto reader = open (c.file.getData(), length);

            if (length < c.headerEnd)
            {
                EXPECT_EQ (reader, nullptr);
            }
            else
            {
                ASSERT_NE (reader, nullptr);
                EXPECT_EQ (reader->lengthInSamples, c.frames);
            }
        }
    }
}

TEST (PlatformAudioFormat, survivesHostileBytes)
{
    // A fixed seed makes every iteration repeat from run to run, so a failure traced by its
    // iteration number can be replayed.
    juce::Random random (0x5eed);
    const std::vector<juce::MemoryBlock> seeds { imaWaveWithFact(), ulawAifc(),
                                                 wave ({ { "fmt ", fmt ({ msAdpcm, 2, 11025, 512, 4, 500, 30 }) },
                                                         { "data", zeros (700) } }) };

    int numOpened = 0;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock bytes;

        // One iteration in three is random bytes, up to 159 of them; half of those at least 12
        // long start with RIFF or FORM so the parser gets past its first check.
        if (iteration % 3 == 0)
        {
            bytes.setSize ((size_t) random.nextInt (160));

            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) random.nextInt (256);

            if (bytes.getSize() >= 12 && random.nextBool())
                bytes.copyFrom (random.nextBool() ? "RIFF" : "FORM", 0, 4);
        }
        else
        {
            // The other iterations overwrite one to six random bytes of a valid seed, then cut it
            // to a random length from 0 to its full size.
            bytes = seeds[(size_t) random.nextInt ((int) seeds.size())];

            for (int flips = 1 + random.nextInt (6); --flips >= 0;)
                bytes[(size_t) random.nextInt ((int) bytes.getSize())] = (char) random.nextInt (256);

            bytes.setSize ((size_t) random.nextInt ((int) bytes.getSize() + 1));
        }

        SCOPED_TRACE (iteration);

        // Refusal is always acceptable; a reader that does open must still pass the sanity and
        // silence checks.
        if (auto reader = open (bytes))
        {
            expectSaneAndSilent (*reader);
            ++numOpened;
        }
    }

    EXPECT_GT (numOpened, 0); // the mutations reach past the header checks
}
