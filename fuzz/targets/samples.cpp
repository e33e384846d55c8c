#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "engine/SampleFormats.h"

#include <cstdlib>

// A sample measured as a pad measures it, and the start of it decoded as a copy to WAV
// decodes it, under each extension the readers go by.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const SampleFormats formats;
    juce::AudioBuffer<float> buffer (2, 4096);

    for (const auto* name : { "sample.wav", "sample.aif", "sample.flac", "sample.ogg" })
    {
        if (const auto reader = formats.createReaderFor (FuzzFile::write (name, data, size)))
        {
            // Every kit records the length: one below zero is a find.
            if (reader->lengthInSamples < 0)
                std::abort();

            const auto frames = (int) juce::jmin (reader->lengthInSamples, (juce::int64) buffer.getNumSamples());

            if (frames > 0)
                reader->read (&buffer, 0, frames, 0, true, true);
        }
    }

    return 0;
}
