#include "engine/SampleFormats.h"

#include "engine/AudioChunkList.h"
#include "engine/PlatformAudioFormat.h"
#include "model/BufferedSource.h"
#include "model/RegularFile.h"

#include <algorithm>
#include <cstring>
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

    // The format and the sample data of the container: once both are whole, damage after
    // them only ends the chunk list.
    bool isEssential (const AudioChunkList& list, const Chunk& chunk)
    {
        return list.isAiff() ? chunk.is ("COMM") || chunk.is ("SSND") : chunk.is ("fmt ") || chunk.is ("data");
    }

    bool isUncompressedAiff (juce::InputStream& in, const AudioChunkList& list, const Chunk& comm)
    {
        if (list.container == AudioChunkList::Container::aiff)
            return true;

        char type[4] = {};

        if (comm.size < 22 || ! in.setPosition (comm.bodyStart + 18) || in.read (type, 4) != 4)
            return false;

        for (auto* pcm : { "NONE", "twos", "sowt", "fl32", "FL32", "in24", "in32", "raw " })
            if (std::memcmp (type, pcm, 4) == 0)
                return true;

        return false;
    }

    // An uncompressed AIFF counts its frames in COMM; they must all be in SSND.
    bool aiffFramesFit (juce::InputStream& in, const AudioChunkList& list, const Chunk& comm, const Chunk* ssnd)
    {
        juce::uint8 body[8];

        if (comm.size < 18 || ! in.setPosition (comm.bodyStart) || in.read (body, 8) != 8)
            return false;

        if (! isUncompressedAiff (in, list, comm))
            return true;

        const auto channels = (juce::int64) juce::ByteOrder::bigEndianShort (body);
        const auto frames = (juce::int64) juce::ByteOrder::bigEndianInt (body + 2);
        const auto bytesPerSample = ((juce::int64) juce::ByteOrder::bigEndianShort (body + 6) + 7) / 8;
        const auto capacity = ssnd != nullptr ? ssnd->size - 8 : 0;

        return frames * channels * bytesPerSample <= capacity;
    }

    // What the readers see of a WAV or AIFF file: its header with true sizes, then the chunks
    // that measure a sample (the first of each kind, as sox takes them), each padded. Chunks
    // that carry metadata are left out: the readers would allocate what they declare (an INST
    // claiming gigabytes), hand embedded XML to the framework's parser, or walk lists in
    // quadratic time.
    struct Piece
    {
        juce::int64 start;          // in the view
        juce::int64 length;
        juce::int64 fileStart;      // unused when bytes holds the piece
        juce::MemoryBlock bytes;
    };

    class View
    {
    public:
        void addFile (juce::int64 fileStart, juce::int64 length)
        {
            pieces.push_back ({ end, length, fileStart, {} });
            end += length;
        }

        void addBytes (juce::MemoryBlock bytes)
        {
            const auto length = (juce::int64) bytes.getSize();
            pieces.push_back ({ end, length, 0, std::move (bytes) });
            end += length;
        }

        juce::int64 end = 0;
        std::vector<Piece> pieces;
    };

    juce::MemoryBlock sizeField (juce::int64 size, bool bigEndian)
    {
        const auto value = (juce::uint32) juce::jmin (size, (juce::int64) 0xffffffff);
        juce::MemoryOutputStream out;

        if (bigEndian)
            out.writeIntBigEndian ((int) value);
        else
            out.writeInt ((int) value);

        return out.getMemoryBlock();
    }

    juce::MemoryBlock join (const char* id, const juce::MemoryBlock& size, const char* formType = nullptr)
    {
        juce::MemoryBlock bytes (id, 4);
        bytes.append (size.getData(), size.getSize());

        if (formType != nullptr)
            bytes.append (formType, 4);

        return bytes;
    }

    // The chunks the readers see, or nullopt when the file is unreadable: the format or the
    // whole sample data is missing, or comes only after a chunk or an entry list that lies, or
    // the walk hit its chunk limit.
    std::optional<std::vector<const Chunk*>> readableChunks (juce::InputStream& in, const AudioChunkList& list)
    {
        if (! list.complete)
            return {};

        std::vector<const Chunk*> kept;

        // Ids are four bytes, not terminated.
        const auto find = [&kept] (const char* id) -> const Chunk*
        {
            const auto found = std::find_if (kept.begin(), kept.end(), [id] (const Chunk* c) { return c->is (id); });
            return found != kept.end() ? *found : nullptr;
        };

        for (const auto& chunk : list.chunks)
        {
            const auto entries = entryListOf (list, chunk);

            if (! chunk.holdsTogether (list.streamEnd) || (entries.has_value() && ! entriesFit (in, chunk, *entries)))
                break;

            if (measuresSample (list, chunk) && find (chunk.id) == nullptr)
                kept.push_back (&chunk);
        }

        const auto essentialsFound = std::count_if (kept.begin(), kept.end(),
                                                    [&list] (const Chunk* c) { return isEssential (list, *c); }) == 2;

        // Without them a reader would measure nothing, and a pad would be silent.
        if (! essentialsFound)
            return {};

        if (const auto* comm = find ("COMM"); comm != nullptr && ! aiffFramesFit (in, list, *comm, find ("SSND")))
            return {};

        return kept;
    }

    View viewOf (const AudioChunkList& list, const std::vector<const Chunk*>& chunks)
    {
        const bool bigEndian = list.isAiff();
        const bool rf64 = list.container == AudioChunkList::Container::rf64;

        juce::int64 total = 12;

        for (const auto* chunk : chunks)
            total += 8 + chunk->size + (chunk->size & 1);

        const auto* formType = list.container == AudioChunkList::Container::aiff ? "AIFF"
                             : list.container == AudioChunkList::Container::aifc ? "AIFC" : "WAVE";
        const auto* magic = bigEndian ? "FORM" : rf64 ? "RF64" : "RIFF";

        View view;
        view.addBytes (join (magic, sizeField (rf64 ? 0xffffffff : total - 8, bigEndian), formType));

        juce::int64 dataSize = 0;

        for (const auto* chunk : chunks)
            if (chunk->is ("data"))
                dataSize = chunk->size;

        for (const auto* chunk : chunks)
        {
            const bool sizedByDs64 = rf64 && chunk->is ("data") && chunk->size != 0;
            view.addBytes (join (chunk->id, sizeField (sizedByDs64 ? 0xffffffff : chunk->size, bigEndian)));

            if (rf64 && chunk->is ("ds64") && chunk->size >= 16)
            {
                juce::MemoryOutputStream sizes;
                sizes.writeInt64 (total - 8);
                sizes.writeInt64 (dataSize);
                view.addBytes (sizes.getMemoryBlock());
                view.addFile (chunk->bodyStart + 16, chunk->size - 16);
            }
            else
            {
                view.addFile (chunk->bodyStart, chunk->size);
            }

            if ((chunk->size & 1) != 0)
                view.addBytes (juce::MemoryBlock (1, true));
        }

        return view;
    }
}

//==============================================================================
// The file as the readers see it: pieces of the file and bytes of our own, one after another.
class SampleFormats::GuardedStream  : public juce::InputStream
{
public:
    GuardedStream (const juce::File& file, const View& fileView)
        : fileStream (file), view (fileView)
    {
    }

    bool openedOk() const                         { return fileStream.openedOk(); }

    juce::int64 getTotalLength() override         { return view.end; }
    bool isExhausted() override                   { return position >= view.end; }
    juce::int64 getPosition() override            { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit ((juce::int64) 0, view.end, newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        int done = 0;

        while (done < maxBytesToRead && position < view.end)
        {
            const auto& piece = *std::prev (std::upper_bound (view.pieces.begin(), view.pieces.end(), position,
                                                              [] (juce::int64 p, const Piece& x) { return p < x.start; }));
            const auto offset = position - piece.start;
            auto count = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), piece.length - offset);

            if (! piece.bytes.isEmpty())
                std::memcpy (dest + done, static_cast<const char*> (piece.bytes.getData()) + offset, (size_t) count);
            else if (! source.setPosition (piece.fileStart + offset) || (count = source.read (dest + done, count)) <= 0)
                break;

            done += count;
            position += count;
        }

        return done;
    }

private:
    juce::FileInputStream fileStream;
    // The readers take a header a few bytes at a time.
    BufferedSource source { fileStream, SampleFormats::readBufferBytes };
    const View view;
    juce::int64 position = 0;
};

//==============================================================================
SampleFormats::SampleFormats()
{
    formats.push_back ({ std::make_unique<juce::WavAudioFormat>(), { "RIFF", "RF64" } });
    formats.push_back ({ std::make_unique<juce::AiffAudioFormat>(), { "FORM" } });
    formats.push_back ({ std::make_unique<juce::FlacAudioFormat>(), { "fLaC" } });
    formats.push_back ({ std::make_unique<juce::OggVorbisAudioFormat>(), { "OggS" } });
    formats.push_back ({ std::make_unique<PlatformAudioFormat>(), {} });
}

std::vector<juce::AudioFormat*> SampleFormats::triesFor (const juce::File& file, const char* magic) const
{
    // What the file starts with comes first, then what its name says. The stand-in that only
    // measures stays last: a reader that decodes is always better.
    const auto rank = [&] (const Candidate& candidate)
    {
        if (candidate.magic.empty())
            return 3;

        for (const auto* m : candidate.magic)
            if (std::memcmp (m, magic, 4) == 0)
                return 0;

        return candidate.format->canHandleFile (file) ? 1 : 2;
    };

    std::vector<std::pair<int, juce::AudioFormat*>> ranked;

    for (const auto& candidate : formats)
        ranked.emplace_back (rank (candidate), candidate.format.get());

    std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<juce::AudioFormat*> tries;

    for (const auto& entry : ranked)
        tries.push_back (entry.second);

    return tries;
}

std::unique_ptr<juce::AudioFormatReader> SampleFormats::createReaderFor (const juce::File& file) const
{
    if (! RegularFile::exists (file))
        return {};

    View view;
    char magic[4] = {};

    {
        juce::FileInputStream fileStream (file);

        if (! fileStream.openedOk())
            return {};

        BufferedSource in (fileStream, readBufferBytes);
        view.addFile (0, in.getTotalLength());
        in.read (magic, 4);
        in.setPosition (0);

        if (const auto list = AudioChunkList::read (in))
        {
            const auto chunks = readableChunks (in, *list);

            if (! chunks.has_value())
                return {};

            view = viewOf (*list, *chunks);
        }
    }

    for (auto* format : triesFor (file, magic))
    {
        auto stream = std::make_unique<GuardedStream> (file, view);

        if (! stream->openedOk())
            continue;

        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            std::unique_ptr<juce::AudioFormatReader> owned (reader);

            // A length is a count of frames that the file's bytes can hold; a FLAC or Ogg
            // header may claim any, and the pad would be decoded to it.
            if (owned->lengthInSamples < 0 || owned->lengthInSamples > view.end * maxFramesPerByte
                 || ! hasDecodableFrames (*owned))
                return {};

            return owned;
        }
    }

    return {};
}
