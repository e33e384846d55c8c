/*
 * Writes ZIP entries straight into a seekable file stream. beginEntry lays down a local header
 * with zero CRC and sizes, the deflated data follows, and endEntry seeks back to patch those
 * fields and records the entry. deflate compresses a source into memory ahead of time, so
 * addDeflated can later pass it through the same begin and end steps. finish must follow the last
 * entry: it writes the central directory from the recorded entries, then the end record that
 * points at that directory.
 */
#include "writers/ZipStreamWriter.h"

#include "model/ZlibDeflater.h"

namespace
{
    constexpr int compressionLevel = 9;
    constexpr int blockBytes = 1 << 20;
    // Signature 4 + version 2 + flags 2 + method 2 + time 2 + date 2 = 14, so the CRC and then
    // both sizes start here, in the order writeHeaderFields puts them down.
    constexpr juce::int64 sizesOffset = 14; // from the start of a local header

    int nameBytes (const juce::String& name)
    {
        // Name lengths are stored in bytes, so "é.wav" counts 6, not 5.
        return (int) name.getNumBytesAsUTF8();
    }
}

ZipStreamWriter::ZipStreamWriter (juce::FileOutputStream& target)
    : out (target)
{
}

juce::int64 ZipStreamWriter::entryBound (juce::int64 bytes, const juce::String& name)
{
    // zlib's own bound for deflate, then the local header and the directory record.
    const auto deflated = bytes + (bytes >> 12) + (bytes >> 14) + (bytes >> 25) + 13;
    // For 4096 bytes the deflate bound is 4096 + 1 + 0 + 0 + 13 = 4110. 30 is the fixed local
    // header and 46 the fixed directory record, and both of them carry the name, so "a.wav" gives
    // 4110 + 76 + 10 = 4196.
    return deflated + 30 + 46 + 2 * (juce::int64) nameBytes (name);
}

void ZipStreamWriter::writeSizes (const Entry& entry)
{
    out.writeInt ((int) entry.crc);
    out.writeInt ((int) (juce::uint32) entry.compressedSize);
    out.writeInt ((int) (juce::uint32) entry.size);
}

void ZipStreamWriter::writeHeaderFields (const Entry& entry)
{
    const auto& t = entry.time;

    out.writeShort (20);                    // version needed: deflate
    out.writeShort ((short) (1 << 11));     // UTF-8 names
    out.writeShort (8);                     // deflate
    // Halved seconds go in bits 0-4, minutes in 5-10 and hours in 11-15, so 13:45:30 gives 15 |
    // 1440 | 26624 = 28079 and odd seconds round down.
    out.writeShort ((short) ((t.getSeconds() / 2) | (t.getMinutes() << 5) | (t.getHours() << 11)));
    // juce::Time counts months from 0, hence the + 1; the year is stored as years since 1980 in
    // the top seven bits.
    out.writeShort ((short) (t.getDayOfMonth() | ((t.getMonth() + 1) << 5) | ((t.getYear() - 1980) << 9)));
    writeSizes (entry);
    out.writeShort ((short) nameBytes (entry.name));
    out.writeShort (0);                     // no extra field
}

bool ZipStreamWriter::addEntry (juce::InputStream& source, const juce::String& name, const juce::Time& time,
                                const StopCheck& stop)
{
    // The offset is taken before anything is written, so it points at this entry's signature, both
    // for endEntry's patch and for the directory record.
    Entry entry { name, time, 0, 0, 0, out.getPosition() };

    if (! beginEntry (entry))
        return false;

    const auto dataStart = out.getPosition();
    return deflateInto (out, source, entry, stop) && endEntry (entry, dataStart);
}

std::optional<ZipStreamWriter::Deflated> ZipStreamWriter::deflate (juce::InputStream& source, const StopCheck& stop)
{
    juce::MemoryOutputStream compressed;
    Entry entry;

    // The most it can write is taken first: the data is never copied as the block grows.
    if (const auto length = source.getTotalLength(); length > 0)
        compressed.preallocate ((size_t) entryBound (length, {}));

    if (! deflateInto (compressed, source, entry, stop) || compressed.getDataSize() > (size_t) maxArchiveBytes)
        return {};

    return Deflated { entry.crc, entry.size, compressed.getMemoryBlock() };
}

bool ZipStreamWriter::addDeflated (const Deflated& deflated, const juce::String& name, const juce::Time& time)
{
    Entry entry { name, time, deflated.crc, 0, deflated.size, out.getPosition() };

    if (! beginEntry (entry))
        return false;

    const auto dataStart = out.getPosition();
    return out.write (deflated.data.getData(), deflated.data.getSize()) && endEntry (entry, dataStart);
}

bool ZipStreamWriter::deflateInto (juce::OutputStream& target, juce::InputStream& source, Entry& entry,
                                   const StopCheck& stop)
{
    uLong crc = crc32 (0, nullptr, 0);
    // ZIP's deflate method stores bare deflate data with the CRC kept in the header, hence the raw
    // format.
    ZlibDeflater deflater (target, compressionLevel, ZlibDeflater::Format::raw);
    juce::HeapBlock<char, true> block (blockBytes);

    for (;;)
    {
        // Checked before every read with the bytes read so far, so a stop lands within one 1 MiB
        // block of being asked for; the throw unwinds past this writer instead of returning false.
        if (stop (entry.size))
            throw StopCheck::Interrupted();

        const auto count = source.read (block, blockBytes);

        // A negative count is taken as a read failure; 0 marks the end of the source.
        if (count < 0)
            return false;

        if (count == 0)
            break;

        crc = crc32 (crc, reinterpret_cast<const Bytef*> (block.get()), (uInt) count);
        entry.size += count;

        // Checked as it grows: a file that grew since it was measured must not wrap its sizes.
        if (entry.size > maxArchiveBytes || ! deflater.write (block, (size_t) count))
            return false;
    }

    if (! deflater.finish())
        return false;

    entry.crc = (juce::uint32) crc;
    return true;
}

bool ZipStreamWriter::beginEntry (const Entry& entry)
{
    // The offset is stored in 32 bits and the end record counts entries in 16, so at most 65535
    // (0xffff) entries are accepted.
    if (entry.headerOffset > maxArchiveBytes || entries.size() >= 0xffff)
        return false;

    // The sizes are completed once the data is written.
    out.writeInt (0x04034b50);
    // A copy with zeroed CRC and sizes reserves the three fields that endEntry overwrites at
    // headerOffset + 14, even when addDeflated already knows them.
    writeHeaderFields ({ entry.name, entry.time, 0, 0, 0, entry.headerOffset });
    out.write (entry.name.toRawUTF8(), (size_t) nameBytes (entry.name));
    return true;
}

bool ZipStreamWriter::endEntry (Entry& entry, juce::int64 dataStart)
{
    // Everything written since dataStart is compressed data, because beginEntry wrote the name
    // before dataStart was taken.
    entry.compressedSize = out.getPosition() - dataStart;

    if (entry.compressedSize > maxArchiveBytes || out.getStatus().failed())
        return false;

    const auto end = out.getPosition();

    // Patching needs seeking, which is why the writer holds a FileOutputStream; the position
    // returns to end so the next entry follows this one.
    if (! out.setPosition (entry.headerOffset + sizesOffset))
        return false;

    writeSizes (entry);

    if (! out.setPosition (end))
        return false;

    // Only entries that got this far appear in the directory that finish writes.
    entries.push_back (entry);
    return out.getStatus().wasOk();
}

bool ZipStreamWriter::finish()
{
    const auto directoryStart = out.getPosition();

    for (const auto& entry : entries)
    {
        out.writeInt (0x02014b50);
        out.writeShort (20);                // made by
        writeHeaderFields (entry);
        out.writeShort (0);                 // comment
        out.writeShort (0);                 // disk
        out.writeShort (0);                 // internal attributes
        out.writeInt (0);                   // external attributes
        out.writeInt ((int) (juce::uint32) entry.headerOffset);
        out.write (entry.name.toRawUTF8(), (size_t) nameBytes (entry.name));
    }

    const auto directoryEnd = out.getPosition();

    if (directoryEnd > maxArchiveBytes)
        return false;

    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) entries.size());
    out.writeShort ((short) entries.size());
    // Two entries named "a.wav" and "bb.wav" give 46 + 5 + 46 + 6 = 103 bytes.
    out.writeInt ((int) (juce::uint32) (directoryEnd - directoryStart));
    out.writeInt ((int) (juce::uint32) directoryStart);
    out.writeShort (0);                     // comment

    return out.getStatus().wasOk();
}
