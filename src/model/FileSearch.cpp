#include "FileSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{
    // JUCE's directory iterator stats every entry and checks its write access, which dominates
    // a search of many thousand samples. readdir's entry type needs no call per regular file;
    // only links and entries of unknown type are looked up.
    template <typename Callback>
    class Walker
    {
    public:
        Walker (const juce::StringArray& extensionsToFind, bool searchRecursively, Callback& callbackToUse)
            : extensions (extensionsToFind), recursive (searchRecursively), callback (callbackToUse)
        {
        }

        int* unreadableNames = nullptr; // where files whose names are not UTF-8 are counted, if anywhere

        void walk (const juce::String& folderPath)
        {
            const auto prefix = folderPath.endsWithChar ('/') ? folderPath : folderPath + "/";

            // The entries are read first, so that no folder stays open while its sub-folders are walked.
            for (const auto& [name, type] : readFolder (folderPath))
            {
                const auto index = FileSearch::indexOfExtension (name, extensions);

                if (index < 0 && ! recursive)
                    continue;

                auto kind = type;

                if (kind == DT_LNK || kind == DT_UNKNOWN)
                {
                    struct stat target;

                    if (::stat ((prefix + name).toRawUTF8(), &target) != 0)
                        continue;

                    kind = S_ISREG (target.st_mode) ? DT_REG : (S_ISDIR (target.st_mode) ? DT_DIR : DT_UNKNOWN);
                }

                if (kind == DT_DIR && recursive)
                    walk (prefix + name);
                else if (kind == DT_REG && index >= 0 && ! FileSearch::isMetadataFile (name))
                    callback (prefix + name, index);
            }
        }

    private:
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
                    const auto* name = entry->d_name;

                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                        continue;

                    if (! juce::CharPointer_UTF8::isValidString (name, (int) std::strlen (name)))
                    {
                        countUnreadableName (folderPath, name, entry->d_type);
                        continue;
                    }

                    entries.emplace_back (juce::String::fromUTF8 (name), entry->d_type);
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
                || ! juce::CharPointer_UTF8::isValidString (dot, (int) std::strlen (dot))
                || FileSearch::indexOfExtension (juce::String::fromUTF8 (dot), extensions) < 0)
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

            if (unreadableNames != nullptr)
                ++*unreadableNames;
        }

        const juce::StringArray& extensions;
        const bool recursive;
        Callback& callback;
        std::set<std::pair<dev_t, ino_t>> visited;
    };

    template <typename Callback>
    void forEachMatch (const juce::File& folder, const juce::StringArray& extensions, bool recursive,
                       Callback&& callback, int* unreadableNames = nullptr)
    {
        if (extensions.isEmpty() || folder == juce::File())
            return;

        Walker<Callback> walker (extensions, recursive, callback);
        walker.unreadableNames = unreadableNames;
        walker.walk (folder.getFullPathName());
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

    forEachMatch (folder, extensions, recursive, [&groups] (const juce::String& path, int index)
    {
        groups[(size_t) index].add (juce::File (path));
    }, &unreadableNames);

    juce::Array<juce::File> result;

    for (const auto& group : groups)
        result.addArray (group);

    return result;
}

int FileSearch::countFiles (const juce::File& folder, const juce::StringArray& extensions, bool recursive)
{
    int count = 0;
    forEachMatch (folder, extensions, recursive, [&count] (const juce::String&, int) { ++count; });
    return count;
}

FileSearch::Tally FileSearch::tally (const juce::File& folder, const juce::StringArray& extensions, bool recursive)
{
    Tally result;
    result.counts.resize ((size_t) extensions.size());

    forEachMatch (folder, extensions, recursive, [&result] (const juce::String& path, int index)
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
