/*
 * Measures a sample's length and rate, either taken from a measurement made ahead on the job
 * thread or made now. measureAhead queues files and keeps only the latest keptAhead in asked,
 * dropping the oldest. measure takes a queued result only while the file's stamp still matches,
 * and otherwise measures again.
 */
#include "engine/SampleMeasurements.h"

#include "engine/SampleFormats.h"
#include "writers/WavConversion.h"

#include <algorithm>

SampleMeasurements::SampleMeasurements (std::function<void()> hook)
    : beforeEachJob (std::move (hook)),
      formatsAhead (std::make_unique<const SampleFormats>())
{
}

SampleMeasurements::~SampleMeasurements() = default;

void SampleMeasurements::measureAhead (const juce::Array<juce::File>& files)
{
    for (const auto& file : ahead.add (files))
    {
        asked.push_back (file);

        // With keptAhead at 64, a 65th file asked for drops the oldest one's job.
        if (asked.size() > keptAhead)
        {
            ahead.drop (asked.front());
            asked.pop_front();
        }
    }
}

SampleMeasurements::Measurement SampleMeasurements::measure (const juce::File& file)
{
    if (const auto found = std::find (asked.begin(), asked.end(), file); found != asked.end())
    {
        asked.erase (found);
        const auto measured = ahead.take (file, false);
        ahead.drop (file);

        // Size -1 marks a file that changed while it was measured; a matching stamp shows it has
        // not changed since.
        if (measured != nullptr && measured->stamp.size >= 0 && measured->stamp == FileStamp::of (file))
            return *measured;
    }

    return measureNow (file);
}

SampleMeasurements::Measurement SampleMeasurements::measureNow (const juce::File& file)
{
    // A fresh set of readers for each call, unlike formatsAhead, which serves the measuring thread
    // alone.
    return measureWith (file, SampleFormats());
}

SampleMeasurements::Measurement SampleMeasurements::measureWith (const juce::File& file, const SampleFormats& formats)
{
    const auto before = FileStamp::of (file);

    // A damaged file, a resource-fork companion or one deleted since the scan.
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    const auto wav = WavConversion::isWav (file);
    return { true, reader->lengthInSamples, reader->sampleRate, wav, FileStamp::of (file) == before ? before : FileStamp() };
}
