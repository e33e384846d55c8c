#include "RegularFile.h"

#include "utilities.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>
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

namespace
{
    // What copyContent returns when the stop check gave up.
    constexpr juce::int64 copyInterrupted = -2;

    // Copies in the kernel where the file systems allow it, by reading and writing where not.
    // Returns the bytes copied, or -1. Goes in steps a stop check can come between.
    juce::int64 copyContent (int input, int output, const StopCheck& stop)
    {
        juce::int64 total = 0;
        bool inKernel = true;

        for (;;)
        {
            if (stop (total))
                return copyInterrupted;

            ssize_t count = -1;

            if (inKernel)
            {
                count = ::copy_file_range (input, nullptr, output, nullptr, 1 << 24, 0);

                // Not for this pair of files, or a file system that reports no length (some
                // virtual ones read as empty this way): read and write instead.
                if ((count < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                    || (count == 0 && total == 0))
                {
                    inKernel = false;
                    continue;
                }
            }
            else
            {
                thread_local std::vector<char> block ((size_t) 1 << 20);
                count = ::read (input, block.data(), block.size());

                for (ssize_t written = 0; count > 0 && written < count;)
                {
                    const auto n = ::write (output, block.data() + written, (size_t) (count - written));

                    if (n < 0 && errno == EINTR)
                        continue;

                    // A short write that cannot go on (a full disk, a file-size limit).
                    if (n <= 0)
                        return -1;

                    written += n;
                }
            }

            if (count < 0 && errno == EINTR)
                continue;

            if (count < 0)
                return -1;

            if (count == 0)
                return total;

            total += count;
        }
    }
}

juce::Result RegularFile::copy (const juce::File& source, const juce::File& copy, bool sync, const StopCheck& stop)
{
    const Descriptor input (::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};

    if (input.fd < 0 || ::fstat (input.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return juce::Result::fail ("not a readable file");

    const auto* path = copy.getFullPathName().toRawUTF8();
    const auto output = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (output < 0)
        return juce::Result::fail (juce::String ("the copy could not be written (") + utilities::errorText (errno) + ")");

    const auto copied = copyContent (input.fd, output, stop);
    const auto failure = copied < 0 ? errno : 0;

    if (copied == copyInterrupted)
    {
        ::close (output);
        ::unlink (path);
        throw StopCheck::Interrupted();
    }

    struct stat after {};

    auto result = juce::Result::ok();

    if (copied < 0)
        result = juce::Result::fail (juce::String ("the copy could not be made (") + utilities::errorText (failure) + ")");
    else if (::fstat (input.fd, &after) != 0 || after.st_size != copied)
        result = juce::Result::fail ("the copy is incomplete");
    else if (sync && ::fsync (output) != 0)
        result = juce::Result::fail ("the copy could not be synced to the disk");

    if (::close (output) != 0 && result.wasOk())
        result = juce::Result::fail ("the copy could not be written");

    if (result.failed())
        ::unlink (path);

    return result;
}
