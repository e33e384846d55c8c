#pragma once

#include "engine/SampleMeasurements.h"
#include "model/FileStamp.h"

#include <juce_core/juce_core.h>

#include <functional>


// The values of the pad being processed, handed from the engine to the writers.
// One record lives for the whole program; nothing resets it between pads, kits or runs, but
// for the last kit's name, which a create run begins without.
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
    FileStamp measuredStamp;   // the state of sampleFile the values above describe

    // Takes the measurement (a readable one) as the sample's.
    void useMeasurement (const juce::File& sample, const SampleMeasurements::Measurement& measurement)
    {
        measuredSample = sample;
        measuredWav = measurement.wav;
        measuredStamp = measurement.stamp;
        lengthInSamples = measurement.lengthInSamples;
        seconds = measurement.sampleRate > 0.0 ? (double) measurement.lengthInSamples / measurement.sampleRate : 0.0;
    }

    // A test's: called with each drawn sample once it is measured, before anything is made of it.
    std::function<void (const juce::File&)> sampleMeasured;
    juce::String outputName;
    bool outputNameCounted = false; // the name starts with a counter (see utilities::nextFileName)
    juce::Array<juce::File> presetsOnTheirWay; // earlier kits', not in place yet: named as if they were
};
