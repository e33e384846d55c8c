#include "app/DesktopOpener.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

DesktopOpener::~DesktopOpener()
{
    reapFinished();
}

juce::File DesktopOpener::findOpener()
{
    const auto* path = std::getenv ("PATH");

    if (path == nullptr)
        return {};

    for (const auto& folder : juce::StringArray::fromTokens (juce::String::fromUTF8 (path), ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("xdg-open");

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}

bool DesktopOpener::open (const juce::File& fileOrFolder)
{
    reapFinished();

    if (fileOrFolder == juce::File() || ! fileOrFolder.exists())
        return false;

    const auto opener = findOpener();

    if (opener == juce::File())
        return false;

    auto process = std::make_unique<juce::ChildProcess>();

    // A full path always starts with "/", so the opener can never take it for an option.
    if (! process->start (juce::StringArray { opener.getFullPathName(), fileOrFolder.getFullPathName() }, 0))
        return false;

    launched.push_back (std::move (process));
    return true;
}

bool DesktopOpener::reveal (const juce::File& fileOrFolder)
{
    return open (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}

void DesktopOpener::reapFinished()
{
    // isRunning() collects the exit status of a process that has ended.
    launched.erase (std::remove_if (launched.begin(), launched.end(),
                                    [] (const auto& p) { return ! p->isRunning(); }),
                    launched.end());
}
