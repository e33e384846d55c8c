/*
 * Rechecks a pad's sample against the file stamp taken when it was measured. It measures the
 * sample again, or judges whether a copy of it is whole. Both apply only when the file the engine
 * measured is the file the pad now names; any other sample passes unchanged or counts as whole.
 */
#include "engine/MeasuredSample.h"

namespace
{
    bool isMeasured (const GenParams& params)
    {
        return params.measuredSample != juce::File() && params.measuredSample == params.sampleFile;
    }
}

MeasuredSample::Outcome MeasuredSample::confirm (GenParams& params)
{
    if (! isMeasured (params) || FileStamp::of (params.sampleFile) == params.measuredStamp)
        return Outcome::unchanged;

    const auto measurement = SampleMeasurements::measureNow (params.sampleFile);

    if (! measurement.readable)
        return Outcome::unreadable;

    params.useMeasurement (params.sampleFile, measurement);
    // Clearing the checksum makes it read again from the bytes as they are now, not from the file
    // as it was.
    params.md5 = {};
    return Outcome::measuredAgain;
}

bool MeasuredSample::isWholeCopy (const GenParams& params, const juce::File& copy)
{
    if (! isMeasured (params))
        return true;

    const auto& measured = params.measuredStamp;
    // A negative measured size fails the check, so no copy counts as whole then.
    return measured.size >= 0 && FileStamp::of (params.sampleFile) == measured && FileStamp::of (copy).size == measured.size;
}
