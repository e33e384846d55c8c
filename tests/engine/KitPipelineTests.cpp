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
