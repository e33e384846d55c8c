#include "support/AudioFixtures.h"
#include "support/KitReferences.h"
#include "support/MeetingRuns.h"
#include "support/RefusedCalls.h"
#include "support/RunFixture.h"
#include "support/SanitizedBuild.h"

#include "model/SettingsFile.h"
#include "model/TemporaryFiles.h"
#include "model/staticIDs.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <tuple>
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
        std::map<juce::String, juce::StringArray> drawn;    // each preset's kit's samples, by the preset's file name
    };

    RunRecord readLog (const juce::String& log)
    {
        RunRecord record;
        const auto closing = log.upToLastOccurrenceOf (" PRESETS CREATED!", false, false);

        // "N PRESETS CREATED!" or "Ended by an error. N PRESETS CREATED!"
        if (closing.length() < log.length())
            record.closingCount = closing.fromLastOccurrenceOf (" ", false, false)
                                         .fromLastOccurrenceOf ("\n", false, false).getIntValue();

        // A kit's pads and then its presets are logged together, before the line that closes the
        // kit; a kit started again starts again from its first pad.
        auto kitHasPreset = false;
        juce::StringArray kitSamples;

        for (const auto& line : juce::StringArray::fromLines (log))
        {
            if (line == "Starting Parameter Pad 0")
            {
                kitSamples.clear();
            }
            else if (line.startsWith ("Source Path "))
            {
                kitSamples.addIfNotAlreadyThere (line.fromFirstOccurrenceOf ("Source Path ", false, false));
            }
            else if (line.startsWith ("Exported: "))
            {
                const auto name = line.fromFirstOccurrenceOf (": ", false, false);
                record.exported[name.fromLastOccurrenceOf (".", false, false)].add (name);
                record.drawn[name] = kitSamples;
                kitHasPreset = true;
            }
            else if (line == "Kit Processed Succesfully")
            {
                record.kitsExported += kitHasPreset ? 1 : 0;
                kitHasPreset = false;
                kitSamples.clear();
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

    // A folder of samples and the name its files start with.
    struct Pack
    {
        juce::String folder, prefix;
        int samples;
    };

    // Runs into one folder, each from a library of its own, every format of the row exporting
    // there and copying its samples (Sitala's too, rather than embedding them), and Live into the
    // library of the home they share. Each sample's audio is its own: a copy's bytes tell which
    // sample it is.
    struct SharedFolderKits : RunFixture
    {
        // libraries: each run's packs, each pack in a slot of its own; one library, one run.
        SharedFolderKits (const std::vector<juce::String>& extensions, const std::vector<std::vector<Pack>>& libraries, int kits)
            : runs ((int) libraries.size())
        {
            enableFormats (extensions);
            options().setProperty (iExportTotal, juce::String (kits), nullptr);
            shared.createDirectory();

            for (int run = 0; run < runs; ++run)
            {
                const auto library = samples.getChildFile ("library " + juce::String (run + 1));
                int slot = 0, made = 0;

                for (const auto& pack : libraries[(size_t) run])
                {
                    const auto folder = library.getChildFile ("pack " + juce::String (slot + 1)).getChildFile (pack.folder);

                    // Even lengths in the first run's library, odd in the second's.
                    for (int i = 0; i < pack.samples; ++i, ++made)
                        AudioFixtures::writeWav (folder.getChildFile (pack.prefix + " " + juce::String (i + 1) + ".wav"), 44100.0, 1,
                                                 1000 + 2 * made + run);

                    setSlotForAllPads (slot++, folder);
                }

                const auto folder = appDataOf (run);

                if (run > 0)
                    appData.copyDirectoryTo (folder);

                SettingsFile::save (settings, folder.getChildFile ("Settings.xml"));
            }
        }

        // Each format of the row on, copying its samples into the shared folder; the others off.
        void enableFormats (const std::vector<juce::String>& extensions)
        {
            const auto on = [&extensions] (const char* extension)
            {
                return std::find (extensions.begin(), extensions.end(), extension) != extensions.end() ? "1" : "0";
            };

            for (const auto& [extension, enable, path, copy] : { std::tuple { "xpm", iMpcEnable, iMpcOutputPath, juce::Identifier() },
                                                                 std::tuple { "adg", iLiveEnable, juce::Identifier(), iCopyLiveSamples },
                                                                 std::tuple { "speedkit", iSpeedrumEnable, iSpeedrumOutputPath, iCopySpeedrumSamples },
                                                                 std::tuple { "taldrum", iTalDrumEnable, iTalDrumOutputPath, iCopyTalDrumSamples },
                                                                 std::tuple { "sitala", iSitalaEnable, iSitalaOutputPath, iCopySitalaSamples } })
            {
                options().setProperty (enable, on (extension), nullptr);

                if (path.isValid())
                    options().setProperty (path, shared.getFullPathName(), nullptr);

                if (copy.isValid())
                    options().setProperty (copy, "1", nullptr);
            }

            options().setProperty (iEmbedSitalaSamples, "0", nullptr);
        }

        juce::File appDataOf (int run) const { return run == 0 ? appData : appData.getSiblingFile ("Run " + juce::String (run + 1)); }

        // Every run, two at once met after the first preset each: both mid-run at one moment, and
        // each going on from there while the other writes.
        // linksRefused: as on a disk without links (FAT, exFAT).
        void runAll (bool linksRefused)
        {
            std::array<juce::StringArray, 2> args;

            for (int run = 0; run < runs; ++run)
            {
                if (linksRefused)
                    args[(size_t) run].addArray ({ BEATLOOM_REFUSED_CALLS_EXEC, "links" });

                args[(size_t) run].addArray ({ BEATLOOM_RUNNER, "--app-data", appDataOf (run).getFullPathName() });
            }

            if (runs == 2)
            {
                outcome = MeetingRuns::run (args, "Exported: ", " PRESETS CREATED!");
            }
            else
            {
                outcome.results[0] = runProgram (args[0]);
                outcome.met = true; // a run alone has none to meet
            }
        }

        // Names in one folder, of files or folders, that differ in case alone, which a disk that
        // ignores case takes for one; and the placeholders a name was held by, or empty files.
        juce::StringArray caseTwinsAndPlaceholders() const
        {
            juce::StringArray found;

            for (const auto& root : roots())
            {
                std::map<juce::String, juce::StringArray> byFolder;

                for (const auto& file : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                             juce::File::FollowSymlinks::no))
                {
                    if (file.getFileName().startsWithChar ('.'))
                        continue;

                    if (file.existsAsFile() && (file.getSize() == 0 || TemporaryFiles::isPlaceholder (file)))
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

        const int runs;
        juce::File shared { mpcOut.getSiblingFile ("shared") };
        MeetingRuns::Outcome outcome;
    };

    // The runs, made again while they never were both mid-run at once, which tests nothing here:
    // a busy machine may keep them apart a few times, hardly every time. Nothing when they never met.
    std::unique_ptr<SharedFolderKits> runMeeting (const std::function<std::unique_ptr<SharedFolderKits>()>& make,
                                                  bool linksRefused, const char* row)
    {
        std::unique_ptr<SharedFolderKits> runs;
        int attempts = 0;

        while (attempts < 3 && (runs == nullptr || ! runs->outcome.met))
        {
            runs = make();
            runs->runAll (linksRefused);
            ++attempts;
        }

        if (runs->runs == 2)
            std::cout << row << ": runs " << (runs->outcome.met ? "met" : "did not meet") << " in " << attempts << " attempts\n";

        if (runs->outcome.met)
            return runs;

        ADD_FAILURE() << "the runs were never both mid-run at once:\n" << runs->outcome.results[0].output << "\n"
                      << runs->outcome.results[1].output;
        return {};
    }

    // Every run made every kit in each of the formats, each preset on the disk is one run's, and
    // names only files that are there, each holding the audio of a sample its kit drew and each
    // sample its kit drew held by one; nothing is left that no kit names, and no two names in a
    // folder differ in case alone.
    void expectEveryKitWhole (const SharedFolderKits& fixture, const std::vector<juce::String>& extensions, int kits)
    {
        const auto presets = KitReferences::presetsBelow (fixture.roots());
        std::map<juce::String, juce::StringArray> drawn; // by every run's presets, by their file names

        for (int run = 0; run < fixture.runs; ++run)
        {
            SCOPED_TRACE ("run " + juce::String (run + 1));
            EXPECT_EQ (fixture.outcome.results[(size_t) run].exitCode, 0) << fixture.outcome.results[(size_t) run].output;

            const auto log = fixture.appDataOf (run).getChildFile ("log.txt").loadFileAsString();
            const auto record = readLog (log);
            EXPECT_EQ (record.closingCount, kits) << log.getLastCharacters (300);
            EXPECT_EQ (record.kitsExported, kits) << log.getLastCharacters (300);

            for (const auto& extension : extensions)
            {
                const auto found = record.exported.find (extension);
                EXPECT_EQ (found == record.exported.end() ? 0 : found->second.size(), kits) << extension;
            }

            for (const auto& [name, samples] : record.drawn)
            {
                EXPECT_TRUE (drawn.emplace (name, samples).second) << name << " is named by both runs";

                const auto onDisk = std::any_of (presets.begin(), presets.end(),
                                                 [&name = name] (const juce::File& preset) { return preset.getFileName() == name; });
                EXPECT_TRUE (onDisk) << name << " is not on the disk";
            }
        }

        std::map<juce::String, juce::String> digestOf; // of each sample the runs drew, by its path
        std::map<juce::String, juce::File> sampleOf;   // each sample the runs drew, by its audio's digest
        juce::StringArray otherAudio;

        for (const auto& preset : presets)
        {
            const auto kit = drawn.find (preset.getFileName());

            if (kit == drawn.end())
            {
                ADD_FAILURE() << preset.getFullPathName() << " is named by no run";
                continue;
            }

            std::set<juce::String> wanted;

            for (const auto& sample : kit->second)
            {
                auto& digest = digestOf[sample];

                if (digest.isEmpty())
                    digest = juce::MD5 (juce::File (sample)).toHexString();

                wanted.insert (digest);
                sampleOf[digest] = juce::File (sample);
            }

            std::set<juce::String> held;

            for (const auto& copy : KitReferences::samplesNamedBy (preset).value_or (juce::Array<juce::File>()))
            {
                if (! copy.existsAsFile())
                    continue; // missingSamples tells

                const auto digest = juce::MD5 (copy).toHexString();
                held.insert (digest);

                if (wanted.count (digest) == 0)
                    otherAudio.add (preset.getFullPathName() + " names " + copy.getFullPathName() + ", which holds "
                                    + (sampleOf.count (digest) != 0 ? sampleOf[digest].getFullPathName() : "no sample its kit drew"));
            }

            for (const auto& digest : wanted)
                if (held.count (digest) == 0)
                    otherAudio.add (preset.getFullPathName() + " names no file holding " + sampleOf[digest].getFullPathName());
        }

        EXPECT_TRUE (otherAudio.isEmpty()) << otherAudio.joinIntoString ("\n");

        const juce::Array<juce::File> liveFolders { fixture.home.getMusic() };
        EXPECT_TRUE (KitReferences::missingSamples (fixture.roots()).isEmpty())
            << KitReferences::missingSamples (fixture.roots()).joinIntoString ("\n");
        EXPECT_TRUE (fixture.temporariesLeft (liveFolders).isEmpty())
            << fixture.temporariesLeft (liveFolders).joinIntoString ("\n");
        EXPECT_TRUE (fixture.copiesNamedByNoKit (liveFolders).isEmpty())
            << fixture.copiesNamedByNoKit (liveFolders).joinIntoString ("\n");
        EXPECT_TRUE (fixture.caseTwinsAndPlaceholders().isEmpty()) << fixture.caseTwinsAndPlaceholders().joinIntoString ("\n");
    }

    // Two runs at once, each from a library of its own whose samples bear the other's names,
    // "Hit 1.wav" and on (or those names in another case), with other audio, in folders of the
    // same name, so that both runs copy into the same folders.
    struct SameNamesCase
    {
        const char* name;
        std::vector<juce::String> extensions;
        bool caseTwins;
    };

    // Thirty kits a run; fewer under a sanitizer, where they take minutes.
    constexpr auto sameNamesKits = SanitizedBuild::either (30, 6);

    void expectBothKeepEveryKit (const SameNamesCase& c, bool linksRefused)
    {
        SCOPED_TRACE (c.name);
        const auto make = [&c]
        {
            const std::vector<std::vector<Pack>> libraries { { { "hits", "Hit", 24 } }, { { "hits", c.caseTwins ? "hit" : "Hit", 24 } } };
            return std::make_unique<SharedFolderKits> (c.extensions, libraries, sameNamesKits);
        };

        if (const auto runs = runMeeting (make, linksRefused, c.name))
            expectEveryKitWhole (*runs, c.extensions, sameNamesKits);
    }

    const std::vector<juce::String> allFive { "xpm", "adg", "speedkit", "taldrum", "sitala" };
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
// but not audio, or only in case, make every kit each would make alone: neither loses a kit to a
// name the other took, each preset names only files that are there and hold its own kit's
// samples, and no two names in a folder differ in case alone.
TEST (SharedFolderRun, twoRunsWhoseSamplesShareNamesKeepEveryKit)
{
    const SameNamesCase cases[] = { { "MPC only", { "xpm" }, false },
                                    { "all five formats", allFive, false },
                                    { "MPC only, names differing in case", { "xpm" }, true },
                                    { "all five formats, names differing in case", allFive, true } };

    for (const auto& c : cases)
        expectBothKeepEveryKit (c, false);
}

// The same on a disk without links, where names are held by empty placeholders instead.
TEST (SharedFolderRun, twoRunsWhoseSamplesShareNamesKeepEveryKitOnADiskWithoutLinks)
{
    if (! RefusedCalls::available (RefusedCalls::Refused::links))
        GTEST_SKIP() << "links cannot be refused here (no seccomp filter): a disk without links cannot be stood for";

    const SameNamesCase cases[] = { { "MPC only, links refused", { "xpm" }, false },
                                    { "all five formats, links refused, names differing in case", allFive, true } };

    for (const auto& c : cases)
        expectBothKeepEveryKit (c, true);
}

// Sample folders whose names differ in case alone, "Kicks" and "kicks", in packs whose samples
// share names but not audio, for each format that copies its samples into folders named after
// theirs: in one run's library, or in the libraries of two runs at once that differ in that
// alone. The copies go where a disk that ignores case keeps them apart: no two names in a folder,
// of files or folders, differ in case alone, every kit is made, and each names files that hold
// its own samples.
TEST (SharedFolderRun, sampleFoldersWhoseNamesDifferInCaseAloneKeepEveryKit)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> extensions;
        bool twoRuns;
    };

    const Pack upper { "Kicks", "Kick", 8 }, lower { "kicks", "Kick", 8 };
    const std::vector<juce::String> allFour { "adg", "speedkit", "taldrum", "sitala" };
    const Case cases[] = { { "Live, one run", { "adg" }, false },
                           { "Speedrum, one run", { "speedkit" }, false },
                           { "TAL-Drum, one run", { "taldrum" }, false },
                           { "Sitala, one run", { "sitala" }, false },
                           { "all four, one run", allFour, false },
                           { "Live, two runs", { "adg" }, true },
                           { "Speedrum, two runs", { "speedkit" }, true },
                           { "TAL-Drum, two runs", { "taldrum" }, true },
                           { "Sitala, two runs", { "sitala" }, true },
                           { "all four, two runs", allFour, true } };

    // Enough kits that one run's draw from both folders; fewer under a sanitizer.
    const auto kits = SanitizedBuild::either (10, 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto libraries = c.twoRuns ? std::vector<std::vector<Pack>> { { upper }, { lower } }
                                         : std::vector<std::vector<Pack>> { { upper, lower } };
        const auto make = [&c, &libraries, kits] { return std::make_unique<SharedFolderKits> (c.extensions, libraries, kits); };

        if (const auto runs = runMeeting (make, false, c.name))
            expectEveryKitWhole (*runs, c.extensions, kits);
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
