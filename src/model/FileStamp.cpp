/*
 * Fills a stamp from one stat call on the file's path; when stat fails, the default stamp with
 * size -1 is returned.
 */
#include "FileStamp.h"

#include <sys/stat.h>

FileStamp FileStamp::of (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return { (juce::int64) info.st_size, (juce::int64) info.st_mtim.tv_sec,
             (juce::int64) info.st_mtim.tv_nsec, (juce::int64) info.st_ino };
}
