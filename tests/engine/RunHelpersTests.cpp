#include "support/AudioFixtures.h"
#include "support/KitReferences.h"
#include "support/RunInProcess.h"
#include "support/TempFolder.h"

#include "model/BufferedSource.h"
#include "model/SafeXml.h"
#include "model/SettingsFile.h"
#include "model/ZlibDeflater.h"
#include "model/ZlibInflater.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <stdexcept>
#include <vector>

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

    // A run that closed: its closing line counts the kits it placed (those on the disk that
    // were not there before it), every preset on the disk names only samples that are there,
    // and nothing of a run is left beside them.
    void expectClosedAndClean (const RunFixture& fixture, const juce::Array<juce::File>& liveFolders,
                               const juce::Array<juce::File>& kitsBefore = {})
    {
        const auto log = fixture.log();
        const auto closing = log.trimEnd();
        EXPECT_TRUE (closing.endsWith (" PRESETS CREATED!")) << log.getLastCharacters (300);

        // A kit has one name in every format; a kit an earlier run left half made may share it.
        std::set<juce::String> kitNames;

        for (const auto& kit : fixture.kits (liveFolders))
            if (! kitsBefore.contains (kit))
                kitNames.insert (kit.getFileNameWithoutExtension());

        const auto counted = closing.fromLastOccurrenceOf ("\n", false, false)
                                    .upToFirstOccurrenceOf (" PRESETS CREATED!", false, false)
                                    .fromLastOccurrenceOf (" ", false, false).getIntValue();
        EXPECT_EQ (counted, (int) kitNames.size()) << log.getLastCharacters (300);

        auto roots = liveFolders;
        roots.add (fixture.mpcOut.getParentDirectory());
        EXPECT_TRUE (KitReferences::missingSamples (roots).isEmpty()) << KitReferences::missingSamples (roots).joinIntoString ("\n");
        EXPECT_TRUE (fixture.temporariesLeft (liveFolders).isEmpty())
            << fixture.temporariesLeft (liveFolders).joinIntoString ("\n");
        EXPECT_TRUE (fixture.copiesNamedByNoKit (liveFolders).isEmpty())
            << fixture.copiesNamedByNoKit (liveFolders).joinIntoString ("\n") << "\n" << log.getLastCharacters (600);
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

// A framework stream or buffer that cannot have its memory would hang or crash the run; ours
// throw instead, at the first use or half way through the run, on the worker or on a helper:
// the run ends as an error, the kits in hand leave nothing, and the next run works.
TEST_F (RunHelpersInRun, aStreamOrBufferShortOfMemoryEndsTheRunWithAnErrorAndNothingLeftBehind)
{
    struct Case
    {
        const char* what;
        std::function<void (int)> failAfter;
        int successes;
        bool sitala; // else the first compressor is Live's preset's
    };

    // The templates are read once, at the first run.
    const Case cases[] = { { "decompressor set-up, templates", ZlibInflater::failSetUpAfter, 0, true },
                           { "compressor set-up, first", ZlibDeflater::failSetUpAfter, 0, true },
                           { "compressor set-up, later", ZlibDeflater::failSetUpAfter, 20, true },
                           { "compressor set-up, Live's preset", ZlibDeflater::failSetUpAfter, 0, false },
                           { "read buffer, first", BufferedSource::failBufferAfter, 0, true },
                           { "read buffer, later", BufferedSource::failBufferAfter, 150, true } };

    fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("hits", 64, "Hit"));
    fixture->enableAllFormatsWithCopies();
    startWorker();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fixture->options().setProperty (iExportTotal, "6", nullptr);
        fixture->options().setProperty (iSitalaEnable, c.sitala ? "1" : "0", nullptr);

        const auto kitsBefore = fixture->kitsByFormat (liveFolders());
        c.failAfter (c.successes);
        runOnce();
        c.failAfter (-1);

        const auto kits = worker->kitCount.load();
        EXPECT_LT (kits, 6);
        EXPECT_TRUE (worker->lastRunClosed.load());
        EXPECT_TRUE (fixture->log().endsWith ("\n>> The run was ended by an error: std::bad_alloc\n"
                                              "\nEnded by an error. " + juce::String (kits) + " PRESETS CREATED!\n"))
            << fixture->log().getLastCharacters (300);

        const auto onDisk = fixture->kitsByFormat (liveFolders());

        for (const auto* format : { "xpm", "adg", "speedkit", "taldrum", "sitala" })
            EXPECT_EQ (kitsOf (onDisk, format) - kitsOf (kitsBefore, format),
                       c.sitala || juce::String (format) != "sitala" ? kits : 0) << format;

        EXPECT_TRUE (fixture->temporariesLeft (liveFolders()).isEmpty())
            << fixture->temporariesLeft (liveFolders()).joinIntoString ("\n");
        EXPECT_TRUE (fixture->copiesNamedByNoKit (liveFolders()).isEmpty())
            << fixture->copiesNamedByNoKit (liveFolders()).joinIntoString ("\n");

        auto roots = liveFolders();
        roots.add (fixture->mpcOut.getParentDirectory());
        EXPECT_TRUE (KitReferences::missingSamples (roots).isEmpty()) << KitReferences::missingSamples (roots).joinIntoString ("\n");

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

// Real-sized samples (drum hits and three 40 MiB recordings) in five formats, copied and
// embedded, in a process whose address space runs out wherever it may. No run hangs. A run
// that ends by itself closes, leaving neither a temporary file nor a sample copy that no kit
// names. The framework's containers do not report an allocation that failed, and one of
// them may end the program by a signal instead, as a kill would: then every kit on disk is
// whole, and the next run, with all the memory it wants, closes counting the kits it made
// and cleans up after it.
TEST (RunHelpersUnderAMemoryCap, runsShortOfMemoryEndWithTheirClosingLineAndLeaveNoUnnamedCopy)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs the whole address space";
   #endif

    const auto library = TempFolder::create ("memory-cap");
    const auto hits = library.getChildFile ("hits"), large = library.getChildFile ("large");

    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (AudioFixtures::write (hits.getChildFile ("Hit " + juce::String (i + 1) + ".wav"),
                                           AudioFixtures::Kind::wav, 44100.0, 2, 22050 * (i + 1)));

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (AudioFixtures::write (large.getChildFile ("Take " + juce::String (i + 1) + ".wav"),
                                           AudioFixtures::Kind::wav, 44100.0, 2, 10 * 1024 * 1024));

    // glibc reserves 64 MB of address space for each thread's arena, up to eight per core: with
    // two arenas a cap means the same on any machine, from a run that cannot start its threads
    // to one that makes its kits but the last. With glibc's own number, the threads that do
    // start meet the cap at once; they are met again and again.
    struct Cap
    {
        const char* kilobytes;
        const char* arenas;
    };

    std::vector<Cap> caps { { "260000", "2" }, { "290000", "2" } };
    caps.insert (caps.end(), 8, { "256000", "" });

    int endedByThemselves = 0, endedBySignals = 0;

    for (const auto& [capKilobytes, arenas] : caps)
    {
        SCOPED_TRACE (juce::String ("ulimit -v ") + capKilobytes + ", arenas " + arenas);
        RunFixture fixture;
        fixture.setSlot (0, hits, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
        fixture.setSlot (1, large, { 13, 14, 15 });
        fixture.enableAllFormatsWithCopies();
        fixture.options().setProperty (iExportTotal, "3", nullptr);

        SettingsFile::save (fixture.settings, fixture.readSettingsFile());
        const auto result = RunFixture::runProgram ({ "/bin/sh", "-c",
                                                      juce::String ("ulimit -v ") + capKilobytes
                                                          + (*arenas != 0 ? juce::String (" && export MALLOC_ARENA_MAX=") + arenas : "")
                                                          + " && exec \"$0\" --app-data \"$1\"",
                                                      BEATLOOM_RUNNER, fixture.appData.getFullPathName() });

        const juce::Array<juce::File> liveFolders { fixture.home.getMusic() };

        if (result.signal == 0)
        {
            ++endedByThemselves;
            expectClosedAndClean (fixture, liveFolders);
            continue;
        }

        ++endedBySignals;
        SCOPED_TRACE ("ended by signal " + juce::String (result.signal) + ", then run again without a cap");

        for (const auto& kit : fixture.kits (liveFolders))
            EXPECT_NE (SafeXml::parse (RunFixture::kitText (kit)), nullptr) << kit.getFullPathName();

        // The killed run's kits stay; the next run counts only its own.
        const auto kitsOfTheKilledRun = fixture.kits (liveFolders);
        const auto again = fixture.run();
        EXPECT_EQ (again.exitCode, 0) << again.output.getLastCharacters (300);
        expectClosedAndClean (fixture, liveFolders, kitsOfTheKilledRun);
    }

    std::cout << "runs that ended by themselves: " << endedByThemselves << ", by a signal: " << endedBySignals << "\n";
    library.deleteRecursively();
}
