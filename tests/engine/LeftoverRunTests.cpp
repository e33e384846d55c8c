#include "support/AudioFixtures.h"
#include "support/KitReferences.h"
#include "support/RefusedCalls.h"
#include "support/RunFixture.h"

#include "engine/ScanThread.h"
#include "model/FileSearch.h"
#include "model/SettingsFile.h"
#include "model/TemporaryFiles.h"
#include "model/staticIDs.h"
#include "support/EndedProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Kits in three formats, two of them copying their samples and one embedding them, from
    // samples large enough that a kill lands while files are being written.
    struct KitsFixture : RunFixture
    {
        KitsFixture()
        {
            for (const auto& [enable, path, folder] : { std::tuple { iSitalaEnable, iSitalaOutputPath, sitalaOut },
                                                        std::tuple { iSpeedrumEnable, iSpeedrumOutputPath, speedrumOut } })
            {
                folder.createDirectory();
                options().setProperty (enable, "1", nullptr);
                options().setProperty (path, folder.getFullPathName(), nullptr);
            }

            options().setProperty (iEmbedSitalaSamples, "1", nullptr);
            options().setProperty (iNumeric, "1", nullptr);
            options().setProperty (iRandomName, "1", nullptr);
            options().setProperty (iCopySpeedrumSamples, "1", nullptr);
            options().setProperty (iExportTotal, "4", nullptr);

            const auto hits = samples.getChildFile ("hits");

            for (int i = 0; i < 24; ++i)
                AudioFixtures::writeWav (hits.getChildFile ("Hit " + juce::String (i + 1) + ".wav"), 44100.0, 2,
                                         100000 + 5000 * i);

            setSlotForAllPads (0, hits);
        }

        juce::Array<juce::File> kitFolders() const
        {
            return { kitFolder(), sitalaOut.getChildFile ("Beatloom"), speedrumOut.getChildFile ("Beatloom") };
        }

        juce::File sitalaOut { home.getHome().getChildFile ("out/sitala") };
        juce::File speedrumOut { home.getHome().getChildFile ("out/speedrum") };
    };

    // Kits in all five formats copying their samples, Sitala's too rather than embedding them,
    // from samples long enough that the kit's copies take a while: a run killed once a few of
    // the kit's files are there, whole copies that no kit names yet or temporaries, whichever
    // the copies are made as.
    struct KilledRunFixture : RunFixture
    {
        KilledRunFixture()
        {
            enableAllFormatsWithCopies();
            options().setProperty (iEmbedSitalaSamples, "0", nullptr);
            options().setProperty (iCopySitalaSamples, "1", nullptr);
            options().setProperty (iExportTotal, "2", nullptr);

            const auto longHits = samples.getChildFile ("long/hits");

            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE (AudioFixtures::writeWav (longHits.getChildFile ("Long " + juce::String (i + 1) + ".wav"),
                                                      44100.0, 2, 4000000 + 1000 * i));

            setSlotForAllPads (0, longHits);
        }

        // linksRefused: as on a disk without links (FAT, exFAT), where names are held by placeholders.
        Result runWith (bool linksRefused, const Signal& signal = {})
        {
            SettingsFile::save (settings, runFrom.getChildFile ("Settings.xml"));
            const juce::StringArray args { BEATLOOM_RUNNER, "--app-data", runFrom.getFullPathName() };

            if (! linksRefused)
                return runProgram (args, signal);

            juce::StringArray refused { BEATLOOM_REFUSED_CALLS_EXEC, "links" };
            refused.addArray (args);
            return runProgram (refused, signal);
        }

        void runAndKill (bool linksRefused)
        {
            const juce::Array<juce::File> liveFolders { home.getMusic() };
            const auto kitUnderWay = [this, liveFolders]
            {
                return copiesNamedByNoKit (liveFolders).size() + temporariesLeft (liveFolders).size() >= 3;
            };

            killed = runWith (linksRefused, { SIGKILL, "Folder Scan", 0, kitUnderWay });
        }

        // Placeholders under the names of kits' files, and empty files there: what a kill left.
        juce::StringArray placeholders() const
        {
            juce::StringArray found;

            for (const auto& root : { mpcOut.getParentDirectory(), home.getMusic() })
                for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
                    if (! file.getFileName().startsWithChar ('.') && (file.getSize() == 0 || TemporaryFiles::isPlaceholder (file)))
                        found.add (file.getFullPathName());

            return found;
        }

        // The kill ended the run before its closing line, and the run left files behind: with
        // links refused, a placeholder among them.
        bool killedMidRun (bool linksRefused) const
        {
            const juce::Array<juce::File> liveFolders { home.getMusic() };
            return killed.signal == SIGKILL && ! killed.output.contains (" PRESETS CREATED!")
                && copiesNamedByNoKit (liveFolders).size() + temporariesLeft (liveFolders).size() > 0
                && (! linksRefused || ! placeholders().isEmpty());
        }

        // The runs from here on are another user's or another copy of the program's on the same
        // machine, into the same folders: from an application-data folder of their own, which
        // holds none of the killed run's notes.
        void runFromAnotherAppData()
        {
            runFrom = appData.getSiblingFile ("Other");
            appData.getChildFile ("Templates").copyDirectoryTo (runFrom.getChildFile ("Templates"));
            appData.getChildFile ("wordList.txt").copyFileTo (runFrom.getChildFile ("wordList.txt"));
        }

        juce::File runFrom { appData };
        Result killed;
    };

    juce::Array<juce::File> everythingBelow (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
    }

    // The kits' numbers, which must run from 1 without a gap.
    std::vector<int> kitNumbers (const juce::File& folder, const juce::String& extension)
    {
        std::vector<int> numbers;

        for (const auto& file : FileSearch::findPresets (folder, { extension }))
            numbers.push_back (file.getFileName().getIntValue());

        std::sort (numbers.begin(), numbers.end());
        return numbers;
    }
}

TEST (LeftoverRun, killedRunsLeaveNothingBehindTheNextRunKeepsAndNoGapInTheNumbers)
{
    KitsFixture fixture;
    std::random_device device;
    const auto seed = device();
    std::mt19937 random (seed);
    SCOPED_TRACE ("seed " + juce::String ((juce::int64) seed));

    std::set<juce::String> leftBehind; // by the kills, for the record

    for (int run = 0; run < 6; ++run)
    {
        const auto delay = std::uniform_int_distribution<int> (0, 1500) (random);
        const auto result = fixture.run ({}, { SIGKILL, "Folder Scan", delay });
        SCOPED_TRACE ("run " + juce::String (run) + " killed after " + juce::String (delay) + " ms");

        // A run that ended before its kill is fine too.
        EXPECT_TRUE (result.exitCode == 128 + SIGKILL || result.exitCode == 0) << result.exitCode;

        for (const auto& folder : fixture.kitFolders())
            for (const auto& file : everythingBelow (folder))
                if (TemporaryFiles::isOwnName (file.getFileName()))
                    leftBehind.insert (file.getFullPathName());
    }

    // A temporary of a process that has ended, as one killed before these runs leaves it, and
    // one in a sample folder no kit of the next run may copy into.
    const auto ended = endedProcess();
    const auto planted = fixture.kitFolder().getChildFile (temporaryNameOf (ended));
    const auto plantedBelow = fixture.speedrumOut.getChildFile ("Beatloom/Samples/old/" + temporaryNameOf (ended, "fedcba9876543210"));
    ASSERT_TRUE (planted.create().wasOk());
    ASSERT_TRUE (plantedBelow.create().wasOk());

    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("4 PRESETS CREATED!")) << result.output;

    for (const auto& folder : fixture.kitFolders())
    {
        for (const auto& file : everythingBelow (folder))
        {
            const auto name = file.getFileName();
            EXPECT_FALSE (TemporaryFiles::isOwnName (name)) << file.getFullPathName();
            EXPECT_FALSE (! name.startsWithChar ('.') && name.containsIgnoreCase ("_temp")) << file.getFullPathName();
        }
    }

    for (const auto& [folder, extension] : { std::pair { fixture.kitFolders()[0], juce::String ("xpm") },
                                             std::pair { fixture.kitFolders()[1], juce::String ("sitala") },
                                             std::pair { fixture.kitFolders()[2], juce::String ("speedkit") } })
    {
        const auto numbers = kitNumbers (folder, extension);
        ASSERT_GE (numbers.size(), 4u) << extension;

        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ (numbers[i], (int) i + 1) << extension;
    }

    std::cout << "temporaries the kills left: " << leftBehind.size() << "\n";

    // An edit run over the kit folder takes the visible programs alone: a hidden file of their
    // extension, not the program's, is left as it is.
    const auto foreign = fixture.kitFolder().getChildFile (".001 amber brook_temp3f2a.xpm");
    ASSERT_TRUE (foreign.replaceWithText ("<MPCVObject/>"));
    const auto programs = (int) kitNumbers (fixture.kitFolder(), "xpm").size();
    fixture.options().setProperty (iProcessingPanelID, 2, nullptr);
    fixture.options().setProperty (iSourceDirectory, fixture.kitFolder().getFullPathName(), nullptr);
    const auto edited = fixture.run();
    EXPECT_TRUE (edited.output.contains ("Found " + juce::String (programs) + " XPM Files to edit\n")) << edited.output;
    EXPECT_TRUE (edited.output.contains ("\n" + juce::String (programs) + " PRESETS EDITED!")) << edited.output;
    EXPECT_FALSE (fixture.kitFolder().getChildFile ("_bl " + foreign.getFileName()).exists());
    EXPECT_EQ (foreign.loadFileAsString(), "<MPCVObject/>");
}

TEST (LeftoverRun, theRunnerStopsOnTerminationSignalsWithItsClosingLines)
{
    for (const auto signal : { SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signal);
        RunFixture fixture;
        fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 16, "Kick"));
        fixture.options().setProperty (iExportTotal, "100000", nullptr);

        const auto result = fixture.run ({}, { signal, "Exported: ", 0 });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("\nManually Stopped. ")) << result.output.getLastCharacters (300);
        EXPECT_TRUE (result.output.trimEnd().endsWith (" PRESETS CREATED!")) << result.output.getLastCharacters (300);
    }
}

namespace
{
    struct LaterRunCase
    {
        const char* name;
        std::function<void (KilledRunFixture&)> laterSettings;
    };

    // linksRefused: both runs as on a disk without links, where the killed run leaves placeholders.
    void expectLeftoversGone (const LaterRunCase& c, bool linksRefused)
    {
        SCOPED_TRACE (c.name);

        // A kill that lands after the run's closing line, or leaves nothing, tests nothing here;
        // a busy machine may let the run get that far a few times, hardly every time.
        std::unique_ptr<KilledRunFixture> killedRun;
        int attempts = 0;

        while (attempts < 3 && (killedRun == nullptr || ! killedRun->killedMidRun (linksRefused)))
        {
            killedRun = std::make_unique<KilledRunFixture>();
            killedRun->runAndKill (linksRefused);
            ++attempts;
        }

        auto& fixture = *killedRun;
        const juce::Array<juce::File> liveFolders { fixture.home.getMusic() };
        std::cout << c.name << ": " << (fixture.killedMidRun (linksRefused) ? "killed mid-run" : "never killed mid-run") << " in "
                  << attempts << " attempts; copies the kill left: "
                  << fixture.copiesNamedByNoKit (liveFolders).size() << ", temporaries: "
                  << fixture.temporariesLeft (liveFolders).size() << ", placeholders: " << fixture.placeholders().size() << "\n";
        ASSERT_TRUE (fixture.killedMidRun (linksRefused)) << "exit " << fixture.killed.exitCode << "\n" << fixture.killed.output;

        // Samples of a folder of the same name, so that copies go to the same folders, but others.
        fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("short/hits", 4, "Short"));
        fixture.options().setProperty (iExportTotal, "1", nullptr);
        c.laterSettings (fixture);

        const auto result = fixture.runWith (linksRefused);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("\n1 PRESETS CREATED!")) << result.output.getLastCharacters (300);
        EXPECT_TRUE (fixture.placeholders().isEmpty()) << fixture.placeholders().joinIntoString ("\n");

        const juce::Array<juce::File> roots { fixture.mpcOut.getParentDirectory(), fixture.home.getMusic() };
        EXPECT_TRUE (fixture.copiesNamedByNoKit (liveFolders).isEmpty())
            << fixture.copiesNamedByNoKit (liveFolders).joinIntoString ("\n");
        EXPECT_TRUE (fixture.temporariesLeft (liveFolders).isEmpty())
            << fixture.temporariesLeft (liveFolders).joinIntoString ("\n");
        EXPECT_TRUE (KitReferences::missingSamples (roots).isEmpty())
            << KitReferences::missingSamples (roots).joinIntoString ("\n");
    }

    const auto sameSettings = [] (KilledRunFixture&) {};
}

// A run killed while its first kit's samples are being copied, before any preset names them,
// and a later run, into the same folders or not: no copy is left that no kit names, no temporary
// wherever the killed run left one, and every kit names only files that are there.
TEST (LeftoverRun, whatAKilledRunLeftIsGoneAfterTheNextRunWhateverItsSettings)
{
    const LaterRunCase cases[] = {
        { "the same settings", sameSettings },
        { "copies off", [] (KilledRunFixture& f)
          {
              for (const auto& option : { iCopyLiveSamples, iCopySpeedrumSamples, iCopyTalDrumSamples, iCopySitalaSamples,
                                          iEmbedSitalaSamples })
                  f.options().setProperty (option, "0", nullptr);
          } },
        { "another collection", [] (KilledRunFixture& f) { f.options().setProperty (iCollectionName, "Other", nullptr); } },
    };

    for (const auto& c : cases)
        expectLeftoversGone (c, false);
}

// The same on a disk without links, where the killed run held names with empty placeholders:
// none is left, also when the next run is from another application-data folder on the machine.
TEST (LeftoverRun, whatAKilledRunLeftOnADiskWithoutLinksIsGoneAfterTheNextRun)
{
    if (! RefusedCalls::available (RefusedCalls::Refused::links))
        GTEST_SKIP() << "links cannot be refused here (no seccomp filter): a disk without links cannot be stood for";

    const LaterRunCase cases[] = {
        { "links refused, the same settings", sameSettings },
        { "links refused, the next run from another application-data folder",
          [] (KilledRunFixture& f) { f.runFromAnotherAppData(); } },
    };

    for (const auto& c : cases)
        expectLeftoversGone (c, true);
}
