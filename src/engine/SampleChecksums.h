#pragma once

#include "model/FileStamp.h"

#include <juce_core/juce_core.h>

#include <map>

// MD5 checksums of whole files, each read once while the file stays as it was: a run asks
// for the same samples pad after pad, and reading a large sample whole takes seconds.
// One object serves one run, on the worker thread only.
class SampleChecksums
{
public:
    // Lower-case hex, or empty when the file is not a regular file or cannot be read.
    juce::String md5 (const juce::File& file);

    // `copy` was just made from `source`, which had `sourceStamp` before the copy began. While
    // neither changes, the copy's checksum is the source's, and the copy is never read for it.
    void copied (const juce::File& source, const FileStamp& sourceStamp, const juce::File& copy);

    // How many files were read whole so far.
    int filesRead() const  { return reads; }

private:
    struct Known
    {
        FileStamp stamp;
        juce::String md5;            // empty while only copyOf is known
        juce::String copyOf;
        FileStamp copyOfStamp;
    };

    juce::String read (const juce::String& key, const juce::File& file, const FileStamp& stamp);

    std::map<juce::String, Known> known;
    int reads = 0;
};
