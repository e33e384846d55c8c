#include "engine/SampleFormats.h"

#include "engine/PlatformAudioFormat.h"
#include "model/RegularFile.h"

SampleFormats::SampleFormats()
{
    formats.push_back (std::make_unique<juce::WavAudioFormat>());
    formats.push_back (std::make_unique<juce::AiffAudioFormat>());
    formats.push_back (std::make_unique<juce::FlacAudioFormat>());
    formats.push_back (std::make_unique<juce::OggVorbisAudioFormat>());
    formats.push_back (std::make_unique<PlatformAudioFormat>());
}

std::unique_ptr<juce::AudioFormatReader> SampleFormats::createReaderFor (const juce::File& file) const
{
    if (! RegularFile::exists (file))
        return {};

    for (const auto& format : formats)
    {
        if (! format->canHandleFile (file))
            continue;

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (! stream->openedOk())
            continue;

        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
    }

    return {};
}
