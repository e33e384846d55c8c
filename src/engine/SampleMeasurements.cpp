#include "engine/SampleMeasurements.h"

#include "engine/SampleFormats.h"
#include "writers/WavConversion.h"

#include <algorithm>

SampleMeasurements::SampleMeasurements (std::function<void()> hook)
    : beforeEachJob (std::move (hook))
{
}

SampleMeasurements::Stamped SampleMeasurements::measureStamped (const juce::File& file)
{
    const auto before = FileStamp::of (file);
    const auto measurement = measureNow (file);
    return { FileStamp::of (file) == before ? before : FileStamp(), measurement };
}

void SampleMeasurements::measureAhead (const juce::Array<juce::File>& files)
{
    for (const auto& file : ahead.add (files))
    {
        asked.push_back (file);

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
        const auto stamped = ahead.take (file, false);
        ahead.drop (file);

        if (stamped != nullptr && stamped->stamp.size >= 0 && stamped->stamp == FileStamp::of (file))
            return stamped->measurement;
    }

    return measureNow (file);
}

SampleMeasurements::Measurement SampleMeasurements::measureNow (const juce::File& file)
{
    SampleFormats formats;

    // A damaged file, a resource-fork companion or one deleted since the scan.
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    return { true, reader->lengthInSamples, reader->sampleRate, WavConversion::isWav (file) };
}
