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

    // How many files were read whole so far.
    int filesRead() const  { return reads; }

private:
    struct Known
    {
        FileStamp stamp;
        juce::String md5;
    };

    std::map<juce::String, Known> known;
    int reads = 0;
};
