#pragma once

#include <juce_core/juce_core.h>


// The values of the pad being processed, handed from the engine to the writers.
// One record lives for the whole program; nothing resets it between pads, kits or runs.
struct GenParams
{
    double pan = 0.0;
    double vol = 0.0;
    double rel = 0.0;
    int triggerMode = 0;
    juce::int64 lengthInSamples = 0;
    juce::String md5;                            // of the sample; empty until a writer needs it
    double seconds = 0.0;
    juce::String sampleName;
    juce::String sampleFileName;
    juce::String randomKitName;
    juce::File sampleFile;
    juce::File measuredSample; // sampleFile once measured, when measuredWav says what it is
    bool measuredWav = false;
    juce::String outputName;
    juce::Array<juce::File> presetsOnTheirWay; // earlier kits', not in place yet: named as if they were
};
