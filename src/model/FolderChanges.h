#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The names that appear in watched folders, whoever makes them, as the kernel tells of them
// (inotify): a listing read once stays whole without reading the folder again. Only what this
// machine's kernel sees is told; a folder on a network disk learns nothing of another
// machine's files. One object serves one thread.
class FolderChanges
{
public:
    FolderChanges();
    ~FolderChanges();

    // Starts watching the folder, before it is read: nothing made after that is missed. False
    // when it cannot be watched.
    bool watch (const juce::File& folder);

    struct Made
    {
        juce::String folder; // as it was given to watch
        juce::String name;
    };

    // What was made, created or moved in, in the watched folders since the last call. A folder
    // removed, or events the kernel dropped, leave what was read of a folder incomplete: such
    // folders are added to lost, and are no longer watched. When the kernel dropped events,
    // every folder is lost.
    void take (std::vector<Made>& made, std::vector<juce::String>& lost);

private:
    void dropAll (std::vector<juce::String>& lost);

    int fd = -1;
    bool triedToOpen = false;
    std::map<int, std::vector<juce::String>> folders; // by watch, the folders given for it

    JUCE_DECLARE_NON_COPYABLE (FolderChanges)
};
