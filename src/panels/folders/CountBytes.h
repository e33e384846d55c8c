#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The duplicate check of a folder against the sixteen slots and the two recounts of the
// "FOLDERS" totals. Stateless; each owner keeps one as a plain member.
class CountBytes
{
public:
    // True when one of the slots holds exactly this path (compared case-sensitively).
    bool folderAlreadyLoaded (juce::ValueTree folders, juce::File folder) const;

    // Sums the slots' totalBytes, writes the size text to "FOLDERS" bytesDisplay and returns it.
    juce::String getTotalBytes (juce::ValueTree& folders) const;

    // Sums the slots' totals into "FOLDERS" total.
    void getTotalSamples (juce::ValueTree& folders) const;
};
