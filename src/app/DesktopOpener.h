#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Opens files and folders with the desktop's default application through xdg-open,
// started with an argument list and no shell, so no character of a path is ever
// interpreted. (juce::Process::openDocument and File::revealToUser go through /bin/sh.)
// Without xdg-open nothing happens.
class DesktopOpener
{
public:
    DesktopOpener() = default;
    ~DesktopOpener();

    // Opens an existing file or folder with its default application; false when it
    // does not exist or no opener could be started.
    bool open (const juce::File& fileOrFolder);

    // Shows a folder, or the folder holding a file, in the file browser.
    bool reveal (const juce::File& fileOrFolder);

    // The opener program found on PATH, or an invalid file when there is none.
    static juce::File findOpener();

private:
    void reapFinished();

    // Kept until they end so that they can be waited for and leave no zombie behind;
    // they are never killed, since the viewer may still be running under them.
    std::vector<std::unique_ptr<juce::ChildProcess>> launched;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};
