#include "NuLogger.h"

#include "model/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

NuLogger::NuLogger (juce::File file)
    : logFile (std::move (file)),
      folder (::open (logFile.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      fileName (logFile.getFileName())
{
    clear();
}

NuLogger::~NuLogger()
{
    if (folder >= 0)
        ::close (folder);
}

void NuLogger::writeOutput (const juce::String& text, bool toDisplay)
{
    if (holding.load (std::memory_order_relaxed))
    {
        held.emplace_back (text, toDisplay);
        return;
    }

    ++writeCount;

    // Without a message manager there is no message thread to keep in step with.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        appendToFile (text);

        if (toDisplay)
            displayText = text;

        return;
    }

    // Waits until the message thread has handled what was queued before, so the previous
    // display change reaches the create page before this one. Once the writing thread has
    // been asked to exit it no longer waits and the display change is dropped: at shutdown
    // the message thread is itself waiting for the worker. The text goes to the file while
    // the message thread wakes up; it is there, in the order written, when this returns.
    MessageThreadCall::run ([&]
    {
        if (toDisplay)
            displayText = text;
    },
    [&] { appendToFile (text); });
}

void NuLogger::write (const juce::String& text, bool toDisplay)
{
    writeOutput (text, toDisplay);
    writeOutput ("\n", toDisplay);
}

void NuLogger::divider (bool toDisplay)
{
    writeOutput ("\n", toDisplay);
    writeOutput (juce::String::repeatedString ("-", 24), toDisplay);
    writeOutput ("\n", toDisplay);
}

void NuLogger::stars (bool)
{
    const auto line = juce::String::repeatedString ("*", 24) + "\n";

    writeOutput ("\n", false);

    for (int i = 0; i < 3; ++i)
        writeOutput (line, false);

    writeOutput ("\n", false);
}

void NuLogger::hold()
{
    holding = true;
}

NuLogger::Lines NuLogger::endHold()
{
    holding = false;
    return std::exchange (held, {});
}

void NuLogger::writeLines (const Lines& lines)
{
    for (const auto& [text, toDisplay] : lines)
        writeOutput (text, toDisplay);
}

void NuLogger::clear()
{
    logFile.deleteFile();
    appendToFile ({});
}

void NuLogger::appendToFile (const juce::String& text) const
{
    // A plain append: juce::FileOutputStream syncs to disk at every close, far too slow for a
    // log written a thousand times per kit. The file stays closed between writes.
    constexpr auto flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    auto fd = folder >= 0 ? ::openat (folder, fileName.toRawUTF8(), flags, 0644) : -1;

    // A folder deleted since, and made again, is found by its path.
    if (fd < 0)
        fd = ::open (logFile.getFullPathName().toRawUTF8(), flags, 0644);

    if (fd < 0)
        return;

    auto* data = text.toRawUTF8();
    auto remaining = text.getNumBytesAsUTF8();

    while (remaining > 0)
    {
        const auto written = ::write (fd, data, remaining);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            break;
        }

        data += written;
        remaining -= (size_t) written;
    }

    ::close (fd);
}
