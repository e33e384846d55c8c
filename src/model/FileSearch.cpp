#include "FileSearch.h"

#include "model/PathSafety.h"
#include "model/TemporaryFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{
    // Made with its length, the text holds the bytes as they are: without it the framework sizes
    // the copy by the characters it decodes, too small for a name holding an overlong NUL.
    juce::String textOf (const char* bytes)
    {
        return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes));
    }

    bool isSelfOrParent (const char* name)
    {
        return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
    }

    juce::String joinPath (const juce::String& folder, const juce::String& name)
    {
        return folder.endsWithChar ('/') ? folder + name : folder + "/" + name;
    }

    bool isWithin (const juce::String& path, const juce::String& folder)
    {
        return path == folder || path.startsWith (folder.endsWithChar ('/') ? folder : folder + "/");
    }

    // Kernel views, not files: /proc alone lists every process's whole tree again and again.
    bool isSystemView (const juce::String& realPath)
    {
        for (const auto* view : { "/proc", "/sys", "/dev" })
            if (isWithin (realPath, view))
                return true;

        return false;
    }

    unsigned char kindOf (mode_t mode)
    {
        return S_ISREG (mode) ? DT_REG : (S_ISDIR (mode) ? DT_DIR : DT_UNKNOWN);
    }

    bool isTemporary (const juce::String& realPath)
    {
        return TemporaryFiles::isOwnName (realPath.fromLastOccurrenceOf ("/", false, false));
    }

    // Whether a name read from a folder may carry one of the extensions, looked at in its bytes:
    // a search of one folder for its presets passes over thousands of samples, and making each
    // name a juce::String costs more than the rest. Only a name whose last bytes are ASCII and
    // spell none of the extensions is passed over here; indexOfExtension decides for the others.
    bool mayCarryExtension (const char* name, const juce::StringArray& extensions)
    {
        const auto nameLength = std::strlen (name);

        for (const auto& extension : extensions)
        {
            if (extension == "*")
                return true;

            const auto* ext = extension.toRawUTF8();
            const auto extLength = std::strlen (ext);

            if (nameLength < extLength + 1)
                continue;

            const auto* tail = name + nameLength - extLength;
            auto ascii = true, matches = tail[-1] == '.';

            for (size_t i = 0; i < extLength && ascii; ++i)
            {
                const auto n = (unsigned char) tail[i], e = (unsigned char) ext[i];
                ascii = n < 0x80 && e < 0x80;
                matches = matches && std::tolower (n) == std::tolower (e);
            }

            if (! ascii || matches)
                return true;
        }

        return false;
    }

    // JUCE's directory iterator stats every entry and checks its write access, which dominates
    // a search of many thousand samples. readdir's entry type needs no call per regular file;
    // only links and entries of unknown type are looked up.
    template <typename Callback>
    class Walker
    {
    public:
        Walker (const juce::StringArray& extensionsToFind, bool searchRecursively, const FileSearch::Limits& limitsToUse,
                Callback& callbackToUse)
            : extensions (extensionsToFind), recursive (searchRecursively), limits (limitsToUse),
              callback (callbackToUse), startTime (juce::Time::getMillisecondCounterHiRes())
        {
        }

        int* unreadableNames = nullptr; // where files whose names are not UTF-8 are counted, if anywhere

        // Returns false when the limits cut the walk short.
        bool start (const juce::String& folderPath)
        {
            // A folder whose own path the framework cannot hold as text (one of a Latin-1 name,
            // kept as it is in the settings) names none of its files either.
            rootIsText = PathSafety::isHeldAsText (folderPath.toRawUTF8());
            rootRealPath = PathSafety::realPathOf (folderPath);

            if (rootRealPath.isNotEmpty() && ! isSystemView (rootRealPath))
                walk (folderPath, rootRealPath);

            return ! cutShort;
        }

    private:
        void walk (const juce::String& folderPath, const juce::String& realPath)
        {
            // The entries are read first, so that no folder stays open while its sub-folders are walked.
            for (const auto& [name, type] : readFolder (folderPath))
            {
                if (cutShort)
                    return;

                const auto index = FileSearch::indexOfExtension (name, extensions);

                if (index < 0 && ! recursive)
                    continue;

                const auto path = joinPath (folderPath, name);
                auto entryRealPath = joinPath (realPath, name);
                auto kind = type;

                // Some file systems give no entry types: a link among such entries is told by its
                // own lookup, so that the rules for links hold there too.
                if (kind == DT_UNKNOWN)
                {
                    struct stat entry;

                    if (::lstat (path.toRawUTF8(), &entry) != 0)
                        continue;

                    kind = S_ISLNK (entry.st_mode) ? (unsigned char) DT_LNK : kindOf (entry.st_mode);
                }

                if (kind == DT_LNK)
                {
                    struct stat target;

                    if (::stat (path.toRawUTF8(), &target) != 0)
                        continue;

                    kind = kindOf (target.st_mode);

                    // A link may lead anywhere: only its own tree belongs to the folder.
                    entryRealPath = PathSafety::realPathOf (path);

                    if (! isWithin (entryRealPath, rootRealPath))
                        continue;

                    // A sample copy on its way waits under a temporary name, its final one held
                    // by a link to it: not a sample yet, and gone once the copy lands or its run
                    // is swept.
                    if (kind == DT_REG && isTemporary (entryRealPath))
                        continue;
                }

                if (kind == DT_DIR && recursive)
                {
                    if (! isSystemView (entryRealPath))
                        walk (path, entryRealPath);
                }
                else if (kind == DT_REG && index >= 0 && ! FileSearch::isMetadataFile (name))
                {
                    // A run's placeholder holds a sample's name for a copy on its way, as a
                    // link does.
                    if (! rootIsText)
                        countUnreadable();
                    else if (! TemporaryFiles::isPlaceholder (juce::File (path)))
                        callback (path, index);
                }
            }
        }

        std::vector<std::pair<juce::String, unsigned char>> readFolder (const juce::String& folderPath)
        {
            std::vector<std::pair<juce::String, unsigned char>> entries;
            auto* dir = ::opendir (folderPath.toRawUTF8());

            if (dir == nullptr)
                return entries;

            struct stat info;

            // Each folder once, by its identity rather than its path: a link back up ends here.
            if (::fstat (::dirfd (dir), &info) == 0 && visited.insert ({ info.st_dev, info.st_ino }).second)
            {
                while (const auto* entry = ::readdir (dir))
                {
                    if (! withinLimits())
                        break;

                    const auto* name = entry->d_name;

                    if (isSelfOrParent (name) || (! recursive && ! mayCarryExtension (name, extensions)))
                        continue;

                    if (! PathSafety::isHeldAsText (name))
                    {
                        countUnreadableName (folderPath, name, entry->d_type);
                        continue;
                    }

                    entries.emplace_back (textOf (name), entry->d_type);
                }
            }

            ::closedir (dir);
            return entries;
        }

        // No juce::String leads back to a file whose name is not UTF-8, so it cannot be listed;
        // one that would have been is counted.
        void countUnreadableName (const juce::String& folderPath, const char* name, unsigned char type)
        {
            const auto* dot = std::strrchr (name, '.');

            if (dot == nullptr || (name[0] == '.' && name[1] == '_')
                || ! PathSafety::isHeldAsText (dot)
                || FileSearch::indexOfExtension (textOf (dot), extensions) < 0)
                return;

            if (type == DT_LNK || type == DT_UNKNOWN)
            {
                struct stat target;
                const auto path = std::string (folderPath.toRawUTF8()) + "/" + name;

                if (::stat (path.c_str(), &target) != 0 || ! S_ISREG (target.st_mode))
                    return;
            }
            else if (type != DT_REG)
            {
                return;
            }

            countUnreadable();
        }

        void countUnreadable()
        {
            if (unreadableNames != nullptr)
                ++*unreadableNames;
        }

        bool withinLimits()
        {
            ++entriesRead;

            if (limits.maxEntries > 0 && entriesRead > limits.maxEntries)
                cutShort = true;

            // The clock and the stop request are looked at now and then, not per entry.
            if (! cutShort && (entriesRead & 63) == 0)
                cutShort = (limits.maxMilliseconds > 0.0
                            && juce::Time::getMillisecondCounterHiRes() - startTime > limits.maxMilliseconds)
                           || (limits.shouldStop != nullptr && limits.shouldStop());

            return ! cutShort;
        }

        const juce::StringArray& extensions;
        const bool recursive;
        const FileSearch::Limits& limits;
        Callback& callback;
        const double startTime;
        juce::String rootRealPath;
        bool rootIsText = true;
        std::set<std::pair<dev_t, ino_t>> visited;
        int entriesRead = 0;
        bool cutShort = false;
    };

    template <typename Callback>
    bool forEachMatch (const juce::File& folder, const juce::StringArray& extensions, bool recursive,
                       const FileSearch::Limits& limits, Callback&& callback, int* unreadableNames = nullptr)
    {
        if (extensions.isEmpty() || folder == juce::File())
            return true;

        Walker<Callback> walker (extensions, recursive, limits, callback);
        walker.unreadableNames = unreadableNames;
        return walker.start (folder.getFullPathName());
    }
}

bool FileSearch::isMetadataFile (const juce::String& fileName)
{
    return fileName.startsWith ("._");
}

int FileSearch::indexOfExtension (const juce::String& fileName, const juce::StringArray& extensions)
{
    for (int i = 0; i < extensions.size(); ++i)
    {
        const auto& extension = extensions.getReference (i);

        if (extension == "*")
            return i;

        const auto stemLength = fileName.length() - extension.length() - 1;

        if (extension.isNotEmpty() && stemLength >= 0 && fileName[stemLength] == '.'
            && fileName.endsWithIgnoreCase (extension))
            return i;
    }

    return -1;
}

juce::Array<juce::File> FileSearch::findFiles (const juce::File& folder, const juce::StringArray& extensions,
                                               bool recursive)
{
    int unreadableNames = 0;
    return findFiles (folder, extensions, recursive, unreadableNames);
}

juce::Array<juce::File> FileSearch::findFiles (const juce::File& folder, const juce::StringArray& extensions,
                                               bool recursive, int& unreadableNames)
{
    std::vector<juce::Array<juce::File>> groups ((size_t) extensions.size());

    // The walk's paths are made of the folder's own clean path and single names.
    forEachMatch (folder, extensions, recursive, {}, [&groups] (const juce::String& path, int index)
    {
        groups[(size_t) index].add (juce::File::createFileWithoutCheckingPath (path));
    }, &unreadableNames);

    juce::Array<juce::File> result;

    for (const auto& group : groups)
        result.addArray (group);

    return result;
}

juce::Array<juce::File> FileSearch::findPresets (const juce::File& folder, const juce::StringArray& extensions)
{
    auto files = findFiles (folder, extensions, false);
    files.removeIf ([] (const juce::File& file) { return file.getFileName().startsWithChar ('.'); });
    return files;
}

juce::Array<juce::File> FileSearch::entries (const juce::File& folder)
{
    juce::Array<juce::File> found;
    const auto folderPath = folder.getFullPathName();
    auto* dir = ::opendir (folderPath.toRawUTF8());

    if (dir == nullptr)
        return found;

    while (const auto* entry = ::readdir (dir))
    {
        const auto* name = entry->d_name;

        if (isSelfOrParent (name) || ! PathSafety::isHeldAsText (name))
            continue;

        // The folder's own path is already a clean one, and the name holds no separator.
        found.add (juce::File::createFileWithoutCheckingPath (joinPath (folderPath, textOf (name))));
    }

    ::closedir (dir);
    return found;
}

int FileSearch::countFiles (const juce::File& folder, const juce::StringArray& extensions, bool recursive,
                            const Limits& limits)
{
    int count = 0;
    forEachMatch (folder, extensions, recursive, limits, [&count] (const juce::String&, int) { ++count; });
    return count;
}

FileSearch::Tally FileSearch::tally (const juce::File& folder, const juce::StringArray& extensions, bool recursive,
                                     const Limits& limits)
{
    Tally result;
    result.counts.resize ((size_t) extensions.size());

    result.complete = forEachMatch (folder, extensions, recursive, limits, [&result] (const juce::String& path, int index)
    {
        ++result.counts[(size_t) index];

        // A file that vanished or cannot be read adds no bytes.
        struct stat info;

        if (::stat (path.toRawUTF8(), &info) == 0)
            result.bytes += (juce::int64) info.st_size;
    });

    return result;
}

int FileSearch::Tally::total() const
{
    int sum = 0;

    for (auto count : counts)
        sum += count;

    return sum;
}
