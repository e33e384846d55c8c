/*
 * Measures WAV and AIFF/AIFC files from their chunk headers and builds a reader that reports rate,
 * channels, bit depth and length but reads silence. measure lists the chunks through
 * AudioChunkList, then measureWave or measureAiff reads the format chunk and derives the frame
 * count. createReaderFor hands the stream to a reader only when that succeeds. A WAV file's length
 * comes from its data size when the tag is uncompressed, from a fact chunk when there is one, and
 * otherwise from an estimate over whole and partial blocks.
 */
#include "engine/PlatformAudioFormat.h"

#include "engine/AudioChunkList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
    const char* const platformFormatName = "Platform audio file";

    struct Measurement
    {
        double sampleRate = 0.0;
        juce::int64 numFrames = 0;
        int numChannels = 0;
        int bitsPerSample = 0;
    };

    using Chunk = AudioChunkList::Chunk;

    // Fails when the chunk is shorter than asked, the stream cannot seek to the body, or the read
    // comes up short; callers treat any of these as no data.
    bool readBody (juce::InputStream& in, const Chunk& chunk, void* dest, int numBytes)
    {
        return chunk.size >= numBytes
                && in.setPosition (chunk.bodyStart)
                && in.read (dest, numBytes) == numBytes;
    }

    //==============================================================================
    namespace WaveTag
    {
        constexpr juce::uint16 pcm        = 0x0001;
        constexpr juce::uint16 msAdpcm    = 0x0002;
        constexpr juce::uint16 ieeeFloat  = 0x0003;
        constexpr juce::uint16 imaAdpcm   = 0x0011;
        constexpr juce::uint16 extensible = 0xfffe;
    }

    struct WaveFormat
    {
        juce::uint16 tag = 0;
        juce::uint16 numChannels = 0;
        juce::uint32 sampleRate = 0;
        juce::uint32 bytesPerSecond = 0;
        juce::uint16 blockAlign = 0;
        juce::uint16 bitsPerSample = 0;
        juce::uint16 samplesPerBlock = 0;
    };

    // Each ADPCM block starts with a per-channel header that already holds some samples;
    // the rest of the block packs two 4-bit samples per byte.
    struct AdpcmBlockHeader
    {
        int bytesPerChannel;
        int samples;
    };

    // IMA blocks begin with 4 header bytes and one sample per channel, and MS ADPCM blocks with 7
    // bytes and two samples. Other tags have no such header.
    std::optional<AdpcmBlockHeader> adpcmBlockHeaderFor (juce::uint16 tag)
    {
        if (tag == WaveTag::imaAdpcm)  return AdpcmBlockHeader { 4, 1 };
        if (tag == WaveTag::msAdpcm)   return AdpcmBlockHeader { 7, 2 };
        return {};
    }

    // Header samples plus two per remaining byte, shared over the channels. An IMA stereo block of
    // 256 bytes has 8 header bytes, so 1 + 248 * 2 / 2 = 249 frames. A span shorter than the
    // header holds no frames.
    juce::int64 adpcmFramesInBytes (const AdpcmBlockHeader& header, juce::int64 numBytes, int numChannels)
    {
        const auto headerBytes = (juce::int64) header.bytesPerChannel * numChannels;

        if (numBytes < headerBytes)
            return 0;

        return header.samples + (numBytes - headerBytes) * 2 / numChannels;
    }

    // Without a fact chunk a compressed file's length can only be estimated from its data size.
    juce::int64 estimateCompressedFrames (const WaveFormat& format, juce::int64 dataSize)
    {
        // blockAlign and numChannels are nonzero here, because measureWave refuses zero before
        // calling.
        const auto blocks = dataSize / format.blockAlign;
        const auto remainder = dataSize % format.blockAlign;
        const auto adpcmHeader = adpcmBlockHeaderFor (format.tag);

        juce::int64 samplesPerBlock = format.samplesPerBlock;

        // When the samples-per-block field is missing for ADPCM, it is derived from one full
        // block.
        if (samplesPerBlock == 0 && adpcmHeader.has_value())
            samplesPerBlock = adpcmFramesInBytes (*adpcmHeader, format.blockAlign, format.numChannels);

        if (samplesPerBlock > 0)
        {
            // The trailing partial block: for ADPCM its header and nibbles are counted, and for
            // other codecs a proportional share. With blockAlign 512, 500 samples per block and
            // 256 bytes left, that share is 250.
            const auto partial = adpcmHeader.has_value() ? adpcmFramesInBytes (*adpcmHeader, remainder, format.numChannels)
                                                         : remainder * samplesPerBlock / format.blockAlign;
            return blocks * samplesPerBlock + partial;
        }

        // Clamped to what a fact chunk could hold: a hostile byte rate must not overflow the cast.
        if (format.bytesPerSecond > 0)
            return (juce::int64) juce::jmin ((double) dataSize * format.sampleRate / format.bytesPerSecond,
                                             (double) std::numeric_limits<juce::uint32>::max());

        // With neither a block size nor a byte rate to go by, each block is counted as one frame.
        return blocks;
    }

    std::optional<Measurement> measureWave (juce::InputStream& in, const AudioChunkList& list)
    {
        std::optional<WaveFormat> format;
        std::optional<juce::uint32> factFrames;
        std::optional<juce::int64> dataSize;

        // Only the first fmt, fact and data chunks are used; later chunks with the same names are
        // ignored.
        for (const auto& chunk : list.chunks)
        {
            if (chunk.is ("fmt ") && ! format.has_value())
            {
                juce::uint8 body[20];
                // The first 16 bytes hold the tag through bits per sample. The 20-byte read, when
                // the chunk is long enough, adds the extension size and a samples-per-block field.
                const int wanted = chunk.size >= 20 ? 20 : 16;

                if (! readBody (in, chunk, body, wanted))
                    return {};

                WaveFormat f;
                f.tag            = juce::ByteOrder::littleEndianShort (body);
                f.numChannels    = juce::ByteOrder::littleEndianShort (body + 2);
                f.sampleRate     = juce::ByteOrder::littleEndianInt (body + 4);
                f.bytesPerSecond = juce::ByteOrder::littleEndianInt (body + 8);
                f.blockAlign     = juce::ByteOrder::littleEndianShort (body + 12);
                f.bitsPerSample  = juce::ByteOrder::littleEndianShort (body + 14);

                // The samples-per-block field is taken only when the extension size says at least
                // two extension bytes are present.
                if (wanted == 20 && juce::ByteOrder::littleEndianShort (body + 16) >= 2)
                    f.samplesPerBlock = juce::ByteOrder::littleEndianShort (body + 18);

                format = f;
            }
            else if (chunk.is ("fact") && ! factFrames.has_value())
            {
                juce::uint8 body[4];

                // An unreadable fact chunk is skipped rather than failing the file, and the
                // estimate is used instead.
                if (readBody (in, chunk, body, 4))
                    factFrames = juce::ByteOrder::littleEndianInt (body);
            }
            else if (chunk.is ("data") && ! dataSize.has_value())
            {
                // An RF64 size from ds64 may be anything.
                if (chunk.size < 0)
                    return {};

                // The data size is cut to what the stream holds after the body, so a file cut
                // short reports only the frames its bytes can hold.
                dataSize = juce::jmin (chunk.size, list.streamEnd - chunk.bodyStart);
            }

            // A fact chunk, when there is one, comes before the data.
            if (format.has_value() && dataSize.has_value())
                break;
        }

        if (! format.has_value() || ! dataSize.has_value())
            return {};

        const auto& f = *format;

        // Zero channels, rate or block alignment leave nothing to measure, and would divide by
        // zero in the frame counts below.
        if (f.numChannels == 0 || f.sampleRate == 0 || f.blockAlign == 0)
            return {};

        const bool isUncompressed = f.tag == WaveTag::pcm || f.tag == WaveTag::ieeeFloat || f.tag == WaveTag::extensible;

        Measurement m;
        m.sampleRate = (double) f.sampleRate;
        m.numChannels = f.numChannels;
        m.bitsPerSample = f.bitsPerSample;

        if (isUncompressed)
            m.numFrames = *dataSize / f.blockAlign;
        else if (factFrames.has_value())
            m.numFrames = *factFrames;
        else
            m.numFrames = estimateCompressedFrames (f, *dataSize);

        return m;
    }

    //==============================================================================
    // IEEE 754 80-bit extended: sign, 15-bit exponent biased by 16383, 64-bit mantissa
    // with an explicit integer bit.
    double readExtended (const juce::uint8* bytes)
    {
        // 44100 Hz is stored with exponent 16398 and mantissa 0xAC44 shifted left by 48. ldexp
        // then scales by 2^(16398 - 16383 - 63), which is 2^-48, and returns 44100.
        const auto signAndExponent = juce::ByteOrder::bigEndianShort (bytes);
        const auto mantissa = juce::ByteOrder::bigEndianInt64 (bytes + 2);
        const int exponent = signAndExponent & 0x7fff;

        // An all-ones exponent is infinity or NaN; both come back as NaN, which measureAiff
        // refuses.
        if (exponent == 0x7fff)
            return std::numeric_limits<double>::quiet_NaN();

        const auto magnitude = std::ldexp ((double) mantissa, exponent - 16383 - 63);
        return (signAndExponent & 0x8000) != 0 ? -magnitude : magnitude;
    }

    // For these AIFC codecs the COMM frame count is a count of packets.
    juce::int64 framesPerAifcPacket (const char* compressionType)
    {
        // For ima4 the packet count is multiplied by 64 frames; any other compression type is
        // taken as one frame per count.
        if (std::memcmp (compressionType, "ima4", 4) == 0)
            return 64;

        return 1;
    }

    std::optional<Measurement> measureAiff (juce::InputStream& in, const AudioChunkList& list)
    {
        const auto comm = std::find_if (list.chunks.begin(), list.chunks.end(),
                                        [] (const Chunk& chunk) { return chunk.is ("COMM"); });

        if (comm == list.chunks.end())
            return {};

        const bool isAifc = list.container == AudioChunkList::Container::aifc;
        juce::uint8 body[22];

        // Plain AIFF needs the 18-byte COMM body; AIFC adds the four-byte compression type at
        // offset 18.
        if (! readBody (in, *comm, body, isAifc ? 22 : 18))
            return {};

        // Read as signed 16-bit, so a channel count above 32767 comes out negative and is refused
        // below.
        const auto numChannels = (juce::int16) juce::ByteOrder::bigEndianShort (body);
        const auto numFrames = juce::ByteOrder::bigEndianInt (body + 2);
        const auto bitsPerSample = (juce::int16) juce::ByteOrder::bigEndianShort (body + 6);
        const auto sampleRate = readExtended (body + 8);

        // A rate that is not finite or is under 1 Hz is refused, which also catches the NaN from
        // readExtended.
        if (numChannels <= 0 || ! std::isfinite (sampleRate) || sampleRate < 1.0)
            return {};

        const auto packetFrames = isAifc ? framesPerAifcPacket (reinterpret_cast<const char*> (body + 18)) : 1;

        Measurement m;
        m.sampleRate = sampleRate;
        // Widened before multiplying, so a large packet count times 64 cannot overflow 32 bits.
        m.numFrames = (juce::int64) numFrames * packetFrames;
        m.numChannels = numChannels;
        m.bitsPerSample = bitsPerSample;
        return m;
    }

    std::optional<Measurement> measure (juce::InputStream& in)
    {
        const auto list = AudioChunkList::read (in);

        if (! list.has_value())
            return {};

        // AudioChunkList decides the container; any container that is not AIFF is read as WAV
        // chunks.
        return list->isAiff() ? measureAiff (in, *list) : measureWave (in, *list);
    }
}

//==============================================================================
class PlatformAudioFormat::MeasuringReader  : public juce::AudioFormatReader
{
public:
    // From here on, the reader owns the stream as the AudioFormatReader base holds it.
    MeasuringReader (juce::InputStream* source, const Measurement& measurement)
        : AudioFormatReader (source, platformFormatName)
    {
        sampleRate = measurement.sampleRate;
        lengthInSamples = measurement.numFrames;
        numChannels = (unsigned int) measurement.numChannels;
        // Bit depths outside 1 to 32, including a 0 from a compressed format, are reported as 16.
        bitsPerSample = (unsigned int) (measurement.bitsPerSample > 0 && measurement.bitsPerSample <= 32
                                            ? measurement.bitsPerSample : 16);
        usesFloatingPointData = false;
    }

    // Measures only: there is nothing to decode, so every read is silence.
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64, int numSamples) override
    {
        if (numSamples <= 0)
            return true;

        for (int i = 0; i < numDestChannels; ++i)
            if (auto* dest = destChannels[i])
                juce::zeromem (dest + startOffsetInDestBuffer, sizeof (int) * (size_t) numSamples);

        return true;
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasuringReader)
};

//==============================================================================
PlatformAudioFormat::PlatformAudioFormat()
    : AudioFormat (platformFormatName, { ".wav", ".wave", ".bwf", ".aif", ".aiff", ".aifc" })
{
}

PlatformAudioFormat::~PlatformAudioFormat() = default;

// No list of rates or depths is offered, since this format only reads.
juce::Array<int> PlatformAudioFormat::getPossibleSampleRates()     { return {}; }
juce::Array<int> PlatformAudioFormat::getPossibleBitDepths()       { return {}; }
bool PlatformAudioFormat::canDoStereo()                            { return true; }
bool PlatformAudioFormat::canDoMono()                              { return true; }

juce::AudioFormatReader* PlatformAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                               bool deleteStreamIfOpeningFails)
{
    // A null stream has nothing to delete, and no reader is made from it.
    if (sourceStream == nullptr)
        return nullptr;

    // On success the reader owns the stream, so the stream is deleted only on the failure path
    // below.
    if (const auto measurement = measure (*sourceStream))
        return new MeasuringReader (sourceStream, *measurement);

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}

juce::AudioFormatWriter* PlatformAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                               const juce::StringPairArray&, int)
{
    return nullptr;
}
