#pragma once

#include <juce_core/juce_core.h>


// Opens files and folders with the desktop's default application through xdg-open,
// started with an argument list and no shell, so no character of a path is ever
// interpreted. (juce::Process::openDocument and File::revealToUser go through /bin/sh.)
// Without xdg-open nothing happens.
//
// The opener is started by a short-lived intermediate process, so it belongs to the
// system's init from the start: it is reaped as soon as it ends and never waits for
// this program as a zombie; it is never killed either, since the viewer may still run
// under it.
class DesktopOpener
{
public:
    DesktopOpener() = default;

    // Opens an existing file or folder with its default application; false when it
    // does not exist or no opener could be started.
    bool open (const juce::File& fileOrFolder);

    // Shows a folder, or the folder holding a file, in the file browser.
    bool reveal (const juce::File& fileOrFolder);

    // The opener program found on PATH, or an invalid file when there is none.
    static juce::File findOpener();

private:
    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};
