#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// An empty folder on a file system that takes names differing in case alone for one name, as
// a sampler's card or a Windows or macOS disk does: a small disk image under a temporary folder,
// mounted for the test's lifetime. An ext4 image with case folding is tried first, then exFAT
// through FUSE on a loop device. Making one needs root, loop devices and a kernel (or FUSE)
// that allows the mount, which a CI machine or a developer's may not: then there is no folder,
// and the reason tells why, for the test to skip with.
class CaseFoldingFolder
{
public:
    CaseFoldingFolder();
    ~CaseFoldingFolder();

    // Whether the folder is there and was seen to fold case.
    bool isReady() const { return ready; }

    // The folder; none when it could not be made.
    juce::File folder() const { return ready ? inside : juce::File(); }

    // Why there is no folder; empty when there is one.
    const juce::String& reason() const { return whyNot; }

    // The file system that serves it, e.g. "ext4 with case folding" or "exFAT through FUSE".
    const juce::String& method() const { return madeWith; }

private:
    bool mountExt4 (juce::String& why);
    bool mountExfat (juce::String& why);
    bool foldsCase (juce::String& why) const;

    // Makes the folder the test gets in the mounted image, readies it (prepare), and keeps the
    // mount only when the folder is then seen to fold case.
    bool useFolderInside (const std::function<bool (juce::String&)>& prepare, juce::String& why);
    void unmount();

    juce::File base, image, mountPoint, inside;
    juce::String whyNot, madeWith;
    bool mounted = false, ready = false;

    JUCE_DECLARE_NON_COPYABLE (CaseFoldingFolder)
};
