/*
 * Builds RIFF and FORM files in memory from a list of chunks, for tests that feed readers
 * malformed input. container writes the form type, then for each chunk its id, its size in the
 * container's byte order (declared or real), the body and an optional pad byte, and wraps all of
 * it in the magic and a total size. wave, aifc and aiff pick the magic, form type and byte order,
 * while fmt and comm build the bodies of the chunks that describe the sample layout.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

// WAV and AIFF files built chunk by chunk, with sizes that may lie.
namespace AudioChunkFiles
{
    struct Chunk
    {
        const char* id;
        juce::MemoryBlock body;
        // Replaces only the size field: the real body is still written, so a chunk can claim more
        // or fewer bytes than follow it.
        std::optional<juce::uint32> declaredSize = {};
        bool padded = true;     // some writers leave out the pad byte after an odd body
    };

    enum class Endian { little, big };

    inline juce::MemoryBlock container (const char* magic, const char* formType, Endian endian, const std::vector<Chunk>& chunks)
    {
        juce::MemoryOutputStream body;
        body.write (formType, 4);

        for (const auto& chunk : chunks)
        {
            // 0xffffffff becomes -1 as an int but writes the same four bytes.
            const auto size = (int) chunk.declaredSize.value_or ((juce::uint32) chunk.body.getSize());
            body.write (chunk.id, 4);

            if (endian == Endian::little)
                body.writeInt (size);
            else
                body.writeIntBigEndian (size);

            body << chunk.body;

            // The pad byte keeps the next chunk on an even offset and is not counted in this
            // chunk's size; without it, a 7-byte body leaves the next chunk one byte early.
            if ((chunk.body.getSize() & 1) != 0 && chunk.padded)
                body.writeByte (0);
        }

        juce::MemoryOutputStream out;
        out.write (magic, 4);

        // The container size covers the form type and every chunk with its pad, but not the magic
        // or this field itself, so one chunk with a 4-byte body gives 4 + 8 + 4 = 16.
        if (endian == Endian::little)
            out.writeInt ((int) body.getDataSize());
        else
            out.writeIntBigEndian ((int) body.getDataSize());

        out << body.getMemoryBlock();
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock wave (const std::vector<Chunk>& chunks)    { return container ("RIFF", "WAVE", Endian::little, chunks); }
    inline juce::MemoryBlock aifc (const std::vector<Chunk>& chunks)    { return container ("FORM", "AIFC", Endian::big, chunks); }
    inline juce::MemoryBlock aiff (const std::vector<Chunk>& chunks)    { return container ("FORM", "AIFF", Endian::big, chunks); }

    // size - 1 drops the literal's terminating zero, so literal ("INFOabcde") is 9 bytes.
    template <size_t size>
    inline juce::MemoryBlock literal (const char (&text)[size])          { return juce::MemoryBlock (text, size - 1); }

    inline juce::MemoryBlock zeros (size_t size)                         { return juce::MemoryBlock (size, true); }

    inline juce::MemoryBlock le32 (juce::uint32 value)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) value);
        return out.getMemoryBlock();
    }

    struct Fmt
    {
        int tag;
        int channels;
        int sampleRate;
        int blockAlign;
        int bits;
        std::optional<int> samplesPerBlock = {};
        int extraBytes = 0;     // codec data after samplesPerBlock, counted in cbSize
        int bytesPerSecond = 0; // 0: sampleRate * blockAlign
    };

    inline juce::MemoryBlock fmt (const Fmt& f)
    {
        juce::MemoryOutputStream out;
        out.writeShort ((short) f.tag);
        out.writeShort ((short) f.channels);
        out.writeInt (f.sampleRate);
        // pcmMono (44100 Hz, blockAlign 2) gives 88200 bytes a second.
        out.writeInt (f.bytesPerSecond != 0 ? f.bytesPerSecond : f.sampleRate * f.blockAlign);
        out.writeShort ((short) f.blockAlign);
        out.writeShort ((short) f.bits);

        if (f.samplesPerBlock.has_value())
        {
            // cbSize counts the 2 bytes of samplesPerBlock plus the codec bytes after it; without
            // samplesPerBlock the body stays at 16 bytes.
            out.writeShort ((short) (2 + f.extraBytes));
            out.writeShort ((short) *f.samplesPerBlock);
            out.writeRepeatedByte (0, (size_t) f.extraBytes);
        }

        return out.getMemoryBlock();
    }

    inline constexpr int imaAdpcm = 0x11;
    inline constexpr int msAdpcm = 0x02;

    // Big-endian 80-bit extended encodings of common rates.
    inline const juce::uint8 rate8000[10]  = { 0x40, 0x0b, 0xfa, 0x00 };
    inline const juce::uint8 rate11025[10] = { 0x40, 0x0c, 0xac, 0x44 };
    inline const juce::uint8 rate22050[10] = { 0x40, 0x0d, 0xac, 0x44 };
    inline const juce::uint8 rate44100[10] = { 0x40, 0x0e, 0xac, 0x44 };
    inline const juce::uint8 rate48000[10] = { 0x40, 0x0e, 0xbb, 0x80 };
    inline const juce::uint8 rate96000[10] = { 0x40, 0x0f, 0xbb, 0x80 };
    inline const juce::uint8 rateZero[10]  = {};
    inline const juce::uint8 rateInfinite[10] = { 0x7f, 0xff, 0x80 };
    inline const juce::uint8 rateNegative[10] = { 0xc0, 0x0e, 0xac, 0x44 };

    inline juce::MemoryBlock comm (int channels, juce::uint32 frames, int bits, const juce::uint8* rate, const char* compression = nullptr)
    {
        // The body is 2 + 4 + 2 + 10 = 18 bytes of big-endian fields, or 24 with a compression id;
        // the 80-bit rate is copied as given.
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian ((int) frames);
        out.writeShortBigEndian ((short) bits);
        out.write (rate, 10);

        if (compression != nullptr)
        {
            out.write (compression, 4);
            out.writeShort (0); // empty, padded compression name
        }

        return out.getMemoryBlock();
    }

}
