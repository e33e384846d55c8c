/*
 * Checks FileOps end to end on real files under the fixture's temporary HOME. It covers what
 * construction creates and the exact text a save writes. It checks that saved preset, theme and
 * pad-label files load back into a second repaired tree with the same values, and how the shipped
 * files load. It also covers how odd input is repaired or refused, and how saves fail or ask
 * before replacing a file. Loads go through loadPreset, whose second argument picks the kind: 0 a
 * preset, 1 a theme, 2 pad labels. Results are read back from the tree, the status message, the
 * save counter and the refresh counter.
 */
#include "FileOpsFixture.h"

#include "model/SettingsValue.h"
#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/HostileRanges.h"

namespace
{
    // Folder of the shipped resource files, given at build time through BEATLOOM_RESOURCES_DIR.
    const juce::File resources { BEATLOOM_RESOURCES_DIR };

    juce::String treeText (const juce::ValueTree& tree)
    {
        // Trees are compared as their XML text, so two trees match only when their names,
        // properties and children print the same.
        return tree.toXmlString();
    }

    // A second repaired tree, to load into and compare with the first.
    struct OtherTree
    {
        OtherTree()
        {
            // Repaired like the fixture's root, so a load into it finds every child it writes
            // into.
            TreeValidate::checkAndBuildConfig (root, {});
        }

        juce::ValueTree root;
    };
}

//==============================================================================
// Library folders and the default preset

TEST_F (FileOpsFixture, ConstructionMakesTheLibraryAndTheDefaultPresetOnce)
{
    const auto appData = home.getAppData();

    for (auto* folder : { "Presets", "Themes", "Pad Labels" })
        EXPECT_TRUE (appData.getChildFile (folder).isDirectory()) << folder;

    const auto defaultPreset = appData.getChildFile ("Default.blp");
    ASSERT_TRUE (defaultPreset.existsAsFile());
    // Construction writes Default.blp and raises the refresh counter once.
    EXPECT_EQ (refreshCount(), 1);

    // Overwriting the default and then building a second FileOps shows that construction leaves an
    // existing default file alone and raises no further refresh.
    defaultPreset.replaceWithText ("<PRESET/>");
    FileOps second (root, lf);

    EXPECT_EQ (defaultPreset.loadFileAsString(), "<PRESET/>");
    EXPECT_EQ (refreshCount(), 1);
}

TEST_F (FileOpsFixture, SavedFilesHaveTheFrameworkLayoutInPureAscii)
{
    // A two-byte UTF-8 character, an ampersand and a caret. The saved text must carry them as
    // references, the caret as &#94; and the ampersand as &amp;.
    padLabels().getChild (0).setProperty (iPadVal, juce::String::fromUTF8 ("K\xc3\xa9 & ^"), nullptr);
    const auto file = fileOps->padLabelFolder.getChildFile ("Mine.bll");

    ASSERT_TRUE (fileOps->saveToFile (file, fileOps->padLabelsTree));

    const auto text = file.loadFileAsString();
    // The file starts with the XML declaration followed by a blank line, and every line ends in
    // CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PADLABELS>\r\n"));
    EXPECT_TRUE (text.endsWith ("</PADLABELS>\r\n"));
    EXPECT_TRUE (text.contains ("<pad val=\"K&#233; &amp; &#94;\"/>"));
    // One refresh from construction plus one for this save.
    EXPECT_EQ (refreshCount(), 2);
}

//==============================================================================
// Round trips: a saved file loads back into another tree as the same values

TEST_F (FileOpsFixture, PresetRoundTripCarriesOptionsRangesAndFolders)
{
    // Each option except currentPanel gets its default with an x appended, so any value that fell
    // back to its default on load would show. currentPanel is left out because a load resets it to
    // 0 (see MissingOrUnsoundOptionsTakeTheirDefaults).
    for (const auto& [name, value] : TreeValidate::optionDefaults())
        if (name != iCurrentpanel)
            options().setProperty (name, value + "x", nullptr);

    // Path options get an absolute folder instead, since a load drops relative paths.
    const auto folderPath = home.getHome().getChildFile ("Kicks").getFullPathName();

    for (const auto& path : { iMpcOutputPath, iSourceDirectory, iSpeedrumOutputPath, iTalDrumOutputPath, iSitalaOutputPath })
        options().setProperty (path, folderPath, nullptr);

    range (iPan, 3).setProperty (iMin, 0.25, nullptr);
    // A value whose shortest exact text is long, to catch precision lost between save and load.
    range (iRel, 15).setProperty (iMax, 0.5660000000000001, nullptr);
    slot (2).setProperty (iDirName, "Kicks", nullptr);
    slot (2).setProperty (iDirPath, folderPath, nullptr);
    slot (2).setProperty (iWavTotal, 12, nullptr);
    slot (2).getChild (7).setProperty (iPadVal, "1", nullptr);

    const auto file = fileOps->presetFolder.getChildFile ("Trip.blp");
    ASSERT_TRUE (fileOps->saveToFile (file, fileOps->presetTree));

    OtherTree other;
    // Folder slots come from the file only with this flag set.
    other.root.setProperty (iLoadPresetFolders, true, nullptr);
    FileOps loader (other.root, lf);
    loader.loadPreset (file, 0);

    const auto live = other.root.getChildWithName (iPreset);

    for (const auto& [name, value] : TreeValidate::optionDefaults())
    {
        if (name == iCurrentpanel)
            continue;

        EXPECT_EQ (live.getChildWithName (iOptions)[name].toString(), options()[name].toString()) << name.toString();
    }

    // Compared as numbers, since the loaded value and the value set here may be held as different
    // types.
    for (const auto& type : { iPan, iVol, iRel })
        for (int pad = 0; pad < 16; ++pad)
            for (const auto& bound : { iMin, iMax })
                EXPECT_EQ (SettingsValue::toDouble (live.getChildWithName (iParams).getChildWithName (type).getChild (pad)[bound]),
                           SettingsValue::toDouble (range (type, pad)[bound]));

    const auto loadedSlot = live.getChildWithName (iFolders).getChild (2);
    EXPECT_EQ (loadedSlot[iDirName].toString(), "Kicks");
    EXPECT_EQ (loadedSlot[iDirPath].toString(), folderPath);
    EXPECT_EQ (loadedSlot[iWavTotal].toString(), "12");
    EXPECT_EQ (loadedSlot.getChild (7)[iPadVal].toString(), "1");
    // Pad 6 was never ticked and loads as "0".
    EXPECT_EQ (loadedSlot.getChild (6)[iPadVal].toString(), "0");
}

TEST_F (FileOpsFixture, ThemeAndPadLabelRoundTrips)
{
    colours().setProperty ("c_tableBack", "ff112233", nullptr);
    colours().setProperty ("c_folderBackground", "38383a", nullptr);
    // Markup characters in a label must survive escaping and come back unchanged.
    padLabels().getChild (15).setProperty (iPadVal, "808 & <Sub>", nullptr);

    const auto theme = fileOps->themeFolder.getChildFile ("Mine.blt");
    const auto labels = fileOps->padLabelFolder.getChildFile ("Mine.bll");
    ASSERT_TRUE (fileOps->saveToFile (theme, fileOps->themeTree));
    ASSERT_TRUE (fileOps->saveToFile (labels, fileOps->padLabelsTree));

    OtherTree other;
    MasterLf otherLf;
    // This look-and-feel reads the second tree, so a theme load there must reach its colours.
    // c_tableBack shows up as the list box background.
    otherLf.init (other.root);
    FileOps loader (other.root, otherLf);
    loader.loadPreset (theme, 1);
    loader.loadPreset (labels, 2);

    EXPECT_EQ (treeText (other.root.getChildWithName (iTheme)), treeText (root.getChildWithName (iTheme)));
    EXPECT_EQ (treeText (other.root.getChildWithName (iPreset).getChildWithName (iPadLabels)), treeText (padLabels()));
    EXPECT_EQ (otherLf.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff112233));
    // The status names the last file loaded.
    EXPECT_EQ (other.root[iMessage].toString(), "Pad Labels Preset Mine.bll has been loaded!");
}

//==============================================================================
// The shipped files

TEST_F (FileOpsFixture, ShippedDefaultPresetLoads)
{
    // Set before the load to show that options the file lacks are reset to their defaults, not
    // kept.
    options().setProperty (iSpeedrumEnable, "1", nullptr);
    const auto saves = SettingsValue::toInt (root[iSave]);

    fileOps->loadPreset (resources.getChildFile ("Default.blp"), 0);

    EXPECT_EQ (range (iPan, 0)[iMax].toString(), "0.5660000000000001");
    EXPECT_EQ (range (iPan, 13)[iMin].toString(), "0.46");
    EXPECT_EQ (range (iVol, 9)[iMin].toString(), "0.597");
    EXPECT_EQ (range (iRel, 4)[iMax].toString(), "0.743");
    EXPECT_EQ (option (iCopyLiveSamples), "1");
    // No machine's own folder: the form shows and the run uses the default one.
    EXPECT_EQ (option (iMpcOutputPath), "");
    // Options newer than the file take their defaults.
    EXPECT_EQ (option (iSpeedrumEnable), "0");
    EXPECT_EQ (option (iProcessingPanelID), "1");
    // A successful preset load raises the save counter by one.
    EXPECT_EQ (SettingsValue::toInt (root[iSave]), saves + 1);
    EXPECT_EQ (status(), "Preset Default.blp has been loaded!");
}

TEST_F (FileOpsFixture, OlderBackupPresetLoadsWithDefaultsForWhatItLacks)
{
    // The flag is given as text here, and "1" counts as set.
    root.setProperty (iLoadPresetFolders, "1", nullptr);
    // A path held before the load is gone afterwards, so with the flag set a slot's old path
    // doesn't outlive the load.
    slot (5).setProperty (iDirPath, "/somewhere", nullptr);

    fileOps->loadPreset (resources.getChildFile ("Presets/Default Backup.blp"), 0);

    EXPECT_EQ (option (iRelEnable), "1");
    EXPECT_EQ (option (iOutputPrepend), "_bl ");
    EXPECT_EQ (option (iProcessingPanelID), "1");
    EXPECT_EQ (option (iCopyLiveSamples), "0");
    EXPECT_EQ (range (iVol, 0)[iMin].toString(), "0.597");
    EXPECT_EQ (slot (5).getChild (5)[iPadVal].toString(), "1");
    EXPECT_TRUE (slot (5).getChild (4)[iPadVal].toString().isEmpty());
    EXPECT_TRUE (slot (5)[iDirPath].toString().isEmpty());
    EXPECT_EQ (status(), "Preset Default Backup.blp has been loaded!");
}

//==============================================================================
// What a preset load takes

TEST_F (FileOpsFixture, HostileRangesOfAPresetLoadRepaired)
{
    const auto& cases = HostileRange::all();
    // Builds a PARAMS tree with one list per type, each child holding one hostile min/max pair in
    // case order.
    juce::ValueTree params ("PARAMS");

    for (const auto& type : { "PAN", "VOL", "REL" })
    {
        juce::ValueTree list (type);

        for (const auto& c : cases)
        {
            // Children are named type plus index, e.g. PAN0, PAN1.
            juce::ValueTree range (type + juce::String (list.getNumChildren()));
            c.storeIn (range);
            list.appendChild (range, nullptr);
        }

        params.appendChild (list, nullptr);
    }

    // The file holds nothing but these ranges.
    const auto file = writeText (fileOps->presetFolder.getChildFile ("Hostile.blp"),
                                 juce::ValueTree ("PRESET", {}, { params }).toXmlString());
    fileOps->loadPreset (file, 0);
    ASSERT_EQ (status(), "Preset Hostile.blp has been loaded!");

    for (const auto& type : { iPan, iVol, iRel })
    {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            // Names the case in any failure message, since all cases share one loop.
            SCOPED_TRACE (type.toString() + " min \"" + cases[i].min.toString() + "\" max \"" + cases[i].max.toString() + "\"");
            // Each loaded range must equal the repaired pair the case expects, at the same
            // position.
            EXPECT_EQ (SettingsValue::toDouble (range (type, (int) i)[iMin]), cases[i].expectedMin);
            EXPECT_EQ (SettingsValue::toDouble (range (type, (int) i)[iMax]), cases[i].expectedMax);
        }
    }
}

TEST_F (FileOpsFixture, FolderSlotsComeFromThePresetOnlyWithLoadFolders)
{
    // Two folders: one with an absolute path, counts and one ticked pad, and one with a relative
    // path.
    const auto file = writeText (fileOps->presetFolder.getChildFile ("Slots.blp"),
        "<PRESET><FOLDERS>"
        "<FOLDER name=\"Snares\" path=\"/samples/snares\" total=\"40\" totalBytes=\"9\"><pad val=\"1\"/></FOLDER>"
        "<FOLDER name=\"Rel\" path=\"samples/rel\" total=\"3\"/>"
        "</FOLDERS></PRESET>");

    slot (0).setProperty (iDirName, "Mine", nullptr);
    slot (0).setProperty (iBytes, "77", nullptr);
    slot (9).getChild (0).setProperty (iPadVal, "1", nullptr);

    fileOps->loadPreset (file, 0);

    EXPECT_EQ (slot (0)[iDirName].toString(), "Mine");
    EXPECT_EQ (slot (0).getChild (0)[iPadVal].toString(), "1");
    // Even with the flag off, the load clears slot 9's ticked pad to "0", while slot 0's name is
    // kept.
    EXPECT_EQ (slot (9).getChild (0)[iPadVal].toString(), "0");

    root.setProperty (iLoadPresetFolders, true, nullptr);
    // With the flag on, slots fill from the file by position.
    fileOps->loadPreset (file, 0);

    // This folder isn't on disk, and the file's total and size are kept as written. Compare the
    // next test, where a real folder is recounted.
    EXPECT_EQ (slot (0)[iDirName].toString(), "Snares");
    EXPECT_EQ (slot (0)[iDirPath].toString(), "/samples/snares");
    EXPECT_EQ (slot (0)[iWavTotal].toString(), "40");
    // The size comes with the path, and the page's totals follow.
    EXPECT_EQ (slot (0)[iBytes].toString(), "9");
    EXPECT_EQ (slot (0).getParent()[iBytesDisplay].toString(), "9 bytes");
    // A relative path would resolve against wherever the program happens to run.
    EXPECT_EQ (slot (1)[iDirName].toString(), "Rel");
    EXPECT_TRUE (slot (1)[iDirPath].toString().isEmpty());
    // A slot the file doesn't list is emptied.
    EXPECT_TRUE (slot (2)[iDirName].toString().isEmpty());
}

TEST_F (FileOpsFixture, FolderSlotsLoadedFromAPresetAreCountedAsTheyAreOnDisk)
{
    // A real folder, outside the app-data folder, holding two WAV files.
    const auto kicks = home.getAppData().getParentDirectory().getChildFile ("Library/Kicks");
    ASSERT_TRUE (kicks.createDirectory());
    ASSERT_TRUE (AudioFixtures::writeWav (kicks.getChildFile ("Kick 1.wav")));
    ASSERT_TRUE (AudioFixtures::writeWav (kicks.getChildFile ("Kick 2.wav")));

    // Counts of an older state of the library, as a preset kept them.
    const auto file = writeText (fileOps->presetFolder.getChildFile ("Stale.blp"),
        "<PRESET><FOLDERS><FOLDER name=\"Kicks\" path=\"" + kicks.getFullPathName()
        + "\" total=\"40\" totalBytes=\"1\" bytesDisplay=\"1 bytes\"/></FOLDERS></PRESET>");

    root.setProperty (iLoadPresetFolders, true, nullptr);
    fileOps->loadPreset (file, 0);

    // The load recounts from disk. The file claimed 40 files and 1 byte, but the folder holds 2
    // files.
    EXPECT_EQ (slot (0)[iWavTotal].toString(), "2");
    // Both WAVs come from the same writer, so their sizes are equal and doubling one gives the
    // total.
    const auto bytes = kicks.getChildFile ("Kick 1.wav").getSize() * 2;
    EXPECT_EQ (slot (0)[iBytes].toString(), juce::String (bytes));
    EXPECT_EQ (slot (0).getParent()[iWavTotal].toString(), "2");
    EXPECT_EQ (slot (0).getParent()[iBytesDisplay].toString(), juce::File::descriptionOfSizeInBytes (bytes));
}

TEST_F (FileOpsFixture, MissingOrUnsoundOptionsTakeTheirDefaults)
{
    // Non-default values the file doesn't mention, each of which must fall back to its default
    // after the load.
    options().setProperty (iExportTotal, 40, nullptr);
    options().setProperty (iProcessingPanelID, 2, nullptr);
    options().setProperty (iCollectionName, "Mine", nullptr);

    // The file's options hold a relative output path, a slash in the prepend text, a parent-folder
    // name, an absolute path and a valid switch.
    const auto file = writeText (fileOps->presetFolder.getChildFile ("Odd.blp"),
        "<PRESET><OPTIONS currentPanel=\"3\" mpcOutputPath=\"relative/folder\" outputPrepend=\"a/b\""
        " liveCollectionName=\"..\" speedrumOutputPath=\"/abs\" sitalaEnable=\"1\"/></PRESET>");

    fileOps->loadPreset (file, 0);

    // exportTotal 40 becomes 5 and the panel ID becomes 1, their defaults.
    EXPECT_EQ (option (iExportTotal), "5");
    EXPECT_EQ (option (iProcessingPanelID), "1");
    EXPECT_EQ (option (iMpcEnable), "1");
    // ".." is refused as a collection name, and the default takes its place.
    EXPECT_EQ (option (iCollectionName), "Beatloom");
    // The slash in the prepend text becomes a dash.
    EXPECT_EQ (option (iOutputPrepend), "a-b");
    // The relative output path is dropped, while the absolute one is kept.
    EXPECT_TRUE (option (iMpcOutputPath).isEmpty());
    EXPECT_EQ (option (iSpeedrumOutputPath), "/abs");
    EXPECT_EQ (option (iSitalaEnable), "1");
    // currentPanel is reset to 0 whatever the file says.
    EXPECT_EQ (option (iCurrentpanel), "0");
    // With no PARAMS in the file, ranges take 0.0 to 1.0.
    EXPECT_EQ (range (iPan, 0)[iMin].toString(), "0.0");
    EXPECT_EQ (range (iPan, 0)[iMax].toString(), "1.0");
}

TEST_F (FileOpsFixture, ThemeLoadKeepsColoursTheFileLacksOrSpoils)
{
    // Colours set beforehand: one the file lacks and one the file spoils.
    colours().setProperty ("c_highlightFolder", "12345678", nullptr);
    colours().setProperty ("c_labelText", "ff010203", nullptr);

    const auto file = writeText (fileOps->themeFolder.getChildFile ("Odd.blt"),
        "<THEME><COLOURS c_mainBackground=\"ff5b6988\" c_labelText=\"not a colour\" c_background1=\"\"/></THEME>");

    fileOps->loadPreset (file, 1);

    // A valid colour replaces the old one, and the look-and-feel follows.
    EXPECT_EQ (colours()["c_mainBackground"].toString(), "ff5b6988");
    // Text that isn't a colour leaves the old value in place.
    EXPECT_EQ (colours()["c_labelText"].toString(), "ff010203");
    EXPECT_EQ (colours()["c_highlightFolder"].toString(), "12345678");
    EXPECT_FALSE (colours().hasProperty ("c_background1"));
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff5b6988));
    EXPECT_EQ (status(), "Theme Odd.blt has been loaded!");

    // c_highlightFolder survives the shipped theme's load as well.
    fileOps->loadPreset (resources.getChildFile ("Themes/Default Theme.blt"), 1);
    EXPECT_EQ (colours()["c_mainBackground"].toString(), "ff42464b");
    EXPECT_EQ (colours()["c_highlightFolder"].toString(), "12345678");
}

TEST_F (FileOpsFixture, PadLabelLoadTakesChildrenByPosition)
{
    juce::String text ("<PADLABELS>");

    // Twelve children under a name unlike the pad element's, to show that names are ignored and
    // positions count.
    for (int i = 0; i < 12; ++i)
        text << "<x val=\"L" << i << "\"/>";

    fileOps->loadPreset (writeText (fileOps->padLabelFolder.getChildFile ("Short.bll"), text + "</PADLABELS>"), 2);

    EXPECT_EQ (padLabels().getChild (11)[iPadVal].toString(), "L11");
    // Pads past the twelfth are cleared, and the list keeps its 16 children.
    EXPECT_TRUE (padLabels().getChild (12)[iPadVal].toString().isEmpty());
    EXPECT_EQ (padLabels().getNumChildren(), 16);
}

//==============================================================================
// Refused files change nothing

TEST_F (FileOpsFixture, BadFilesAreRefusedAndChangeNothing)
{
    const auto folder = fileOps->presetFolder;
    // Three levels of entities, each ten times the last: a is 10 characters, b is 100 and c is
    // 1000.
    const juce::String bomb = "<?xml version=\"1.0\"?><!DOCTYPE PRESET [<!ENTITY a \"aaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                              "<PRESET><OPTIONS liveCollectionName=\"&c;\"/></PRESET>";

    // Each of these is refused. They are an unclosed tag, the entity nest, an empty file, a theme
    // under a preset name, a file larger than maxFileBytes, a missing file and a folder.
    const juce::File files[] =
    {
        writeText (folder.getChildFile ("Broken.blp"), "<PRESET><OPTIONS exportTotal=\"9\"></PRESET>"),
        writeText (folder.getChildFile ("Bomb.blp"), bomb),
        writeText (folder.getChildFile ("Empty.blp"), ""),
        writeText (folder.getChildFile ("Theme.blp"), "<THEME><COLOURS c_mainBackground=\"ff000000\"/></THEME>"),
        writeText (folder.getChildFile ("Huge.blp"), "<PRESET>" + juce::String::repeatedString (" ", (int) FileOps::maxFileBytes) + "</PRESET>"),
        folder.getChildFile ("Missing.blp"),
        folder,
    };

    const auto before = treeText (preset());
    const auto saves = root[iSave];

    for (const auto& file : files)
    {
        fileOps->loadPreset (file, 0);
        // A refused load leaves the preset exactly as it was and reports the file by name.
        EXPECT_EQ (treeText (preset()), before) << file.getFileName();
        EXPECT_EQ (status(), "Preset " + file.getFileName() + " could not be loaded");
    }

    // Mode 3 loads nothing even from a valid preset. Neither it nor any refused load raised the
    // save counter.
    fileOps->loadPreset (resources.getChildFile ("Default.blp"), 3);
    EXPECT_EQ (treeText (preset()), before);
    EXPECT_EQ (root[iSave], saves);
}

//==============================================================================
// Saving

TEST_F (FileOpsFixture, FailedSaveKeepsTheOldFileAndRaisesNothing)
{
    const auto file = fileOps->presetFolder.getChildFile ("Kept.blp");
    // A first save succeeds so there is an old file to keep.
    ASSERT_TRUE (fileOps->saveToFile (file, fileOps->presetTree));
    const auto old = file.loadFileAsString();
    const auto refresh = refreshCount();

    options().setProperty (iCollectionName, "Changed", nullptr);

    {
        // The save fails while this limit object lives, and the scope ends it before the checks.
        FileSizeLimit limit (1000);
        EXPECT_FALSE (fileOps->saveToFile (file, fileOps->presetTree));
    }

    // After the failure the old text stays and no refresh is raised. The status names the file,
    // and no second file is left in the folder.
    EXPECT_EQ (file.loadFileAsString(), old);
    EXPECT_EQ (refreshCount(), refresh);
    EXPECT_EQ (status(), "Could not save Kept.blp");
    EXPECT_EQ (fileOps->presetFolder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
}

TEST_F (FileOpsFixture, DialogAnswerAddsTheExtensionAndAsksBeforeReplacing)
{
    int questions = 0;
    bool answer = false;
    // Replaces the dialog: it counts each question and runs the yes action only when answer is
    // set.
    fileOps->confirm = [&] (const juce::String&, std::function<void()> onYes)
    {
        ++questions;

        if (answer)
            onYes();
    };

    const auto folder = fileOps->themeFolder;
    // A new name gets the extension added and is written without a question.
    fileOps->saveChosenFile (folder.getChildFile ("Night"), fileOps->themeTree, ".blt");
    ASSERT_TRUE (folder.getChildFile ("Night.blt").existsAsFile());
    EXPECT_EQ (questions, 0);

    colours().setProperty ("c_border", "ff00ff00", nullptr);
    fileOps->saveChosenFile (folder.getChildFile ("Night"), fileOps->themeTree, ".blt");
    // Replacing an existing file asks first. With no as the answer, the old file is kept.
    EXPECT_EQ (questions, 1);
    EXPECT_FALSE (folder.getChildFile ("Night.blt").loadFileAsString().contains ("ff00ff00"));

    answer = true;
    fileOps->saveChosenFile (folder.getChildFile ("Night"), fileOps->themeTree, ".blt");
    EXPECT_TRUE (folder.getChildFile ("Night.blt").loadFileAsString().contains ("ff00ff00"));

    const auto refresh = refreshCount();
    // An empty file, as when the dialog is cancelled, saves nothing.
    fileOps->saveChosenFile ({}, fileOps->themeTree, ".blt");
    EXPECT_EQ (refreshCount(), refresh);
}
