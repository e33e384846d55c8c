#pragma once

#include "model/FileJobs.h"
#include "model/FileStamp.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <memory>

class SampleFormats;

// What a sample's reader says of its length. Opening a reader costs more than the rest of a
// pad's choice, and which samples a run draws next is known a kit ahead: they are measured on
// a thread of their own meanwhile. One object serves one run, on the worker thread only.
class SampleMeasurements
{
public:
    // beforeEachJob runs on the measuring thread as each job starts.
    explicit SampleMeasurements (std::function<void()> beforeEachJob = {});
    ~SampleMeasurements();

    struct Measurement
    {
        bool readable = false; // false when no reader opens the file
        juce::int64 lengthInSamples = 0;
        double sampleRate = 0.0;
        bool wav = false; // a WAV a reader of WAV alone takes as it is (WavConversion::isWav)
        FileStamp stamp;  // of the file measured; no state (size -1) when it changed meanwhile
    };

    // Starts measuring the file, for measure to take up. Only the latest few files asked for
    // are kept: one never drawn after all goes once enough others have come after it.
    void measureAhead (const juce::File& file)  { measureAhead (juce::Array<juce::File> { file }); }
    void measureAhead (const juce::Array<juce::File>& files);

    // Whether the file is being measured ahead, or its measurement is waiting to be taken up.
    bool isMeasuringAhead (const juce::File& file)  { return ahead.holds (file); }

    // Whether the file's measurement made ahead is waiting to be taken up.
    bool hasMeasuredAhead (const juce::File& file)  { return ahead.isDone (file); }

    // The measurement made ahead while the file stayed as it is now, else one made now.
    Measurement measure (const juce::File& file);

    // A measurement of the file as it is now.
    static Measurement measureNow (const juce::File& file);

private:
    static constexpr size_t keptAhead = 64;

    static Measurement measureWith (const juce::File& file, const SampleFormats& formats);

    std::deque<juce::File> asked;
    const std::function<void()> beforeEachJob;

    // Made once for the measuring thread, not for each file: the framework's containers they
    // hold do not report an allocation that failed, and each build is one more chance of one.
    const std::unique_ptr<const SampleFormats> formatsAhead;

    // Stopped first, when the object goes.
    FileJobs<Measurement> ahead { 1, [this] (const juce::File& file, const std::atomic<bool>&)
    {
        if (beforeEachJob != nullptr)
            beforeEachJob();

        return measureWith (file, *formatsAhead);
    } };
};
