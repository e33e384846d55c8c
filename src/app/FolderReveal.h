#pragma once

#include "app/DesktopOpener.h"

// Showing a folder that may not exist (yet): a kit folder before the first run, an export
// folder chosen long ago. The nearest existing folder on its path is shown instead.
class FolderReveal
{
public:
    // The folder itself when it exists, else its nearest existing parent; an invalid file for
    // an invalid one.
    static juce::File nearestExisting (const juce::File& folder);

    // Where a folder dialog for that folder opens: its nearest existing folder, else the
    // user's home (the dialog would take the folder the program was started from).
    static juce::File startFolder (const juce::File& folder);

    // False when nothing on the path exists or no opener could be started.
    static bool show (DesktopOpener& opener, const juce::File& folder);
};
