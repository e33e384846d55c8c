#include "app/DesktopOpener.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // The intermediate's exit codes besides the opener's own.
    constexpr int notStarted = 127, forkFailed = 126, killed = 125;

    // How long the intermediate watches the opener, in steps of watchStepMs.
    constexpr int watchSteps = 500, watchStepMs = 20;

    // Starts the program through the intermediate (see the class comment); its process id,
    // or -1 when not even the intermediate could be started.
    int startWatched (const juce::File& program, const juce::String& argument)
    {
        // Everything the children need is made before the fork: after it, only calls that
        // are safe in a child of a threaded process.
        const auto programPath = program.getFullPathName();
        char* const argv[] = { const_cast<char*> (programPath.toRawUTF8()),
                               const_cast<char*> (argument.toRawUTF8()),
                               nullptr };

        const auto intermediate = ::fork();

        if (intermediate != 0)
            return intermediate;

        const auto opener = ::fork();

        if (opener == 0)
        {
            ::execv (argv[0], argv);
            ::_exit (notStarted);
        }

        if (opener < 0)
            ::_exit (forkFailed);

        for (int step = 0; step < watchSteps; ++step)
        {
            int status = 0;

            if (::waitpid (opener, &status, WNOHANG) == opener)
                ::_exit (WIFEXITED (status) ? WEXITSTATUS (status) : killed);

            const timespec pause { 0, watchStepMs * 1000000L };
            ::nanosleep (&pause, nullptr);
        }

        ::_exit (0);
    }

    juce::String reasonFor (int exitCode)
    {
        if (exitCode == notStarted || exitCode == forkFailed)
            return "xdg-open could not be started";

        if (exitCode == killed)
            return "xdg-open was ended by a signal";

        return "xdg-open ended with status " + juce::String (exitCode);
    }
}

DesktopOpener::~DesktopOpener()
{
    stopTimer();

    // Those still watching end within seconds; taken now where they already have.
    for (const auto& entry : watched)
        ::waitpid (entry.process, nullptr, WNOHANG);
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

juce::String DesktopOpener::failureMessage (const juce::File& fileOrFolder, const juce::String& reason)
{
    return "Could not open \"" + fileOrFolder.getFileName() + "\" (" + reason + "): "
           + fileOrFolder.getFullPathName();
}

void DesktopOpener::fail (const juce::File& fileOrFolder, const juce::String& reason)
{
    if (onFailure != nullptr)
        onFailure (failureMessage (fileOrFolder, reason));
}

bool DesktopOpener::open (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File())
        return false;

    if (! fileOrFolder.exists())
    {
        fail (fileOrFolder, "it does not exist");
        return false;
    }

    const auto opener = findOpener();

    if (opener == juce::File())
    {
        fail (fileOrFolder, "no xdg-open was found");
        return false;
    }

    // A full path always starts with "/", so the opener can never take it for an option.
    const auto process = startWatched (opener, fileOrFolder.getFullPathName());

    if (process < 0)
    {
        fail (fileOrFolder, reasonFor (forkFailed));
        return false;
    }

    watched.push_back ({ process, fileOrFolder });
    startTimer (50);
    return true;
}

bool DesktopOpener::reveal (const juce::File& fileOrFolder)
{
    return open (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}

void DesktopOpener::timerCallback()
{
    std::vector<std::pair<juce::File, int>> ended;

    for (auto entry = watched.begin(); entry != watched.end();)
    {
        int status = 0;
        const auto result = ::waitpid (entry->process, &status, WNOHANG);

        if (result == 0 || (result < 0 && errno == EINTR))
        {
            ++entry;
            continue;
        }

        if (result == entry->process)
            ended.emplace_back (entry->target, WIFEXITED (status) ? WEXITSTATUS (status) : killed);

        entry = watched.erase (entry);
    }

    if (watched.empty())
        stopTimer();

    // Told last: the owner may show a message that leads to another open.
    for (const auto& [target, exitCode] : ended)
        if (exitCode != 0)
            fail (target, reasonFor (exitCode));
}
