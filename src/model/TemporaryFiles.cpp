#include "model/TemporaryFiles.h"

#include "model/FileSearch.h"

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const juce::String prefix (".beatloom-");
    const juce::String suffix (".tmp");

    bool isLowerHex (const juce::String& text, int minLength, int maxLength)
    {
        return text.length() >= minLength && text.length() <= maxLength
            && text.containsOnly ("0123456789abcdef");
    }

    // The process a name of the current form names, or 0 for a name of the old form.
    int processOf (const juce::String& fileName)
    {
        const auto middle = fileName.substring (prefix.length(), fileName.length() - suffix.length());
        const auto dash = middle.indexOfChar ('-');
        return dash > 0 ? middle.substring (0, dash).getIntValue() : 0;
    }

    bool isRunning (int process)
    {
        return process == (int) ::getpid() || ::kill (process, 0) == 0 || errno == EPERM;
    }
}

juce::File TemporaryFiles::beside (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    const auto folder = target.getParentDirectory();

    for (;;)
    {
        const auto name = prefix + juce::String ((int) ::getpid()) + "-"
                        + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16) + suffix;
        const auto candidate = folder.getChildFile (name);

        if (! candidate.exists())
            return candidate;
    }
}

bool TemporaryFiles::isOwnName (const juce::String& fileName)
{
    if (! fileName.startsWith (prefix) || ! fileName.endsWith (suffix))
        return false;

    const auto middle = fileName.substring (prefix.length(), fileName.length() - suffix.length());
    const auto dash = middle.indexOfChar ('-');

    if (dash < 0)
        return isLowerHex (middle, 1, 8);

    const auto process = middle.substring (0, dash);
    return process.containsOnly ("0123456789") && process.length() <= 10 && ! process.startsWithChar ('0')
        && process.isNotEmpty() && isLowerHex (middle.substring (dash + 1), 16, 16);
}

bool TemporaryFiles::isLeftover (const juce::File& file)
{
    const auto name = file.getFileName();

    if (! isOwnName (name))
        return false;

    // A link or a folder of such a name is nobody's temporary.
    struct stat info {};

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    const auto process = processOf (name);
    return process == 0 || ! isRunning (process);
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
