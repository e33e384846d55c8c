/*
 * Runs the engine in edit mode on a folder of existing presets. Each test then checks the printed
 * output, the log and the files left behind to see which presets are picked, how copies and
 * overwrites are named and how failures are reported. EditFixture builds on RunFixture: its
 * constructor points the source setting at a new "presets" folder and fills every pad from a
 * sample folder. addPreset copies an installed default template under the requested name, and
 * sourceNames lists what the folder holds afterwards. A test builds its fixture, adds presets and
 * settings, calls run once or twice, then inspects the folder.
 */
#include "support/RefusedCalls.h"
#include "support/RunFixture.h"

#include "engine/ScanThread.h"
#include "model/SettingsFile.h"
#include "model/staticIDs.h"
#include "model/utilities.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    // A folder of existing presets to edit, made from the installed default templates.
    struct EditFixture : RunFixture
    {
        EditFixture()
        {
            // The folder is created before any preset is added and before the run checks that the
            // setting names a directory; the missing-folder case below deletes it again to reach
            // that check.
            source.createDirectory();
            options().setProperty (iProcessingPanelID, 2, nullptr);
            options().setProperty (iSourceDirectory, source.getFullPathName(), nullptr);
            // Edited MPC programs get these eight samples copied beside them, which is why
            // sourceNames skips .wav files.
            setSlotForAllPads (0, makeSampleFolder ("hits", 8, "Hit"));
        }

        juce::File addPreset (const juce::String& name)
        {
            // The extension is lowercased, so "UPPER.XPM" picks the MPC template just as
            // "lower.xpm" does.
            const auto extension = juce::File::createFileWithoutCheckingPath (name).getFileExtension().toLowerCase();
            // Any extension not listed, such as the hidden temporary names in the hidden-files
            // test, falls through to the MPC template, so those files hold program content under
            // an unrelated name.
            const juce::String templateName = extension == ".sitala" ? "Sitala/000 Default Template.sitala"
                                            : extension == ".adg" ? "Ableton Live/000 Default Template.adg"
                                            : extension == ".speedkit" ? "Speedrum/000 Default Template.speedkit"
                                            : extension == ".taldrum" ? "Tal-Drum/000 Default Template.taldrum"
                                            : "MPC/000 Default Template.xpm";
            const auto file = source.getChildFile (name);
            // Needed for names with a folder part such as "sub/nested.xpm"; for a plain name the
            // parent is the source folder, which already exists.
            file.getParentDirectory().createDirectory();
            appData.getChildFile ("Templates").getChildFile (templateName).copyFileTo (file);
            return file;
        }

        // The presets in the folder; edited MPC programs also get their samples beside them.
        juce::StringArray sourceNames() const
        {
            juce::StringArray names;

            // Only direct children are listed, hidden ones included, so a copy written into a
            // subfolder would not show up here.
            for (const auto& f : source.findChildFiles (juce::File::findFiles, false))
                if (! f.hasFileExtension ("wav"))
                    names.add (f.getFileName());

            // Sorted case-sensitively, and each test sorts its expected list the same way, so the
            // comparison does not depend on the order the files were created in.
            names.sort (false);
            return names;
        }

        juce::File source { home.getHome().getChildFile ("presets") };
    };
}

TEST (EditRun, editsOnlyTheFirstFormatInPriorityOrder)
{
    // Each case gives the presets placed in the folder, the line naming the one format chosen, and
    // the presets expected to gain a copy.
    struct Case
    {
        juce::StringArray files;
        juce::String foundLine;
        juce::StringArray edited;
    };

    // Each row pairs a format with one it is preferred over. In the first row the folder has three
    // .xpm and two .speedkit files, so only the three programs are edited and the folder ends with
    // eight names: five originals and three "_bl " copies.
    const Case cases[] = {
        { { "a.xpm", "b.xpm", "c.xpm", "d.speedkit", "e.speedkit" }, "Found 3 XPM Files to edit\n", { "a.xpm", "b.xpm", "c.xpm" } },
        { { "a.adg", "b.speedkit", "c.taldrum" }, "Found 1 ADG Files to edit\n", { "a.adg" } },
        { { "b.speedkit", "c.taldrum" }, "Found 1 Speedkit Files to edit\n", { "b.speedkit" } },
        { { "c.taldrum", "d.sitala" }, "Found 1 Tal-Drum Files to edit\n", { "c.taldrum" } },
        { { "UPPER.XPM", "lower.xpm" }, "Found 2 XPM Files to edit\n", { "UPPER.XPM", "lower.xpm" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.files.joinIntoString (", "));
        EditFixture fixture;

        for (const auto& name : c.files)
            fixture.addPreset (name);

        // Only MPC is enabled for the run: the folder's own formats decide what is edited.
        const auto result = fixture.run();
        EXPECT_EQ (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (c.foundLine)) << result.output;
        // The closing count equals the number of copies made and is followed by a blank line.
        EXPECT_TRUE (result.output.contains ("\n" + juce::String (c.edited.size()) + " PRESETS EDITED!\n\n"));

        // In copy mode the originals stay in place, and each edited preset adds one copy named
        // with the "_bl " prefix.
        auto expected = c.files;

        for (const auto& name : c.edited)
        {
            expected.add ("_bl " + name);
            EXPECT_TRUE (result.output.contains ("Edited _bl " + name)) << result.output;
        }

        expected.sort (false);
        EXPECT_EQ (fixture.sourceNames(), expected);
    }
}

TEST (EditRun, copiesAreNotEditedAgainAndOriginalsStayAsTheyWere)
{
    EditFixture fixture;
    const auto original = fixture.addPreset ("kit.xpm");
    // A preset in a subfolder is not found: the found line counts one XPM file, and no copy
    // appears under "sub".
    fixture.addPreset ("sub/nested.xpm");
    const auto before = original.loadFileAsString();

    const auto result = fixture.run();
    EXPECT_TRUE (result.output.contains ("Found 1 XPM Files to edit\n"));
    EXPECT_EQ (original.loadFileAsString(), before);

    const auto copy = fixture.source.getChildFile ("_bl kit.xpm");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_NE (copy.loadFileAsString(), before);
    // The copy made during this run is not picked up again by the same run.
    EXPECT_FALSE (fixture.source.getChildFile ("_bl _bl kit.xpm").exists());
    EXPECT_FALSE (fixture.source.getChildFile ("sub/_bl nested.xpm").exists());

    // The next run lists the copy too, and its copy carries the prefix twice.
    fixture.run();
    EXPECT_TRUE (fixture.source.getChildFile ("_bl _bl kit.xpm").existsAsFile());
}

TEST (EditRun, overwriteReplacesThePresetInPlace)
{
    EditFixture fixture;
    // With overwrite on, the edited program replaces the original under its own name, so the
    // folder still holds one preset and the log names it without a prefix.
    fixture.options().setProperty (iOutputOverwrite, "1", nullptr);
    const auto preset = fixture.addPreset ("kit.xpm");
    const auto before = preset.loadFileAsString();

    const auto result = fixture.run();
    EXPECT_TRUE (result.output.contains ("Edited kit.xpm")) << result.output;
    EXPECT_NE (preset.loadFileAsString(), before);
    EXPECT_EQ (fixture.sourceNames(), juce::StringArray ({ "kit.xpm" }));
}

// Where the file system refuses the rename that puts an edited preset in place, every preset
// stays byte for byte as it was, and no temporary file is left: none is deleted to be written
// afresh.
TEST (EditRun, anOverwriteWhoseRenameIsRefusedKeepsEveryPresetAsItWas)
{
    // Refusing renames is not possible on every system; where it is not, the test is skipped
    // rather than failed.
    if (! RefusedCalls::available (RefusedCalls::Refused::renames))
        GTEST_SKIP() << "renames cannot be refused here";

    EditFixture fixture;
    fixture.options().setProperty (iOutputOverwrite, "1", nullptr);
    fixture.options().setProperty (iSamEnable, "0", nullptr);
    const juce::StringArray names { "a.xpm", "b.xpm", "c.xpm", "d.xpm" };
    std::map<juce::String, juce::MemoryBlock> before;

    for (const auto& name : names)
        ASSERT_TRUE (fixture.addPreset (name).loadFileAsData (before[name]));

    // The program started below reads its settings from the app-data folder, so the in-memory
    // options are written to the settings file first.
    ASSERT_TRUE (SettingsFile::save (fixture.settings, fixture.readSettingsFile()));
    const auto result = RefusedCalls::runProgram ({ BEATLOOM_RUNNER, "--app-data", fixture.appData.getFullPathName() }, RefusedCalls::Refused::renames);

    // A refused rename does not fail the run as a whole: the run exits with zero and reports the
    // presets as not edited.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("Found 4 XPM Files to edit\n")) << result.output;
    EXPECT_FALSE (result.output.contains ("\nEdited ")) << result.output;
    EXPECT_TRUE (result.output.contains (" not edited: ")) << result.output;
    EXPECT_TRUE (result.output.endsWith ("\n\n0 PRESETS EDITED!\n\n\n")) << result.output;

    for (const auto& name : names)
    {
        juce::MemoryBlock after;
        EXPECT_TRUE (fixture.source.getChildFile (name).loadFileAsData (after)) << name;
        // Byte-for-byte comparison with the data read before the run.
        EXPECT_TRUE (after == before[name]) << name;
    }

    // Hidden files included.
    EXPECT_EQ (fixture.sourceNames(), names);
}

TEST (EditRun, endsEarlyWithoutAClosingLineButSaysWhy)
{
    // Each case names the setup, alters the fixture so the run must end before editing, and gives
    // the log line expected to be printed last.
    struct Case
    {
        const char* name;
        std::function<void (EditFixture&)> setUp;
        const char* logLine;
    };

    const Case cases[] = {
        { "missing folder", [] (EditFixture& f) { f.source.deleteRecursively(); }, "External path is not a Directory" },
        { "folder setting empty", [] (EditFixture& f) { f.options().setProperty (iSourceDirectory, "", nullptr); },
          "External path is not a Directory" },
        { "a file, not a folder", [] (EditFixture& f)
          {
              // The setting names an existing preset file, so the path exists but is not a
              // directory.
              f.options().setProperty (iSourceDirectory, f.addPreset ("kit.xpm").getFullPathName(), nullptr);
          }, "External path is not a Directory" },
        { "nothing to edit", [] (EditFixture& f) { f.source.getChildFile ("notes.txt").create(); },
          "External path contains no files to edit" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditFixture fixture;
        c.setUp (fixture);

        const auto result = fixture.run();
        // These early endings exit with a non-zero code and print no closing count; the reason is
        // the last line of output.
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (fixture.log().contains (c.logLine));
        EXPECT_FALSE (result.output.contains ("PRESETS EDITED!"));
        EXPECT_TRUE (result.output.endsWith ("\n" + juce::String (c.logLine) + "\n")) << result.output;
    }
}

TEST (EditRun, sitalaKitsAreCountedButNeverEdited)
{
    EditFixture fixture;
    // A Sitala kit is found as an editable format, but the run logs "Nothing to do" and leaves the
    // file as it was, with no copy and the same size.
    const auto kit = fixture.addPreset ("kit.sitala");
    const auto before = kit.getSize();

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (fixture.log().contains ("Nothing to do\n"));
    EXPECT_TRUE (result.output.contains ("\n0 PRESETS EDITED!\n\n"));
    EXPECT_EQ (fixture.sourceNames(), juce::StringArray ({ "kit.sitala" }));
    EXPECT_EQ (kit.getSize(), before);
}

TEST (EditRun, closingCountHoldsOnlyThePresetsEditedAndSaysWhyTheOthersWereNot)
{
    EditFixture fixture;
    fixture.addPreset ("good.xpm");
    // Text that is not a program is counted, reported as not a valid MPC preset and left
    // unchanged, with no copy.
    const auto broken = fixture.source.getChildFile ("broken.xpm");
    broken.replaceWithText ("not a program");
    fixture.addPreset ("blocked.xpm");
    const auto inTheWay = fixture.source.getChildFile ("_bl blocked.xpm");
    // A folder holding a file takes the copy's name, so writing "_bl blocked.xpm" fails and the
    // folder is kept.
    ASSERT_TRUE (inTheWay.getChildFile ("keep.txt").create());
    // An empty folder in the way is kept too, not replaced by the copy.
    fixture.addPreset ("empty.xpm");
    const auto emptyInTheWay = fixture.source.getChildFile ("_bl empty.xpm");
    ASSERT_TRUE (emptyInTheWay.createDirectory());

    // macOS metadata beside a preset is neither counted nor edited.
    const auto resourceFork = fixture.source.getChildFile ("._good.xpm");
    resourceFork.replaceWithText ("metadata");

    const auto result = fixture.run();
    // Four programs are counted (good, broken, blocked and empty); the "._" file is not.
    EXPECT_TRUE (result.output.contains ("Found 4 XPM Files to edit\n"));
    EXPECT_TRUE (result.output.contains ("\nEdited _bl good.xpm\n")) << result.output;
    EXPECT_TRUE (emptyInTheWay.isDirectory());
    EXPECT_TRUE (result.output.contains ("\n1 preset not edited: " + emptyInTheWay.getFullPathName() + " is a folder\n"))
        << result.output;
    EXPECT_TRUE (result.output.contains ("\n>> MPC: _bl blocked.xpm could not be written: "
                                         + inTheWay.getFullPathName() + " is a folder\n")) << result.output;
    EXPECT_TRUE (result.output.contains ("\n1 preset not edited: it is not a valid MPC preset\n")) << result.output;
    EXPECT_TRUE (result.output.contains ("\n1 preset not edited: " + inTheWay.getFullPathName() + " is a folder\n"))
        << result.output;
    // Only good.xpm counts as edited; each of the other three gets a "not edited" line giving its
    // reason.
    EXPECT_TRUE (result.output.endsWith ("\n\n1 PRESETS EDITED!\n\n\n")) << result.output;
    EXPECT_TRUE (fixture.log().contains ("INVALID MPC DATA"));
    EXPECT_EQ (broken.loadFileAsString(), "not a program");
    EXPECT_FALSE (fixture.source.getChildFile ("_bl broken.xpm").exists());
    EXPECT_EQ (resourceFork.loadFileAsString(), "metadata");
    EXPECT_FALSE (fixture.source.getChildFile ("_bl ._good.xpm").exists());
}

TEST (EditRun, copiesWithoutAPrefixAreNotMadeNorCounted)
{
    EditFixture fixture;
    // With no prefix set, no copy is made, and both presets are reported together on one "2
    // presets not edited" line.
    fixture.options().setProperty (iOutputPrepend, "", nullptr);
    fixture.addPreset ("one.xpm");
    fixture.addPreset ("two.xpm");

    const auto result = fixture.run();
    EXPECT_EQ (fixture.sourceNames(), juce::StringArray ({ "one.xpm", "two.xpm" }));
    EXPECT_TRUE (result.output.endsWith ("\n2 presets not edited: no name prefix is set\n"
                                         "\n0 PRESETS EDITED!\n\n\n")) << result.output;
}

TEST (EditRun, stopEndsAfterThePresetInHand)
{
    EditFixture fixture;

    for (int i = 0; i < 5; ++i)
        fixture.addPreset ("kit " + juce::String (i) + ".xpm");

    // The run is told to stop after three presets; the preset in hand is finished first, so three
    // copies exist.
    const auto result = fixture.run ({ "--stop-after", "3" });
    EXPECT_TRUE (result.output.contains ("\nManually Stopped. 3 PRESETS EDITED!")) << result.output;
    // Eight names: five originals and three copies; the copied samples are .wav files, which
    // sourceNames leaves out.
    EXPECT_EQ (fixture.sourceNames().size(), 8);
    EXPECT_TRUE (fixture.source.getChildFile ("Hit 1.wav").existsAsFile()); // samples copied beside the programs
}

TEST (EditRun, hiddenFilesAreNeitherCountedNorEdited)
{
    // Each case pairs visible presets with hidden files given preset-like names, plus the count
    // the file scan should report.
    struct Case
    {
        juce::StringArray visible, hidden;
        juce::String foundLine;
        int total; // what the processing page says is found
    };

    const Case cases[] = {
        { { "a.xpm", "b.xpm" }, { ".001 a b_temp3f2a.xpm", ".c.xpm" }, "Found 2 XPM Files to edit\n", 2 },
        { { "a.adg" }, { ".x.xpm" }, "Found 1 ADG Files to edit\n", 1 },
        { { "k.speedkit" }, { ".beatloom-4242-0123456789abcdef.tmp", ".k.speedkit" }, "Found 1 Speedkit Files to edit\n", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.visible.joinIntoString (", "));
        EditFixture fixture;

        for (const auto& name : c.visible)
            fixture.addPreset (name);

        for (const auto& name : c.hidden)
            fixture.addPreset (name);

        // ScanThread's own count must agree with the run's found line, so hidden names are left
        // out of both.
        ScanThread counter;
        EXPECT_EQ (counter.findNumberOfFiles (fixture.source), c.total);

        const auto result = fixture.run();
        EXPECT_TRUE (result.output.contains (c.foundLine)) << result.output;
        EXPECT_TRUE (result.output.contains ("\n" + juce::String (c.visible.size()) + " PRESETS EDITED!\n\n")) << result.output;

        // No hidden file gains a copy, whatever template it was filled from.
        for (const auto& name : c.hidden)
            EXPECT_FALSE (fixture.source.getChildFile ("_bl " + name).exists()) << name;
    }
}
