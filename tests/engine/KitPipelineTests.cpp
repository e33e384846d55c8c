#include "support/KitReferences.h"
#include "support/RunInProcess.h"
#include "support/WriterFixture.h"

#include "engine/KitPipeline.h"
#include "model/staticIDs.h"

#include <atomic>
#include <stdexcept>

namespace
{
    class KitPipelineTest : public WriterFixture
    {
    protected:
        KitPipelineTest()
            : WriterFixture ("pipeline", iOutputSpeedrum, Settings::validated, "source", "export")
        {
        }

        // A kit of one Speedrum preset, saved and on its way to the disk.
        void saveKit (KitPipeline& pipeline, const juce::String& name)
        {
            auto writers = std::make_unique<KitWriters>();
            writers->speedrum = std::make_unique<SpeedrumData>();
            auto& contract = writers->speedrum->contract;
            prepare (contract, WriterContract::createMode, {});

            auto commit = std::make_unique<KitCommit> (writers->contracts());
            commit->holdSaves();
            params->outputName = name;
            const auto target = kitFolder().getChildFile (name + ".speedkit");
            contract.log ("saving " + name);
            contract.reportExport (target, contract.saveData (target, "kit", 3));
            commit->beginCommit();
            pipeline.add (std::move (writers), std::move (commit));
        }
    };

    class KitCommitInRun : public RunInProcess
    {
    protected:
        juce::Array<juce::File> roots() const
        {
            return { fixture->mpcOut.getParentDirectory(), worker->getLiveKitFolder(), worker->getLiveSampleFolder() };
        }

        // The sample copies on the disk: the samples are WAVs, and so is every copy.
        int copiesOnDisk() const
        {
            int copies = 0;

            for (const auto& root : roots())
                copies += root.findChildFiles (juce::File::findFiles, true, "*.wav").size();

            return copies;
        }

        // The files the log's "Exported: " lines name that are not on the disk.
        juce::StringArray exportedButMissing() const
        {
            juce::StringArray onDisk, missing;

            for (const auto& root : roots())
                for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
                    onDisk.add (file.getFileName());

            for (const auto& line : juce::StringArray::fromLines (fixture->log()))
                if (line.startsWith ("Exported: ") && ! onDisk.contains (line.fromFirstOccurrenceOf (": ", false, false)))
                    missing.add (line);

            return missing;
        }
    };
}

// A kit whose commit fails leaves nothing of itself, and the kit after it keeps its lines, in
// their place, and its count.
TEST_F (KitPipelineTest, aKitWhoseCommitFailsLosesNoLaterKitsLinesOrCount)
{
    std::atomic<int> syncs { 0 };
    helpers = std::make_unique<RunHelpers> (StopCheck {}, [&syncs] (RunHelpers::Work work)
    {
        if (work == RunHelpers::Work::kitSync && ++syncs == 1)
            throw std::runtime_error ("the sync failed");
    });

    ASSERT_TRUE (kitFolder().createDirectory());
    std::atomic<int> made { 0 };
    RunReport report (made);
    KitPipeline pipeline (logger, report);

    saveKit (pipeline, "001 kit");
    logger->write ("pads of 002 kit", false);
    saveKit (pipeline, "002 kit");
    logger->write ("pads of 003 kit", false);

    EXPECT_THROW (pipeline.finishAll(), std::runtime_error);
    pipeline.finishAll();

    EXPECT_EQ (made.load(), 1);
    EXPECT_FALSE (kitFolder().getChildFile ("001 kit.speedkit").exists());
    EXPECT_TRUE (kitFolder().getChildFile ("002 kit.speedkit").existsAsFile());
    EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "a temporary file was left";

    const auto lines = logLines();
    const auto pads = lines.indexOf ("pads of 002 kit");
    ASSERT_GE (pads, 0) << logText();
    EXPECT_EQ (lines[pads + 1], "saving 002 kit") << logText();
    EXPECT_EQ (lines[pads + 2], "Exported: 002 kit.speedkit") << logText();
    EXPECT_GT (lines.indexOf ("pads of 003 kit"), lines.indexOf ("Kit Processed Succesfully")) << logText();
}

// A kit whose commit fails after some of its presets are in place takes them back: none of
// them stays, no line names one, and every kit on the disk is counted. The copies that went in
// place with them stay whole: from then on another run's kit may name them.
TEST_F (KitCommitInRun, aKitWhoseCommitFailsHalfWayLeavesNothingAndEveryOtherKitIsCounted)
{
    struct Case
    {
        const char* stage;
        int failingPlacement; // of the run's, one kit after another in five formats; 0 for none
        int kitsBefore;       // finished before the failing one
    };

    // The first case, failing nowhere, tells how many copies a kit makes.
    const Case cases[] = { { "nowhere", 0, 4 },
                           { "after the first kit's first format", 2, 0 },
                           { "after the first kit's third format", 4, 0 },
                           { "after the second kit's first format", 7, 1 },
                           { "after the second kit's third format", 9, 1 } };

    int copiesPerKit = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage);

        renewFixture();

        // Four kits of sixteen samples each share none: each copy is one kit's alone.
        fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("hits", 64, "Hit"));
        fixture->enableAllFormatsWithCopies();
        fixture->options().setProperty (iExportTotal, "4", nullptr);

        startWorker();
        auto placements = std::make_shared<std::atomic<int>> (0);

        worker->beforeHelperWork = [placements, c] (RunHelpers::Work work)
        {
            if (work == RunHelpers::Work::presetPlacement && ++*placements == c.failingPlacement)
                throw std::runtime_error ("the placement failed");
        };

        runOnce();

        // The kit after the failing one is finished too when it was saved before the failure.
        const auto kits = worker->kitCount.load();
        EXPECT_GE (kits, c.kitsBefore);
        EXPECT_LE (kits, c.failingPlacement > 0 ? c.kitsBefore + 1 : 4);

        const auto closing = c.failingPlacement > 0 ? "\n>> The run was ended by an error: the placement failed\n"
                                                      "\nEnded by an error. " + juce::String (kits) + " PRESETS CREATED!\n"
                                                    : "\n4 PRESETS CREATED!\n\n\n";
        EXPECT_TRUE (fixture->log().endsWith (closing)) << fixture->log().getLastCharacters (300);

        const auto onDisk = fixture->kitsByFormat ({ worker->getLiveKitFolder(), worker->getLiveSampleFolder() });

        for (const auto* format : { "xpm", "adg", "speedkit", "taldrum", "sitala" })
        {
            const auto found = onDisk.find (format);
            EXPECT_EQ (found == onDisk.end() ? 0 : found->second, kits) << format;
        }

        if (c.failingPlacement == 0)
            copiesPerKit = copiesOnDisk() / juce::jmax (1, kits);

        EXPECT_GT (copiesPerKit, 0);
        EXPECT_GE (copiesOnDisk(), kits * copiesPerKit);
        EXPECT_LE (copiesOnDisk(), (c.failingPlacement > 0 ? kits + 1 : kits) * copiesPerKit);
        EXPECT_TRUE (exportedButMissing().isEmpty()) << exportedButMissing().joinIntoString ("\n");
        EXPECT_TRUE (KitReferences::missingSamples (roots()).isEmpty())
            << KitReferences::missingSamples (roots()).joinIntoString ("\n");
        EXPECT_TRUE (fixture->temporariesLeft ({ worker->getLiveKitFolder(), worker->getLiveSampleFolder() }).isEmpty());
    }
}
