#include "app/InstanceLock.h"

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

bool InstanceLock::acquire (const juce::File& lockFile)
{
    release();

    if (! lockFile.getParentDirectory().createDirectory())
        return false;

    const auto handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    if (handle < 0)
        return false;

    // flock belongs to the open file description, so a second open of the same file
    // conflicts even inside one process.
    if (::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return false;
    }

    fd = handle;
    return true;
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
