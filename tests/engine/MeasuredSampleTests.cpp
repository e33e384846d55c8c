/*
 * Drives one ScanThread run at a time from a message-thread fixture, through a sampleMeasured hook
 * that is called with each drawn sample once it is measured. From inside that hook the tests
 * change a sample on the disk (cut short, swapped, or turned into a folder) or delete the kit
 * folder, then read the outputs back. prepare must come before each run: it stops any earlier
 * worker, builds a fresh RunFixture with an embedding Sitala kit and two samples, and runOnce
 * starts the worker and pumps until a run is counted finished. The expect helpers parse the MPC
 * program and the Sitala archive and compare the lengths and checksums they record with the bytes
 * actually written.
 */
#include "support/AudioFixtures.h"
#include "support/MessageThread.h"
#include "support/RunFixture.h"

#include "engine/ScanThread.h"
#include "model/staticIDs.h"

#include <juce_cryptography/juce_cryptography.h>
#include <gtest/gtest.h>

namespace
{
    // Frame count as the JUCE WAV reader sees it, or -1 when the file does not open as WAV, so a
    // comparison fails instead of dereferencing null.
    juce::int64 framesOf (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    // The same for an archive entry's bytes; the stream points at `bytes` without copying them,
    // which holds since the reader is gone by the return.
    juce::int64 framesOf (const juce::MemoryBlock& bytes)
    {
        juce::WavAudioFormat wav;
        const std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    // A sample changed between its measurement and its use: cut short, replaced by another
    // sample, replaced by a folder.
    enum class Change { truncated, replaced, folder };

    // An ASSERT here only returns from this function, not from the test that called it.
    void change (const juce::File& sample, Change how)
    {
        switch (how)
        {
            case Change::truncated:
                // Overwritten with 120 mono frames, far fewer than the 5000 or 6000 it was
                // measured with.
                ASSERT_TRUE (AudioFixtures::writeWav (sample, 44100.0, 1, 120));
                break;

            case Change::replaced:
            {
                // Written beside the sample and moved over it, so the same name ends up holding
                // other content: 22050 Hz, stereo, 777 frames.
                const auto other = sample.getSiblingFile ("other.tmpwav");
                ASSERT_TRUE (AudioFixtures::writeWav (other, 22050.0, 2, 777));
                ASSERT_TRUE (other.moveFileTo (sample));
                break;
            }

            case Change::folder:
                // A directory under the sample's name, which cannot be read as audio.
                ASSERT_TRUE (sample.deleteFile());
                ASSERT_TRUE (sample.createDirectory());
                break;
        }
    }

    class MeasuredSampleRun : public MessageThread
    {
    protected:
        // The worker is stopped before MessageThread's own TearDown runs.
        void TearDown() override
        {
            finish();
            MessageThread::TearDown();
        }

        // A fresh settings folder and samples, for one run.
        void prepare()
        {
            // The worker was associated with the old fixture's settings, so it stops before that
            // fixture is replaced.
            finish();
            fixture = std::make_unique<RunFixture>();
            sitalaOut = fixture->home.getHome().getChildFile ("out/sitala");
            sitalaOut.createDirectory();
            fixture->options().setProperty (iSitalaEnable, "1", nullptr);
            fixture->options().setProperty (iSitalaOutputPath, sitalaOut.getFullPathName(), nullptr);
            fixture->options().setProperty (iEmbedSitalaSamples, "1", nullptr);
            // One kit, so the expect helpers find exactly one program and one archive.
            fixture->options().setProperty (iExportTotal, "1", nullptr);

            // Two samples for two pads, each drawn once.
            folder = fixture->samples.getChildFile ("hits");
            // Different lengths, so a pad that got the other sample's length shows up as a
            // mismatch.
            AudioFixtures::writeWav (folder.getChildFile ("A.wav"), 44100.0, 1, 5000);
            AudioFixtures::writeWav (folder.getChildFile ("B.wav"), 44100.0, 1, 6000);
            fixture->setSlot (0, folder, { 0, 1 });
        }

        void finish()
        {
            // Waits for the thread to stop before it is destroyed; the worker goes before the
            // fixture it was given.
            if (worker != nullptr)
                worker->stopAndWait();

            worker.reset();
            fixture.reset();
        }

        // One run, calling `measured` with each drawn sample once it is measured.
        void runOnce (std::function<void (const juce::File&)> measured)
        {
            // A new worker each run, with empty sample lists and fresh GenParams carrying only the
            // hook.
            worker = std::make_unique<ScanThread>();
            worker->associateVT (fixture->settings, fixture->appData);
            worker->genParams = std::make_shared<GenParams>();
            worker->genParams->sampleMeasured = std::move (measured);
            worker->sampleLists = std::make_shared<std::vector<juce::Array<juce::File>>>();
            worker->startThread();
            // The request is set after the thread has started.
            worker->startRequested = true;
            // Pumps the message thread until the worker counts a finished run; the ASSERT ends the
            // test here if the wait fails.
            ASSERT_TRUE (pumpUntil ([this] { return worker->runsFinished.load() > 0; }));
        }

        // One run in which `act` is done to the first sample measured each time a later one is
        // measured: the first sample changes while its kit is still being made. Returns it.
        juce::File runChangingTheFirstSampleLater (std::function<void (const juce::File& first)> act)
        {
            // A default File marks that no sample has been measured yet.
            juce::File first;

            runOnce ([&] (const juce::File& sample)
            {
                // The first callback only records the sample; each later callback for another
                // sample runs `act` on it again, so `act` may run more than once.
                if (first == juce::File())
                    first = sample;
                else if (sample != first)
                    act (first);
            });

            return first;
        }

        // Each pad of the one MPC program that holds a sample: its SliceEnd and the copy beside it.
        void expectProgramAgreesWithItsCopies()
        {
            const auto programs = fixture->programs();
            ASSERT_EQ (programs.size(), 1);
            const auto program = juce::XmlDocument::parse (programs[0]);
            ASSERT_NE (program, nullptr);
            int pads = 0;

            // Instruments under Program, one per pad.
            for (auto* instrument : program->getChildByName ("Program")->getChildByName ("Instruments")->getChildIterator())
            {
                auto* layer = instrument->getChildByName ("Layers")->getChildByName ("Layer");
                const auto name = layer->getChildByName ("SampleName")->getAllSubText();

                // Pads without a sample name are skipped; only the two drawn ones count.
                if (name.isEmpty())
                    continue;

                ++pads;
                // The copy lies in the kit folder under the SampleName plus ".wav".
                const auto copy = fixture->kitFolder().getChildFile (name + ".wav");
                // The recorded SliceEnd must match the copy's frames, whatever the source held
                // when it was first measured.
                EXPECT_EQ (layer->getChildByName ("SliceEnd")->getAllSubText().getLargeIntValue(), framesOf (copy)) << name;
                // Compared with the source as it stands now, after any change.
                EXPECT_TRUE (copy.hasIdenticalContentTo (folder.getChildFile (name + ".wav"))) << name;
            }

            EXPECT_EQ (pads, 2);
        }

        // Each sound of the one Sitala kit that embeds a sample: its sampleEnd and md5 and the entry.
        void expectArchiveAgreesWithItsEntries()
        {
            // The kit is written in a Beatloom folder below the Sitala output path.
            const auto kits = sitalaOut.getChildFile ("Beatloom").findChildFiles (juce::File::findFiles, false, "*.sitala");
            ASSERT_EQ (kits.size(), 1);
            juce::ZipFile zip (kits[0]);
            const std::unique_ptr<juce::InputStream> kitStream (zip.createStreamForEntry (zip.getIndexOfFileName ("kit1.xml")));
            ASSERT_NE (kitStream, nullptr);
            const auto kit = juce::XmlDocument::parse (kitStream->readEntireStreamAsString());
            ASSERT_NE (kit, nullptr);
            int sounds = 0;

            for (auto* sound : kit->getChildByName ("kit")->getChildByName ("sounds")->getChildIterator())
            {
                // An empty internal attribute means the sound embeds no sample.
                const auto internal = sound->getStringAttribute ("internal");

                if (internal.isEmpty())
                    continue;

                ++sounds;
                const std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (zip.getIndexOfFileName (internal)));
                ASSERT_NE (entry, nullptr) << internal;
                juce::MemoryBlock bytes;
                entry->readIntoMemoryBlock (bytes);
                EXPECT_EQ (sound->getStringAttribute ("sampleEnd").getLargeIntValue(), framesOf (bytes)) << internal;
                // The checksum must be that of the entry's bytes, not of the sample as first
                // measured.
                EXPECT_EQ (sound->getStringAttribute ("md5"), juce::MD5 (bytes).toHexString()) << internal;
            }

            EXPECT_EQ (sounds, 2);
        }

        std::unique_ptr<RunFixture> fixture;
        std::unique_ptr<ScanThread> worker;
        juce::File sitalaOut, folder;
    };
}

// The hook changes the first sample measured right away, before anything in the run uses it.
TEST_F (MeasuredSampleRun, aSampleChangedAfterItsMeasurementIsMeasuredAgainOrPassedOver)
{
    for (const auto how : { Change::truncated, Change::replaced, Change::folder })
    {
        SCOPED_TRACE ((int) how);

        prepare();

        // One more sample, for the pad whose sample turns into a folder.
        AudioFixtures::writeWav (folder.getChildFile ("C.wav"), 44100.0, 1, 7000);
        juce::File changed;

        runOnce ([&] (const juce::File& sample)
        {
            // Only the first callback changes a sample.
            if (changed == juce::File())
                change (changed = sample, how);
        });

        EXPECT_TRUE (fixture->log().contains ("1 PRESETS CREATED!")) << fixture->log().getLastCharacters (500);

        // Only the folder case is passed over; the cut or swapped file still reads and goes in
        // with its new length.
        if (how == Change::folder)
            EXPECT_TRUE (fixture->log().contains (">> Passed over, could not be read: " + changed.getFullPathName()));
        else
            EXPECT_FALSE (fixture->log().contains (">> Passed over"));

        expectProgramAgreesWithItsCopies();
        expectArchiveAgreesWithItsEntries();
    }
}

// The Sitala kit's samples are stored at its save: one changed meanwhile is described anew.
TEST_F (MeasuredSampleRun, anEmbeddedSampleChangedBeforeTheKitsSaveIsDescribedAsStored)
{
    for (const auto how : { Change::truncated, Change::replaced })
    {
        SCOPED_TRACE ((int) how);

        prepare();

        // The change happens when the second sample is measured, after the first one's measurement
        // is done.
        const auto first = runChangingTheFirstSampleLater ([&] (const juce::File& changed) { change (changed, how); });

        EXPECT_TRUE (fixture->log().contains ("1 PRESETS CREATED!")) << fixture->log().getLastCharacters (500);
        EXPECT_TRUE (fixture->log().contains ("Sample changed since it was measured, measured again: " + first.getFullPathName()));
        expectArchiveAgreesWithItsEntries();
    }
}

TEST_F (MeasuredSampleRun, aKitWhoseEmbeddedSampleNoLongerReadsIsNotWrittenAndSaysWhy)
{
    prepare();
    // The first sample becomes a folder once the second is measured, so it can no longer be read
    // at the Sitala save.
    const auto first = runChangingTheFirstSampleLater ([&] (const juce::File& changed) { change (changed, Change::folder); });

    EXPECT_TRUE (fixture->log().contains (">> Sitala: ")) << fixture->log().getLastCharacters (800);
    EXPECT_TRUE (fixture->log().contains (first.getFullPathName() + " changed while the kit was made and could not be read again"))
        << fixture->log().getLastCharacters (800);
    // No archive is left in the Beatloom folder.
    EXPECT_TRUE (sitalaOut.getChildFile ("Beatloom").findChildFiles (juce::File::findFiles, false, "*.sitala").isEmpty());
}

// The export folder removed during a kit: the program made again in its place would name a copy
// that is gone.
TEST_F (MeasuredSampleRun, aKitWhoseCopiesAreGoneIsNotPutInPlaceButSaysWhy)
{
    prepare();
    // The whole kit folder, copies included, is deleted once a later sample is measured.
    const auto first = runChangingTheFirstSampleLater ([&] (const juce::File&) { fixture->kitFolder().deleteRecursively(); });

    const auto log = fixture->log();
    // The copy is named after the source file and lies in the kit folder.
    const auto gone = fixture->kitFolder().getChildFile (first.getFileName()).getFullPathName();
    EXPECT_TRUE (log.contains (">> MPC: ")) << log.getLastCharacters (800);
    EXPECT_TRUE (log.contains (" could not be written: its sample " + gone + " is gone\n")) << log.getLastCharacters (800);
    EXPECT_FALSE (log.containsIgnoreCase (".xpm\nWritten Successfully")) << log.getLastCharacters (800);
    // No MPC program is on the disk.
    EXPECT_TRUE (fixture->programs().isEmpty());
    EXPECT_TRUE (log.contains ("\n1 MPC kit not written: its sample " + gone + " is gone\n")) << log.getLastCharacters (800);
    // The Sitala kit is still whole, since it embeds its samples rather than naming copies.
    expectArchiveAgreesWithItsEntries();
}
