/*
 * Caches, per run, the entries of each folder keyed by full path, read on the first request. It
 * also sweeps each kit folder's leftovers only once.
 */
#include "engine/FolderListings.h"

#include "model/FileSearch.h"
#include "model/PathSafety.h"
#include "model/TemporaryFiles.h"

FolderListings::Names& FolderListings::of (const juce::File& folder)
{
    const auto [entry, isNew] = folders.try_emplace (folder.getFullPathName());

    // try_emplace creates an empty map only the first time. Later calls return the same map, which
    // callers keep up to date.
    if (isNew)
    {
        const auto files = FileSearch::entries (folder);
        entry->second.reserve ((size_t) files.size());

        for (const auto& file : files)
            if (! TemporaryFiles::removeIfLeftover (file))
                entry->second.emplace (PathSafety::caseFolded (file.getFileName()), file);
    }

    return entry->second;
}

void FolderListings::removeLeftovers (const juce::File& kitFolder)
{
    if (swept.insert (kitFolder.getFullPathName()).second)
        TemporaryFiles::removeLeftovers (kitFolder, 2);
}
