#include "model/FolderChanges.h"

#include "model/PathSafety.h"

#include <algorithm>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

FolderChanges::FolderChanges() = default;

FolderChanges::~FolderChanges()
{
    if (fd >= 0)
        ::close (fd);
}

bool FolderChanges::watch (const juce::File& folder)
{
    // Made at the first watch: a writer that copies nothing, or copies under its run's names,
    // holds no descriptor.
    if (fd < 0 && ! triedToOpen)
    {
        triedToOpen = true;
        fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    }

    if (fd < 0)
        return false;

    const auto watchNumber = ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(),
                                                  IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);

    if (watchNumber < 0)
        return false;

    // A folder seen through a link and by its own path is one watch.
    auto& paths = folders[watchNumber];
    const auto path = folder.getFullPathName();

    if (std::find (paths.begin(), paths.end(), path) == paths.end())
        paths.push_back (path);

    return true;
}

void FolderChanges::dropAll (std::vector<juce::String>& lost)
{
    for (const auto& [watchNumber, paths] : folders)
    {
        ::inotify_rm_watch (fd, watchNumber);
        lost.insert (lost.end(), paths.begin(), paths.end());
    }

    folders.clear();
}

void FolderChanges::take (std::vector<Made>& made, std::vector<juce::String>& lost)
{
    if (fd < 0 || folders.empty())
        return;

    alignas (inotify_event) char buffer[16384];

    for (;;)
    {
        const auto length = ::read (fd, buffer, sizeof (buffer));

        if (length <= 0)
            return;

        for (ssize_t offset = 0; offset + (ssize_t) sizeof (inotify_event) <= length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer + offset);
            offset += (ssize_t) sizeof (inotify_event) + (ssize_t) event->len;

            if ((event->mask & IN_Q_OVERFLOW) != 0)
            {
                dropAll (lost);
                continue;
            }

            const auto found = folders.find (event->wd);

            if (found == folders.end())
                continue;

            // Moved or removed, the folder under that path is another one, or none.
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
            {
                lost.insert (lost.end(), found->second.begin(), found->second.end());
                ::inotify_rm_watch (fd, found->first);
                folders.erase (found);
                continue;
            }

            // A name no text holds is none this program can give, nor a twin of one.
            if (event->len == 0 || (event->mask & (IN_CREATE | IN_MOVED_TO)) == 0 || ! PathSafety::isHeldAsText (event->name))
                continue;

            const auto name = juce::String::fromUTF8 (event->name, (int) std::strlen (event->name));

            for (const auto& folder : found->second)
                made.push_back ({ folder, name });
        }
    }
}
