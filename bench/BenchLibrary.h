#pragma once

#include <juce_core/juce_core.h>

// The sample library the benchmarks work on: sixteen slot folders with nested
// sub-folders, mostly WAV with a few AIFF, made once per process.
struct BenchLibrary
{
    int slots = 16;
    int filesPerSlot = 250;
    int kits = 250;
    double seconds = 0.5;

    static const BenchLibrary& get();

    juce::File root;
    juce::Array<juce::File> slotFolders;

private:
    void build();
};
