/*
 * Gives tests a folder on a mounted file system that treats names differing only in case as one
 * name. It needs root and makes an 8 MiB image in a temporary base folder. It tries ext4 with case
 * folding first (mkfs, loop mount, chattr +F on an empty folder), then exFAT through FUSE on a
 * loop device. Both paths end in useFolderInside, which makes the folder, prepares it and sets
 * ready only when a probe file is found under its lower-case name. Every failed step leaves its
 * reason in whyNot, and the external tools are run by run, which captures their output and kills
 * them after 30 seconds.
 */
#include "support/CaseFoldingFolder.h"

#include "support/ArgumentVector.h"
#include "support/TempFolder.h"

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // 8 MiB for the image file.
    constexpr juce::int64 imageBytes = 8 * 1024 * 1024;
    // Time limit for each external tool run: 30 s.
    constexpr juce::uint32 programMilliseconds = 30000;

    juce::String errorText (int number)
    {
        return juce::String (std::strerror (number));
    }

    // Where the tools live: a test run's PATH may lack the sbin folders.
    juce::String programNamed (const juce::String& name)
    {
        // The folders are searched in this order and the first executable found wins; an empty
        // path means not found.
        for (const auto* folder : { "/usr/sbin", "/sbin", "/usr/bin", "/bin" })
        {
            const auto path = juce::File (folder).getChildFile (name).getFullPathName();

            if (::access (path.toRawUTF8(), X_OK) == 0)
                return path;
        }

        return {};
    }

    struct Ran
    {
        bool succeeded = false;
        // Command is the joined argument list, used in messages through told.
        juce::String command, output; // stdout and stderr, or why it did not run

        juce::String told() const { return command + ": " + output; }
    };

    // Whether anything more may come.
    bool readInto (juce::MemoryOutputStream& text, int from)
    {
        char buffer[1024];
        const auto got = ::read (from, buffer, sizeof (buffer));

        if (got > 0)
            text.write (buffer, (size_t) got);

        return got > 0 || (got < 0 && errno == EINTR);
    }

    Ran run (juce::StringArray args)
    {
        Ran ran;
        ran.command = args.joinIntoString (" ");
        const auto path = programNamed (args[0]);

        if (path.isEmpty())
        {
            ran.output = "not installed";
            return ran;
        }

        // posix_spawn does not search PATH, so the program is given by its full path.
        args.set (0, path);
        int ends[2];

        // O_CLOEXEC keeps both ends out of the child. The dup2 actions below give it the write end
        // as stdout and stderr, without that flag.
        if (::pipe2 (ends, O_CLOEXEC) != 0)
        {
            ran.output = "no pipe: " + errorText (errno);
            return ran;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, ends[1], STDERR_FILENO);

        ArgumentVector argv (args);
        pid_t pid = 0;
        const auto failed = ::posix_spawn (&pid, argv.program(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        ::close (ends[1]);

        // posix_spawn returns an error number rather than setting errno.
        if (failed != 0)
        {
            ::close (ends[0]);
            ran.output = "not started: " + errorText (failed);
            return ran;
        }

        // A FUSE program leaves a daemon behind that may hold the pipe open: the output is read
        // until the program itself ends, not until the pipe's end.
        const auto deadline = juce::Time::getMillisecondCounter() + programMilliseconds;
        juce::MemoryOutputStream text;
        auto status = 0;
        auto open = true;

        for (;;)
        {
            // Once the pipe has ended, poll only waits.
            pollfd readable { open ? ends[0] : -1, POLLIN, 0 };

            // Waits at most 20 ms for output, so the exit check below runs often.
            if (::poll (&readable, 1, 20) > 0)
                open = readInto (text, ends[0]);

            // With WNOHANG the call returns 0 while the program still runs.
            const auto ended = ::waitpid (pid, &status, WNOHANG);

            if (ended == pid || (ended < 0 && errno != EINTR))
                break;

            // The signed difference stays correct when the millisecond counter wraps.
            if ((int) (deadline - juce::Time::getMillisecondCounter()) <= 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                text << "\n(stopped: it did not end within " << (int) (programMilliseconds / 1000) << " s)";
                break;
            }
        }

        ::fcntl (ends[0], F_SETFL, O_NONBLOCK);

        // Takes what is left in the pipe without waiting for a daemon that may still hold its
        // write end.
        while (open && readInto (text, ends[0]))
        {
        }

        ::close (ends[0]);
        // A killed or signalled program counts as failed, as does a non-zero exit.
        ran.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
        ran.output = text.toString().trim();
        return ran;
    }

    bool makeImage (const juce::File& image, juce::String& why)
    {
        // Makes an empty file, then extends it to imageBytes.
        if (! image.create().wasOk() || ::truncate (image.getFullPathName().toRawUTF8(), imageBytes) != 0)
        {
            why = "no image file " + image.getFullPathName() + ": " + errorText (errno);
            return false;
        }

        return true;
    }
}

CaseFoldingFolder::CaseFoldingFolder()
{
    // Without root nothing is made or mounted, and whyNot says why.
    if (::geteuid() != 0)
    {
        whyNot = "mounting a disk image needs root";
        return;
    }

    base = TempFolder::create ("beatloom-casefold");
    mountPoint = base.getChildFile ("mount");

    // A default File from TempFolder::create counts as failure.
    if (base == juce::File() || ! mountPoint.createDirectory().wasOk())
    {
        whyNot = "no temporary folder for the disk image";
        return;
    }

    juce::String ext4Why, exfatWhy;

    // exFAT is tried only when ext4 failed without leaving an image mounted.
    if (mountExt4 (ext4Why))
        madeWith = "ext4 with case folding";
    else if (! mounted && mountExfat (exfatWhy))
        madeWith = "exFAT through FUSE";
    else
        whyNot = "no file system that folds case could be mounted. ext4: " + ext4Why + "; exFAT: " + exfatWhy;
}

CaseFoldingFolder::~CaseFoldingFolder()
{
    unmount();

    // The base is deleted only when nothing is still mounted inside it.
    if (! mounted && base != juce::File())
        base.deleteRecursively();
}

bool CaseFoldingFolder::mountExt4 (juce::String& why)
{
    // Case folding is usable only when the kernel's ext4 lists the casefold feature here.
    if (! juce::File ("/sys/fs/ext4/features/casefold").exists())
    {
        why = "this kernel's ext4 has no case folding (it lacks CONFIG_UNICODE)";
        return false;
    }

    image = base.getChildFile ("ext4.img");

    if (! makeImage (image, why))
        return false;

    // -F lets mkfs work on a plain file and -O casefold enables the feature; the image is then
    // mounted through a loop device.
    for (const auto& step : { juce::StringArray { "mkfs.ext4", "-q", "-F", "-O", "casefold", image.getFullPathName() },
                              juce::StringArray { "mount", "-t", "ext4", "-o", "loop", image.getFullPathName(),
                                                  mountPoint.getFullPathName() } })
    {
        const auto ran = run (step);

        if (! ran.succeeded)
        {
            why = ran.told();
            return false;
        }
    }

    // Only a folder marked so folds case, and only while it is empty.
    return useFolderInside ([this] (juce::String& failure)
    {
        const auto marked = run ({ "chattr", "+F", inside.getFullPathName() });

        if (! marked.succeeded)
            failure = marked.told();

        return marked.succeeded;
    }, why);
}

bool CaseFoldingFolder::useFolderInside (const std::function<bool (juce::String&)>& prepare, juce::String& why)
{
    // Set first, so any failure below unmounts what was mounted.
    mounted = true;
    inside = mountPoint.getChildFile ("folder");

    if (! inside.createDirectory().wasOk())
        why = "no folder could be made in the mounted image";
    else if (prepare (why) && foldsCase (why))
        ready = true;

    if (! ready)
        unmount();

    return ready;
}

bool CaseFoldingFolder::mountExfat (juce::String& why)
{
    if (! juce::File ("/dev/fuse").exists())
    {
        why = "there is no /dev/fuse";
        return false;
    }

    image = base.getChildFile ("exfat.img");

    if (! makeImage (image, why))
        return false;

    const auto made = run ({ "mkfs.exfat", image.getFullPathName() });

    if (! made.succeeded)
    {
        why = made.told();
        return false;
    }

    // exFAT's FUSE program mounts a block device only.
    const auto looped = run ({ "losetup", "--find", "--show", image.getFullPathName() });
    // --show prints the loop device it attached; anything not under /dev/ counts as failure.
    const auto device = looped.output;

    if (! looped.succeeded || ! device.startsWith ("/dev/"))
    {
        why = looped.told();
        return false;
    }

    const auto mountedThere = run ({ "mount.exfat-fuse", device, mountPoint.getFullPathName() });

    // Detached at once, the device goes when the FUSE program lets it go, however the test ends.
    run ({ "losetup", "--detach", device });

    // The device has already been detached whether or not the mount worked.
    if (! mountedThere.succeeded)
    {
        why = mountedThere.told();
        return false;
    }

    // No marking is needed, because exFAT does not tell names apart by case.
    return useFolderInside ([] (juce::String&) { return true; }, why);
}

bool CaseFoldingFolder::foldsCase (juce::String& why) const
{
    // Creates "Probe" exclusively, then looks up "probe". Finding it means both names lead to the
    // same file, and the probe is removed either way.
    const auto probe = inside.getChildFile ("Probe").getFullPathName();
    const auto fd = ::open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
    {
        why = "no probe file: " + errorText (errno);
        return false;
    }

    ::close (fd);
    struct stat info {};
    const auto folds = ::lstat (inside.getChildFile ("probe").getFullPathName().toRawUTF8(), &info) == 0;
    ::unlink (probe.toRawUTF8());

    if (! folds)
        why = "the mounted file system tells \"Probe\" from \"probe\"";

    return folds;
}

void CaseFoldingFolder::unmount()
{
    if (! mounted)
        return;

    const auto path = mountPoint.getFullPathName().toRawUTF8();

    // Busy (a test's file still open there): detached now, unmounted when it is let go.
    if (::umount2 (path, 0) == 0 || (errno == EBUSY && ::umount2 (path, MNT_DETACH) == 0))
        mounted = false;

    // ready is cleared even when unmounting fails. mounted then stays true, so the destructor
    // keeps the base folder.
    ready = false;
}
