#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    class Descriptor
    {
    public:
        explicit Descriptor (int fdToOwn) : fd (fdToOwn) {}
        ~Descriptor() { if (fd >= 0) ::close (fd); }

        const int fd;

        JUCE_DECLARE_NON_COPYABLE (Descriptor)
    };
}

bool RegularFile::exists (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> RegularFile::read (const juce::File& file, juce::int64 maxBytes)
{
    const Descriptor input (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};

    if (input.fd < 0 || ::fstat (input.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;

    // The size is only a hint: the file may grow while it is read, and must still stay within
    // the cap. The spare byte lets the end show without growing the block.
    juce::MemoryBlock data ((size_t) info.st_size + 1);
    size_t filled = 0;

    for (;;)
    {
        if (filled == data.getSize())
        {
            if ((juce::int64) filled > maxBytes)
                return std::nullopt;

            data.setSize ((size_t) juce::jmin ((juce::int64) filled * 2, maxBytes + 1));
        }

        const auto numRead = ::read (input.fd, static_cast<char*> (data.getData()) + filled, data.getSize() - filled);

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            return std::nullopt;

        if (numRead == 0)
            break;

        filled += (size_t) numRead;
    }

    if ((juce::int64) filled > maxBytes)
        return std::nullopt;

    data.setSize (filled);
    return data;
}

juce::String RegularFile::readText (const juce::File& file, juce::int64 maxBytes)
{
    if (const auto data = read (file, maxBytes))
        return juce::String::createStringFromData (data->getData(), (int) data->getSize());

    return {};
}
