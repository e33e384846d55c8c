#include "support/AudioFixtures.h"
#include "support/KitReferences.h"
#include "support/MeetingRuns.h"
#include "support/RefusedCalls.h"
#include "support/RunFixture.h"

#include "model/SettingsFile.h"
#include "model/TemporaryFiles.h"
#include "model/staticIDs.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
    // In a mount namespace of its own, so that the small disk goes when the shell ends: the
    // shared folder becomes a small tmpfs, both runs write into it at once (Live into the
    // library of a home folder on it), and what they left is copied to the folder below the
    // mount, seen through a bind mount made before it.
    // $1 the shared folder, $2 an empty folder, $3 the runner, $4 $5 the runs' app data, $6 megabytes.
    const char* const smallDiskScript = R"(
        mount --bind "$1" "$2" && mount -t tmpfs -o size="$6"m tmpfs "$1" || exit 1
        echo "small disk mounted"
        mkdir "$1/home"
        HOME="$1/home" "$3" --app-data "$4" > /dev/null & first=$!
        HOME="$1/home" "$3" --app-data "$5" > /dev/null & second=$!
        wait $first; echo "run 1 exit $?"
        wait $second; echo "run 2 exit $?"
        cp -a "$1/." "$2/"
    )";

    // What one run's log says it made.
    struct RunRecord
    {
        int closingCount = -1;
        std::map<juce::String, juce::StringArray> exported; // file names by extension
        int kitsExported = 0;                               // kits with at least one preset
    };

    RunRecord readLog (const juce::String& log)
    {
        RunRecord record;
        const auto closing = log.upToLastOccurrenceOf (" PRESETS CREATED!", false, false);

        // "N PRESETS CREATED!" or "Ended by an error. N PRESETS CREATED!"
        if (closing.length() < log.length())
            record.closingCount = closing.fromLastOccurrenceOf (" ", false, false)
                                         .fromLastOccurrenceOf ("\n", false, false).getIntValue();

        // A kit's presets are logged together, before the line that closes the kit.
        auto kitHasPreset = false;

        for (const auto& line : juce::StringArray::fromLines (log))
        {
            if (line.startsWith ("Exported: "))
            {
                const auto name = line.fromFirstOccurrenceOf (": ", false, false);
                record.exported[name.fromLastOccurrenceOf (".", false, false)].add (name);
                kitHasPreset = true;
            }
            else if (line == "Kit Processed Succesfully")
            {
                record.kitsExported += kitHasPreset ? 1 : 0;
                kitHasPreset = false;
            }
        }

        return record;
    }

    // Two runs of thirty kits in all five formats, every format but Live exporting into one
    // folder, each copying its samples, Sitala's too rather than embedding them. Many samples,
    // so that kits keep copying new ones until the disk is full.
    struct SharedFolderRuns : RunFixture
    {
        SharedFolderRuns()
        {
            const auto hits = samples.getChildFile ("hits");

            for (int i = 0; i < 96; ++i)
                AudioFixtures::writeWav (hits.getChildFile ("Hit " + juce::String (i + 1) + ".wav"), 44100.0, 1,
                                         50000 + 1000 * i);

            setSlotForAllPads (0, hits);
            enableAllFormatsWithCopies();

            for (const auto& path : { iMpcOutputPath, iSpeedrumOutputPath, iTalDrumOutputPath, iSitalaOutputPath })
                options().setProperty (path, shared.getFullPathName(), nullptr);

            options().setProperty (iEmbedSitalaSamples, "0", nullptr);
            options().setProperty (iCopySitalaSamples, "1", nullptr);
            options().setProperty (iExportTotal, "30", nullptr);
            SettingsFile::save (settings, readSettingsFile());
            appData.copyDirectoryTo (secondAppData);
            shared.createDirectory();
            below.createDirectory();
        }

        // Both runs at once on a disk of that size; false when none could be mounted.
        bool runOnSmallDisk (int megabytes)
        {
            result = runProgram ({ "/bin/sh", "-c", "exec unshare -m --propagation private /bin/sh -c \"$0\" sh \"$@\"",
                                   smallDiskScript, shared.getFullPathName(), below.getFullPathName(), BEATLOOM_RUNNER,
                                   appData.getFullPathName(), secondAppData.getFullPathName(), juce::String (megabytes) });

            return result.output.contains ("small disk mounted");
        }

        juce::File shared { mpcOut.getSiblingFile ("shared") };
        juce::File below { home.getHome().getChildFile ("below") };
        juce::File secondAppData { appData.getSiblingFile ("Second") };
        Result result;
    };

    // Two runs of thirty kits, at once, into one folder: every format but Live exports there,
    // and Live into the library of the home both share. Each run has a library of its own whose
    // samples bear the other's names, "Hit 1.wav" and on, with other audio: one run's samples
    // are an even number of frames long, the other's odd, so a copy's bytes tell whose it is.
    struct SameNamedSampleRuns : RunFixture
    {
        // caseTwins: the second run's samples' names differ from the first's in case alone.
        SameNamedSampleRuns (bool allFormats, bool caseTwins)
        {
            if (allFormats)
            {
                enableAllFormatsWithCopies();
                options().setProperty (iEmbedSitalaSamples, "0", nullptr);
                options().setProperty (iCopySitalaSamples, "1", nullptr);
            }

            for (const auto& path : { iMpcOutputPath, iSpeedrumOutputPath, iTalDrumOutputPath, iSitalaOutputPath })
                options().setProperty (path, shared.getFullPathName(), nullptr);

            options().setProperty (iExportTotal, "30", nullptr);
            shared.createDirectory();

            for (const auto& [run, folder] : { std::pair { 0, appData }, std::pair { 1, secondAppData } })
            {
                // The same folder name too, so that both runs copy into the same folders.
                const auto hits = samples.getChildFile ("library " + juce::String (run + 1)).getChildFile ("hits");

                for (int i = 0; i < 24; ++i)
                {
                    const auto sample = hits.getChildFile ((run == 1 && caseTwins ? "hit " : "Hit ") + juce::String (i + 1) + ".wav");
                    AudioFixtures::writeWav (sample, 44100.0, 1, 1000 + 2 * i + run);
                    digests[(size_t) run].insert (juce::MD5 (sample).toHexString());
                }

                setSlotForAllPads (0, hits);

                if (run == 1)
                    appData.copyDirectoryTo (folder);

                SettingsFile::save (settings, folder.getChildFile ("Settings.xml"));
            }
        }

        // Both runs at once, met after the first preset each: both mid-run at one moment, and
        // each going on from there while the other writes.
        // linksRefused: as on a disk without links (FAT, exFAT).
        void runBoth (bool linksRefused)
        {
            const juce::StringArray start = linksRefused ? juce::StringArray { BEATLOOM_REFUSED_CALLS_EXEC, "links", BEATLOOM_RUNNER }
                                                         : juce::StringArray { BEATLOOM_RUNNER };
            std::array<juce::StringArray, 2> args { start, start };
            args[0].addArray ({ "--app-data", appData.getFullPathName() });
            args[1].addArray ({ "--app-data", secondAppData.getFullPathName() });
            outcome = MeetingRuns::run (args, "Exported: ", " PRESETS CREATED!");
        }

        // Files in one folder whose names differ in case alone, which a disk that ignores case
        // takes for one; and the placeholders a name was held by, or empty files.
        juce::StringArray caseTwinsAndPlaceholders() const
        {
            juce::StringArray found;

            for (const auto& root : roots())
            {
                std::map<juce::String, juce::StringArray> byFolder;

                for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
                {
                    if (file.getFileName().startsWithChar ('.'))
                        continue;

                    if (file.getSize() == 0 || TemporaryFiles::isPlaceholder (file))
                        found.add (file.getFullPathName() + " is empty or a placeholder");

                    auto& names = byFolder[file.getParentDirectory().getFullPathName()];

                    for (const auto& name : names)
                        if (name.equalsIgnoreCase (file.getFileName()))
                            found.add (file.getFullPathName() + " beside " + name);

                    names.add (file.getFileName());
                }
            }

            return found;
        }

        juce::Array<juce::File> roots() const { return { shared, home.getMusic() }; }

        juce::File shared { mpcOut.getSiblingFile ("shared") };
        juce::File secondAppData { appData.getSiblingFile ("Second") };
        std::set<juce::String> digests[2]; // of each run's samples
        MeetingRuns::Outcome outcome;
    };
}

// Two runs fill one small disk together, each finding the other's sample copies where it
// wants the same sample, and each giving up kits it cannot write whole: whichever kits get
// written, each names only files that are there, and each run counts the kits it left.
TEST (SharedFolderRun, twoRunsFillingOneSmallDiskLeaveNoKitNamingAMissingSample)
{
    // Which kits fail depends on how the runs meet; several disks give more ways to meet.
    for (const auto megabytes : { 10, 16, 24 })
    {
        SCOPED_TRACE (juce::String (megabytes) + " MB");
        SharedFolderRuns fixture;

        if (! fixture.runOnSmallDisk (megabytes))
            GTEST_SKIP() << "no small disk could be mounted in a mount namespace of its own: " << fixture.result.output;

        std::map<juce::String, juce::StringArray> onDisk; // preset file names by extension

        for (const auto& preset : KitReferences::presetsBelow ({ fixture.shared }))
            onDisk[preset.getFileExtension().substring (1)].add (preset.getFileName());

        std::map<juce::String, juce::StringArray> claimed; // by either run
        std::cout << megabytes << " MB:";

        for (const auto& [run, appData] : { std::pair { 1, fixture.appData }, std::pair { 2, fixture.secondAppData } })
        {
            SCOPED_TRACE ("run " + juce::String (run));
            EXPECT_TRUE (fixture.result.output.contains ("run " + juce::String (run) + " exit 0")) << fixture.result.output;

            const auto log = appData.getChildFile ("log.txt").loadFileAsString();
            const auto record = readLog (log);
            EXPECT_EQ (record.closingCount, record.kitsExported) << log.getLastCharacters (300);
            std::cout << " run " << run << " wrote " << record.kitsExported << " kits of 30;";

            for (const auto& [extension, names] : record.exported)
            {
                for (const auto& name : names)
                {
                    EXPECT_TRUE (onDisk[extension].contains (name)) << name << " is not on the disk";
                    EXPECT_FALSE (claimed[extension].contains (name)) << name << " is named by both runs";
                    claimed[extension].add (name);
                }
            }
        }

        std::cout << "\n";

        for (const auto& [extension, names] : onDisk)
            for (const auto& name : names)
                EXPECT_TRUE (claimed[extension].contains (name)) << name << " is named by neither run";

        EXPECT_TRUE (KitReferences::missingSamples ({ fixture.shared }).isEmpty())
            << KitReferences::missingSamples ({ fixture.shared }).joinIntoString ("\n");
        EXPECT_TRUE (fixture.temporariesLeft ({}).isEmpty()) << fixture.temporariesLeft ({}).joinIntoString ("\n");
    }
}

// Two runs at once into one folder, both mid-run at one moment, their samples sharing names
// but not audio, or only in case, make every kit each would make alone, also on a disk without
// links: neither loses a kit to a name the other took, each preset names only files that are
// there and hold its own run's samples, and no two names in a folder differ in case alone.
TEST (SharedFolderRun, twoRunsWhoseSamplesShareNamesKeepEveryKit)
{
    struct Case
    {
        const char* formats;
        bool allFormats;
        std::vector<juce::String> extensions;
        bool caseTwins, linksRefused;
    };

    const std::vector<juce::String> five { "xpm", "adg", "speedkit", "taldrum", "sitala" };
    const Case cases[] = { { "MPC only", false, { "xpm" }, false, false },
                           { "all five formats", true, five, false, false },
                           { "MPC only, names differing in case", false, { "xpm" }, true, false },
                           { "all five formats, names differing in case", true, five, true, false },
                           { "MPC only, links refused", false, { "xpm" }, false, true },
                           { "all five formats, links refused, names differing in case", true, five, true, true } };
    const auto linksRefusable = RefusedCalls::available (RefusedCalls::Refused::links);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.formats);

        if (c.linksRefused && ! linksRefusable)
        {
            std::cout << "links cannot be refused here: \"" << c.formats << "\" skipped\n";
            continue;
        }

        // Runs that never were both mid-run at once test nothing here; a busy machine may keep
        // them apart a few times, hardly every time.
        std::unique_ptr<SameNamedSampleRuns> runs;
        int attempts = 0;

        while (attempts < 3 && (runs == nullptr || ! runs->outcome.met))
        {
            runs = std::make_unique<SameNamedSampleRuns> (c.allFormats, c.caseTwins);
            runs->runBoth (c.linksRefused);
            ++attempts;
        }

        std::cout << c.formats << ": runs " << (runs->outcome.met ? "met" : "did not meet") << " in " << attempts
                  << " attempts\n";

        if (! runs->outcome.met)
        {
            ADD_FAILURE() << "the runs were never both mid-run at once:\n" << runs->outcome.results[0].output << "\n"
                          << runs->outcome.results[1].output;
            continue;
        }

        const auto& fixture = *runs;

        const auto presets = KitReferences::presetsBelow (fixture.roots());
        std::map<juce::File, int> runOf; // each preset a run logged, by the run's index

        for (const auto& [run, appData] : { std::pair { 0, fixture.appData }, std::pair { 1, fixture.secondAppData } })
        {
            SCOPED_TRACE ("run " + juce::String (run + 1));
            EXPECT_EQ (fixture.outcome.results[(size_t) run].exitCode, 0) << fixture.outcome.results[(size_t) run].output;

            const auto log = appData.getChildFile ("log.txt").loadFileAsString();
            const auto record = readLog (log);
            EXPECT_EQ (record.closingCount, 30) << log.getLastCharacters (300);
            EXPECT_EQ (record.kitsExported, 30) << log.getLastCharacters (300);

            for (const auto& extension : c.extensions)
            {
                const auto found = record.exported.find (extension);
                EXPECT_EQ (found == record.exported.end() ? 0 : found->second.size(), 30) << extension;
            }

            for (const auto& [extension, names] : record.exported)
            {
                for (const auto& name : names)
                {
                    auto onDisk = false;

                    for (const auto& preset : presets)
                    {
                        if (preset.getFileName() == name)
                        {
                            onDisk = true;
                            EXPECT_TRUE (runOf.emplace (preset, run).second) << name << " is named by both runs";
                        }
                    }

                    EXPECT_TRUE (onDisk) << name << " is not on the disk";
                }
            }
        }

        juce::StringArray othersAudio;

        for (const auto& preset : presets)
        {
            const auto run = runOf.find (preset);

            if (run == runOf.end())
            {
                ADD_FAILURE() << preset.getFullPathName() << " is named by neither run";
                continue;
            }

            const auto& own = fixture.digests[(size_t) run->second];
            const auto& other = fixture.digests[(size_t) (1 - run->second)];

            for (const auto& sample : KitReferences::samplesNamedBy (preset).value_or (juce::Array<juce::File>()))
            {
                if (! sample.existsAsFile())
                    continue; // missingSamples tells

                if (const auto digest = juce::MD5 (sample).toHexString(); own.count (digest) == 0)
                    othersAudio.add (preset.getFullPathName() + " of run " + juce::String (run->second + 1) + " names "
                                     + sample.getFullPathName()
                                     + (other.count (digest) != 0 ? ", the other run's sample" : ", no sample of either run"));
            }
        }

        EXPECT_TRUE (othersAudio.isEmpty()) << othersAudio.joinIntoString ("\n");

        const juce::Array<juce::File> liveFolders { fixture.home.getMusic() };
        EXPECT_TRUE (KitReferences::missingSamples (fixture.roots()).isEmpty())
            << KitReferences::missingSamples (fixture.roots()).joinIntoString ("\n");
        EXPECT_TRUE (fixture.temporariesLeft (liveFolders).isEmpty())
            << fixture.temporariesLeft (liveFolders).joinIntoString ("\n");
        EXPECT_TRUE (fixture.copiesNamedByNoKit (liveFolders).isEmpty())
            << fixture.copiesNamedByNoKit (liveFolders).joinIntoString ("\n");
        EXPECT_TRUE (fixture.caseTwinsAndPlaceholders().isEmpty()) << fixture.caseTwinsAndPlaceholders().joinIntoString ("\n");
    }
}

// A source folder into which another run is copying: its waiting copy's name is held by a link
// to the copy's temporary (made here by hand, so that no timing decides the case). This run
// takes neither for a sample, makes every kit, and its kits lead to their samples once the
// other run's leftovers are swept.
TEST (SharedFolderRun, anotherRunsWaitingCopyInASourceFolderIsNoSample)
{
    RunFixture fixture;
    const auto folder = fixture.makeSampleFolder ("hits", 3, "Hit");
    const auto waiting = folder.getChildFile ("Waiting.wav");
    const auto temporary = TemporaryFiles::beside (waiting);
    ASSERT_TRUE (AudioFixtures::writeWav (temporary, 44100.0, 1, 777));
    ASSERT_EQ (TemporaryFiles::reserve (waiting, temporary), TemporaryFiles::Reservation::reserved);
    const auto waitingAudio = juce::MD5 (temporary).toHexString();

    // MPC copies its samples; Speedrum names them where they are.
    const auto speedrumOut = fixture.mpcOut.getSiblingFile ("speedrum");
    ASSERT_TRUE (speedrumOut.createDirectory());
    fixture.options().setProperty (iSpeedrumEnable, "1", nullptr);
    fixture.options().setProperty (iSpeedrumOutputPath, speedrumOut.getFullPathName(), nullptr);
    fixture.options().setProperty (iExportTotal, "5", nullptr);
    fixture.setSlotForAllPads (0, folder);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("\nFolder Scan: 16 Folders - found 3 Audio Files\n")) << result.output;

    const auto record = readLog (fixture.log());
    EXPECT_EQ (record.closingCount, 5) << result.output.getLastCharacters (300);
    EXPECT_EQ (record.kitsExported, 5) << result.output.getLastCharacters (300);

    const juce::Array<juce::File> roots { fixture.mpcOut.getParentDirectory() };
    std::map<juce::String, int> presetsByFormat;
    juce::StringArray namingTheWaitingCopy;

    for (const auto& preset : KitReferences::presetsBelow (roots))
    {
        ++presetsByFormat[preset.getFileExtension().substring (1)];

        for (const auto& sample : KitReferences::samplesNamedBy (preset).value_or (juce::Array<juce::File>()))
            if (sample.getFileName() == waiting.getFileName() || sample.getFileName() == temporary.getFileName()
                 || (sample.existsAsFile() && juce::MD5 (sample).toHexString() == waitingAudio))
                namingTheWaitingCopy.add (preset.getFileName() + " names " + sample.getFullPathName());
    }

    EXPECT_EQ (presetsByFormat["xpm"], 5);
    EXPECT_EQ (presetsByFormat["speedkit"], 5);
    EXPECT_TRUE (namingTheWaitingCopy.isEmpty()) << namingTheWaitingCopy.joinIntoString ("\n");

    // As the other run's sweep would leave the folder.
    ASSERT_TRUE (waiting.deleteFile());
    ASSERT_TRUE (temporary.deleteFile());

    EXPECT_TRUE (KitReferences::missingSamples (roots).isEmpty())
        << KitReferences::missingSamples (roots).joinIntoString ("\n");
}
