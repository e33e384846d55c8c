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

void MadeFolders::removeEmpty (std::vector<juce::File> folders)
{
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().length() > b.getFullPathName().length();
    });

    for (const auto& folder : folders)
        ::rmdir (folder.getFullPathName().toRawUTF8());
}
