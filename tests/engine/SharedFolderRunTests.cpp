#include "support/AudioFixtures.h"
#include "support/KitReferences.h"
#include "support/RunFixture.h"

#include "model/SettingsFile.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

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
