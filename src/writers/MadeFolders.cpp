/*
 * Keeps a mutex-guarded list of the folders a run made and removes those still empty with rmdir. A
 * kit given up asks for its own folders at once; the rest go when the object is destroyed. rmdir
 * fails on a folder that holds anything, so no content is deleted here.
 */
#include "writers/MadeFolders.h"

#include <algorithm>

#include <unistd.h>

MadeFolders::~MadeFolders()
{
    // An empty folder left behind is better than a run's end lost to a failure here.
    try
    {
        removeEmpty (std::move (folders));
    }
    catch (const std::exception&) {}
}

void MadeFolders::add (const juce::File& folder)
{
    const std::lock_guard<std::mutex> guard (lock);
    folders.push_back (folder);
}

void MadeFolders::removeEmptyNow (std::vector<juce::File> given)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Only folders actually removed are dropped from the list; one still holding something stays
    // listed for the destructor's pass.
    for (const auto& removed : removeEmpty (std::move (given)))
        folders.erase (std::remove (folders.begin(), folders.end(), removed), folders.end());
}

std::vector<juce::File> MadeFolders::removeEmpty (std::vector<juce::File> folders)
{
    // Longest path first: with made folders a/b and a, a/b goes first, so a is already empty when
    // its turn comes.
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().length() > b.getFullPathName().length();
    });

    std::vector<juce::File> removed;
    removed.reserve (folders.size());

    for (const auto& folder : folders)
        if (::rmdir (folder.getFullPathName().toRawUTF8()) == 0)
            removed.push_back (folder);

    return removed;
}
