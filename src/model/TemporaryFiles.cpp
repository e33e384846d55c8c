#include "model/TemporaryFiles.h"

#include "model/FileSearch.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const juce::String prefix (".beatloom-");
    const juce::String suffix (".tmp");

    // Far above any process number a system hands out.
    constexpr juce::int64 largestProcess = 1 << 30;

    bool isLowerHex (const juce::String& text, int minLength, int maxLength)
    {
        return text.length() >= minLength && text.length() <= maxLength
            && text.containsOnly ("0123456789abcdef");
    }

    // The process an own name names, 0 for a name of the earlier form; nothing for any other name.
    std::optional<juce::int64> processOf (const juce::String& fileName)
    {
        if (! fileName.startsWith (prefix) || ! fileName.endsWith (suffix))
            return {};

        const auto middle = fileName.substring (prefix.length(), fileName.length() - suffix.length());
        const auto dash = middle.indexOfChar ('-');

        if (dash < 0)
            return isLowerHex (middle, 1, 8) ? std::optional<juce::int64> (0) : std::nullopt;

        const auto digits = middle.substring (0, dash);

        if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789") || digits.startsWithChar ('0')
             || ! isLowerHex (middle.substring (dash + 1), 16, 16))
            return {};

        return digits.getLargeIntValue();
    }

    bool isRunning (juce::int64 process)
    {
        return process > 0 && process < largestProcess
            && (process == (juce::int64) ::getpid() || ::kill ((pid_t) process, 0) == 0 || errno == EPERM);
    }
}

juce::File TemporaryFiles::beside (const juce::File& target)
{
    // Kits' syncs name their temporaries on a thread of their own: the framework's shared
    // generator is no place for two threads at once.
    thread_local std::mt19937_64 random { std::random_device ("/dev/urandom")() };
    const auto folder = target.getParentDirectory();

    for (;;)
    {
        const auto name = prefix + juce::String ((int) ::getpid()) + "-"
                        + juce::String::toHexString ((juce::int64) random()).paddedLeft ('0', 16) + suffix;
        const auto candidate = folder.getChildFile (name);

        if (! candidate.exists())
            return candidate;
    }
}

bool TemporaryFiles::isOwnName (const juce::String& fileName)
{
    return processOf (fileName).has_value();
}

bool TemporaryFiles::isLeftover (const juce::File& file)
{
    const auto process = processOf (file.getFileName());

    if (! process.has_value())
        return false;

    // A link or a folder of such a name is nobody's temporary.
    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    return ! isRunning (*process);
}

bool TemporaryFiles::removeIfLeftover (const juce::File& file)
{
    return isLeftover (file) && ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}

int TemporaryFiles::removeLeftovers (const juce::File& folder, int depth)
{
    int removed = 0;

    for (const auto& entry : FileSearch::entries (folder))
    {
        if (isOwnName (entry.getFileName()))
            removed += removeIfLeftover (entry) ? 1 : 0;
        else if (depth > 0 && ! entry.isSymbolicLink() && entry.isDirectory())
            removed += removeLeftovers (entry, depth - 1);
    }

    return removed;
}
