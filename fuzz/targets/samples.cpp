#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "engine/SampleFormats.h"

// A sample measured as a pad measures it, under each extension the readers go by.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const SampleFormats formats;

    for (const auto* name : { "sample.wav", "sample.aif", "sample.flac", "sample.ogg" })
        if (const auto reader = formats.createReaderFor (FuzzFile::write (name, data, size)))
            if (reader->sampleRate > 0.0)
                juce::ignoreUnused ((double) reader->lengthInSamples / reader->sampleRate);

    return 0;
}
