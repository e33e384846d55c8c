/*
 * Runs kit-making end to end. Each test gives RunFixture its own home folder, sample folders and
 * settings, starts the runner through run or runProgram, and checks the console output, log.txt
 * and the files left in the export folders. parseKits reads the log back into per-pad records, so
 * a test can compare what a run says it drew with what the written .xpm program holds. The
 * RunInProcess tests instead drive a ScanThread in this process and pump the message thread
 * meanwhile, which lets them change settings, request a stop or throw at chosen moments of a run.
 */
#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/MessageThread.h"
#include "support/RunFixture.h"
#include "support/RunInProcess.h"

#include "engine/ScanThread.h"
#include "model/SettingsFile.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <string>

#include <sys/stat.h>

namespace
{
    // What the log records for one pad of one kit.
    struct PadRecord
    {
        // -1 in pad, numSamples and the three parameters marks a value the log never gave; empty
        // stays true until a "source path: " line shows that the pad drew a sample.
        int pad = -1;
        bool empty = true;
        juce::String sourcePath, fileName;
        juce::int64 numSamples = -1;
        double pan = -1.0, vol = -1.0, rel = -1.0;
    };

    using KitRecord = std::vector<PadRecord>;

    // Reads the per-pad lines of log.txt back into one record per pad, grouped by kit.
    std::vector<KitRecord> parseKits (const juce::String& log)
    {
        const auto lines = juce::StringArray::fromLines (log);
        std::vector<KitRecord> kits;

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto& line = lines.getReference (i);

            // A kit begins with its pad 0 line, so that line opens a new kit and every later pad
            // line joins the last kit opened.
            if (line.startsWith ("Starting Parameter Pad "))
            {
                PadRecord record;
                record.pad = line.fromLastOccurrenceOf (" ", false, false).getIntValue();

                if (record.pad == 0)
                    kits.emplace_back();

                kits.back().push_back (record);
            }
            else if (kits.empty() || kits.back().empty())
            {
                // Lines before the first pad line, such as the run's header, belong to no pad and
                // are skipped.
                continue;
            }
            else if (line.startsWith ("source path: "))
            {
                kits.back().back().empty = false;
                kits.back().back().sourcePath = line.fromFirstOccurrenceOf ("source path: ", false, false);
            }
            else if (line.startsWith ("Number of Samples:"))
            {
                // Takes everything after the colon, so "Number of Samples: 441" gives 441.
                kits.back().back().numSamples = line.fromFirstOccurrenceOf (":", false, false).getLargeIntValue();
            }
            else if (line == "Generated Parameters" && i + 6 < lines.size())
            {
                // The values sit at fixed distances below this heading: Filename two lines on, Pan
                // four, Vol five and Rel six. The check i + 6 < size keeps all of them inside the
                // log.
                auto& record = kits.back().back();
                record.fileName = lines[i + 2].fromFirstOccurrenceOf ("Filename ", false, false);
                record.pan = lines[i + 4].fromFirstOccurrenceOf ("Pan ", false, false).getDoubleValue();
                record.vol = lines[i + 5].fromFirstOccurrenceOf ("Vol ", false, false).getDoubleValue();
                record.rel = lines[i + 6].fromFirstOccurrenceOf ("Rel ", false, false).getDoubleValue();
            }
        }

        return kits;
    }

    // The source paths of the pads that got a sample, kit by kit, pad by pad.
    juce::StringArray sourcePaths (const juce::String& log)
    {
        // Pads that drew nothing are left out, so the list holds one path per sampled pad, in log
        // order.
        juce::StringArray paths;

        for (const auto& kit : parseKits (log))
            for (const auto& pad : kit)
                if (! pad.empty)
                    paths.add (pad.sourcePath);

        return paths;
    }

    std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
    {
        return juce::XmlDocument::parse (file);
    }

    juce::XmlElement* child (juce::XmlElement* parent, const juce::String& path)
    {
        // Walks the path one name at a time, taking the first child of each name; once a step is
        // missing, every later step stays nullptr, so a lookup never dereferences a null element.
        for (const auto& name : juce::StringArray::fromTokens (path, "/", {}))
            parent = parent == nullptr ? nullptr : parent->getChildByName (name);

        return parent;
    }

    juce::String text (juce::XmlElement* parent, const juce::String& path)
    {
        auto* element = child (parent, path);
        // "<missing>" makes a failed comparison show which element was absent, instead of an empty
        // string.
        return element == nullptr ? juce::String ("<missing>") : element->getAllSubText();
    }

    std::vector<juce::XmlElement*> instrumentsOf (juce::XmlElement& program)
    {
        std::vector<juce::XmlElement*> result;

        // The parsed root is the element above Program, so the path starts there; every child of
        // Instruments counts, in document order.
        if (auto* instruments = child (&program, "Program/Instruments"))
            for (auto* element : instruments->getChildIterator())
                result.push_back (element);

        return result;
    }

    // The sample name of an Instrument's first layer, or "<missing>".
    juce::String sampleNameOf (juce::XmlElement* instrument)
    {
        // The first Layer's SampleName, because child takes the first element of each name.
        return text (instrument, "Layers/Layer/SampleName");
    }

    // How many of a program's sixteen pads name a sample.
    int sampledPads (const juce::File& programFile)
    {
        const auto program = readXml (programFile);
        // An unreadable program counts 0.
        const auto instruments = program != nullptr ? instrumentsOf (*program) : std::vector<juce::XmlElement*>();
        int sampled = 0;

        // Only the first 16 Instruments are pads, and a pad whose name is empty or absent is not
        // counted.
        for (size_t pad = 0; pad < 16 && pad < instruments.size(); ++pad)
            if (const auto name = sampleNameOf (instruments[pad]); name.isNotEmpty() && name != "<missing>")
                ++sampled;

        return sampled;
    }

    int occurrences (const juce::String& haystack, const juce::String& needle)
    {
        int count = 0;

        // Each search restarts one character past the last match, so overlapping matches count:
        // "aa" in "aaa" gives 2.
        for (int at = haystack.indexOf (needle); at >= 0; at = haystack.indexOf (at + 1, needle))
            ++count;

        return count;
    }

    juce::File writeSample (const juce::File& file, int numFrames)
    {
        // Mono at 44100 Hz; EXPECT records a failed write and lets the test run on, because ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_TRUE (AudioFixtures::writeWav (file, 44100.0, 1, numFrames)) << file.getFullPathName();
        return file;
    }
}

TEST (CreateRun, writesRequestedKitsWithSamplesBesideThem)
{
    RunFixture fixture;
    const auto folder = fixture.makeSampleFolder ("kicks", 20, "Kick");
    ASSERT_TRUE (AudioFixtures::writeAiff (folder.getChildFile ("Snare.aif"), 44100.0, 2, 300));
    ASSERT_TRUE (AudioFixtures::writeAiff (folder.getChildFile ("Tom.AIFF"), 48000.0, 1, 310));
    // A name beginning "._" is not audio, so 20 kicks + Snare.aif + Tom.AIFF make the 22 found.
    folder.getChildFile ("._Kick 1.wav").replaceWithText ("macOS metadata");
    fixture.setSlotForAllPads (0, folder);
    fixture.options().setProperty (iExportTotal, "3", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("found 22 Audio Files")) << result.output;
    EXPECT_TRUE (result.output.contains ("\n3 PRESETS CREATED!\n")) << result.output;

    // Every sample sits beside the programs as a WAV (the MPC reads no other format) whose
    // frames the pad's slice ends on.
    const auto kitFolder = fixture.mpcOut.getChildFile ("Beatloom");
    EXPECT_EQ (kitFolder.findChildFiles (juce::File::findFiles, false, "*.xpm").size(), 3);
    EXPECT_EQ (kitFolder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 22);
    // 3 programs + 22 WAVs = 25 files: the two AIFFs arrive converted, and nothing else is left
    // beside them.
    EXPECT_EQ (kitFolder.getNumberOfChildFiles (juce::File::findFiles), 25);

    juce::WavAudioFormat wav;

    for (const auto& program : fixture.programs())
    {
        auto xml = readXml (program);
        ASSERT_NE (xml, nullptr);

        const auto instruments = instrumentsOf (*xml);
        ASSERT_GE (instruments.size(), 16u);

        // The first 16 Instruments are the pads, and each names its copy without the extension.
        for (auto* instrument : std::vector<juce::XmlElement*> (instruments.begin(), instruments.begin() + 16))
        {
            const auto copy = kitFolder.getChildFile (sampleNameOf (instrument) + ".wav");
            // The reader owns the stream it is given (true), released from the unique_ptr that
            // createInputStream returns.
            const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (copy.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr) << copy.getFullPathName();
            // SliceEnd must equal the copy's frame count as a juce reader measures it, so each
            // AIFF's frames survive the conversion.
            EXPECT_EQ (text (instrument, "Layers/Layer/SliceEnd"), juce::String (reader->lengthInSamples));
        }
    }
}

TEST (CreateRun, showsHeaderScanExportsAndClosingLineInOrder)
{
    RunFixture fixture;
    // Slot 0 serves only pads 0 and 1, from 3 kicks.
    fixture.setSlot (0, fixture.makeSampleFolder ("kicks", 3, "Kick"), { 0, 1 });
    fixture.options().setProperty (iExportTotal, "2", nullptr);

    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0);

    const auto programs = fixture.programs();
    ASSERT_EQ (programs.size(), 2);

    // A name is 001 or 002, a space, and two of these four words.
    const std::regex kitName ("00[12] (amber|brook|cedar|dune) (amber|brook|cedar|dune)");

    for (const auto& program : programs)
    {
        const auto name = program.getFileNameWithoutExtension();
        EXPECT_TRUE (std::regex_match (name.toStdString(), kitName)) << name;
        EXPECT_NE (name.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false),
                   name.fromLastOccurrenceOf (" ", false, false)) << "the two words come from two entries";
    }

    // The date line is the only part that changes from run to run.
    const juce::String divider ("------------------------");
    // The time line follows the first divider and its newline; it is swapped for <time> below, so
    // the rest can be compared exactly.
    const auto timeStart = result.output.indexOf (divider) + divider.length() + 1;
    const auto timeLine = result.output.substring (timeStart).upToFirstOccurrenceOf ("\n", false, false);
    // Day and hour have no leading zero, then a short month, a four-digit year and a 12-hour clock
    // with am or pm.
    const std::regex dateTime ("([1-9]|[12][0-9]|3[01]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                               "([1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9](am|pm)");
    EXPECT_TRUE (std::regex_match (timeLine.toStdString(), dateTime)) << timeLine;

    const auto music = fixture.home.getMusic().getChildFile ("Ableton/User Library");
    // Everything but the time must match byte for byte. The scan line reports 16 folders and 3
    // files, each Exported line is followed by a blank line, and the closing count by two more.
    const auto expected = "\n" + divider + "\n" + "<time>\n" + divider + "\n"
                        + "Ableton Full Instrument Base: "
                        + music.getChildFile ("Presets/Instruments/Drum Rack").getFullPathName() + "\n"
                        + "Ableton Full Sample Base: " + music.getChildFile ("Samples").getFullPathName() + "\n"
                        + "MPC Export Folder: " + fixture.mpcOut.getFullPathName() + "\n"
                        + "Speedrum Export Folder: \n"
                        + "TAL-Drum Export Folder: \n"
                        + "Sitali Export Folder: \n"
                        + "\nFolder Scan: 16 Folders - found 3 Audio Files\n\n"
                        + "Exported: " + programs[0].getFileName() + "\n\n"
                        + "Exported: " + programs[1].getFileName() + "\n\n"
                        + "\n2 PRESETS CREATED!\n\n\n";

    EXPECT_EQ (result.output.replaceSection (timeStart, timeLine.length(), "<time>"), expected);
}

// A kit is saved while the kits before it still reach the disk: each is still numbered after
// them, and the log still gives each kit's pads before its own export line.
TEST (CreateRun, kitsFollowOneAnotherInTheirNumbersAndInTheLog)
{
    RunFixture fixture;
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("hits", 20, "Hit"));
    fixture.options().setProperty (iExportTotal, "12", nullptr);
    ASSERT_EQ (fixture.run().exitCode, 0);

    struct Kit
    {
        juce::StringArray samples;
        juce::String exported;
    };

    std::vector<Kit> kits;

    for (const auto& line : juce::StringArray::fromLines (fixture.log()))
    {
        // Lines before the first kit are skipped, and each source path and each Exported line go
        // to the kit opened last; only the file name without extension is kept, which is what a
        // pad's SampleName must equal.
        if (line == "Starting Parameter Pad 0")
            kits.emplace_back();
        else if (kits.empty())
            continue;
        else if (line.startsWith ("source path: "))
            kits.back().samples.add (juce::File (line.fromFirstOccurrenceOf (": ", false, false)).getFileNameWithoutExtension());
        else if (line.startsWith ("Exported: "))
            kits.back().exported = line.fromFirstOccurrenceOf (": ", false, false);
    }

    // Twelve pad-0 lines in the log and twelve programs on the disk.
    ASSERT_EQ (kits.size(), 12u);
    EXPECT_EQ (fixture.programs().size(), 12);

    for (size_t k = 0; k < kits.size(); ++k)
    {
        SCOPED_TRACE ("kit " + juce::String ((int) k + 1));
        // Kit k + 1 starts with its number padded to three digits, so the fifth kit's name begins
        // "005 ".
        EXPECT_TRUE (kits[k].exported.startsWith (juce::String ((int) k + 1).paddedLeft ('0', 3) + " ")) << kits[k].exported;

        // The program is looked up by the name its own Exported line gives.
        const auto program = readXml (fixture.kitFolder().getChildFile (kits[k].exported));
        ASSERT_NE (program, nullptr);
        const auto instruments = instrumentsOf (*program);
        ASSERT_GE (instruments.size(), 16u);
        ASSERT_EQ (kits[k].samples.size(), 16);

        // Pad by pad, the program holds the samples in the order the log drew them.
        for (int pad = 0; pad < 16; ++pad)
            EXPECT_EQ (sampleNameOf (instruments[(size_t) pad]), kits[k].samples[pad]) << "pad " << pad;
    }
}

// Two runs at once into the same export folders, from two application-data folders (two users,
// or the window and the headless runner), both choosing the same names: neither replaces a kit
// of the other, and each run's count is the number of files its "Exported: " lines name.
TEST (CreateRun, twoRunsAtOnceIntoTheSameFoldersKeepEveryKit)
{
    struct Case
    {
        const char* naming;
        const char* numeric;
        const char* random;
    };

    // One case names kits by the counter only and the other by words only, so both runs reach for
    // the same names.
    const Case cases[] = { { "counter only", "1", "0" }, { "words only", "0", "1" } };
    // The extensions checked; each must get one file for every kit a run counts.
    const juce::StringArray formats { "xpm", "adg", "speedkit", "taldrum", "sitala" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.naming);
        RunFixture fixture;
        fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("hits", 20, "Hit"));
        fixture.enableAllFormatsWithCopies();
        fixture.options().setProperty (iNumeric, c.numeric, nullptr);
        fixture.options().setProperty (iRandomName, c.random, nullptr);
        fixture.options().setProperty (iExportTotal, "10", nullptr);
        // The settings are saved before the folder is copied, so both runs read the same settings.
        SettingsFile::save (fixture.settings, fixture.readSettingsFile());

        const juce::Array<juce::File> appData { fixture.appData, fixture.appData.getSiblingFile ("Second") };
        // The second application-data folder is a copy of the first, so the runs differ only in
        // which folder they are given.
        ASSERT_TRUE (appData[0].copyDirectoryTo (appData[1]));

        // Each run ends by itself or is ended at runProgram's deadline.
        std::vector<std::future<RunFixture::Result>> running;

        // launch::async starts each run on its own thread straight away, and get() below waits for
        // both.
        for (const auto& folder : appData)
            running.push_back (std::async (std::launch::async, [folder]
            {
                return RunFixture::runProgram ({ BEATLOOM_RUNNER, "--app-data", folder.getFullPathName() });
            }));

        std::vector<RunFixture::Result> results;

        for (auto& run : running)
            results.push_back (run.get());

        std::map<juce::String, juce::StringArray> onDisk; // file names by extension

        // Collects every file of these extensions under both export roots, leaving out names that
        // start with a dot.
        for (const auto& root : { fixture.mpcOut.getParentDirectory(), fixture.home.getMusic() })
            for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
                if (formats.contains (file.getFileExtension().substring (1)) && ! file.getFileName().startsWith ("."))
                    onDisk[file.getFileExtension().substring (1)].add (file.getFileName());

        std::map<juce::String, juce::StringArray> claimed; // by either run, by extension

        for (size_t r = 0; r < results.size(); ++r)
        {
            SCOPED_TRACE ("run " + juce::String ((int) r + 1));
            const auto& result = results[r];
            // Only the last 300 characters are printed, to keep a failure readable.
            EXPECT_EQ (result.exitCode, 0) << result.output.getLastCharacters (300);

            const auto log = appData[(int) r].getChildFile ("log.txt").loadFileAsString();
            // Takes the number just before the last " PRESETS CREATED!", so a log ending "\n10
            // PRESETS CREATED!" gives 10.
            const auto count = log.upToLastOccurrenceOf (" PRESETS CREATED!", false, false)
                                  .fromLastOccurrenceOf ("\n", false, false).getIntValue();
            EXPECT_EQ (count, 10) << log.getLastCharacters (300);

            std::map<juce::String, juce::StringArray> named;

            for (const auto& line : juce::StringArray::fromLines (log))
            {
                if (! line.startsWith ("Exported: "))
                    continue;

                const auto name = line.fromFirstOccurrenceOf (": ", false, false);
                // Grouped by the text after the last dot, so "003 alpha beta.xpm" falls under xpm.
                const auto extension = name.fromLastOccurrenceOf (".", false, false);
                EXPECT_TRUE (onDisk[extension].contains (name)) << name << " is not on the disk";
                // At this point claimed holds only the earlier run's names, so a name found in
                // both logs fails during the second run.
                EXPECT_FALSE (claimed[extension].contains (name)) << name << " is named by both runs";
                // A name logged twice counts once, so the size checked below is the number of
                // distinct files.
                named[extension].addIfNotAlreadyThere (name);
            }

            for (const auto& format : formats)
            {
                // Every format wrote one file for each kit that the closing line counts.
                EXPECT_EQ (named[format].size(), count) << format;
                claimed[format].addArray (named[format]);
            }
        }

        // 10 kits from each of two runs make 20 files per extension, so neither run replaced a
        // file of the other.
        for (const auto& format : formats)
            EXPECT_EQ (onDisk[format].size(), 20) << format;
    }
}

TEST (CreateRun, unusableExportFolderIsReplacedByTheDefault)
{
    struct Case
    {
        const char* name;
        std::function<juce::String (RunFixture&)> path;
        const char* replacedBecause; // nullptr: the setting is kept; empty: it is the default, used silently
    };

    // Four cases end in the default folder; only "a file" keeps its setting, because that path
    // exists but is not a folder.
    const Case cases[] = {
        { "unset", [] (RunFixture&) { return juce::String(); }, "not set" },
        { "relative", [] (RunFixture&) { return juce::String ("relative/out"); }, "not set" },
        { "missing", [] (RunFixture& f)
          {
              return f.home.getHome().getChildFile ("nowhere/mpc").getFullPathName();
          }, "not found" },
        { "the default, not made yet", [] (RunFixture& f)
          {
              return f.home.getDocuments().getChildFile ("Beatloom Output/MPC Programs").getFullPathName();
          }, "" },
        { "a file", [] (RunFixture& f)
          {
              const auto file = f.home.getHome().getChildFile ("not a folder");
              file.replaceWithText ("text");
              return file.getFullPathName();
          }, nullptr }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RunFixture fixture;
        const auto path = c.path (fixture);
        // The path is stored before the run, and the run must print it as given, whatever it does
        // with it next.
        fixture.options().setProperty (iMpcOutputPath, path, nullptr);
        fixture.setSlot (0, fixture.makeSampleFolder ("kicks", 2, "Kick"), { 0 });
        fixture.options().setProperty (iExportTotal, "1", nullptr);

        const auto result = fixture.run();
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains ("\nMPC Export Folder: " + path + "\n")) << result.output;

        // The settings as the run saved them, showing whether the path was kept or replaced.
        const auto stored = fixture.savedSettings().getChildWithName (iPreset).getChildWithName (iOptions)
                                   .getProperty (iMpcOutputPath).toString();
        const auto defaultFolder = fixture.home.getDocuments().getChildFile ("Beatloom Output/MPC Programs");
        const auto programs = defaultFolder.getChildFile ("Beatloom")
                                  .findChildFiles (juce::File::findFiles, false, "*.xpm");

        if (c.replacedBecause != nullptr)
        {
            // Replaced: the default folder is stored and now holds the one program.
            EXPECT_EQ (stored, defaultFolder.getFullPathName());
            EXPECT_EQ (programs.size(), 1);
            // For the default case the reason is "", so *c.replacedBecause != 0 is false and the
            // default is used without a "kits go to" line.
            EXPECT_EQ (result.output.contains ("\nMPC Export Folder " + juce::String (c.replacedBecause)
                                               + " - kits go to " + defaultFolder.getFullPathName() + "\n"),
                       *c.replacedBecause != 0)
                << result.output;
            // "kits go to" appears only when a reason was given.
            EXPECT_EQ (result.output.contains ("kits go to"), *c.replacedBecause != 0) << result.output;
            EXPECT_TRUE (result.output.endsWith ("\n1 PRESETS CREATED!\n\n\n")) << result.output;
        }
        else
        {
            const auto reason = path + " is not a writable folder";
            // Kept: the setting stays as it was, and no program is written anywhere.
            EXPECT_EQ (stored, path);
            EXPECT_TRUE (programs.isEmpty());
            EXPECT_FALSE (result.output.contains ("kits go to")) << result.output;
            EXPECT_FALSE (result.output.contains ("Exported: ")) << result.output;
            // The failure line still numbers the kit 001, even though no Exported line appears.
            EXPECT_TRUE (result.output.contains ("\n>> MPC: 001 ")) << result.output;
            EXPECT_TRUE (result.output.contains (".xpm could not be written: " + reason + "\n")) << result.output;
            // One kit was asked for and its only format failed, so the per-format count, the kit
            // count and 0 written close the output, in that order.
            EXPECT_TRUE (result.output.endsWith ("\n1 MPC kit not written: " + reason + "\n"
                                                 "\n1 kit not written: no file of the kit could be saved\n"
                                                 "\n0 PRESETS CREATED!\n\n\n")) << result.output;
        }
    }
}

TEST (CreateRun, formatThatWritesNothingIsNamedWithItsReason)
{
    RunFixture fixture;
    const auto blocker = fixture.home.getHome().getChildFile ("out/speedrum");
    // A file where the .speedkit folder should be makes that one format unwritable, while .xpm and
    // .taldrum still succeed.
    ASSERT_TRUE (blocker.replaceWithText ("a file where the export folder should be"));
    const auto talDrumOut = fixture.home.getHome().getChildFile ("out/taldrum");
    ASSERT_TRUE (talDrumOut.createDirectory());
    fixture.options().setProperty (iSpeedrumEnable, "1", nullptr);
    fixture.options().setProperty (iSpeedrumOutputPath, blocker.getFullPathName(), nullptr);
    fixture.options().setProperty (iTalDrumEnable, "1", nullptr);
    fixture.options().setProperty (iTalDrumOutputPath, talDrumOut.getFullPathName(), nullptr);
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 4, "Kick"));
    fixture.options().setProperty (iExportTotal, "2", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);

    const auto reason = blocker.getFullPathName() + " is not a writable folder";
    const auto programs = fixture.programs();
    ASSERT_EQ (programs.size(), 2);

    // Each kit says which of its files was written and which was not; the numbers of a
    // format's names count that format's files.
    for (const auto& program : programs)
    {
        const auto name = program.getFileNameWithoutExtension();
        EXPECT_TRUE (result.output.contains ("\nExported: " + name + ".xpm\n")) << result.output;
        EXPECT_TRUE (result.output.contains ("\nExported: " + name + ".taldrum\n")) << result.output;
        // The .taldrum file lands in the same named subfolder of its export folder that the
        // programs use.
        EXPECT_TRUE (talDrumOut.getChildFile ("Beatloom/" + name + ".taldrum").existsAsFile());
    }

    // Both kits' failures carry 001, and group 1 captures each reason for the comparison below.
    const std::regex failed ("\n>> Speedrum: 001 [a-z]+ [a-z]+\\.speedkit could not be written: ([^\n]*)\n");
    const auto output = result.output.toStdString();
    std::vector<std::string> reasons;

    for (std::sregex_iterator match (output.begin(), output.end(), failed), end; match != end; ++match)
        reasons.push_back ((*match)[1]);

    // Two kits give two failure lines, each with the same reason.
    EXPECT_EQ (reasons, std::vector<std::string> (2, reason.toStdString())) << result.output;
    EXPECT_FALSE (result.output.contains (".speedkit\n")) << result.output;
    // The closing lines count the unwritten .speedkit files, yet both kits count as created
    // through their other formats.
    EXPECT_TRUE (result.output.endsWith ("\n2 Speedrum kits not written: " + reason + "\n"
                                         "\n2 PRESETS CREATED!\n\n\n")) << result.output;
}

TEST (CreateRun, stopRequestEndsTheRunAfterTheKitInHand)
{
    struct Case
    {
        const char* exportTotal;
        const char* option;
        int kitsBeforeStop;
        bool closingLineShown;
    };

    // Quitting drops the display updates once the worker is asked to exit; log.txt still closes.
    const Case cases[] = { { "5", "--stop-after", 2, true },
                           { "-1", "--stop-after", 3, true },
                           { "5", "--quit-after", 2, false } };

    // In the second case "-1" sets no fixed count, so only the stop ends that run.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.option) + " in a run of " + c.exportTotal);
        RunFixture fixture;
        fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 40, "Kick"));
        // 40 kicks on all sixteen pads, enough for several kits.
        fixture.options().setProperty (iExportTotal, c.exportTotal, nullptr);

        const auto result = fixture.run ({ c.option, juce::String (c.kitsBeforeStop) });

        // The runner sees a kit begun at the next line shown, which may come once the next kit
        // has begun too: lines wait while the kits before reach the disk.
        const auto kits = fixture.programs().size();
        EXPECT_GE (kits, c.kitsBeforeStop);
        EXPECT_LE (kits, c.kitsBeforeStop + 1);
        // The count is whichever of the two the runner actually wrote, taken from the programs on
        // the disk.
        const auto closing = "\nManually Stopped. " + juce::String (kits) + " PRESETS CREATED!\n";

        EXPECT_EQ (result.exitCode, 0);
        EXPECT_TRUE (fixture.log().endsWith (closing)) << fixture.log().getLastCharacters (200);

        if (c.closingLineShown)
        {
            EXPECT_TRUE (result.output.endsWith ("\n" + closing)) << result.output;
        }
    }
}

TEST (CreateRun, runEndsByItselfWhenNothingIsLeftToDraw)
{
    // Sixteen one-file slots are all used through by the first kit.
    for (const auto* exportTotal : { "5", "-1" })
    {
        SCOPED_TRACE (exportTotal);
        RunFixture fixture;

        // Slot i holds one file and serves only pad i, so each pad has exactly one file to draw.
        for (int slot = 0; slot < 16; ++slot)
            fixture.setSlot (slot, fixture.makeSampleFolder ("slot" + juce::String (slot), 1,
                                                             "Hit" + juce::String (slot)), { slot });

        fixture.options().setProperty (iExportTotal, exportTotal, nullptr);

        const auto result = fixture.run();
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_TRUE (result.output.endsWith ("\n\n1 PRESETS CREATED!\n\n\n")) << result.output;

        const auto programs = fixture.programs();
        ASSERT_EQ (programs.size(), 1);

        auto program = readXml (programs[0]);
        ASSERT_NE (program, nullptr);
        const auto instruments = instrumentsOf (*program);

        // makeSampleFolder names its files with the prefix, a space and a number from 1, so slot
        // 3's only sample is "Hit3 1".
        for (int pad = 0; pad < 16; ++pad)
            EXPECT_EQ (sampleNameOf (instruments[(size_t) pad]), "Hit" + juce::String (pad) + " 1");
    }
}

TEST (CreateRun, runWithoutSamplesForAnyPadWritesNoKitAndSaysWhy)
{
    struct Case
    {
        const char* name;
        std::function<void (RunFixture&)> setUp;
    };

    // Three ways to have no sample for any pad: no slot at all, a slot assigned to no pad, and
    // assigned slots whose folders are empty or missing while the filled slot serves no pad.
    const Case cases[] = {
        { "no folder loaded", [] (RunFixture&) {} },
        { "folder loaded, no pad assigned", [] (RunFixture& f)
          {
              f.setSlot (3, f.makeSampleFolder ("kicks", 4, "Kick"), {});
          } },
        { "every assigned folder empty", [] (RunFixture& f)
          {
              const auto empty = f.samples.getChildFile ("empty");
              // A folder that holds only a text file counts as empty.
              empty.getChildFile ("notes.txt").create();
              f.setSlotForAllPads (0, empty);
              // A slot whose folder does not exist, serving pad 2.
              f.setSlot (1, f.samples.getChildFile ("missing"), { 2 });
              f.setSlot (2, f.makeSampleFolder ("kicks", 4, "Kick"), {});
          } },
    };

    for (const auto& c : cases)
    {
        for (const auto* exportTotal : { "3", "-1" })
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + exportTotal);
            RunFixture fixture;
            c.setUp (fixture);
            fixture.options().setProperty (iExportTotal, exportTotal, nullptr);

            const auto result = fixture.run();
            // The output ends with the hint right after the scan line, so no kit line and no
            // closing count follow it.
            EXPECT_TRUE (result.output.endsWith (" Audio Files\n\nNo samples: load folders on the FOLDERS page and "
                                                 "assign them to pads\n")) << result.output;
            // No kit folder is made when nothing can be drawn.
            EXPECT_FALSE (fixture.kitFolder().exists());
            EXPECT_FALSE (fixture.log().contains ("Starting Parameter Pad"));
        }
    }
}

TEST (CreateRun, slotGivesEverySampleOncePerPassAndReshufflesAfterIt)
{
    RunFixture fixture;
    const auto folder = fixture.makeSampleFolder ("snares", 3, "Snare");
    fixture.setSlot (0, folder, { 0 });
    // One pad, three snares, seven kits: the slot's passes are kits 1-3 and 4-6, and kit 7 begins
    // a third.
    fixture.options().setProperty (iExportTotal, "7", nullptr);

    ASSERT_EQ (fixture.run().exitCode, 0);
    EXPECT_EQ (fixture.programs().size(), 7);

    const auto paths = sourcePaths (fixture.log());
    ASSERT_EQ (paths.size(), 7);

    std::set<juce::String> all;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.wav"))
        all.insert (file.getFullPathName());

    for (int pass = 0; pass < 2; ++pass)
    {
        // Each full pass uses all three files once, in any order.
        const std::set<juce::String> used (paths.begin() + pass * 3, paths.begin() + pass * 3 + 3);
        EXPECT_EQ (used, all) << "pass " << pass + 1;
    }

    // Kit 7 may draw any of the three, as long as it comes from the folder.
    EXPECT_TRUE (all.count (paths[6]) > 0);
}

TEST (CreateRun, padMarkedForAnEmptyAndAFilledSlotTakesTheFilledOne)
{
    RunFixture fixture;
    const auto empty = fixture.samples.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    empty.getChildFile ("readme.txt").replaceWithText ("no audio here");

    const auto filled = fixture.makeSampleFolder ("claps", 4, "Clap");
    fixture.setSlot (0, empty, { 0 });
    fixture.setSlot (1, filled, { 0 });
    // Three slots claim pad 0: an empty folder, the filled one and a missing one; only the filled
    // one can serve.
    fixture.setSlot (2, fixture.samples.getChildFile ("missing"), { 0 });
    fixture.options().setProperty (iExportTotal, "4", nullptr);

    ASSERT_EQ (fixture.run().exitCode, 0);

    const auto paths = sourcePaths (fixture.log());
    // Four kits with one sampled pad each.
    ASSERT_EQ (paths.size(), 4);

    for (const auto& path : paths)
        EXPECT_EQ (juce::File (path).getParentDirectory(), filled) << path;

    // Four kits from four claps are all distinct: one pass of the filled slot.
    EXPECT_EQ (std::set<juce::String> (paths.begin(), paths.end()).size(), 4u);
    // Every kit logs that it drew from one source folder, so the empty and missing slots are not
    // counted as sources.
    EXPECT_EQ (occurrences (fixture.log(), "\n1 Source folders\n"), 4);
}

namespace
{
    // Writes copies of the default MPC template that differ only in a marker, replacing
    // whatever templates were there.
    void makeMarkedTemplates (RunFixture& fixture, const std::map<juce::String, juce::String>& pathToMarker)
    {
        // Old templates go first, so only the marked ones can be picked.
        fixture.mpcTemplateFolder().deleteRecursively();
        const auto original = RunFixture::defaultMpcTemplateText();
        // The default template's version element carries the marker, so each copy differs from the
        // default only there and a written program shows which template made it.
        const juce::String version ("<Application_Version>2.10.0.0</Application_Version>");
        // ASSERT in a void helper returns only from the helper; the test goes on, and its marker
        // checks fail instead.
        ASSERT_TRUE (original.contains (version));

        for (const auto& [path, marker] : pathToMarker)
        {
            const auto file = fixture.mpcTemplateFolder().getChildFile (path);
            // Subfolders such as more/ must exist before the file is written.
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (original.replace (version, "<Application_Version>" + marker
                                                                              + "</Application_Version>")));
        }
    }

    juce::StringArray markersOfPrograms (const RunFixture& fixture)
    {
        juce::StringArray markers;

        for (const auto& file : fixture.programs())
        {
            auto program = readXml (file);
            // A program that cannot be parsed shows as "<unreadable>" in the list.
            markers.add (program == nullptr ? "<unreadable>" : text (program.get(), "Version/Application_Version"));
        }

        return markers;
    }
}

TEST (CreateRun, cycleModeTakesEveryTemplateInTurn)
{
    RunFixture fixture;
    // T2.XPM (upper-case extension) and more/T3.xpm (in a subfolder) count as templates, while
    // T4.xpm.bak does not.
    makeMarkedTemplates (fixture, { { "T1.xpm", "T1" }, { "T2.XPM", "T2" }, { "more/T3.xpm", "T3" },
                                    { "T4.xpm.bak", "T4" } });
    fixture.setMpcTemplateMode (2);
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 4, "Kick"));
    fixture.options().setProperty (iRandomName, "0", nullptr);
    fixture.options().setProperty (iExportTotal, "7", nullptr);

    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The order of the file search is the folder's own, so only the rotation is fixed.
    const auto markers = markersOfPrograms (fixture);
    // On failure the output and the end of the log help tell why programs are missing.
    ASSERT_EQ (markers.size(), 7) << result.output << fixture.log().getLastCharacters (3000);
    // The first three kits use the three templates in some order.
    EXPECT_EQ (std::set<juce::String> (markers.begin(), markers.begin() + 3),
               (std::set<juce::String> { "T1", "T2", "T3" })) << markers.joinIntoString (",");

    // Kit n repeats the template of kit n - 3, so kits 4-7 repeat kits 1-4.
    for (int kit = 3; kit < markers.size(); ++kit)
        EXPECT_EQ (markers[kit], markers[kit - 3]) << "kit " << kit + 1;
}

TEST (CreateRun, singleTemplateIsFoundByItsPathBelowTheFormatsFolder)
{
    // A path that leaves the format's folder names no template, so its kits are dropped.
    const std::pair<const char*, const char*> cases[] = { { "sub/T2.xpm", "T2" }, { "../MPC/T1.xpm", "" },
                                                          { "/T1.xpm", "" } };

    for (const auto& [name, marker] : cases)
    {
        SCOPED_TRACE (name);
        RunFixture fixture;
        makeMarkedTemplates (fixture, { { "T1.xpm", "T1" }, { "sub/T2.xpm", "T2" } });
        // Mode 1 takes the single template at the given path below the template folder.
        fixture.setMpcTemplateMode (1, name);
        fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 4, "Kick"));
        fixture.options().setProperty (iExportTotal, "2", nullptr);

        ASSERT_EQ (fixture.run().exitCode, 0);

        const auto markers = markersOfPrograms (fixture);
        EXPECT_EQ (markers.size(), juce::String (marker).isEmpty() ? 0 : 2);

        for (const auto& found : markers)
            EXPECT_EQ (found, marker);
    }
}

TEST (CreateRun, randomModeDrawsOnlyTemplatesOfTheFolder)
{
    RunFixture fixture;
    makeMarkedTemplates (fixture, { { "T1.xpm", "T1" }, { "T2.xpm", "T2" }, { "sub/T3.xpm", "T3" },
                                    { "T4.xml", "T4" } });
    // T4.xml is named as the chosen template, yet random mode must never draw it.
    fixture.setMpcTemplateMode (3, "T4.xml");
    fixture.setSlot (0, fixture.makeSampleFolder ("kicks", 4, "Kick"), { 0 });
    fixture.options().setProperty (iRandomName, "0", nullptr);
    fixture.options().setProperty (iExportTotal, "12", nullptr);

    ASSERT_EQ (fixture.run().exitCode, 0);

    const auto markers = markersOfPrograms (fixture);
    // Twelve kits from one pad of four kicks.
    EXPECT_EQ (markers.size(), 12);

    for (const auto& marker : markers)
        EXPECT_TRUE (marker == "T1" || marker == "T2" || marker == "T3") << marker;

    // Twelve fair draws all give the same template once in about 180000 runs.
    EXPECT_GT (std::set<juce::String> (markers.begin(), markers.end()).size(), 1u) << markers.joinIntoString (",");
}

TEST (CreateRun, kitsOfAFailingTemplateAreNotCountedButSaidSo)
{
    struct Case
    {
        const char* exportTotal;
        const char* templateText; // nullptr: the template file is missing
        const char* reason;
    };

    // A missing template with a fixed count and with no fixed count, then a template that parses
    // but is refused as invalid.
    const Case cases[] = {
        { "3", nullptr, "the MPC template is missing" },
        { "-1", nullptr, "the MPC template is missing" },
        { "3", "<MPCVObject><Program/></MPCVObject>", "the MPC template is invalid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.exportTotal) + " " + c.reason);
        RunFixture fixture;
        // The template is Chosen.xpm, and the file is written only in the invalid case.
        fixture.setMpcTemplateMode (1, "Chosen.xpm");

        if (c.templateText != nullptr)
            fixture.mpcTemplateFolder().getChildFile ("Chosen.xpm").replaceWithText (c.templateText);

        fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 4, "Kick"));
        fixture.options().setProperty (iExportTotal, c.exportTotal, nullptr);

        const auto result = fixture.run();
        EXPECT_EQ (result.exitCode, 0);
        // Dropped kits are not a stop.
        EXPECT_FALSE (result.output.contains ("Manually Stopped")) << result.output;
        EXPECT_FALSE (result.output.contains ("Exported: ")) << result.output;
        EXPECT_TRUE (fixture.programs().isEmpty());
        EXPECT_FALSE (fixture.log().contains ("source path: ")) << "a dropped kit draws no sample";

        // Every dropped kit still counts toward the requested number, so a fixed run ends.
        const auto dropped = occurrences (fixture.log(), "\nINVALID MPC DATA\n");
        // "3" drops three kits; "-1" sets no fixed count, and that run ends after dropping one.
        EXPECT_EQ (dropped, juce::String (c.exportTotal) == "3" ? 3 : 1);
        // "1 kit" in the singular, "3 kits" otherwise.
        EXPECT_TRUE (result.output.endsWith ("\n" + juce::String (dropped) + (dropped == 1 ? " kit" : " kits")
                                             + " not written: " + c.reason + "\n\n0 PRESETS CREATED!\n\n\n"))
            << result.output;
    }
}

TEST (CreateRun, aFormatLeftWithoutTemplateRefusesTheRunAndNamesIt)
{
    RunFixture fixture;
    // Single-template mode with no template named.
    fixture.setMpcTemplateMode (1, {});
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 4, "Kick"));

    const auto result = fixture.run();
    EXPECT_TRUE (result.output.contains (">> No Templates Found for MPC")) << result.output;
    // The run is refused before any kit, so no closing count is printed.
    EXPECT_FALSE (result.output.contains ("PRESETS CREATED")) << result.output;
    EXPECT_TRUE (fixture.programs().isEmpty());
}

// Opening a FIFO blocks until something writes to it: the run and the start-up must read
// one as a missing file. RunFixture's time-out turns a hang into a failure.
TEST (CreateRun, fifosInPlaceOfTheUsersFilesAreReadAsMissing)
{
    RunFixture fixture;
    const auto makeFifo = [] (const juce::File& file)
    {
        file.deleteFile();
        // mkfifo needs the path to be free, hence the delete first; 0600 gives read and write to
        // the owner only.
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
    };

    // The chosen template and the word list both become FIFOs.
    ASSERT_TRUE (makeFifo (fixture.mpcTemplateFolder().getChildFile ("Fifo.xpm")));
    ASSERT_TRUE (makeFifo (fixture.appData.getChildFile ("wordList.txt")));
    fixture.setMpcTemplateMode (1, "Fifo.xpm");
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 2, "Kick"));
    fixture.options().setProperty (iExportTotal, "2", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.endsWith ("\n2 kits not written: the MPC template is invalid\n"
                                         "\n0 PRESETS CREATED!\n\n\n")) << result.output;
    // Both requested kits are dropped because of the FIFO template.
    EXPECT_EQ (occurrences (fixture.log(), "\nINVALID MPC DATA\n"), 2);
    EXPECT_TRUE (fixture.programs().isEmpty());

    // An unreadable "Settings.xml" is kept as the backup and replaced by the defaults.
    const auto settingsFile = fixture.readSettingsFile();
    ASSERT_TRUE (makeFifo (settingsFile));
    // Started directly, only to see what start-up does with a settings file that is a FIFO.
    RunFixture::runProgram ({ BEATLOOM_RUNNER, "--app-data", fixture.appData.getFullPathName() });

    // The FIFO is gone: Settings.xml is a file again and holds valid settings.
    EXPECT_TRUE (settingsFile.existsAsFile());
    EXPECT_TRUE (fixture.savedSettings().isValid());
    EXPECT_TRUE (fixture.appData.getChildFile ("Settings.xml.bak").exists());
}

TEST (CreateRun, closingCountHoldsOnlyTheKitsWritten)
{
    // Cycle mode over a good and a broken template: every other kit is dropped.
    RunFixture fixture;
    // This template sits beside the default one, so of 4 kits asked for, 2 are dropped and 2
    // written, and the closing count gives only the 2.
    fixture.mpcTemplateFolder().getChildFile ("B Broken.xpm").replaceWithText ("<MPCVObject/>");
    fixture.setMpcTemplateMode (2);
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 40, "Kick"));
    fixture.options().setProperty (iExportTotal, "4", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (fixture.programs().size(), 2);
    EXPECT_TRUE (result.output.endsWith ("\n2 kits not written: the MPC template is invalid\n"
                                         "\n2 PRESETS CREATED!\n\n\n")) << result.output;
}

TEST (CreateRun, scanFindsAudioFilesByExtensionInAnyLetterCase)
{
    RunFixture fixture;
    const auto folder = fixture.samples.getChildFile ("mixed");
    writeSample (folder.getChildFile ("KICK.WAV"), 300);
    ASSERT_TRUE (AudioFixtures::writeAiff (folder.getChildFile ("x.AIF")));
    // ".aiff" is a name that is all extension, and it still counts.
    ASSERT_TRUE (AudioFixtures::writeAiff (folder.getChildFile (".aiff")));
    writeSample (folder.getChildFile ("deep/er/Snare.Wav"), 200);
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    folder.getChildFile ("Kick.wav.asd").replaceWithText ("not audio");
    folder.getChildFile ("._KICK.WAV").replaceWithText ("macOS metadata");
    folder.getChildFile ("deep/._Snare.aif").replaceWithText ("macOS metadata");
    ASSERT_TRUE (folder.getChildFile ("wav").createDirectory());

    fixture.setSlot (0, folder, { 0 });
    fixture.setSlot (5, folder, { 1 });
    // Zero kits asked for, so the run scans and closes with 0.
    fixture.options().setProperty (iExportTotal, "0", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    // 8 = 2 slots × 4 files (KICK.WAV, x.AIF, .aiff, deep/er/Snare.Wav): the folder is counted
    // once per slot, and notes.txt, Kick.wav.asd, the "._" files and the folder named wav are not
    // counted.
    EXPECT_TRUE (result.output.contains ("\nFolder Scan: 16 Folders - found 8 Audio Files\n")) << result.output;
    EXPECT_TRUE (result.output.endsWith ("\n0 PRESETS CREATED!\n\n\n")) << result.output;
}

TEST (CreateRun, samplesWhoseNamesAreNotUtf8AreCountedAndSaidSo)
{
    RunFixture fixture;
    const auto folder = fixture.samples.getChildFile ("latin1");
    writeSample (folder.getChildFile ("Snare.wav"), 300);
    ASSERT_TRUE (folder.getChildFile ("deep").createDirectory());
    // The folder's path as raw bytes, so names that are not UTF-8 can be appended to it.
    const auto raw = std::string (folder.getFullPathName().toRawUTF8()) + "/";

    // Names as a Latin-1 system writes them; only those that would be samples count.
    for (const auto* name : { "Kick\xe9.wav", "deep/Hat\xff.AIF", "notes\xe9.txt", "._Kick\xe9.wav" })
    {
        // Each sample is written under a plain name and renamed through the C library, because its
        // final name is not valid text.
        const auto made = writeSample (folder.getChildFile ("made.wav"), 200);
        ASSERT_EQ (::rename (made.getFullPathName().toRawUTF8(), (raw + name).c_str()), 0) << name;
    }

    // A slot folder whose name is no UTF-8: the names of its samples are text, their paths are not.
    const auto latin1Folder = std::string (fixture.samples.getFullPathName().toRawUTF8()) + "/.\xafix\xc0\xafix\xeb";
    ASSERT_TRUE (std::filesystem::create_directory (latin1Folder));
    ASSERT_EQ (::rename (writeSample (folder.getChildFile ("made.wav"), 200).getFullPathName().toRawUTF8(),
                         (latin1Folder + "/Kick.wav").c_str()), 0);

    fixture.setSlot (0, folder, { 0 });
    // Set by its bytes: no juce::File takes such a path apart safely.
    auto slot = fixture.folders().getChild (1);
    slot.setProperty (iDirPath, juce::String::fromUTF8 (latin1Folder.data(), (int) latin1Folder.size()), nullptr);
    // Turns pad 1 on for slot 1.
    slot.getChild (1).setProperty (iPadVal, "1", nullptr);
    fixture.options().setProperty (iExportTotal, "0", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    // 1 file found, Snare.wav. The 3 passed over are the two Latin-1 sample names and the Kick.wav
    // in slot 1's folder, while the .txt file and the "._" file are not samples at all.
    EXPECT_TRUE (result.output.contains ("\nFolder Scan: 16 Folders - found 1 Audio Files\n"
                                         "\n3 files with names this system cannot read were passed over\n"))
        << result.output;
}

TEST (CreateRun, symbolicLinkCyclesInASlotFolderAreWalkedOnce)
{
    RunFixture fixture;
    const auto folder = fixture.samples.getChildFile ("looped");
    writeSample (folder.getChildFile ("a/One.wav"), 300);
    writeSample (folder.getChildFile ("b/Two.wav"), 300);
    writeSample (folder.getChildFile ("Three.wav"), 300);

    // One link back to the slot folder, and a cycle of two links between siblings.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("a/up"), false));
    ASSERT_TRUE (folder.getChildFile ("b").createSymbolicLink (folder.getChildFile ("a/toB"), false));
    ASSERT_TRUE (folder.getChildFile ("a").createSymbolicLink (folder.getChildFile ("b/toA"), false));

    fixture.setSlot (0, folder, { 0 });
    fixture.options().setProperty (iExportTotal, "0", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    // Three files, each counted once, although the links reach them again and again.
    EXPECT_TRUE (result.output.contains ("\nFolder Scan: 16 Folders - found 3 Audio Files\n")) << result.output;
}

namespace
{
    // 2000 × 3 = 6000 bytes that the tests rely on no reader taking as audio.
    juce::File writeGarbage (const juce::File& file)
    {
        juce::MemoryBlock garbage;

        for (int i = 0; i < 2000; ++i)
            garbage.append ("\x13\x37\xfe", 3);

        // EXPECT, as in writeSample, because this function returns a value.
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithData (garbage.getData(), garbage.getSize()));
        return file;
    }
}

TEST (CreateRun, unreadableSampleIsPassedOverForTheSlotsNextOne)
{
    RunFixture fixture;
    const auto mixed = fixture.samples.getChildFile ("mixed");
    const auto broken = writeGarbage (mixed.getChildFile ("Broken.wav"));
    writeSample (mixed.getChildFile ("Fine.wav"), 441);
    const auto alsoBroken = writeGarbage (fixture.samples.getChildFile ("bad/Also Broken.wav"));

    // Two kits draw both files of the mixed slot, in either order; the bad slot holds
    // nothing readable, so its pad stays empty as one without a slot does.
    fixture.setSlot (0, mixed, { 0 });
    // The bad slot's folder holds only its one broken file.
    fixture.setSlot (1, alsoBroken.getParentDirectory(), { 1 });
    fixture.options().setProperty (iExportTotal, "2", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    // Broken.wav is reported once, although both kits draw from its slot.
    EXPECT_EQ (occurrences (result.output, "\n>> Passed over, could not be read: " + broken.getFullPathName() + "\n"), 1)
        << result.output;
    EXPECT_EQ (occurrences (result.output, "\n>> Passed over, could not be read: " + alsoBroken.getFullPathName()
                                               + "\n"), 1) << result.output;
    // 2 files: Broken.wav and Also Broken.wav.
    EXPECT_TRUE (result.output.endsWith ("\n2 files that could not be read were passed over\n"
                                         "\n2 PRESETS CREATED!\n\n\n")) << result.output;

    const auto programs = fixture.programs();
    ASSERT_EQ (programs.size(), 2);
    // The default template, to compare the untouched pads with.
    auto original = juce::XmlDocument::parse (RunFixture::defaultMpcTemplateText());

    for (const auto& file : programs)
    {
        auto program = readXml (file);
        ASSERT_NE (program, nullptr);
        const auto instruments = instrumentsOf (*program);

        EXPECT_EQ (sampleNameOf (instruments[0]), "Fine");
        // Fine.wav's 441 frames.
        EXPECT_EQ (text (instruments[0], "Layers/Layer/SliceEnd"), "441");
        // Pad 1 equals the default template's pad 1, attribute order included (false).
        EXPECT_TRUE (instruments[1]->isEquivalentTo (instrumentsOf (*original)[1], false));
    }

    // Neither unreadable file is copied beside the programs.
    EXPECT_FALSE (fixture.kitFolder().getChildFile ("Broken.wav").exists());
    EXPECT_FALSE (fixture.kitFolder().getChildFile ("Also Broken.wav").exists());
}

// A download that stopped: the data chunk claims more frames than the file holds. Measured by
// the header a kit would claim frames it has not; such a file is passed over instead.
TEST (CreateRun, wavCutShortIsPassedOverRatherThanMeasuredByItsHeader)
{
    RunFixture fixture;
    const auto folder = fixture.samples.getChildFile ("downloads");
    const auto whole = writeSample (folder.getChildFile ("Whole.wav"), 22050);
    const auto cut = folder.getChildFile ("Cut.wav");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    // Half the bytes plus one: the header stays intact and still claims 22050 frames, but much of
    // the data is gone.
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2 + 1));

    // Both files serve pads 0 and 1 of one kit, and Whole ends up on pad 0.
    fixture.setSlot (0, folder, { 0, 1 });
    fixture.options().setProperty (iExportTotal, "1", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (occurrences (result.output, "\n>> Passed over, could not be read: " + cut.getFullPathName() + "\n"), 1)
        << result.output;

    const auto programs = fixture.programs();
    ASSERT_EQ (programs.size(), 1);
    auto program = readXml (programs[0]);
    ASSERT_NE (program, nullptr);
    const auto instruments = instrumentsOf (*program);
    EXPECT_EQ (sampleNameOf (instruments[0]), "Whole");
    EXPECT_EQ (text (instruments[0], "Layers/Layer/SliceEnd"), "22050");
    EXPECT_FALSE (fixture.kitFolder().getChildFile ("Cut.wav").exists());
}

TEST (CreateRun, kitWhoseSamplesAllCannotBeReadIsNotWritten)
{
    for (const auto* exportTotal : { "3", "-1" })
    {
        SCOPED_TRACE (exportTotal);
        RunFixture fixture;
        const auto folder = fixture.samples.getChildFile ("bad");
        writeGarbage (folder.getChildFile ("One.wav"));
        writeGarbage (folder.getChildFile ("Two.wav"));
        fixture.setSlotForAllPads (0, folder);
        fixture.options().setProperty (iExportTotal, exportTotal, nullptr);

        const auto result = fixture.run();
        EXPECT_EQ (result.exitCode, 0);
        // Not even the kit folder is made.
        EXPECT_FALSE (fixture.kitFolder().exists());
        // With "-1" as well, the run ends after the one kit it could not write.
        EXPECT_TRUE (result.output.endsWith ("\n1 kit not written: none of its samples could be read\n"
                                             "\n2 files that could not be read were passed over\n"
                                             "\n0 PRESETS CREATED!\n\n\n")) << result.output;
    }
}

TEST (CreateRun, kitNamesComeFromTheWordList)
{
    struct Case
    {
        const char* name;
        const char* words;
        int kits;
        std::set<juce::String> allowed;
        bool hasEmptyEntry;
        const char* exactName; // for lists that allow one name only
    };

    // The trailing line break leaves an empty entry, so a name may hold one word. Path characters
    // become '-', so "up/../x" is "up-..-x". A single entry gives the counter plus "solo", and an
    // empty list gives the counter alone.
    const Case cases[] = {
        { "CR LF list", "alpha\r\nbeta\r\ngamma", 3, { "alpha", "beta", "gamma" }, false, nullptr },
        { "lone CR list", "alpha\rbeta", 2, { "alpha", "beta" }, false, nullptr },
        { "trailing line break", "alpha\nbeta\n", 3, { "alpha", "beta" }, true, nullptr },
        { "path characters", "up/../x\r\n..", 2, { "up-..-x", ".." }, false, nullptr },
        { "single entry", "solo", 1, {}, false, "001 solo" },
        { "empty list", "", 1, {}, false, "001" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RunFixture fixture;
        fixture.setWordList (c.words);
        fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 2, "Kick"));
        // As many kits as each case checks names for.
        fixture.options().setProperty (iExportTotal, juce::String (c.kits), nullptr);

        EXPECT_EQ (fixture.run().exitCode, 0);
        const auto programs = fixture.programs();
        ASSERT_EQ (programs.size(), c.kits);

        for (int kit = 0; kit < c.kits; ++kit)
        {
            const auto name = programs[kit].getFileNameWithoutExtension();

            if (c.exactName != nullptr)
            {
                EXPECT_EQ (name, juce::String (c.exactName));
                continue;
            }

            auto parts = juce::StringArray::fromTokens (name, " ", {});
            // "00" + n holds only up to kit 9, and these cases make at most 3 kits.
            EXPECT_EQ (parts[0], "00" + juce::String (kit + 1)) << name;
            parts.remove (0);
            // Drops the empty token that an empty word leaves.
            parts.removeEmptyStrings();

            for (const auto& word : parts)
                EXPECT_TRUE (c.allowed.count (word) > 0) << name;

            // Two words must differ; a single word is allowed only where the list has an empty
            // entry.
            if (parts.size() == 2)
            {
                EXPECT_NE (parts[0], parts[1]) << name;
            }
            else
            {
                EXPECT_TRUE (c.hasEmptyEntry && parts.size() == 1) << name;
            }
        }
    }
}

TEST (CreateRun, writtenProgramHoldsTheLoggedValuesOfEveryPad)
{
    RunFixture fixture;
    const auto folder = fixture.makeSampleFolder ("hits", 20, "Hit");
    // Pad 7 gets nothing: the pads after it must still land on their own Instruments.
    fixture.setSlot (0, folder, { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15 });
    fixture.options().setProperty (iExportTotal, "1", nullptr);

    // A range of one value, and one given the wrong way round.
    auto params = fixture.settings.getChildWithName ("PRESET").getChildWithName ("PARAMS");
    // PAN's child 1 is pad 1's range, and min = max = 0.25 must give exactly 0.25.
    params.getChildWithName ("PAN").getChild (1).setProperty (iMin, 0.25, nullptr);
    params.getChildWithName ("PAN").getChild (1).setProperty (iMax, 0.25, nullptr);
    // VOL's range for pad 2 runs from 0.8 down to 0.6, and the value must still land between the
    // two.
    params.getChildWithName ("VOL").getChild (2).setProperty (iMin, 0.8, nullptr);
    params.getChildWithName ("VOL").getChild (2).setProperty (iMax, 0.6, nullptr);

    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0);

    const auto programs = fixture.programs();
    ASSERT_EQ (programs.size(), 1);
    auto program = readXml (programs[0]);
    auto original = juce::XmlDocument::parse (RunFixture::defaultMpcTemplateText());
    ASSERT_NE (program, nullptr);
    ASSERT_NE (original, nullptr);

    // The program carries its own file name, without the extension.
    EXPECT_EQ (text (program.get(), "Program/ProgramName"), programs[0].getFileNameWithoutExtension());

    // The log's one kit, with a record for each of its 16 pads, pad 7 included.
    const auto kits = parseKits (fixture.log());
    ASSERT_EQ (kits.size(), 1u);
    ASSERT_EQ (kits[0].size(), 16u);

    const auto instruments = instrumentsOf (*program);
    const auto originalInstruments = instrumentsOf (*original);
    // The template holds 128 Instruments; the first 16 are pads, and the rest must stay as they
    // are.
    ASSERT_EQ (instruments.size(), 128u);
    ASSERT_EQ (originalInstruments.size(), 128u);

    juce::WavAudioFormat wav;

    for (int pad = 0; pad < 16; ++pad)
    {
        SCOPED_TRACE ("pad " + juce::String (pad));

        if (pad == 7)
        {
            EXPECT_TRUE (kits[0][7].empty);
            // Pad 7 drew nothing, so it keeps the template's Instrument exactly.
            EXPECT_TRUE (instruments[7]->isEquivalentTo (originalInstruments[7], false));
            continue;
        }

        const auto& logged = kits[0][(size_t) pad];
        auto* instrument = instruments[(size_t) pad];
        ASSERT_FALSE (logged.empty);

        const juce::File source (logged.sourcePath);
        EXPECT_EQ (source.getParentDirectory(), folder);
        // The logged Filename is the source's own name.
        EXPECT_EQ (logged.fileName, source.getFileName());

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (source),
                                                                              true));
        ASSERT_NE (reader, nullptr);
        // The logged frame count matches a fresh reader of the source.
        EXPECT_EQ (logged.numSamples, reader->lengthInSamples);

        EXPECT_EQ (sampleNameOf (instrument), source.getFileNameWithoutExtension());
        EXPECT_EQ (text (instrument, "Layers/Layer/SliceEnd"), juce::String (logged.numSamples));
        // Every sampled pad gets TriggerMode 2.
        EXPECT_EQ (text (instrument, "TriggerMode"), "2");
        EXPECT_NEAR (text (instrument, "Pan").getDoubleValue(), logged.pan, 1.5e-6);
        EXPECT_NEAR (text (instrument, "Volume").getDoubleValue(), logged.vol, 1.5e-6);
        EXPECT_NEAR (text (instrument, "VolumeRelease").getDoubleValue(), logged.rel, 1.5e-6);
        // The copy beside the program is byte for byte the source, so a WAV source is copied as it
        // is.
        EXPECT_TRUE (fixture.kitFolder().getChildFile (logged.fileName).hasIdenticalContentTo (source));

        // Only the first layer names the sample.
        auto* secondLayer = child (instrument, "Layers")->getChildElement (1);
        auto* originalSecondLayer = child (originalInstruments[(size_t) pad], "Layers")->getChildElement (1);
        EXPECT_TRUE (secondLayer->isEquivalentTo (originalSecondLayer, false));
    }

    // The one-value range gives exactly 0.25, both in the log and as the text "0.25" in the
    // program.
    EXPECT_EQ (kits[0][1].pan, 0.25);
    EXPECT_EQ (text (instruments[1], "Pan"), "0.25");
    EXPECT_GE (kits[0][2].vol, 0.6);
    EXPECT_LE (kits[0][2].vol, 0.8);

    for (size_t i = 16; i < 128; ++i)
        EXPECT_TRUE (instruments[i]->isEquivalentTo (originalInstruments[i], false)) << "instrument " << i + 1;
}

TEST (CreateRun, samplesOfOneNameStayApartAndEachIsCopiedOnce)
{
    RunFixture fixture;
    const auto first = fixture.samples.getChildFile ("one");
    const auto second = fixture.samples.getChildFile ("two");
    const auto shared = fixture.samples.getChildFile ("shared");
    writeSample (first.getChildFile ("Kick.wav"), 300);
    writeSample (second.getChildFile ("Kick.wav"), 500);
    writeSample (shared.getChildFile ("Snare.wav"), 400);

    fixture.setSlot (0, first, { 0 });
    fixture.setSlot (1, second, { 1 });
    // Slots 0 and 1 hold one Kick each, of 300 and 500 frames, and slot 2's Snare serves pads 2
    // and 3.
    fixture.setSlot (2, shared, { 2, 3 });
    fixture.options().setProperty (iExportTotal, "2", nullptr);

    ASSERT_EQ (fixture.run().exitCode, 0);

    const auto programs = fixture.programs();
    ASSERT_EQ (programs.size(), 2);

    auto copies = fixture.kitFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
    // Sorted so the names can be checked by position.
    copies.sort();
    ASSERT_EQ (copies.size(), 3);
    // Three copies: the second Kick gets " (2)" before its extension, and the Snare is copied once
    // for its two pads.
    EXPECT_EQ (copies[0].getFileName(), "Kick (2).wav");
    EXPECT_EQ (copies[1].getFileName(), "Kick.wav");
    EXPECT_EQ (copies[2].getFileName(), "Snare.wav");

    const std::pair<int, juce::File> sourceOfPad[] = { { 0, first.getChildFile ("Kick.wav") },
                                                       { 1, second.getChildFile ("Kick.wav") },
                                                       { 2, shared.getChildFile ("Snare.wav") },
                                                       { 3, shared.getChildFile ("Snare.wav") } };

    for (const auto& programFile : programs)
    {
        auto program = readXml (programFile);
        ASSERT_NE (program, nullptr);
        const auto instruments = instrumentsOf (*program);

        for (const auto& [pad, source] : sourceOfPad)
        {
            const auto copy = fixture.kitFolder().getChildFile (sampleNameOf (instruments[(size_t) pad]) + ".wav");
            // In both kits each pad's copy matches its own source, so the two Kicks never swap.
            EXPECT_TRUE (copy.hasIdenticalContentTo (source)) << programFile.getFileName() << " pad " << pad;
        }
    }

    // 3 copies for 2 kits, since the second kit finds every copy already made and copies nothing.
    EXPECT_EQ (occurrences (fixture.log(), "Sample doesn't exist - Copied Succesfully for MPC"), 3);
}

TEST (CreateRun, samplesWhoseNamesDifferOnlyInLetterCaseStayApart)
{
    // Disks that ignore case hold one file for both names of a pair; "ß" folds to "ss".
    RunFixture fixture;
    const std::pair<const char*, const char*> sources[] = { { "one", "BD_01.wav" },
                                                            { "two", "bd_01.wav" },
                                                            { "three", "Stra\xc3\x9f" "e.wav" },
                                                            { "four", "STRASSE.wav" } };
    // In each pair the later slot gets " (2)".
    const char* const expected[] = { "BD_01.wav", "bd_01 (2).wav", "Stra\xc3\x9f" "e.wav", "STRASSE (2).wav" };

    juce::Array<juce::File> sourceFiles;

    for (int slot = 0; slot < 4; ++slot)
    {
        const auto folder = fixture.samples.getChildFile (sources[slot].first);
        // 300 + 100 × slot frames gives each source its own content, so a copy of the other file
        // in its pair would not match.
        sourceFiles.add (writeSample (folder.getChildFile (juce::CharPointer_UTF8 (sources[slot].second)),
                                      300 + 100 * slot));
        fixture.setSlot (slot, folder, { slot });
    }

    const auto sitalaOut = fixture.home.getHome().getChildFile ("out/sitala");
    ASSERT_TRUE (sitalaOut.createDirectory());
    fixture.options().setProperty (iSitalaEnable, "1", nullptr);
    fixture.options().setProperty (iSitalaOutputPath, sitalaOut.getFullPathName(), nullptr);
    // The samples are embedded in the .sitala archive too, so its entries must use the same four
    // names.
    fixture.options().setProperty (iEmbedSitalaSamples, "1", nullptr);
    fixture.options().setProperty (iExportTotal, "1", nullptr);

    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0);

    const auto programs = fixture.programs();
    ASSERT_EQ (programs.size(), 1);
    auto program = readXml (programs[0]);
    ASSERT_NE (program, nullptr);
    const auto instruments = instrumentsOf (*program);

    const auto archives = sitalaOut.getChildFile ("Beatloom").findChildFiles (juce::File::findFiles, false, "*.sitala");
    ASSERT_EQ (archives.size(), 1) << result.output;
    juce::ZipFile archive (archives[0]);

    for (int pad = 0; pad < 4; ++pad)
    {
        const juce::String name (juce::CharPointer_UTF8 (expected[pad]));
        SCOPED_TRACE (name);

        const auto copy = fixture.kitFolder().getChildFile (name);
        EXPECT_TRUE (copy.hasIdenticalContentTo (sourceFiles[pad]));
        EXPECT_EQ (sampleNameOf (instruments[(size_t) pad]) + ".wav", name);

        const auto* entry = archive.getEntry ("Samples/" + name);
        ASSERT_NE (entry, nullptr);
        // The entry's size equals the source's, so the whole file is stored.
        EXPECT_EQ (entry->uncompressedSize, sourceFiles[pad].getSize());
    }

    // Four copies, one per pad, none merged.
    EXPECT_EQ (fixture.kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 4);
    // The four samples plus one more entry.
    EXPECT_EQ (archive.getNumEntries(), 5);
}

// Kits that cannot be written whole (a full disk alike) while their small samples could be
// copied leave none of those copies: no kit would name them.
TEST (CreateRun, kitsThatCannotBeWrittenLeaveNoSampleCopies)
{
    RunFixture fixture;
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("hits", 16, "Hit"));
    fixture.enableAllFormatsWithCopies();
    fixture.options().setProperty (iExportTotal, "2", nullptr);

    // The runner started directly reads its settings from the file, so they are saved first.
    SettingsFile::save (fixture.settings, fixture.readSettingsFile());
    RunFixture::Result result;

    {
        // Scoped to this block, so the checks below run without the limit.
        const FileSizeLimit roomForSamplesOnly (4096);
        result = RunFixture::runProgram ({ BEATLOOM_RUNNER, "--app-data", fixture.appData.getFullPathName() });
    }

    const juce::Array<juce::File> liveFolders { fixture.home.getMusic() };
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains (" could not be written: ")) << result.output;
    EXPECT_TRUE (fixture.kitsByFormat (liveFolders).empty());
    // No copy is left that no kit names, and no temporary file is left either.
    EXPECT_TRUE (fixture.copiesNamedByNoKit (liveFolders).isEmpty())
        << fixture.copiesNamedByNoKit (liveFolders).joinIntoString ("\n");
    EXPECT_TRUE (fixture.temporariesLeft (liveFolders).isEmpty())
        << fixture.temporariesLeft (liveFolders).joinIntoString ("\n");
}

// Past a file-size limit (a full disk alike) the runner is not killed: the copy fails, no
// partial sample is left, and the failure is shown. A program whose pads that leaves empty is
// not written.
TEST (CreateRun, samplesThatCannotBeCopiedWholeLeaveNoPartialFile)
{
    RunFixture fixture;
    const auto folder = fixture.samples.getChildFile ("long");
    // An AIFF: its conversion to WAV writes in small blocks, the one after the limit raising SIGXFSZ.
    ASSERT_TRUE (AudioFixtures::writeAiff (folder.getChildFile ("Long.aif"), 44100.0, 1, 400000));
    fixture.setSlotForAllPads (0, folder);
    fixture.options().setProperty (iExportTotal, "1", nullptr);

    RunFixture::Result result;

    {
        const FileSizeLimit nearlyFullDisk (600000);

        // The limit's own guard is set aside: the runner must survive the signal's default.
        std::signal (SIGXFSZ, SIG_DFL);
        result = fixture.run();
        // Put back right after the run, so the test process keeps ignoring the signal.
        std::signal (SIGXFSZ, SIG_IGN);
    }

    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("\n>> Sample could not be copied to " + fixture.kitFolder().getFullPathName()))
        << result.output;
    EXPECT_EQ (fixture.kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 0);
    // No hidden file, whose name starts with a dot, is left either.
    EXPECT_EQ (fixture.kitFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
    EXPECT_TRUE (fixture.programs().isEmpty());
    // The kit's failure names the sample that could not be copied.
    EXPECT_TRUE (result.output.contains (" could not be written: its sample " + folder.getChildFile ("Long.aif").getFullPathName()
                                         + " could not be copied beside it: ")) << result.output;
    // The log still closes with its count.
    EXPECT_TRUE (fixture.log().contains ("\n0 PRESETS CREATED!")) << fixture.log().getLastCharacters (300);

    // Below what the log alone grows to, every later write fails; the run still ends by itself.
    {
        const FileSizeLimit fullDisk (8192);
        std::signal (SIGXFSZ, SIG_DFL);
        result = fixture.run();
        std::signal (SIGXFSZ, SIG_IGN);
    }

    // Only the exit code is checked, because the point is that the run ends.
    EXPECT_EQ (result.exitCode, 0) << result.output;
}

namespace
{
    // An empty subclass gives these tests their own fixture name over RunInProcess.
    class CreateRunInProcess : public RunInProcess {};
}

TEST_F (CreateRunInProcess, fixedRunReadsItsCountBeforeEveryKit)
{
    fixture->setSlot (0, fixture->makeSampleFolder ("kicks", 4, "Kick"), { 0 });
    fixture->options().setProperty (iExportTotal, "20", nullptr);
    startWorker();

    int startedBefore = 0;

    runOnce ([&]
    {
        // Inside the run: once kitCount reaches 1, record how many kits have started, then lower
        // the count to 1.
        ASSERT_TRUE (pumpUntil ([this] { return worker->kitCount.load() >= 1; }));
        startedBefore = worker->kitsStarted.load();
        fixture->options().setProperty (iExportTotal, 1, nullptr);
    });

    // The kit about to start may already have read the old count; the one after it cannot.
    const auto kits = worker->kitCount.load();
    EXPECT_LE (kits, startedBefore + 1);
    // The run closes normally with its count, not as a stop.
    EXPECT_TRUE (worker->lastRunClosed.load());
    EXPECT_TRUE (fixture->log().endsWith ("\n" + juce::String (kits) + " PRESETS CREATED!\n\n\n"))
        << fixture->log().getLastCharacters (200);
}

TEST_F (CreateRunInProcess, stopRequestLastsOnlyUntilTheRunItEnds)
{
    fixture->setSlot (0, fixture->makeSampleFolder ("kicks", 8, "Kick"), { 0 });
    fixture->options().setProperty (iExportTotal, "20", nullptr);
    startWorker();

    int startedBefore = 0;

    runOnce ([&]
    {
        ASSERT_TRUE (pumpUntil ([this] { return worker->kitCount.load() >= 1; }));
        startedBefore = worker->kitsStarted.load();
        // The stop is set directly on the worker's flag.
        worker->stopRequested = true;
    });

    // The kits begun by then are finished, and no further one.
    const auto kits = worker->kitCount.load();
    EXPECT_LE (kits, startedBefore + 1);
    // The run that honoured the stop cleared the flag again.
    EXPECT_FALSE (worker->stopRequested.load());
    EXPECT_TRUE (fixture->log().endsWith ("\nManually Stopped. " + juce::String (kits) + " PRESETS CREATED!\n"));

    // Pressed while idle: the next run clears it before it scans, and starts a fresh log.
    worker->stopRequested = true;
    fixture->options().setProperty (iExportTotal, "1", nullptr);
    runOnce();

    // One kit: the stale stop cut nothing short.
    EXPECT_EQ (worker->kitCount.load(), 1);
    EXPECT_TRUE (fixture->log().endsWith ("\n1 PRESETS CREATED!\n\n\n"));
    EXPECT_EQ (occurrences (fixture->log(), "Process Kits Started"), 1);
}

TEST_F (CreateRunInProcess, oneStartMakesOneRunHoweverOftenItIsAskedFor)
{
    fixture->setSlot (0, fixture->makeSampleFolder ("kicks", 8, "Kick"), { 0 });
    fixture->options().setProperty (iExportTotal, "20", nullptr);
    startWorker();

    // The second click of a double-click, and any click while the run goes, starts nothing.
    ASSERT_TRUE (worker->requestStart());
    // Only the request that will start a run returns true.
    EXPECT_FALSE (worker->requestStart());
    ASSERT_TRUE (pumpUntil ([this] { return worker->kitCount.load() >= 1; }));
    EXPECT_TRUE (worker->isRunGoing());
    EXPECT_FALSE (worker->requestStart());

    worker->requestStop();
    // Pumped until the run has wound down after the stop.
    ASSERT_TRUE (pumpUntil ([this] { return ! worker->isRunGoing(); }));

    const auto kits = worker->kitCount.load();
    // One run for three requests.
    EXPECT_EQ (worker->runsFinished.load(), 1);
    EXPECT_FALSE (worker->startRequested.load());
    // One program for each counted kit.
    EXPECT_EQ (fixture->programs().size(), kits);
    EXPECT_TRUE (fixture->log().endsWith ("\nManually Stopped. " + juce::String (kits) + " PRESETS CREATED!\n"));
    EXPECT_EQ (occurrences (fixture->log(), "Process Kits Started"), 1);
}

TEST_F (CreateRunInProcess, stopCancelsAStartTheWorkerHasNotTakenYet)
{
    fixture->setSlot (0, fixture->makeSampleFolder ("kicks", 4, "Kick"), { 0 });
    fixture->options().setProperty (iExportTotal, "1", nullptr);

    // Made without startThread, so the start request sits untaken while the stop is asked for.
    worker = std::make_unique<ScanThread>();
    bindWorker();

    ASSERT_TRUE (worker->requestStart());
    worker->requestStop();
    EXPECT_FALSE (worker->isRunGoing());
    // The untaken start is dropped, and no stop is left pending for the next start.
    EXPECT_FALSE (worker->stopRequested.load());

    // The next start is served normally, once.
    worker->startThread();
    ASSERT_TRUE (worker->requestStart());
    ASSERT_TRUE (pumpUntil ([this] { return worker->runsFinished.load() == 1 && ! worker->isRunGoing(); }));
    EXPECT_EQ (worker->kitCount.load(), 1);
    EXPECT_TRUE (fixture->log().endsWith ("\n1 PRESETS CREATED!\n\n\n"));
}

namespace
{
    // The second kit fails as it would on a machine out of memory.
    class WorkerWithAFailingKit : public ScanThread
    {
    public:
        KitResult makeKit() override
        {
            // calls counts this worker's kits, and the second throws before any of its work.
            if (++calls == 2)
                throw std::bad_alloc();

            // Every other call makes its kit as usual.
            return ScanThread::makeKit();
        }

    private:
        int calls = 0;
    };
}

TEST_F (CreateRunInProcess, anExceptionEndsTheRunWithAnErrorClosingLineAndTheNextRunWorks)
{
    fixture->setSlot (0, fixture->makeSampleFolder ("kicks", 4, "Kick"), { 0 });
    fixture->options().setProperty (iExportTotal, "5", nullptr);
    // Five kits asked for: kit 1 is written and kit 2 throws.
    startWorker<WorkerWithAFailingKit>();

    runOnce();

    EXPECT_TRUE (worker->lastRunClosed.load());
    EXPECT_FALSE (worker->stopRequested.load());
    // The closing line names the error and counts the one kit made, with a single newline after
    // it, as after a stop.
    EXPECT_TRUE (fixture->log().endsWith ("\n>> The run was ended by an error: std::bad_alloc\n"
                                          "\nEnded by an error. 1 PRESETS CREATED!\n"))
        << fixture->log().getLastCharacters (300);

    fixture->options().setProperty (iExportTotal, "1", nullptr);
    runOnce();

    // The failed run counts as finished, and the worker serves the next run.
    EXPECT_EQ (worker->runsFinished.load(), 2);
    EXPECT_TRUE (fixture->log().endsWith ("\n1 PRESETS CREATED!\n\n\n"));
}

namespace
{
    // STOP! pressed as a kit begins.
    class WorkerStoppedAsAKitBegins : public ScanThread
    {
    public:
        KitResult makeKit() override
        {
            // The stop is requested before each kit's work, so kit 1 is the kit in hand.
            stopRequested = true;
            return ScanThread::makeKit();
        }
    };
}

TEST_F (CreateRunInProcess, stopRequestAsAKitBeginsStillGivesThatKitAllItsPads)
{
    fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("kicks", 16, "Kick"));
    fixture->options().setProperty (iExportTotal, "5", nullptr);
    startWorker<WorkerStoppedAsAKitBegins>();

    runOnce();

    // One kit only, because the stop ends the run after the kit in hand.
    EXPECT_TRUE (fixture->log().endsWith ("\nManually Stopped. 1 PRESETS CREATED!\n")) << fixture->log().getLastCharacters (300);
    ASSERT_EQ (fixture->programs().size(), 1);
    // All 16 pads are sampled, so the stop did not cut kit 1's pads short.
    EXPECT_EQ (sampledPads (fixture->programs()[0]), 16);
    EXPECT_EQ (fixture->kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*.wav"), 16);
}

TEST_F (CreateRunInProcess, settingsChangedDuringAKitReachTheNextPad)
{
    struct Case
    {
        const char* what;
        std::function<void (RunFixture&)> change;
        const char* element;
        juce::String valueAfterChange;
    };

    const auto panOfEveryPad = [] (RunFixture& f)
    {
        // Both ends of every pad's pan range are set to 0.25.
        auto pan = f.settings.getChildWithName (iPreset).getChildWithName (iParams).getChildWithName (iPan);

        for (auto range : pan)
        {
            range.setProperty (iMin, 0.25, nullptr);
            range.setProperty (iMax, 0.25, nullptr);
        }
    };

    const auto original = juce::XmlDocument::parse (RunFixture::defaultMpcTemplateText());
    ASSERT_NE (original, nullptr);
    // Pad 5's pan as the template has it, the value expected once pan is off or the pad has no
    // slot.
    const auto templatePan = text (instrumentsOf (*original)[5], "Pan");

    // Volume factor 0 writes "0" for every later pad, and with no slot the later pads keep the
    // template's pan.
    const Case cases[] = {
        { "pan range", panOfEveryPad, "Pan", "0.25" },
        { "pan switched off", [] (RunFixture& f) { f.options().setProperty (iPanEnable, "0", nullptr); }, "Pan", templatePan },
        { "volume factor", [] (RunFixture& f) { f.settings.getChildWithName (iOutputs).getChildWithName (iOutputMpc)
                                                     .setProperty (iScaleVol, "0.0", nullptr); }, "Volume", "0" },
        { "slot taken off every pad", [] (RunFixture& f) { for (auto pad : f.folders().getChild (0))
                                                               pad.setProperty (iPadVal, "0", nullptr); }, "Pan", templatePan },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh fixture for each case; the previous case's worker was reset before this.
        fixture = std::make_unique<RunFixture>();
        fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("hits", 20, "Hit"));
        fixture->options().setProperty (iExportTotal, "1", nullptr);
        startWorker();

        // The check queues itself again each time it runs, so it runs between any two of
        // the worker's calls to the message thread (each log write makes one): the change
        // is made while the worker waits in the write after pad 5's first line, before it
        // reads that pad's settings.
        bool changed = false;
        std::function<void()> check = [&]
        {
            // Once pad 5's start line is in the log, the change is made and check stops queueing
            // itself.
            if (fixture->log().contains ("Starting Parameter Pad 5"))
            {
                c.change (*fixture);
                changed = true;
            }
            else if (worker->runsFinished.load() == 0)
            {
                // Requeued only while no run has finished, so a run that never reaches pad 5 ends
                // the loop with changed still false.
                juce::MessageManager::callAsync (check);
            }
        };

        // The first check is queued from within the run.
        runOnce ([&] { juce::MessageManager::callAsync (check); });
        ASSERT_TRUE (changed);

        // The worker is stopped and destroyed before the next case replaces the fixture.
        worker->stopAndWait();
        worker.reset();

        const auto programs = fixture->programs();
        ASSERT_EQ (programs.size(), 1);
        const auto program = readXml (programs[0]);
        ASSERT_NE (program, nullptr);
        const auto instruments = instrumentsOf (*program);
        ASSERT_GE (instruments.size(), 16u);

        int unchangedBefore = 0;

        // At least one of pads 0-4 must show the old setting, proving the change came during the
        // kit and not before it.
        for (size_t pad = 0; pad < 5; ++pad)
            unchangedBefore += text (instruments[pad], c.element) != c.valueAfterChange ? 1 : 0;

        EXPECT_GT (unchangedBefore, 0);

        // Every pad from 5 on reads the changed setting.
        for (size_t pad = 5; pad < 16; ++pad)
            EXPECT_EQ (text (instruments[pad], c.element), c.valueAfterChange) << "pad " << pad;
    }
}
