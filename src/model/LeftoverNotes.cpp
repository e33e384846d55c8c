#include "model/LeftoverNotes.h"

#include "model/FileSearch.h"
#include "model/RegularFile.h"
#include "model/TemporaryFiles.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const juce::String extension (".txt");

    // As TemporaryFiles takes another machine's temporary for abandoned.
    constexpr juce::int64 abandonedAfterSeconds = 24 * 60 * 60;

    // The longest path a line may name, and the longest line that can hold it escaped.
    constexpr size_t maxPathBytes = 4096;
    constexpr size_t maxLineBytes = 3 * maxPathBytes;

    struct Owner
    {
        juce::String machine;
        juce::int64 process = 0;
    };

    // The machine and process a note's name gives; nothing for any other name.
    std::optional<Owner> ownerOf (const juce::String& noteName)
    {
        if (! noteName.endsWith (extension))
            return {};

        const auto parts = juce::StringArray::fromTokens (noteName.dropLastCharacters (extension.length()), "-", {});

        if (parts.size() != 3)
            return {};

        const auto& machine = parts[0];
        const auto& digits = parts[1];

        if (machine.length() != 8 || ! machine.containsOnly ("0123456789abcdef")
             || digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789")
             || digits.startsWithChar ('0')
             || parts[2].length() != 16 || ! parts[2].containsOnly ("0123456789abcdef"))
            return {};

        return Owner { machine, digits.getLargeIntValue() };
    }

    juce::String randomHex()
    {
        std::random_device device ("/dev/urandom");
        const auto value = ((juce::uint64) device() << 32) | (juce::uint64) device();
        return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16);
    }

    // A line per folder: the line breaks a folder's name may hold, and the escape itself, go
    // escaped.
    juce::String escaped (const juce::String& path)
    {
        return path.replace ("%", "%25").replace ("\n", "%0A").replace ("\r", "%0D");
    }

    // "/" and paths below it without empty, "." or ".." parts: the form a folder's full path
    // takes here, and no other.
    bool isPlainAbsolute (const juce::String& path)
    {
        if (path == "/")
            return true;

        if (! path.startsWithChar ('/') || path.endsWithChar ('/'))
            return false;

        for (const auto& part : juce::StringArray::fromTokens (path.substring (1), "/", {}))
            if (part.isEmpty() || part == "." || part == "..")
                return false;

        return true;
    }

    // The path a complete line of a note names, if it names one as note() writes it.
    std::optional<juce::String> pathOnLine (const char* line, size_t length)
    {
        if (length == 0 || length > maxLineBytes)
            return {};

        // Unescaped byte by byte: the escapes are ASCII, which UTF-8 never uses inside a character.
        std::string path;
        path.reserve (length);

        for (size_t i = 0; i < length; ++i)
        {
            const auto c = line[i];

            if (c == '\0' || c == '\r')
                return {};

            if (c != '%')
            {
                path += c;
                continue;
            }

            const std::string_view code (line + i + 1, std::min<size_t> (2, length - i - 1));

            if (code == "25")       path += '%';
            else if (code == "0A")  path += '\n';
            else if (code == "0D")  path += '\r';
            else                    return {};

            i += 2;
        }

        if (path.size() > maxPathBytes || ! juce::CharPointer_UTF8::isValidString (path.data(), (int) path.size()))
            return {};

        const auto text = juce::String::fromUTF8 (path.data(), (int) path.size());
        return isPlainAbsolute (text) ? std::optional<juce::String> (text) : std::nullopt;
    }

    juce::String namePrefixOf (const Owner& owner)
    {
        return ".beatloom-" + owner.machine + "-" + juce::String (owner.process) + "-";
    }

    // A temporary of the owner's, or a link or placeholder beside it holding a name for one:
    // what a sweep removes once the owner has ended. A folder of such a name, or a link to one
    // elsewhere, is neither.
    bool isFileOf (const juce::File& entry, const juce::String& namePrefix)
    {
        struct stat info {};

        if (::lstat (entry.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        const auto ownName = S_ISREG (info.st_mode) && TemporaryFiles::isOwnName (entry.getFileName());
        const auto mayHold = S_ISLNK (info.st_mode)
                          || (S_ISREG (info.st_mode) && TemporaryFiles::mayBePlaceholder ((juce::int64) info.st_size));
        const auto name = ownName ? entry.getFileName() : mayHold ? TemporaryFiles::holderOf (entry) : juce::String();
        return name.startsWith (namePrefix) && TemporaryFiles::isOwnName (name);
    }

    bool holdsFileOf (const juce::File& folder, const juce::String& namePrefix)
    {
        for (const auto& entry : FileSearch::entries (folder))
            if (isFileOf (entry, namePrefix))
                return true;

        return false;
    }
}

LeftoverNotes::LeftoverNotes (const juce::File& appDataFolder)
    : appData (appDataFolder),
      notesFolder (appDataFolder == juce::File() ? juce::File() : appDataFolder.getChildFile ("Runs")),
      own (notesFolder == juce::File() ? juce::File()
                                       : notesFolder.getChildFile (TemporaryFiles::machineId() + "-"
                                                                   + juce::String ((int) ::getpid()) + "-"
                                                                   + randomHex() + extension))
{
}

LeftoverNotes::~LeftoverNotes()
{
    if (own == juce::File())
        return;

    // A note left behind costs the next run no more than a sweep.
    try
    {
        if (! ownFileLeft())
            ::unlink (own.getFullPathName().toRawUTF8());
    }
    catch (const std::exception&) {}
}

bool LeftoverNotes::ownFileLeft() const
{
    const auto namePrefix = namePrefixOf (Owner { TemporaryFiles::machineId(), (juce::int64) ::getpid() });

    for (const auto& path : noted)
        if (holdsFileOf (juce::File (path), namePrefix))
            return true;

    return false;
}

void LeftoverNotes::note (const juce::File& folder)
{
    if (folder == juce::File() || own == juce::File())
        return;

    const auto path = folder.getFullPathName();

    // Held while writing: another thread about to write its first temporary in the same
    // folder must not go ahead before the folder is on the disk.
    const std::lock_guard<std::mutex> guard (lock);

    if (noted.count (path) == 0 && append (escaped (path) + "\n"))
        noted.insert (path);
}

bool LeftoverNotes::append (const juce::String& line) const
{
    notesFolder.createDirectory();

    // A plain append, unsynced: what is written survives the process, which is all a note is for.
    const auto fd = ::open (own.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                            0644);

    if (fd < 0)
        return false;

    const auto size = line.getNumBytesAsUTF8();
    const auto written = ::write (fd, line.toRawUTF8(), size) == (ssize_t) size;
    ::close (fd);
    return written;
}

int LeftoverNotes::sweepEnded() const
{
    if (appData == juce::File())
        return 0;

    auto removed = TemporaryFiles::removeLeftovers (appData, 2);
    const auto now = (juce::int64) ::time (nullptr);

    for (const auto& note : FileSearch::entries (notesFolder))
    {
        const auto owner = ownerOf (note.getFileName());
        struct stat info {};

        if (! owner.has_value() || ::lstat (note.getFullPathName().toRawUTF8(), &info) != 0)
            continue;

        if (owner->machine != TemporaryFiles::machineId())
        {
            if (now - (juce::int64) info.st_mtime > abandonedAfterSeconds)
                ::unlink (note.getFullPathName().toRawUTF8());

            continue;
        }

        if (! TemporaryFiles::hasEnded (owner->machine, owner->process))
            continue;

        // Only a regular file is read: a link or a device of a note's name is no note.
        const auto folders = S_ISREG (info.st_mode) ? namedBy (note) : juce::StringArray();
        auto ownerLeft = false;

        for (const auto& path : folders)
        {
            const juce::File folder (path);
            removed += TemporaryFiles::removeLeftovers (folder);
            ownerLeft = ownerLeft || holdsFileOf (folder, namePrefixOf (*owner));
        }

        // Kept while something the sweep removes could not be, which a later run tries again.
        if (! ownerLeft)
            ::unlink (note.getFullPathName().toRawUTF8());
    }

    return removed;
}

juce::StringArray LeftoverNotes::namedBy (const juce::File& note)
{
    juce::StringArray named;
    const auto data = RegularFile::read (note, maxNoteBytes);

    if (! data.has_value())
        return named;

    const auto* bytes = static_cast<const char*> (data->getData());
    const auto size = data->getSize();
    std::set<juce::String> seen;

    // A last line without its line end was cut short, and is passed over.
    for (size_t start = 0, end = 0; end < size; ++end)
    {
        if (bytes[end] != '\n')
            continue;

        if (const auto folder = pathOnLine (bytes + start, end - start); folder.has_value() && seen.insert (*folder).second)
            named.add (*folder);

        start = end + 1;
    }

    return named;
}
