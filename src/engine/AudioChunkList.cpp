/*
 * Walks the chunk headers of a WAVE, RF64 or AIFF/AIFC stream without reading any chunk body. read
 * identifies the container from the first 12 bytes and fixes the declared end and the real end. It
 * then steps from header to header through chunkAt, choosing between the padded and the unpadded
 * position after odd-sized bodies. For RF64 it takes the data chunk's size from the ds64 chunk.
 * Each lookup moves the stream's position, and the position is not restored afterwards.
 */
#include "engine/AudioChunkList.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
    bool readExactly (juce::InputStream& in, void* dest, int numBytes)
    {
        // A short read, such as one at the end of the stream, counts as failure.
        return in.read (dest, numBytes) == numBytes;
    }

    // Ids real files carry. Bytes one off a chunk header can look like a chunk too ("atad"
    // with no size, from a data chunk's header): a common id tells the true header.
    bool isCommon (const AudioChunkList::Chunk& chunk)
    {
        for (const auto* id : { "fmt ", "data", "fact", "ds64", "LIST", "JUNK", "PAD ", "smpl", "cue ", "inst", "INST",
                                "bext", "iXML", "axml", "acid", "id3 ", "ID3 ", "COMM", "SSND", "FVER", "MARK", "COMT",
                                "APPL", "NAME", "AUTH", "ANNO", "(c) ", "basc", "cate", "CHAN" })
            if (chunk.is (id))
                return true;

        return false;
    }

    // An RF64 file keeps its true sizes in a ds64 chunk that must come first.
    struct Ds64
    {
        juce::int64 riffSize = 0;
        juce::int64 dataSize = 0;
    };

    std::optional<Ds64> readDs64 (juce::InputStream& in, juce::int64 position)
    {
        juce::uint8 bytes[8 + 16];

        // The 24 bytes read are an id, a 4-byte size, then two 8-byte sizes. A ds64 body shorter
        // than 28 bytes is rejected.
        if (! in.setPosition (position) || ! readExactly (in, bytes, (int) sizeof (bytes))
             || std::memcmp (bytes, "ds64", 4) != 0 || juce::ByteOrder::littleEndianInt (bytes + 4) < 28)
            return {};

        return Ds64 { (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 8),
                      (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 16) };
    }
}

bool AudioChunkList::Chunk::is (const char* name) const noexcept
{
    // Exactly four bytes are compared, so name must hold at least four characters.
    return std::memcmp (id, name, 4) == 0;
}

bool AudioChunkList::Chunk::holdsTogether (juce::int64 end) const noexcept
{
    const auto printable = [] (char c) { return c >= 0x20 && c < 0x7f; };

    // The id must be printable ASCII and must not start with a space. The body must fit before
    // end: with bodyStart 100 and end 150, any size from 0 to 50 holds together.
    return id[0] != ' ' && std::all_of (id, id + 4, printable)
            && size >= 0 && size <= end - bodyStart;
}

std::optional<AudioChunkList> AudioChunkList::read (juce::InputStream& in)
{
    const auto start = in.getPosition();
    const auto total = in.getTotalLength();

    char header[12];

    // The 12 bytes are the container id, its 4-byte size and the form type.
    if (! readExactly (in, header, 12))
        return {};

    const auto isId = [&header] (int offset, const char* id) { return std::memcmp (header + offset, id, 4) == 0; };
    const auto* sizeField = reinterpret_cast<const juce::uint8*> (header + 4);

    AudioChunkList list;
    // When the stream's length is unknown, the stream is treated as unbounded.
    list.streamEnd = total >= 0 ? total : std::numeric_limits<juce::int64>::max();

    // Sizes are counted from the end of the container's size field, as the framework's readers count them.
    const auto afterSizeField = start + 8;
    juce::int64 declaredEnd = 0;
    std::optional<Ds64> ds64;

    if (isId (0, "RIFF") && isId (8, "WAVE"))
    {
        list.container = Container::wave;
        // The size is unsigned little-endian. Size 36 at start 0 gives a declared end of 44.
        declaredEnd = afterSizeField + juce::ByteOrder::littleEndianInt (sizeField);
    }
    else if (isId (0, "RF64") && isId (8, "WAVE"))
    {
        list.container = Container::rf64;
        // An RF64 header's own size field is not used. Without a ds64 chunk, or with a zero
        // riffSize, the container runs to the stream's end.
        ds64 = readDs64 (in, start + 12);
        declaredEnd = ds64.has_value() && ds64->riffSize > 0
                          ? afterSizeField + juce::jmin (ds64->riffSize, list.streamEnd)
                          : list.streamEnd;
    }
    else if (isId (0, "FORM") && (isId (8, "AIFF") || isId (8, "AIFC")))
    {
        list.container = isId (8, "AIFC") ? Container::aifc : Container::aiff;
        // The AIFF size is read as a signed 32-bit big-endian value.
        declaredEnd = afterSizeField + (juce::int32) juce::ByteOrder::bigEndianInt (sizeField);
    }
    else
    {
        return {};
    }

    // containerEnd never lies past streamEnd.
    list.containerEnd = juce::jmin (declaredEnd, list.streamEnd);

    // AIFF and AIFC chunk sizes are big-endian, WAVE and RF64 sizes little-endian.
    const bool bigEndian = list.isAiff();

    const auto chunkAt = [&] (juce::int64 position) -> std::optional<Chunk>
    {
        juce::uint8 chunkHeader[8];

        // When fewer than 8 bytes remain before streamEnd, there is no header at this position.
        if (position + 8 > list.streamEnd || ! in.setPosition (position) || ! readExactly (in, chunkHeader, 8))
            return {};

        Chunk chunk;
        std::memcpy (chunk.id, chunkHeader, 4);
        chunk.size = bigEndian ? juce::ByteOrder::bigEndianInt (chunkHeader + 4)
                               : juce::ByteOrder::littleEndianInt (chunkHeader + 4);
        chunk.bodyStart = position + 8;

        // Negative here means unreadable: the chunk then holds nothing together.
        if (ds64.has_value() && ds64->dataSize != 0 && chunk.is ("data"))
            chunk.size = ds64->dataSize;

        return chunk;
    };

    // The walk starts right after the container header. In RF64 the first chunk listed is the ds64
    // chunk itself.
    auto position = start + 12;
    // This records whether the last body had odd length, in which case the pad byte may be
    // missing.
    bool previousWasOdd = false;

    for (;;)
    {
        auto chunk = chunkAt (position);

        // After an odd body, the header one byte earlier is tried as well. It wins when it holds
        // together and either the padded one does not, or only the unpadded one has a common id.
        if (previousWasOdd)
            if (const auto unpadded = chunkAt (position - 1); unpadded.has_value() && unpadded->holdsTogether (list.streamEnd))
                if (! (chunk.has_value() && chunk->holdsTogether (list.streamEnd))
                     || (isCommon (*unpadded) && ! isCommon (*chunk)))
                    chunk = unpadded;

        if (! chunk.has_value())
            break;

        // The chunk at the limit is not listed. The list counts as complete only if that chunk
        // would start at or past containerEnd.
        if ((int) list.chunks.size() == maxChunks)
        {
            list.complete = chunk->headerStart() >= list.containerEnd;
            break;
        }

        // The chunk is listed before the check, so a chunk that does not hold together ends the
        // list.
        list.chunks.push_back (*chunk);

        if (! chunk->holdsTogether (list.streamEnd))
            break;

        // The next header follows the body plus one pad byte for odd sizes. bodyStart 20 with size
        // 5 gives 26, and the unpadded try is 25.
        position = chunk->bodyEnd() + (chunk->size & 1);
        previousWasOdd = (chunk->size & 1) != 0;
    }

    return list;
}
