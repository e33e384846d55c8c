#include "model/TemporaryFiles.h"

#include "model/FileSearch.h"
#include "model/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const juce::String prefix (".beatloom-");
    const juce::String suffix (".tmp");

    // Far above any process number a system hands out.
    constexpr juce::int64 largestProcess = 1 << 30;

    // What a temporary whose writer cannot be asked after is taken for once untouched for so
    // long: abandoned.
    constexpr juce::int64 abandonedAfterSeconds = 24 * 60 * 60;

    bool isLowerHex (const juce::String& text, int minLength, int maxLength)
    {
        return text.length() >= minLength && text.length() <= maxLength
            && text.containsOnly ("0123456789abcdef");
    }

    // The machine and process an own name names: no machine for the earlier forms, and no
    // process either for the earliest. Nothing for any other name.
    struct Owner
    {
        juce::String machine;
        juce::int64 process = 0;
    };

    std::optional<Owner> ownerOf (const juce::String& fileName)
    {
        if (! fileName.startsWith (prefix) || ! fileName.endsWith (suffix))
            return {};

        const auto parts = juce::StringArray::fromTokens (fileName.substring (prefix.length(),
                                                                              fileName.length() - suffix.length()),
                                                          "-", {});

        if (parts.size() == 1)
            return isLowerHex (parts[0], 1, 8) ? std::optional<Owner> (Owner()) : std::nullopt;

        if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && ! isLowerHex (parts[0], 8, 8)))
            return {};

        const auto& digits = parts[parts.size() - 2];

        if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789") || digits.startsWithChar ('0')
             || ! isLowerHex (parts[parts.size() - 1], 16, 16))
            return {};

        return Owner { parts.size() == 3 ? parts[0] : juce::String(), digits.getLargeIntValue() };
    }

    // This process can tell whether another has ended only when both run on one kernel and in
    // one process-number namespace: the running kernel's boot id (new at each boot, different
    // on each host) and the namespace's own number name that pair. Where either cannot be read,
    // no other process is taken for one of this machine's.
    const juce::String& thisMachine()
    {
        static const juce::String machine = []
        {
            const auto boot = RegularFile::readText (juce::File ("/proc/sys/kernel/random/boot_id"), 64).trim();
            char space[64] {};
            const auto length = ::readlink ("/proc/self/ns/pid", space, sizeof (space) - 1);

            const auto identity = boot.isNotEmpty() && length > 0 ? boot + "\n" + juce::String (space, (size_t) length)
                                                                  : juce::Uuid().toString();
            return juce::MD5 (identity.toUTF8()).toHexString().substring (0, 8);
        }();

        return machine;
    }

    // What a link holds when it names a file in its own folder; empty for anything else.
    juce::String linkTargetOf (const juce::File& file)
    {
        char target[256] {};
        const auto length = ::readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);

        if (length <= 0 || std::memchr (target, '/', (size_t) length) != nullptr)
            return {};

        return juce::String::fromUTF8 (target, (int) length);
    }

    // A placeholder holds a temporary's name of the current form, and nothing else: its size
    // alone passes over every other file without reading it.
    constexpr juce::int64 shortestMark = 10 + 8 + 1 + 1 + 1 + 16 + 4;
    constexpr juce::int64 longestMark = shortestMark + 9;

    bool mayBeMark (const struct stat& info)
    {
        return S_ISREG (info.st_mode) && TemporaryFiles::mayBePlaceholder ((juce::int64) info.st_size);
    }

    // The temporary's name a placeholder holds; empty for any other file.
    juce::String markOf (const juce::File& file)
    {
        struct stat info {};

        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! mayBeMark (info))
            return {};

        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

        if (fd < 0)
            return {};

        char mark[longestMark + 1] {};
        const auto length = ::fstat (fd, &info) == 0 && mayBeMark (info) ? ::read (fd, mark, sizeof (mark)) : -1;
        ::close (fd);

        if (length < shortestMark || length > longestMark || ! juce::CharPointer_UTF8::isValidString (mark, (int) length))
            return {};

        const auto name = juce::String::fromUTF8 (mark, (int) length);
        const auto owner = ownerOf (name);
        return owner.has_value() && owner->machine.isNotEmpty() ? name : juce::String();
    }

    // The temporary's name a link or a placeholder holds, told from one look at the file.
    juce::String holderIn (const juce::File& file, const struct stat& info)
    {
        if (S_ISLNK (info.st_mode))
            return linkTargetOf (file);

        return mayBeMark (info) ? markOf (file) : juce::String();
    }

    bool isRunning (juce::int64 process)
    {
        return process > 0 && process < largestProcess
            && (process == (juce::int64) ::getpid() || ::kill ((pid_t) process, 0) == 0 || errno == EPERM);
    }
}

juce::File TemporaryFiles::beside (const juce::File& target)
{
    // Kits' syncs name their temporaries on a thread of their own: the framework's shared
    // generator is no place for two threads at once.
    thread_local std::mt19937_64 random { std::random_device ("/dev/urandom")() };
    const auto folder = target.getParentDirectory();

    for (;;)
    {
        const auto name = prefix + thisMachine() + "-" + juce::String ((int) ::getpid()) + "-"
                        + juce::String::toHexString ((juce::int64) random()).paddedLeft ('0', 16) + suffix;
        const auto candidate = folder.getChildFile (name);

        if (! candidate.exists())
            return candidate;
    }
}

bool TemporaryFiles::isOwnName (const juce::String& fileName)
{
    return ownerOf (fileName).has_value();
}

bool TemporaryFiles::isLeftover (const juce::File& file)
{
    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    // A link or a folder of an own name is nobody's temporary; a link to one is a reservation,
    // and a placeholder naming one holds a name too, each its owner's.
    const auto ownName = S_ISREG (info.st_mode) && ownerOf (file.getFileName()).has_value();
    const auto owner = ownerOf (ownName ? file.getFileName() : holderIn (file, info));

    if (! owner.has_value())
        return false;

    // A process of this machine may be writing however old its file: a laptop suspended mid-run
    // goes on once woken.
    if (owner->machine == thisMachine())
        return ! isRunning (owner->process);

    return (juce::int64) ::time (nullptr) - (juce::int64) info.st_mtime > abandonedAfterSeconds;
}

bool TemporaryFiles::removeIfLeftover (const juce::File& file)
{
    return isLeftover (file) && ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}

int TemporaryFiles::removeLeftovers (const juce::File& folder, int depth)
{
    int removed = 0;

    for (const auto& entry : FileSearch::entries (folder))
    {
        struct stat info {};

        if (::lstat (entry.getFullPathName().toRawUTF8(), &info) != 0)
            continue;

        if (S_ISDIR (info.st_mode))
        {
            if (depth > 0 && ! isOwnName (entry.getFileName()))
                removed += removeLeftovers (entry, depth - 1);
        }
        else if (isOwnName (entry.getFileName()) || S_ISLNK (info.st_mode) || mayBeMark (info))
        {
            removed += removeIfLeftover (entry) ? 1 : 0;
        }
    }

    return removed;
}

TemporaryFiles::Reservation TemporaryFiles::reserve (const juce::File& name, const juce::File& temporary)
{
    // Relative, so that the link stays right when the folder is seen through another path.
    if (::symlink (temporary.getFileName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0)
        return Reservation::reserved;

    return errno == EEXIST ? Reservation::taken : Reservation::unsupported;
}

bool TemporaryFiles::isReservation (const juce::File& file)
{
    return isOwnName (linkTargetOf (file));
}

bool TemporaryFiles::isReservationOf (const juce::File& name, const juce::File& temporary)
{
    return linkTargetOf (name) == temporary.getFileName();
}

TemporaryFiles::Reservation TemporaryFiles::placehold (const juce::File& name, const juce::File& temporary)
{
    const auto fd = ::open (name.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);

    if (fd < 0)
        return errno == EEXIST ? Reservation::taken : Reservation::unsupported;

    // Written through the descriptor that made it: until the mark is there the file is nobody's
    // placeholder, and no run removes it or renames over it.
    const auto mark = temporary.getFileName();
    const auto size = mark.getNumBytesAsUTF8();
    const auto written = ::write (fd, mark.toRawUTF8(), size) == (ssize_t) size;
    const auto error = errno;
    ::close (fd);

    if (written)
        return Reservation::reserved;

    ::unlink (name.getFullPathName().toRawUTF8());
    errno = error;
    return Reservation::unsupported;
}

juce::String TemporaryFiles::holderOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? holderIn (file, info) : juce::String();
}

bool TemporaryFiles::isPlaceholder (const juce::File& file)
{
    return markOf (file).isNotEmpty();
}

bool TemporaryFiles::mayBePlaceholder (juce::int64 size)
{
    return size >= shortestMark && size <= longestMark;
}

bool TemporaryFiles::isPlaceholderOf (const juce::File& name, const juce::File& temporary)
{
    return markOf (name) == temporary.getFileName();
}

juce::String TemporaryFiles::machineId()
{
    return thisMachine();
}

bool TemporaryFiles::hasEnded (const juce::String& machine, juce::int64 process)
{
    return machine == thisMachine() && ! isRunning (process);
}
