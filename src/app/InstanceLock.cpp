#include "app/InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    release();
}

juce::File InstanceLock::defaultLockFile()
{
    // Straight from HOME rather than XDG_CONFIG_HOME: the lock must follow the home folder
    // the program keeps its data in.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
               .getChildFile (".config/Beatloom/instance.lock");
}

InstanceLock::Outcome InstanceLock::acquire (const juce::File& lockFile)
{
    release();
    problem.clear();

    const auto folder = lockFile.getParentDirectory();
    const auto made = folder.createDirectory();

    if (made.failed())
        return unavailable (folder.getFullPathName() + ": " + made.getErrorMessage());

    const auto path = lockFile.getFullPathName();
    auto handle = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    // A lock file this user may only read still takes a lock.
    if (handle < 0 && (errno == EACCES || errno == EROFS))
        handle = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (handle < 0)
        return unavailable (path + ": " + juce::String (std::strerror (errno)));

    // flock belongs to the open file description, so a second open of the same file
    // conflicts even inside one process.
    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        const auto error = errno;
        ::close (handle);

        if (error == EWOULDBLOCK)
            return Outcome::heldElsewhere;

        return unavailable (path + ": " + juce::String (std::strerror (error)));
    }

    fd = handle;
    return Outcome::acquired;
}

InstanceLock::Outcome InstanceLock::unavailable (const juce::String& what)
{
    problem = what;
    return Outcome::unavailable;
}

void InstanceLock::release()
{
    if (fd >= 0)
    {
        ::flock (fd, LOCK_UN);
        ::close (fd);
        fd = -1;
    }
}
