#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The chunks of a RIFF or RF64 WAVE file or of an AIFF/AIFC file, read from their
    headers alone: where each body starts and how long it says it is.

    Bodies are padded to an even length. Where the padded position holds no chunk header
    but the unpadded one does (a writer that left out the pad byte), the walk goes on from
    there. It stops at the end of the stream (going past the container's declared end), after
    a chunk that runs past the end, or at bytes that are no chunk header at either position;
    those bytes are listed as the last chunk, so that whoever reads the list sees where the
    file stops holding together.
*/
class AudioChunkList
{
public:
    enum class Container { wave, rf64, aiff, aifc };

    struct Chunk
    {
        char id[4];
        juce::int64 size;        // an RF64 data chunk's size comes from its ds64 chunk
        juce::int64 bodyStart;

        bool is (const char* name) const noexcept;
        juce::int64 headerStart() const noexcept   { return bodyStart - 8; }
        juce::int64 bodyEnd() const noexcept       { return bodyStart + size; }

        // A printable id and a body that ends by the stream's end (a last pad byte may be missing).
        bool holdsTogether (juce::int64 end) const noexcept;
    };

    /** Reads the container header at the stream's position and lists its chunks;
        nullopt when the stream holds none of these containers.
    */
    static std::optional<AudioChunkList> read (juce::InputStream& in);

    bool isAiff() const noexcept     { return container == Container::aiff || container == Container::aifc; }

    Container container = Container::wave;
    juce::int64 streamEnd = 0;       // the stream's end, as far as it is known
    juce::int64 containerEnd = 0;    // the end the container declares, at most streamEnd
    std::vector<Chunk> chunks;
    bool complete = true;            // false when the walk stopped at maxChunks

    // A sample's header never needs more; this bounds the work spent on a hostile file.
    static constexpr int maxChunks = 1024;
};
