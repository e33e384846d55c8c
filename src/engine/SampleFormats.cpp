#include "engine/SampleFormats.h"

#include "engine/AudioChunkList.h"
#include "engine/PlatformAudioFormat.h"
#include "model/RegularFile.h"

#include <algorithm>
#include <optional>

namespace
{
    using Chunk = AudioChunkList::Chunk;

    // Above what any codec packs into a byte, even of silence (FLAC's largest constant
    // blocks come to about 3,000 frames a byte).
    constexpr juce::int64 maxFramesPerByte = 8192;

    // The framework's readers decode in blocks of 5,760 bytes, never getting through a larger
    // frame, and divide by the bytes of a frame. 256 channels is more than any sampler plays,
    // and 256 of 64-bit samples still fit.
    constexpr unsigned int maxChannels = 256;
    constexpr unsigned int maxBitsPerSample = 64;

    bool hasDecodableFrames (const juce::AudioFormatReader& reader)
    {
        return reader.numChannels >= 1 && reader.numChannels <= maxChannels
                && reader.bitsPerSample <= maxBitsPerSample
                && reader.numChannels * reader.bitsPerSample >= 8;
    }

    // The chunks the readers need to measure a sample.
    bool measuresSample (const AudioChunkList& list, const Chunk& chunk)
    {
        if (list.isAiff())
            return chunk.is ("COMM") || chunk.is ("SSND") || chunk.is ("FVER");

        return chunk.is ("fmt ") || chunk.is ("fact") || chunk.is ("data") || chunk.is ("ds64");
    }

    struct EntryList
    {
        int countOffset;
        int countBytes;
        juce::int64 headerSize;
        juce::int64 minEntrySize;
    };

    // Loops (smpl), cue points (cue ) and markers (MARK) must fit in their chunk.
    std::optional<EntryList> entryListOf (const AudioChunkList& list, const Chunk& chunk)
    {
        if (list.isAiff())
            return chunk.is ("MARK") ? std::optional<EntryList> ({ 0, 2, 2, 8 }) : std::nullopt;

        if (chunk.is ("smpl"))  return EntryList { 28, 4, 36, 24 };
        if (chunk.is ("cue "))  return EntryList { 0, 4, 4, 24 };
        return {};
    }

    bool entriesFit (juce::InputStream& in, const Chunk& chunk, const EntryList& entries)
    {
        juce::uint8 bytes[4] = {};

        if (chunk.size < entries.headerSize || ! in.setPosition (chunk.bodyStart + entries.countOffset)
             || in.read (bytes, entries.countBytes) != entries.countBytes)
            return false;

        const juce::int64 count = entries.countBytes == 2 ? juce::ByteOrder::bigEndianShort (bytes)
                                                          : juce::ByteOrder::littleEndianInt (bytes);
        return count <= (chunk.size - entries.headerSize) / entries.minEntrySize;
    }

    bool isIntact (juce::InputStream& in, const AudioChunkList& list)
    {
        if (! list.complete)
            return false;

        for (const auto& chunk : list.chunks)
        {
            // The readers stop at the container's declared end.
            if (chunk.headerStart() >= list.containerEnd)
                break;

            // A missing pad byte after the last chunk is common and harmless.
            if (chunk.size > list.streamEnd - chunk.bodyStart)
                return false;

            if (const auto entries = entryListOf (list, chunk))
                if (! entriesFit (in, chunk, *entries))
                    return false;
        }

        return true;
    }

    std::vector<juce::int64> hiddenHeaders (const AudioChunkList& list)
    {
        std::vector<juce::int64> hidden;

        for (const auto& chunk : list.chunks)
        {
            // The WAV reader stops at an unknown chunk of no size, so those stay as they are.
            if (! measuresSample (list, chunk) && (chunk.size > 0 || list.isAiff()))
                hidden.push_back (chunk.headerStart());
        }

        return hidden;
    }
}

//==============================================================================
// The file as the readers see it: the chunk ids at the given offsets read as "JUNK".
class SampleFormats::GuardedStream  : public juce::InputStream
{
public:
    GuardedStream (const juce::File& file, const std::vector<juce::int64>& hiddenHeaders)
        : source (file), hidden (hiddenHeaders)
    {
    }

    bool openedOk() const                         { return source.openedOk(); }

    juce::int64 getTotalLength() override         { return source.getTotalLength(); }
    bool isExhausted() override                   { return source.isExhausted(); }
    juce::int64 getPosition() override            { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto start = source.getPosition();
        const auto numRead = source.read (destBuffer, maxBytesToRead);

        if (numRead <= 0)
            return numRead;

        const auto end = start + numRead;
        auto* dest = static_cast<char*> (destBuffer);

        for (auto it = std::lower_bound (hidden.begin(), hidden.end(), start - 3); it != hidden.end() && *it < end; ++it)
            for (auto i = juce::jmax (*it, start); i < juce::jmin (*it + 4, end); ++i)
                dest[i - start] = "JUNK"[i - *it];

        return numRead;
    }

private:
    juce::FileInputStream source;
    const std::vector<juce::int64> hidden;
};

//==============================================================================
SampleFormats::SampleFormats()
{
    formats.push_back (std::make_unique<juce::WavAudioFormat>());
    formats.push_back (std::make_unique<juce::AiffAudioFormat>());
    formats.push_back (std::make_unique<juce::FlacAudioFormat>());
    formats.push_back (std::make_unique<juce::OggVorbisAudioFormat>());
    formats.push_back (std::make_unique<PlatformAudioFormat>());
}

std::unique_ptr<juce::AudioFormatReader> SampleFormats::createReaderFor (const juce::File& file) const
{
    if (! RegularFile::exists (file))
        return {};

    std::vector<juce::int64> hidden;
    juce::int64 fileSize = 0;

    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return {};

        fileSize = in.getTotalLength();

        if (const auto list = AudioChunkList::read (in))
        {
            if (! isIntact (in, *list))
                return {};

            hidden = hiddenHeaders (*list);
        }
    }

    for (const auto& format : formats)
    {
        if (! format->canHandleFile (file))
            continue;

        auto stream = std::make_unique<GuardedStream> (file, hidden);

        if (! stream->openedOk())
            continue;

        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            std::unique_ptr<juce::AudioFormatReader> owned (reader);

            // A FLAC or Ogg header may claim any length, and the pad would be decoded to it.
            if (owned->lengthInSamples > fileSize * maxFramesPerByte || ! hasDecodableFrames (*owned))
                return {};

            return owned;
        }
    }

    return {};
}
