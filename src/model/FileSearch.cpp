#include "FileSearch.h"

namespace
{
    // One pass over the folder: the wildcard is matched here, not by JUCE, so that letter
    // case is ignored in recursive searches too.
    template <typename Callback>
    void forEachMatch (const juce::File& folder, const juce::StringArray& extensions, bool recursive,
                       Callback&& callback)
    {
        if (extensions.isEmpty() || ! folder.isDirectory())
            return;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, recursive, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            const auto& file = entry.getFile();
            const auto index = FileSearch::indexOfExtension (file.getFileName(), extensions);

            if (index >= 0)
                callback (file, index);
        }
    }
}

int FileSearch::indexOfExtension (const juce::String& fileName, const juce::StringArray& extensions)
{
    for (int i = 0; i < extensions.size(); ++i)
    {
        const auto& extension = extensions.getReference (i);
        const auto stemLength = fileName.length() - extension.length() - 1;

        // The same rule as the wildcard "*.ext": a hidden file named ".ext" matches.
        if (extension.isNotEmpty() && stemLength >= 0 && fileName[stemLength] == '.'
            && fileName.endsWithIgnoreCase (extension))
            return i;
    }

    return -1;
}

juce::Array<juce::File> FileSearch::findFiles (const juce::File& folder, const juce::StringArray& extensions,
                                               bool recursive)
{
    std::vector<juce::Array<juce::File>> groups ((size_t) extensions.size());

    forEachMatch (folder, extensions, recursive, [&groups] (const juce::File& file, int index)
    {
        groups[(size_t) index].add (file);
    });

    juce::Array<juce::File> result;

    for (const auto& group : groups)
        result.addArray (group);

    return result;
}

int FileSearch::countFiles (const juce::File& folder, const juce::StringArray& extensions, bool recursive)
{
    int count = 0;
    forEachMatch (folder, extensions, recursive, [&count] (const juce::File&, int) { ++count; });
    return count;
}
