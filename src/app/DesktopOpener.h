#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// Opens files and folders with the desktop's default application through xdg-open,
// started with an argument list and no shell, so no character of a path is ever
// interpreted. (juce::Process::openDocument and File::revealToUser go through /bin/sh.)
//
// The opener is started by a short-lived intermediate process that watches it for a few
// seconds: an opener that fails does so quickly, one still running by then has handed the
// file over (or is the viewer itself) and is left to the system's init, which reaps it; it
// is never killed either, since the viewer may still run under it. The intermediate's end
// is looked for on the message thread without waiting, and a failure is told to onFailure.
class DesktopOpener : private juce::Timer
{
public:
    DesktopOpener() = default;
    ~DesktopOpener() override;

    // Opens an existing file or folder with its default application; false when it
    // does not exist or no opener could be started. Every failure, also one found later,
    // reaches onFailure on the message thread.
    bool open (const juce::File& fileOrFolder);

    // Shows a folder, or the folder holding a file, in the file browser.
    bool reveal (const juce::File& fileOrFolder);

    // The opener program found on PATH, or an invalid file when there is none.
    static juce::File findOpener();

    // What could not be opened, why, and where it is.
    static juce::String failureMessage (const juce::File& fileOrFolder, const juce::String& reason);

    // True while an opener started here is still watched.
    bool isWatching() const { return ! watched.empty(); }

    // Told what could not be opened; the owner shows it in the status line.
    std::function<void (const juce::String&)> onFailure;

private:
    struct Watched
    {
        int process;
        juce::File target;
    };

    void timerCallback() override;
    void fail (const juce::File& fileOrFolder, const juce::String& reason);

    std::vector<Watched> watched;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};
