/*
 * Checks that SampleMeasurements answers for a sample only as the file is when measure is called,
 * whatever was learnt by measuring it ahead. The fixture's waitUntilMeasuredAhead lets a test wait
 * until an ahead measurement is held before changing the file, so the later measure cannot lean on
 * timing. Measuring a sample also leaves no ahead measurement held for it.
 */
#include "engine/SampleMeasurements.h"

#include "support/AudioFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
    class SampleMeasurementsTest : public ::testing::Test
    {
    protected:
        ~SampleMeasurementsTest() override  { folder.deleteRecursively(); }

        // Polls hasMeasuredAhead every millisecond for up to ten seconds; the ASSERT fails the
        // test but returns only from this helper, so the caller's loop still goes on.
        void waitUntilMeasuredAhead (const juce::File& file)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

            while (! measurements.hasMeasuredAhead (file) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            ASSERT_TRUE (measurements.hasMeasuredAhead (file));
        }

        juce::File folder = TempFolder::create ("measurements");
        SampleMeasurements measurements;
    };
}

// A sample measured ahead and changed before it is drawn is measured as it is then, its kind
// (a WAV taken as it is, or one to convert) included.
TEST_F (SampleMeasurementsTest, aSampleChangedSinceItWasMeasuredAheadIsMeasuredAgain)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> change;
        bool readable;
        juce::int64 frames;
        double rate;
        bool wav;
    };

    // The untouched fixture WAV measures as 441 frames at 44100 Hz; each change lands after the
    // ahead measurement is held, so any other expected value can only come from reading the file
    // again.
    const Case cases[] = {
        { "unchanged", [] (const juce::File&) {}, true, 441, 44100.0, true },
        { "rewritten longer at another rate", [] (const juce::File& f) { AudioFixtures::writeWav (f, 48000.0, 1, 900); },
          true, 900, 48000.0, true },
        { "rewritten as AIFF", [] (const juce::File& f) { AudioFixtures::write (f, AudioFixtures::Kind::aiff, 44100.0, 1, 500); },
          true, 500, 44100.0, false },
        { "replaced by text", [] (const juce::File& f) { f.replaceWithText ("not audio"); }, false, 0, 0.0, false },
        { "deleted", [] (const juce::File& f) { f.deleteFile(); }, false, 0, 0.0, false },
    };

    for (const auto& c : cases)
    {
        const auto sample = folder.getChildFile (juce::String (c.name) + ".wav");
        ASSERT_TRUE (AudioFixtures::writeWav (sample));

        measurements.measureAhead (sample);
        waitUntilMeasuredAhead (sample);
        c.change (sample);

        const auto measured = measurements.measure (sample);
        EXPECT_EQ (measured.readable, c.readable) << c.name;
        EXPECT_EQ (measured.lengthInSamples, c.frames) << c.name;
        EXPECT_EQ (measured.sampleRate, c.rate) << c.name;
        EXPECT_EQ (measured.wav, c.wav) << c.name;
        // Measuring uses up the ahead measurement in every case, the unchanged one included.
        EXPECT_FALSE (measurements.hasMeasuredAhead (sample)) << c.name;
    }
}

// More samples asked for ahead than are kept: each is still measured right when drawn,
// whether its measurement was kept or dropped.
TEST_F (SampleMeasurementsTest, everySampleAskedForAheadIsMeasuredRightWhenDrawn)
{
    juce::Array<juce::File> samples;

    for (int i = 0; i < 100; ++i)
    {
        samples.add (folder.getChildFile ("Hit " + juce::String (i) + ".wav"));
        // Each length, 100 + i, is distinct, so a measurement handed to the wrong file shows up as
        // a wrong length.
        ASSERT_TRUE (AudioFixtures::writeWav (samples.getLast(), 44100.0, 1, 100 + i));
        // Asked for with no wait between, so by the time each is measured its ahead result may be
        // held, pending or dropped.
        measurements.measureAhead (samples.getLast());
    }

    for (int i = 0; i < samples.size(); ++i)
        EXPECT_EQ (measurements.measure (samples[i]).lengthInSamples, 100 + i) << i;
}
