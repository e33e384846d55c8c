#pragma once

#include <juce_core/juce_core.h>

// What tells one state of a file from another without reading it: size, modification time
// to the nanosecond and inode. A file rewritten within the same second, or replaced by
// another file, does not pass for the old one.
struct FileStamp
{
    juce::int64 size = -1, seconds = 0, nanoseconds = 0, inode = 0;

    // size is -1 when the file cannot be examined.
    static FileStamp of (const juce::File& file);

    bool operator== (const FileStamp& other) const
    {
        return size == other.size && seconds == other.seconds
            && nanoseconds == other.nanoseconds && inode == other.inode;
    }

    bool operator!= (const FileStamp& other) const  { return ! operator== (other); }
};
