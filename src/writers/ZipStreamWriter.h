#pragma once

#include "model/StopCheck.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Writes a ZIP archive (deflate, UTF-8 names) entry by entry straight into a file: each
// entry is compressed as it is read and its header completed afterwards, so no entry is
// held in memory whatever its size. Without ZIP64 an archive holds at most 4 GiB; an entry
// that would pass that fails the archive rather than writing a broken one.
class ZipStreamWriter
{
public:
    // The most any size or offset in the archive may be.
    static constexpr juce::int64 maxArchiveBytes = 0xffffffffLL;

    explicit ZipStreamWriter (juce::FileOutputStream& target);

    // Reads the source to its end into a new entry. False on a read or write failure, or
    // when the archive would pass its limit. A long entry gives up by the stop check, throwing.
    bool addEntry (juce::InputStream& source, const juce::String& name, const juce::Time& time,
                   const StopCheck& stop = {});

    // An entry's data compressed ahead, as addEntry would have written it.
    struct Deflated
    {
        juce::uint32 crc = 0;
        juce::int64 size = 0;
        juce::MemoryBlock data;
    };

    // Compresses the source to its end; nothing on a read failure or past the limit.
    static std::optional<Deflated> deflate (juce::InputStream& source, const StopCheck& stop = {});

    // Adds an entry compressed ahead, under the rules of addEntry.
    bool addDeflated (const Deflated& deflated, const juce::String& name, const juce::Time& time);

    // Writes the directory that ends the archive. What the file stream still buffers reaches
    // the file when it is closed; nothing is synced to the disk.
    bool finish();

    // The most an entry of that many bytes can add to the archive, headers and directory
    // record included, whatever it compresses to.
    static juce::int64 entryBound (juce::int64 bytes, const juce::String& name);

private:
    struct Entry
    {
        juce::String name;
        juce::Time time;
        juce::uint32 crc = 0;
        juce::int64 compressedSize = 0, size = 0, headerOffset = 0;
    };

    // Writes the source's deflated bytes to the target, counting its bytes and checksum.
    static bool deflateInto (juce::OutputStream& target, juce::InputStream& source, Entry& entry,
                             const StopCheck& stop);
    bool beginEntry (const Entry& entry);
    bool endEntry (Entry& entry, juce::int64 dataStart);
    void writeSizes (const Entry& entry);
    void writeHeaderFields (const Entry& entry);

    juce::FileOutputStream& out;
    std::vector<Entry> entries;
};
