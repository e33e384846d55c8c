#include "support/AudioFixtures.h"
#include "support/RunInProcess.h"

#include "model/staticIDs.h"
#include "model/utilities.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    // STOP! pressed as a given kit begins, or from a helper thread at a given job: while that
    // kit's pads are drawn, while it is saved, or while the kit before it reaches the disk.
    class StoppingWorker : public ScanThread
    {
    public:
        KitResult makeKit() override
        {
            if (kitsStarted.load() + 1 == stopAsKitBegins)
                stopRequested = true;

            return ScanThread::makeKit();
        }

        int stopAsKitBegins = 0;
    };

    // How many of a program's sixteen pads name a sample.
    int sampledPads (const juce::File& program)
    {
        const auto xml = juce::parseXML (program);
        auto* instruments = xml != nullptr ? xml->getChildByName ("Program") : nullptr;
        instruments = instruments != nullptr ? instruments->getChildByName ("Instruments") : nullptr;
        int sampled = 0;

        for (int pad = 0; instruments != nullptr && pad < 16; ++pad)
        {
            auto* layers = instruments->getChildElement (pad) != nullptr ? instruments->getChildElement (pad)->getChildByName ("Layers") : nullptr;
            auto* layer = layers != nullptr ? layers->getChildByName ("Layer") : nullptr;
            auto* name = layer != nullptr ? layer->getChildByName ("SampleName") : nullptr;
            sampled += name != nullptr && name->getAllSubText().isNotEmpty() ? 1 : 0;
        }

        return sampled;
    }

    // How many of a Sitala kit's sounds hold a sample of the archive.
    int embeddedSounds (const juce::File& kit)
    {
        const auto xml = juce::parseXML (utilities::getXmlStringFromZip (kit, "kit1.xml"));
        int embedded = 0;

        if (xml != nullptr)
            for (auto* sound : xml->getChildByName ("kit")->getChildByName ("sounds")->getChildIterator())
                if (sound->getStringAttribute ("internal").isNotEmpty())
                    ++embedded;

        return embedded;
    }

    class KitInHand : public RunInProcess {};
}

TEST_F (KitInHand, everyKitOnDiskHasAllItsPadsWhereverTheStopLands)
{
    struct Case
    {
        const char* stage;
        int stopAsKitBegins;
        RunHelpers::Work work;
        int atJob; // of that kind, from the run's start; 0 for none
    };

    // A kit whose Sitala archive is saved syncs twice: ahead of the archive, and once saved,
    // while the next kit begins.
    const Case cases[] = { { "before the second kit's first pad", 2, RunHelpers::Work::measuring, 0 },
                           { "while a kit's pads are drawn", 0, RunHelpers::Work::measuring, 40 },
                           { "while a kit's samples are compressed", 0, RunHelpers::Work::compression, 20 },
                           { "during the second kit's save", 0, RunHelpers::Work::kitSync, 3 },
                           { "while the kit before reaches the disk", 0, RunHelpers::Work::kitSync, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage);

        renewFixture();

        fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("hits", 64, "Hit"));
        fixture->enableAllFormatsWithCopies();
        fixture->options().setProperty (iExportTotal, "8", nullptr);

        auto stopping = std::make_unique<StoppingWorker>();
        stopping->stopAsKitBegins = c.stopAsKitBegins;
        auto* raw = stopping.get();
        auto jobs = std::make_shared<std::atomic<int>> (0);

        if (c.atJob > 0)
            stopping->beforeHelperWork = [raw, jobs, c] (RunHelpers::Work work)
            {
                if (work == c.work && ++*jobs == c.atJob)
                    raw->stopRequested = true;
            };

        worker = std::move (stopping);
        bindWorker();
        worker->startThread();
        runOnce();

        const auto kits = worker->kitCount.load();
        EXPECT_GE (kits, 1);
        EXPECT_LT (kits, 8);
        EXPECT_TRUE (fixture->log().endsWith ("\nManually Stopped. " + juce::String (kits) + " PRESETS CREATED!\n"))
            << fixture->log().getLastCharacters (300);

        const juce::Array<juce::File> liveFolders { worker->getLiveKitFolder(), worker->getLiveSampleFolder() };
        const auto onDisk = fixture->kitsByFormat (liveFolders);

        for (const auto* format : { "xpm", "adg", "speedkit", "taldrum", "sitala" })
        {
            const auto found = onDisk.find (format);
            EXPECT_EQ (found == onDisk.end() ? 0 : found->second, kits) << format;
        }

        for (const auto& program : fixture->programs())
            EXPECT_EQ (sampledPads (program), 16) << program.getFileName();

        for (const auto& kit : fixture->mpcOut.getSiblingFile ("sitala").findChildFiles (juce::File::findFiles, true, "*.sitala"))
            EXPECT_EQ (embeddedSounds (kit), 16) << kit.getFileName();

        EXPECT_TRUE (fixture->temporariesLeft (liveFolders).isEmpty()) << fixture->temporariesLeft (liveFolders).joinIntoString ("\n");
    }
}

// A sample large enough for its copy to be stopped half way: the kit it was for leaves none of
// its files, and is not counted.
TEST_F (KitInHand, aKitWhoseLongCopyTheStopEndedIsAbandonedWhole)
{
    const auto folder = fixture->samples.getChildFile ("long");
    const auto frames = (int) (StopCheck::interruptibleFrom / 4) + 4 * 44100;
    ASSERT_TRUE (AudioFixtures::write (folder.getChildFile ("Long Loop.wav"), AudioFixtures::Kind::wav, 44100.0, 2, frames));
    ASSERT_GT (folder.getChildFile ("Long Loop.wav").getSize(), StopCheck::interruptibleFrom);

    fixture->setSlotForAllPads (0, folder);
    fixture->options().setProperty (iExportTotal, "3", nullptr);

    auto stopping = std::make_unique<StoppingWorker>();
    stopping->stopAsKitBegins = 1;
    worker = std::move (stopping);
    bindWorker();
    worker->startThread();
    runOnce();

    EXPECT_EQ (worker->kitCount.load(), 0);
    EXPECT_TRUE (fixture->log().endsWith (">> The kit in hand was abandoned by the stop: none of its files were kept\n"
                                          "\nManually Stopped. 0 PRESETS CREATED!\n"))
        << fixture->log().getLastCharacters (300);
    EXPECT_EQ (fixture->kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
    EXPECT_TRUE (fixture->temporariesLeft ({}).isEmpty()) << fixture->temporariesLeft ({}).joinIntoString ("\n");
}

// A run after one that saved kits, in a collection of its own, whose only kit the stop abandons
// during a long copy or the long compression of an embedded sample: no folder made for that kit
// remains in any format's export folder or Live's library, and its log lines do not name it
// after the earlier run's last kit.
TEST_F (KitInHand, aKitAbandonedDuringALongCopyLeavesNoFolderMadeForItNorAnEarlierKitsName)
{
    struct Case
    {
        const char* stage;
        bool embedSitala; // else Sitala too copies its samples
        bool shortFirstPad; // else the long sample is on every pad
        bool stopAtCompression; // else as the kit begins: at its first long copy
    };

    const Case cases[] = { { "during a pad's long copy, after a pad's short copies", false, true, false },
                           { "during the long sample's compression for Sitala's save", true, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage);

        renewFixture();
        fixture->enableAllFormatsWithCopies();
        fixture->options().setProperty (iEmbedSitalaSamples, c.embedSitala ? "1" : "0", nullptr);
        fixture->options().setProperty (iCopySitalaSamples, "1", nullptr);
        fixture->options().setProperty (iNumeric, "1", nullptr);
        fixture->options().setProperty (iRandomName, "1", nullptr);

        auto stopping = std::make_unique<StoppingWorker>();
        auto* raw = stopping.get();
        worker = std::move (stopping);
        bindWorker();
        worker->startThread();

        // The earlier run: two kits in a collection of their own.
        fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("hits", 8, "Hit"));
        fixture->options().setProperty (iCollectionName, "Earlier", nullptr);
        fixture->options().setProperty (iExportTotal, "2", nullptr);
        runOnce();
        ASSERT_EQ (worker->kitCount.load(), 2);
        const auto earlierPrograms = fixture->mpcOut.getChildFile ("Earlier").findChildFiles (juce::File::findFiles, false, "*.xpm");
        ASSERT_EQ (earlierPrograms.size(), 2);

        // Everything below the export folders and Live's library before the run.
        const juce::Array<juce::File> roots { fixture->mpcOut.getParentDirectory(),
                                              worker->getLiveKitFolder().getParentDirectory(),
                                              worker->getLiveSampleFolder().getParentDirectory() };
        const auto everything = [&roots]
        {
            juce::StringArray paths;

            for (const auto& root : roots)
                for (const auto& entry : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                              juce::File::FollowSymlinks::no))
                    paths.addIfNotAlreadyThere (entry.getFullPathName());

            paths.sort (false);
            return paths.joinIntoString ("\n");
        };
        const auto before = everything();

        // The run: a long sample on every pad, or on all but the first.
        const auto longFolder = fixture->samples.getChildFile ("long");
        const auto frames = (int) (StopCheck::interruptibleFrom / 4) + 4 * 44100;
        ASSERT_TRUE (AudioFixtures::write (longFolder.getChildFile ("Long Loop.wav"), AudioFixtures::Kind::wav, 44100.0, 2, frames));

        for (int slot = 0; slot < 2; ++slot)
            for (int pad = 0; pad < 16; ++pad)
                fixture->folders().getChild (slot).getChild (pad).setProperty (iPadVal, "0", nullptr);

        if (c.shortFirstPad)
        {
            fixture->setSlot (0, fixture->makeSampleFolder ("short", 1, "Short"), { 0 });
            fixture->setSlot (1, longFolder, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
        }
        else
        {
            fixture->setSlotForAllPads (1, longFolder);
        }
        fixture->options().setProperty (iCollectionName, "Later", nullptr);
        fixture->options().setProperty (iExportTotal, "3", nullptr);

        if (c.stopAtCompression)
            worker->beforeHelperWork = [raw] (RunHelpers::Work work)
            {
                if (work == RunHelpers::Work::compression)
                    raw->stopRequested = true;
            };
        else
            raw->stopAsKitBegins = 1;

        runOnce();

        const auto log = fixture->log();
        EXPECT_EQ (worker->kitCount.load(), 0);
        EXPECT_TRUE (log.endsWith (">> The kit in hand was abandoned by the stop: none of its files were kept\n"
                                   "\nManually Stopped. 0 PRESETS CREATED!\n"))
            << log.getLastCharacters (300);
        EXPECT_EQ (everything(), before);

        for (const auto& program : earlierPrograms)
            EXPECT_FALSE (log.contains ("Filename " + program.getFileNameWithoutExtension() + "\n")) << log;
    }
}
