#pragma once

#include <juce_core/juce_core.h>

// Keeps the program to one running instance per user. The lock is an advisory lock
// (flock) on a file below the user's home folder: the system drops it when the process
// ends, however it ends, so a file left behind never blocks a start, and another user's
// instance never meets this user's lock.
class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();

    enum class Outcome
    {
        acquired,
        heldElsewhere, // another live process (or another InstanceLock here) holds it
        unavailable    // no lock could be taken at all; `problem` says why
    };

    // The lock file of the user whose HOME the process runs with.
    static juce::File defaultLockFile();

    // Takes the lock without waiting.
    Outcome acquire (const juce::File& lockFile = defaultLockFile());

    void release();

    bool isHeld() const noexcept { return fd >= 0; }

    juce::String problem;

private:
    Outcome unavailable (const juce::String& what);

    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (InstanceLock)
};
