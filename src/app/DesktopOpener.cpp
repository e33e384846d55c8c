#include "app/DesktopOpener.h"

#include <cerrno>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Starts the program detached (see the class comment); true when it was started.
    bool startDetached (const juce::File& program, const juce::String& argument)
    {
        // Everything the child needs is made before the fork: after it, only exec and _exit.
        const auto programPath = program.getFullPathName();
        char* const argv[] = { const_cast<char*> (programPath.toRawUTF8()),
                               const_cast<char*> (argument.toRawUTF8()),
                               nullptr };

        const auto intermediate = ::fork();

        if (intermediate < 0)
            return false;

        if (intermediate == 0)
        {
            const auto opener = ::fork();

            if (opener == 0)
            {
                ::execv (argv[0], argv);
                ::_exit (127);
            }

            ::_exit (opener > 0 ? 0 : 1);
        }

        int status = 0;

        while (::waitpid (intermediate, &status, 0) < 0)
            if (errno != EINTR)
                return false;

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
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
    if (fileOrFolder == juce::File() || ! fileOrFolder.exists())
        return false;

    const auto opener = findOpener();

    if (opener == juce::File())
        return false;

    // A full path always starts with "/", so the opener can never take it for an option.
    return startDetached (opener, fileOrFolder.getFullPathName());
}

bool DesktopOpener::reveal (const juce::File& fileOrFolder)
{
    return open (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}
