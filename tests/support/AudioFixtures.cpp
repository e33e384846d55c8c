/*
 * Writes a short test tone as a WAV or AIFF file, holding a sine of amplitude 0.5 at 0.05 radians
 * per sample in every channel.
 */
#include "support/AudioFixtures.h"

namespace AudioFixtures
{
    bool write (const juce::File& file, Kind kind, double sampleRate, int numChannels, int numFrames, int bitsPerSample)
    {
        file.getParentDirectory().createDirectory();
        // juce::FileOutputStream appends to an existing file, so any old file is removed first.
        file.deleteFile();

        std::unique_ptr<juce::AudioFormat> format;

        if (kind == Kind::wav)
            format = std::make_unique<juce::WavAudioFormat>();
        else
            format = std::make_unique<juce::AiffAudioFormat>();

        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return false;

        // No metadata is passed, and the quality option index is 0.
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                                                  (unsigned int) numChannels,
                                                                                  bitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;

        stream.release(); // the writer owns the stream now

        juce::AudioBuffer<float> buffer (numChannels, numFrames);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numFrames; ++i)
                buffer.setSample (channel, i, 0.5f * std::sin ((float) i * 0.05f));

        return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
    }
}
