#include "writers/WavConversion.h"

#include "engine/AudioChunkList.h"
#include "engine/PlatformAudioFormat.h"
#include "engine/SampleFormats.h"
#include "model/BufferedSource.h"
#include "model/RegularFile.h"

namespace
{
    int wavBitDepth (const juce::AudioFormatReader& reader)
    {
        if (reader.usesFloatingPointData)
            return 32;

        for (const auto bits : { 8, 16, 24 })
            if ((int) reader.bitsPerSample <= bits)
                return bits;

        return 32;
    }

    bool writeWav (juce::AudioFormatReader& reader, const juce::File& target)
    {
        // Unbuffered, as utilities::writeBeside writes: the writer writes in blocks.
        auto stream = std::make_unique<juce::FileOutputStream> (target, 0);

        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader.sampleRate,
                                                                              reader.numChannels, wavBitDepth (reader),
                                                                              {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns it now
        return writer->writeFromAudioReader (reader, 0, reader.lengthInSamples);
    }
}

bool WavConversion::isWav (const juce::File& file)
{
    if (! file.hasFileExtension ("wav") || ! RegularFile::exists (file))
        return false;

    juce::FileInputStream fileStream (file);

    if (! fileStream.openedOk())
        return false;

    BufferedSource in (fileStream, SampleFormats::readBufferBytes);
    const auto list = AudioChunkList::read (in);
    return list.has_value() && ! list->isAiff();
}

juce::int64 WavConversion::convert (const juce::File& source, const juce::File& target)
{
    SampleFormats formats;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    // The stand-in for the platform reader only measures: what it reads is silence.
    if (reader == nullptr || reader->getFormatName() == PlatformAudioFormat().getFormatName()
        || reader->sampleRate <= 0.0 || reader->numChannels == 0)
        return -1;

    target.deleteFile();

    // A write cut short (a full disk) reports no error of its own, and the header still
    // counts every frame: the file read back must hold them all, in the source's layout.
    if (writeWav (*reader, target))
    {
        juce::WavAudioFormat wav;

        if (auto in = target.createInputStream())
        {
            const std::unique_ptr<juce::AudioFormatReader> check { wav.createReaderFor (in.release(), true) };

            if (check != nullptr && check->lengthInSamples == reader->lengthInSamples
                && check->numChannels == reader->numChannels && check->sampleRate == reader->sampleRate
                && target.getSize() >= check->lengthInSamples * check->numChannels * (check->bitsPerSample / 8))
                return check->lengthInSamples;
        }
    }

    target.deleteFile();
    return -1;
}
