// Writes the fuzz seeds that resources/ does not hold into the folder given:
// settings/Settings.xml (the defaults a first start writes) and samples/ (small WAV, AIFF,
// FLAC and Ogg Vorbis files, the WAV and AIFF with loops, cue points and a MIDI note).

#include "model/SettingsFile.h"
#include "model/TreeValidate.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
    // Fills the keys JUCE's WAV and AIFF writers turn into unity note, loop and cue data. The loop
    // (frames 4 to 60) and the cue at frame 8 lie inside the 64 frames that writeSample writes.
    juce::StringPairArray samplerMetadata()
    {
        juce::StringPairArray metadata;
        metadata.set ("MidiUnityNote", "60");
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Start", "4");
        metadata.set ("Loop0End", "60");
        metadata.set ("NumCuePoints", "1");
        metadata.set ("NumCueLabels", "1");
        metadata.set ("Cue0Identifier", "1");
        metadata.set ("Cue0Offset", "8");
        metadata.set ("CueLabel0Identifier", "1");
        metadata.set ("CueLabel0Text", "hit");
        return metadata;
    }

    bool writeSample (const juce::File& file, juce::AudioFormat& format, int bitsPerSample,
                      const juce::StringPairArray& metadata)
    {
        constexpr int numFrames = 64;
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        // FileOutputStream appends to an existing file, so truncating makes a rerun replace each
        // seed rather than grow it.
        if (! stream->openedOk() || ! stream->truncate().wasOk())
            return false;

        // Mono at 44.1 kHz. The last argument picks the first entry of the format's quality
        // options.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1,
                                                                                 bitsPerSample, metadata, 0));
        if (writer == nullptr)
            return false;

        // On success the writer owns the stream. Releasing only after the null check lets the
        // unique_ptr delete the stream when no writer was made.
        stream.release();
        juce::AudioBuffer<float> buffer (1, numFrames);

        for (int i = 0; i < numFrames; ++i)
            buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.3f));

        return writer->writeFromAudioSampleBuffer (buffer, 0, numFrames);
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz-seeds <folder>\n";
        return 2;
    }

    // A relative folder argument is resolved against the working directory.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto settings = root.getChildFile ("settings");
    const auto samples = root.getChildFile ("samples");

    if (! settings.createDirectory() || ! samples.createDirectory())
        return 1;

    const auto settingsFile = settings.getChildFile ("Settings.xml");
    juce::ValueTree tree;
    TreeValidate::checkAndBuildConfig (tree, settingsFile);

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // The chain stops at the first failure, which leaves the later seeds unwritten and exits with
    // 1.
    const bool written = SettingsFile::save (tree, settingsFile)
                          && writeSample (samples.getChildFile ("loop.wav"), wav, 16, samplerMetadata())
                          && writeSample (samples.getChildFile ("float.wav"), wav, 32, {})
                          && writeSample (samples.getChildFile ("loop.aif"), aiff, 24, samplerMetadata())
                          && writeSample (samples.getChildFile ("short.flac"), flac, 16, {})
                          && writeSample (samples.getChildFile ("short.ogg"), ogg, 16, {});
    return written ? 0 : 1;
}
