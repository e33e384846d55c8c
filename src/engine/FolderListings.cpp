#include "engine/FolderListings.h"

#include "model/FileSearch.h"
#include "model/PathSafety.h"

FolderListings::Names& FolderListings::of (const juce::File& folder)
{
    const auto [entry, isNew] = folders.try_emplace (folder.getFullPathName());

    if (isNew)
    {
        const auto files = FileSearch::entries (folder);
        entry->second.reserve ((size_t) files.size());

        for (const auto& file : files)
            entry->second.emplace (PathSafety::caseFolded (file.getFileName()), file);
    }

    return entry->second;
}
