#include "support/AudioFixtures.h"
#include "support/RunInProcess.h"

#include "model/SettingsFile.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
    class RunHelpersInRun : public RunInProcess
    {
    protected:
        juce::Array<juce::File> liveFolders() const
        {
            return { worker->getLiveKitFolder(), worker->getLiveSampleFolder() };
        }
    };

    int threadsOfThisProcess()
    {
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    int kitsOf (const std::map<juce::String, int>& onDisk, const char* format)
    {
        const auto found = onDisk.find (format);
        return found == onDisk.end() ? 0 : found->second;
    }
}

// Whatever a helper thread's work throws ends the run as an error on the worker: its lines and
// closing line are written, nothing half made stays, and the next run works.
TEST_F (RunHelpersInRun, aHelperWhoseWorkThrowsEndsTheRunWithAnErrorAndNothingLeftBehind)
{
    struct Case
    {
        const char* helper;
        RunHelpers::Work work;
    };

    const Case cases[] = { { "measuring", RunHelpers::Work::measuring },
                           { "checksums", RunHelpers::Work::checksums },
                           { "compression", RunHelpers::Work::compression },
                           { "kit sync", RunHelpers::Work::kitSync } };

    fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("hits", 64, "Hit"));
    fixture->enableAllFormatsWithCopies();
    startWorker();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.helper);
        const juce::String failure ("the " + juce::String (c.helper) + " failed");
        fixture->options().setProperty (iExportTotal, "6", nullptr);

        worker->beforeHelperWork = [&c, failure] (RunHelpers::Work work)
        {
            if (work == c.work)
                throw std::runtime_error (failure.toStdString());
        };

        const auto kitsBefore = fixture->kitsByFormat (liveFolders());
        runOnce();

        const auto kits = worker->kitCount.load();
        EXPECT_TRUE (worker->lastRunClosed.load());
        EXPECT_TRUE (fixture->log().endsWith ("\n>> The run was ended by an error: " + failure + "\n"
                                              "\nEnded by an error. " + juce::String (kits) + " PRESETS CREATED!\n"))
            << fixture->log().getLastCharacters (300);

        const auto onDisk = fixture->kitsByFormat (liveFolders());

        for (const auto* format : { "xpm", "adg", "speedkit", "taldrum", "sitala" })
            EXPECT_EQ (kitsOf (onDisk, format) - kitsOf (kitsBefore, format), kits) << format;

        EXPECT_TRUE (fixture->temporariesLeft (liveFolders()).isEmpty())
            << fixture->temporariesLeft (liveFolders()).joinIntoString ("\n");

        worker->beforeHelperWork = nullptr;
        fixture->options().setProperty (iExportTotal, "1", nullptr);
        runOnce();

        EXPECT_TRUE (fixture->log().endsWith ("\n1 PRESETS CREATED!\n\n\n")) << fixture->log().getLastCharacters (300);
    }
}

// The closing line is written once every thread of the run has ended: the worker waits for the
// message thread while it shows the line, so the threads are counted at that very moment.
TEST_F (RunHelpersInRun, theRunsThreadsHaveEndedWhenItsClosingLineIsShown)
{
    struct ClosingWatch : juce::Value::Listener
    {
        void valueChanged (juce::Value& value) override
        {
            if (value.toString().contains ("PRESETS CREATED!"))
                threadsAtClosing = threadsOfThisProcess();
        }

        int threadsAtClosing = -1;
    };

    fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("hits", 64, "Hit"));
    fixture->enableAllFormatsWithCopies();

    for (const auto* exportTotal : { "3", "40" })
    {
        SCOPED_TRACE (juce::String ("a run of ") + exportTotal);
        fixture->options().setProperty (iExportTotal, exportTotal, nullptr);

        if (worker != nullptr)
            worker->stopAndWait();

        startWorker();

        ClosingWatch watch;
        juce::Value display;
        display.referTo (worker->logger->displayText);
        display.addListener (&watch);

        const auto idle = threadsOfThisProcess();

        runOnce ([&]
        {
            // The second run is stopped while its helpers are busy.
            if (juce::String (exportTotal) == "40")
            {
                ASSERT_TRUE (pumpUntil ([this] { return worker->kitCount.load() >= 1; }));
                worker->requestStop();
            }
        });

        display.removeListener (&watch);
        EXPECT_EQ (watch.threadsAtClosing, idle);
    }
}

// A sample of tens of megabytes in a process whose address space runs out: no signal ends the
// program, the run closes, and no temporary file stays.
TEST (RunHelpersUnderAMemoryCap, aRunShortOfMemoryEndsWithItsClosingLine)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs the whole address space";
   #endif

    for (const auto* capKilobytes : { "450000", "330000" })
    {
        SCOPED_TRACE (juce::String ("ulimit -v ") + capKilobytes);
        RunFixture fixture;
        const auto folder = fixture.samples.getChildFile ("large");
        ASSERT_TRUE (AudioFixtures::write (folder.getChildFile ("Large.wav"), AudioFixtures::Kind::wav, 44100.0, 2,
                                           10 * 1024 * 1024));

        for (int slot = 0; slot < 16; ++slot)
            fixture.setSlotForAllPads (slot, folder);

        const auto sitala = fixture.mpcOut.getSiblingFile ("sitala");
        sitala.createDirectory();
        fixture.options().setProperty (iMpcEnable, "0", nullptr);
        fixture.options().setProperty (iSitalaEnable, "1", nullptr);
        fixture.options().setProperty (iSitalaOutputPath, sitala.getFullPathName(), nullptr);
        fixture.options().setProperty (iEmbedSitalaSamples, "1", nullptr);
        fixture.options().setProperty (iExportTotal, "2", nullptr);

        SettingsFile::save (fixture.settings, fixture.readSettingsFile());
        const auto result = RunFixture::runProgram ({ "/bin/sh", "-c",
                                                      juce::String ("ulimit -v ") + capKilobytes
                                                          + " && exec \"$0\" --app-data \"$1\"",
                                                      BEATLOOM_RUNNER, fixture.appData.getFullPathName() });

        EXPECT_LT (result.exitCode, 128) << result.output;
        const auto log = fixture.log();
        EXPECT_TRUE (log.endsWith (" PRESETS CREATED!\n") || log.endsWith (" PRESETS CREATED!\n\n\n"))
            << log.getLastCharacters (300);
        EXPECT_TRUE (fixture.temporariesLeft ({}).isEmpty()) << fixture.temporariesLeft ({}).joinIntoString ("\n");
    }
}
