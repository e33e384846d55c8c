#include "utilities.h"

#include "FileSearch.h"
#include "NameRules.h"
#include "PathSafety.h"
#include "RegularFile.h"
#include "SettingsValue.h"
#include "HeldName.h"
#include "TemporaryFiles.h"
#include "ZlibDeflater.h"
#include "ZlibInflater.h"
#include "staticIDs.h"
#include "engine/GenParams.h"

#include <algorithm>
#include <map>
#include <set>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
 #define RENAME_NOREPLACE (1 << 0)
#endif

namespace
{
    // Those of the presets in the folder with the extension.
    juce::Array<juce::File> presetsOnTheirWay (const juce::File& folder, const juce::String& extension,
                                               const juce::Array<juce::File>& presets)
    {
        juce::Array<juce::File> inFolder;

        for (const auto& preset : presets)
            if (preset.getParentDirectory() == folder && preset.getFileExtension().substring (1).equalsIgnoreCase (extension))
                inFolder.add (preset);

        return inFolder;
    }

    // A preset is written beside its target under the target's name with "_temp" and a number
    // added, hidden or not (see juce::TemporaryFile).
    bool isTemporaryOfAny (const juce::File& file, const juce::Array<juce::File>& presets)
    {
        auto name = file.getFileName();

        if (name.startsWithChar ('.'))
            name = name.substring (1);

        return std::any_of (presets.begin(), presets.end(), [&] (const juce::File& preset)
        {
            return name.startsWith (preset.getFileNameWithoutExtension() + "_temp");
        });
    }

    // Where an entry's data lies in a ZIP archive.
    struct ZipEntryPlace
    {
        juce::int64 dataStart = 0, size = 0;
        bool compressed = false;
    };

    juce::int64 littleEndian32 (const char* bytes)  { return (juce::int64) juce::ByteOrder::littleEndianInt (bytes); }
    int littleEndian16 (const char* bytes)          { return (int) juce::ByteOrder::littleEndianShort (bytes); }

    std::optional<juce::MemoryBlock> readAt (juce::InputStream& in, juce::int64 start, juce::int64 size)
    {
        if (start < 0 || size < 0 || start + size > in.getTotalLength() || ! in.setPosition (start))
            return std::nullopt;

        juce::MemoryBlock bytes ((size_t) size);

        if (in.read (bytes.getData(), (int) size) != (int) size)
            return std::nullopt;

        return bytes;
    }

    // The entry of exactly that name, found through the archive's end record and directory.
    // juce::ZipFile reads them through buffers whose allocation it does not check.
    std::optional<ZipEntryPlace> findZipEntry (juce::InputStream& in, const juce::String& entryName)
    {
        // The end record is the last 22 bytes but for a comment of at most 65535.
        const auto total = in.getTotalLength();
        const auto tailStart = juce::jmax ((juce::int64) 0, total - 22 - 65535);
        const auto tail = readAt (in, tailStart, total - tailStart);

        if (! tail.has_value())
            return std::nullopt;

        const auto* end = static_cast<const char*> (tail->getData());
        auto at = (juce::int64) tail->getSize() - 22;

        while (at >= 0 && littleEndian32 (end + at) != 0x06054b50)
            --at;

        if (at < 0)
            return std::nullopt;

        const auto count = littleEndian16 (end + at + 10);
        const auto directory = readAt (in, littleEndian32 (end + at + 16), littleEndian32 (end + at + 12));

        if (! directory.has_value())
            return std::nullopt;

        const auto* record = static_cast<const char*> (directory->getData());
        const auto* const recordsEnd = record + directory->getSize();

        for (int i = 0; i < count && recordsEnd - record >= 46 && littleEndian32 (record) == 0x02014b50; ++i)
        {
            const auto nameBytes = littleEndian16 (record + 28);

            if (recordsEnd - record - 46 < nameBytes)
                break;

            if (juce::String::fromUTF8 (record + 46, nameBytes) == entryName)
            {
                const auto localHeader = littleEndian32 (record + 42);
                const auto local = readAt (in, localHeader, 30);

                if (! local.has_value() || littleEndian32 (static_cast<const char*> (local->getData())) != 0x04034b50)
                    return std::nullopt;

                const auto* header = static_cast<const char*> (local->getData());
                return ZipEntryPlace { localHeader + 30 + littleEndian16 (header + 26) + littleEndian16 (header + 28),
                                       littleEndian32 (record + 20), littleEndian16 (record + 10) != 0 };
            }

            record += 46 + nameBytes + littleEndian16 (record + 30) + littleEndian16 (record + 32);
        }

        return std::nullopt;
    }
}

juce::String utilities::ungzipToString (const juce::File& file, juce::int64 maxBytes)
{
    if (! RegularFile::exists (file))
        return {};

    juce::FileInputStream input (file);

    if (input.failedToOpen())
        return {};

    ZlibInflater gzip (input, ZlibInflater::Format::gzip);
    return readCapped (gzip, maxBytes).value_or (juce::String());
}

std::optional<juce::String> utilities::readCapped (juce::InputStream& source, juce::int64 maxBytes)
{
    // readEntireStreamAsString would reserve the declared length up front (4 GB for a ZIP
    // entry that claims it, in a file of a few hundred bytes), and a MemoryOutputStream
    // grows by at most a megabyte at a time. This grows by doubling what has arrived.
    constexpr int blockSize = 65536;
    juce::MemoryBlock data (blockSize);
    size_t filled = 0;

    for (;;)
    {
        if (data.getSize() - filled < (size_t) blockSize)
            data.setSize (data.getSize() * 2);

        const auto numRead = source.read (static_cast<char*> (data.getData()) + filled, blockSize);

        if (numRead <= 0)
            break;

        filled += (size_t) numRead;

        if ((juce::int64) filled > maxBytes)
            return std::nullopt;
    }

    return juce::String::createStringFromData (data.getData(), (int) filled);
}

bool utilities::gzipSavedFile (const juce::File& source, const juce::String& newExtension, bool deleteSource)
{
    const auto destination = source.withFileExtension (newExtension);

    if (! RegularFile::exists (source))
        return false;

    bool written = false;

    {
        juce::FileInputStream input (source);

        if (input.failedToOpen())
            return false;

        written = gzipStreamToFile (input, destination);
    }

    // With the source's own extension the destination has just replaced the source.
    if (written && deleteSource && destination != source)
        source.deleteFile();

    return written;
}

bool utilities::gzipStringToFile (const juce::String& text, const juce::File& destination)
{
    juce::MemoryInputStream input (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    return gzipStreamToFile (input, destination);
}

bool utilities::gzipStreamToFile (juce::InputStream& source, const juce::File& destination)
{
    const auto compressed = gzipped (source);
    return compressed.has_value() && replaceWithData (destination, compressed->getData(), compressed->getSize());
}

std::optional<juce::MemoryBlock> utilities::gzipped (juce::InputStream& source)
{
    juce::MemoryOutputStream compressed;
    ZlibDeflater gzip (compressed, 1, ZlibDeflater::Format::gzip);
    juce::HeapBlock<char, true> block (8192);

    for (;;)
    {
        const auto numRead = source.read (block, 8192);

        if (numRead < 0)
            return {};

        if (numRead == 0)
            break;

        if (! gzip.write (block, (size_t) numRead))
            return {};
    }

    // A file stream reads nothing after an error: only a source read to its end counts.
    if (! source.isExhausted() || ! gzip.finish())
        return {};

    return compressed.getMemoryBlock();
}

bool utilities::replaceWithData (const juce::File& destination, const void* data, size_t size)
{
    // FileOutputStream appends to an existing file, and a failure half-way must not cost the
    // old destination: write a sibling temporary and move it over the destination at the end.
    const auto written = writeBeside (destination, data, size);
    return written != nullptr && syncFile (written->getFile()) && putInPlace (*written);
}

std::unique_ptr<juce::TemporaryFile> utilities::writeBeside (const juce::File& destination, const void* data, size_t size,
                                                             juce::String* whyNot)
{
    auto temporary = std::make_unique<juce::TemporaryFile> (destination, TemporaryFiles::beside (destination));
    auto status = juce::Result::ok();

    {
        // Unbuffered: the stream does not check that it got its buffer, and would write
        // through a null pointer when memory is short. The data goes in one write anyway.
        juce::FileOutputStream output (temporary->getFile(), 0);

        if (output.failedToOpen() || ! output.write (data, size))
            status = output.getStatus().failed() ? output.getStatus() : juce::Result::fail ({});
    }

    // Closing the stream writes its last block; a short write (a full disk, a file-size
    // limit) reports no error of its own.
    if (status.wasOk() && temporary->getFile().getSize() == (juce::int64) size)
        return temporary;

    // Told while the partial file still takes its room.
    if (whyNot != nullptr)
        *whyNot = whyNotWrittenWhole (destination.getParentDirectory(), status.getErrorMessage());

    return {};
}

void utilities::makeFolderOf (const juce::File& file)
{
    if (! file.getParentDirectory().isDirectory())
        file.getParentDirectory().createDirectory();
}

juce::String utilities::whyNotWrittenWhole (const juce::File& folder, const juce::String& error)
{
    if (folder.getBytesFreeOnVolume() < (1 << 20))
        return "the disk is full";

    return error.isNotEmpty() ? error : juce::String ("the file could not be written whole");
}

bool utilities::syncFile (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    const auto synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

juce::String utilities::getXmlStringFromZip (const juce::File& archive, const juce::String& entryName,
                                             juce::int64 maxBytes)
{
    if (! RegularFile::exists (archive))
        return "-1";

    juce::FileInputStream input (archive);

    if (input.failedToOpen())
        return "-1";

    const auto entry = findZipEntry (input, entryName);

    if (! entry.has_value())
        return "-1";

    juce::SubregionStream data (&input, entry->dataStart, entry->size, false);
    std::optional<juce::String> text;

    if (entry->compressed)
    {
        ZlibInflater inflater (data, ZlibInflater::Format::raw);
        text = readCapped (inflater, maxBytes);
    }
    else
    {
        text = readCapped (data, maxBytes);
    }

    return text.value_or ("-1");
}

void utilities::processFileName (const juce::File& kitFolder,
                                 const juce::ValueTree& options,
                                 const std::shared_ptr<GenParams>& genParams,
                                 const juce::String& extension)
{
    // Names are compared ignoring case: on a case-insensitive file system the save would
    // overwrite a case variant, and kits move between file systems.
    std::set<juce::String> takenNames;
    juce::Array<juce::File> existing;

    // What killed runs left beside the kits goes in the same look at the folder.
    for (const auto& file : FileSearch::findFiles (kitFolder, { extension, "tmp" }, false))
    {
        if (FileSearch::indexOfExtension (file.getFileName(), { extension }) >= 0)
            existing.add (file);
        else
            TemporaryFiles::removeIfLeftover (file);
    }

    const auto onTheirWay = presetsOnTheirWay (kitFolder, extension, genParams->presetsOnTheirWay);
    int count = 0;

    for (const auto& file : existing)
    {
        if (! isTemporaryOfAny (file, onTheirWay))
        {
            takenNames.insert (PathSafety::caseFolded (file.getFileName()));
            ++count;
        }
    }

    // An earlier kit's preset still on its way to the disk lands under its name before this
    // kit's: it counts as there already, and its temporary file does not count.
    for (const auto& file : onTheirWay)
        count += takenNames.insert (PathSafety::caseFolded (file.getFileName())).second ? 1 : 0;

    const auto isTaken = [&] (const juce::String& name)
    {
        const auto fileName = name + "." + extension;
        return takenNames.count (PathSafety::caseFolded (fileName)) > 0 || kitFolder.getChildFile (fileName).exists();
    };

    // Cut so that counter, words and extension make a name every file system takes.
    auto words = PathSafety::clippedToBytes (PathSafety::safeComponent (genParams->randomKitName),
                                             NameRules::maxWordsBytes).trimEnd();

    if (words.trim().isEmpty())
        words = {};

    const auto random = SettingsValue::toFlag (options[iRandomName]);

    // Without words (a word list of fewer than two entries) the counter alone names the file,
    // whatever the flags say: a name is never empty and never ends in a lone space.
    const auto numeric = SettingsValue::toFlag (options[iNumeric]) || words.isEmpty();

    // A counted name can be taken once files were deleted from the folder: the counter moves on
    // to the next free number, so the name keeps its shape. A words-only name has no counter and
    // gets " (2)", " (3)" ... instead.
    auto name = words;

    if (numeric)
    {
        name = digitsToText (count + 1, 3);

        if (random && words.isNotEmpty())
            name << ' ' << words;
    }

    while (isTaken (name))
        name = nextFileName (name, numeric);

    genParams->outputName = name;
    genParams->outputNameCounted = numeric;
}

juce::String utilities::nextFileName (const juce::String& name, bool counted)
{
    if (counted)
    {
        const auto digits = name.initialSectionContainingOnly ("0123456789");
        return digitsToText (digits.getIntValue() + 1, 3) + name.substring (digits.length());
    }

    // "red fox (2)" moves on to "red fox (3)"; "red fox", and "(2)" alone, to "... (2)".
    if (const auto open = name.lastIndexOf (" ("); open > 0 && name.endsWithChar (')'))
    {
        const auto copy = name.substring (open + 2, name.length() - 1);

        if (copy.containsOnly ("0123456789") && copy.getIntValue() >= 2)
            return name.substring (0, open) + " (" + juce::String (copy.getIntValue() + 1) + ")";
    }

    return name + " (2)";
}

juce::String utilities::digitsToText (int value, int width)
{
    return juce::String (value).paddedLeft ('0', width);
}

juce::Result utilities::copyFileReplacing (const juce::File& source, const juce::File& destination, Sync sync,
                                           const StopCheck& stop)
{
    if (source == destination)
        return RegularFile::exists (source) ? juce::Result::ok() : juce::Result::fail ("not a readable file");

    const auto temporary = TemporaryFiles::beside (destination);
    const auto copied = RegularFile::copy (source, temporary, sync == Sync::now, stop);

    if (copied.failed())
        return copied;

    // A folder in the destination's place refuses the rename, and stays.
    if (::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        return juce::Result::fail ("the copy could not be put in place");
    }

    return juce::Result::ok();
}

juce::Array<juce::File> utilities::syncFileSystemsOf (const juce::Array<juce::File>& places)
{
    juce::Array<juce::File> failed;
    std::map<dev_t, bool> synced;

    for (const auto& place : places)
    {
        const auto path = place.getFullPathName().toRawUTF8();
        struct stat info {};

        if (::stat (path, &info) != 0)
        {
            failed.add (place);
            continue;
        }

        auto [device, isNew] = synced.try_emplace (info.st_dev, false);

        if (isNew)
        {
            const auto fd = ::open (path, O_RDONLY | O_CLOEXEC);
            device->second = fd >= 0 && ::syncfs (fd) == 0;

            if (fd >= 0)
                ::close (fd);
        }

        if (! device->second)
            failed.add (place);
    }

    return failed;
}

juce::String utilities::errorText (int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return "the disk is full";

    return std::strerror (error);
}

bool utilities::putInPlace (const juce::TemporaryFile& temporary)
{
    // A rename alone: where it is refused, the framework would delete the target and write it
    // afresh, which a refused write then leaves missing. A folder in the target's place refuses
    // it too.
    if (::rename (temporary.getFile().getFullPathName().toRawUTF8(),
                  temporary.getTargetFile().getFullPathName().toRawUTF8()) == 0)
        return true;

    // The caller tells why from errno.
    const auto error = errno;
    temporary.deleteTemporaryFile();
    errno = error;
    return false;
}

utilities::Move utilities::moveAsNew (const juce::File& from, const juce::File& to)
{
    const auto source = from.getFullPathName().toRawUTF8();
    const auto destination = to.getFullPathName().toRawUTF8();

   #if defined (__GLIBC__) && __GLIBC_PREREQ (2, 28)
    const auto renamed = ::renameat2 (AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE);
   #else
    const auto renamed = (int) ::syscall (SYS_renameat2, AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE);
   #endif

    if (renamed == 0)
        return Move::moved;

    if (errno == EEXIST)
        return Move::taken;

    // A file system that refuses the flag (NFS, many FUSE ones) still refuses a second hard
    // link under a taken name.
    if (errno != EINVAL && errno != ENOSYS)
        return Move::failed;

    if (::link (source, destination) == 0)
    {
        ::unlink (source);
        return Move::moved;
    }

    if (errno == EEXIST)
        return Move::taken;

    // One that has no hard links either (FAT, exFAT) still makes a file only where none is: a
    // look before the rename would let two runs at once replace each other's.
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return Move::failed;

    const auto held = HeldName::holdWithPlaceholder (to, from);

    switch (held.way())
    {
        case HeldName::Way::placeholder: break;
        case HeldName::Way::taken:       return Move::taken;
        case HeldName::Way::link:
        case HeldName::Way::none:        return Move::failed;
    }

    if (held.putInPlace())
        return Move::moved;

    const auto error = errno;
    held.giveUp();
    errno = error;
    return Move::failed;
}

juce::File utilities::putInPlaceAsNew (const juce::TemporaryFile& temporary, bool counted)
{
    auto target = temporary.getTargetFile();

    if (target.isDirectory())
        return {};

    const auto extension = target.getFileExtension();

    // Bounded: a file system that answers every name with "taken" must not hold the run.
    for (int tries = 0; tries < 10000; ++tries)
    {
        switch (moveAsNew (temporary.getFile(), target))
        {
            case Move::moved:  return target;
            case Move::failed: return {};
            case Move::taken:  break;
        }

        target = target.getSiblingFile (nextFileName (target.getFileNameWithoutExtension(), counted) + extension);
    }

    return {};
}
