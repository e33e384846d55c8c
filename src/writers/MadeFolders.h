#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

// The folders a run made for its kits' samples and presets. Those still empty when the run ends
// were made only for kits or copies that were given up, and go; a folder that holds anything
// stays, whoever put it there.
class MadeFolders
{
public:
    MadeFolders() = default;

    // Removes the folders left empty.
    ~MadeFolders();

    void add (const juce::File& folder);

    // Removes those of the given folders, made by the run for a kit given up, that are empty,
    // and forgets them: another run may make one again, and copy into it, before this run ends.
    void removeEmptyNow (std::vector<juce::File> given);

    // Removes those of the folders that are empty, the deepest first, as a longer path may lie
    // inside a shorter one. Those removed are returned.
    static std::vector<juce::File> removeEmpty (std::vector<juce::File> folders);

private:
    std::mutex lock;
    std::vector<juce::File> folders;

    JUCE_DECLARE_NON_COPYABLE (MadeFolders)
};
