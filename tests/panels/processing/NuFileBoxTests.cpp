/*
 * Tests NuFileBox, the file list, on folders under the fixture's HOME. It checks which files the
 * list shows and in what order, and how it follows saves made through any FileOps. It also checks
 * what opening a row does and what the menu actions and table colours do. Each box shares the
 * fixture's FileOps, and its mode decides what an opened row loads: 0 a preset, 1 a theme, 2 pad
 * labels, 3 a template.
 */
#include "FileOpsFixture.h"

#include "model/SettingsValue.h"
#include "panels/processing/NuFileBox.h"
#include "support/MessagePump.h"

namespace
{
    // Paths relative to the box's folder, so files in subfolders read as e.g. sub/c.blp.
    juce::StringArray namesOf (const NuFileBox& box)
    {
        juce::StringArray names;

        for (const auto& file : box.files)
            names.add (file.getRelativePathFrom (box.folder));

        return names;
    }
}

class NuFileBoxTest : public FileOpsFixture
{
protected:
    std::unique_ptr<NuFileBox> makeBox (const juce::File& folder, const juce::String& wildcard, int mode)
    {
        // Sized as the preset page places its boxes.
        auto box = std::make_unique<NuFileBox> (root, folder, lf, wildcard, fileOps, "LIST");
        box->mode = mode;
        box->setSize (420, 545);
        return box;
    }

    juce::File addFile (const juce::File& folder, const juce::String& name, const juce::String& text = "<PRESET/>")
    {
        return writeText (folder.getChildFile (name), text);
    }
};

TEST_F (NuFileBoxTest, ListsMatchingFilesBelowTheFolderInPathOrderIgnoringCase)
{
    const auto folder = fileOps->presetFolder;

    // Files in subfolders are listed and matching ignores case, while notes.txt and a file named
    // just blp don't match.
    for (auto* name : { "b.blp", "A.BLP", "_x.blp", "sub/c.blp", ".hidden.blp", "notes.txt", "blp" })
        addFile (folder, name);

    auto box = makeBox (folder, "*.blp", 0);

    EXPECT_EQ (namesOf (*box), juce::StringArray ({ ".hidden.blp", "A.BLP", "b.blp", "sub/c.blp", "_x.blp" }));
    EXPECT_EQ (box->getNumRows(), 5);
    EXPECT_EQ (box->modTimes.size(), 5);

    // A click on the first column re-sorts at once, here reversing the order.
    box->sortOrderChanged (1, true);
    EXPECT_EQ (namesOf (*box).joinIntoString (","), "_x.blp,sub/c.blp,b.blp,A.BLP,.hidden.blp");

    // Another column stores the direction without sorting; the next listing applies it.
    box->sortOrderChanged (2, false);
    EXPECT_EQ (namesOf (*box)[0], "_x.blp");
    box->scan (folder);
    EXPECT_EQ (namesOf (*box)[0], ".hidden.blp");

    // A folder that doesn't exist lists nothing.
    auto missing = makeBox (folder.getChildFile ("nowhere"), "*.blp", 0);
    EXPECT_EQ (missing->getNumRows(), 0);
}

TEST_F (NuFileBoxTest, EveryBoxFollowsSavesMadeAnywhere)
{
    auto presets = makeBox (fileOps->presetFolder, "*.blp", 0);
    auto themes = makeBox (fileOps->themeFolder, "*.blt", 1);
    flushMessages();
    ASSERT_EQ (themes->getNumRows(), 0);

    // A second FileOps on the same tree, whose save must still reach the boxes.
    FileOps other (root, lf);
    other.saveToFile (other.themeFolder.getChildFile ("New.blt"), other.themeTree);
    flushMessages();
    flushMessages();

    EXPECT_EQ (themes->getNumRows(), 1);
    EXPECT_EQ (SettingsValue::toInt (root[iPresetRefresh]), 1);
}

TEST_F (NuFileBoxTest, DoubleClickLoadsTheRowInTheListsMode)
{
    const auto theme = addFile (fileOps->themeFolder, "Blue.blt",
                                "<THEME><COLOURS c_mainBackground=\"ff5b6988\"/></THEME>");
    auto box = makeBox (fileOps->themeFolder, "*.blt", 1);
    const auto saves = SettingsValue::toInt (root[iSave]);

    // With one file listed, row 1 doesn't exist, so nothing loads and the save counter stays.
    box->openRow (1);
    EXPECT_EQ (SettingsValue::toInt (root[iSave]), saves);

    box->openRow (0);
    EXPECT_EQ (colours()["c_mainBackground"].toString(), "ff5b6988");
    EXPECT_EQ (status(), "Theme Blue.blt has been loaded!");
    EXPECT_EQ (SettingsValue::toInt (root[iSave]), saves + 2);
}

TEST_F (NuFileBoxTest, TemplateListRecordsTheFormatsTemplateByExtension)
{
    const auto folder = home.getAppData().getChildFile ("Templates");
    addFile (folder, "MPC/sub/Kit.xpm");
    addFile (folder, "Odd.XPM");
    auto box = makeBox (folder, "*.*", 3);
    const auto mpc = preset().getChildWithName (iTemplates).getChildWithName (iMpc);

    ASSERT_EQ (namesOf (*box), juce::StringArray ({ "MPC/sub/Kit.xpm", "Odd.XPM" }));

    // Odd.XPM sits outside any format folder, so the MPC template falls back to the default name.
    box->openRow (1);
    EXPECT_EQ (mpc[iName].toString(), "000 Default Template.xpm");

    // A run finds it by its path below the format's folder.
    box->openRow (0);
    EXPECT_EQ (mpc[iName].toString(), "sub/Kit.xpm");
}

TEST_F (NuFileBoxTest, MenuChoicesActOnTheFileClickedAndConfirmDeletes)
{
    const auto folder = fileOps->padLabelFolder;
    const auto first = addFile (folder, "A.bll");
    const auto second = addFile (folder, "B.bll");
    auto box = makeBox (folder, "*.bll", 2);

    bool answer = false;
    fileOps->confirm = [&answer] (const juce::String&, std::function<void()> onYes)
    {
        if (answer)
            onYes();
    };

    // With the dialog answering no, delete leaves the file.
    box->action (NuFileBox::deleteItem, second);
    EXPECT_TRUE (second.existsAsFile());

    answer = true;
    box->action (NuFileBox::deleteItem, second);
    EXPECT_FALSE (second.existsAsFile());
    EXPECT_EQ (box->getNumRows(), 1);

    // A file gone since the menu opened is left alone, not replaced by what now lies in its row.
    box->action (NuFileBox::saveItem, second);
    EXPECT_FALSE (second.existsAsFile());
    EXPECT_EQ (status(), "B.bll no longer exists");

    // The save writes the live pad labels, as the marker BOOM shows.
    padLabels().getChild (0).setProperty (iPadVal, "BOOM", nullptr);
    box->action (NuFileBox::saveItem, first);
    EXPECT_TRUE (first.loadFileAsString().contains ("<PADLABELS>"));
    EXPECT_TRUE (first.loadFileAsString().contains ("BOOM"));
    EXPECT_EQ (status(), "Pad Labels Preset A.bll saved");
}

TEST_F (NuFileBoxTest, ATranslucentTableBackLetsThePageShowThroughAtOnce)
{
    // The table takes its colours from the default look-and-feel, so it is set here and cleared at
    // the end, before the fixture destroys lf.
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    auto box = makeBox (fileOps->presetFolder, "*.blp", 0);
    ASSERT_TRUE (box->table.isOpaque());

    // A half-transparent table back makes the table non-opaque once the change is delivered, and
    // an opaque one restores it.
    colours().setProperty ("c_tableBack", "80112233", nullptr);
    lf.setColours();
    MessagePump::flush();
    EXPECT_FALSE (box->table.isOpaque());

    colours().setProperty ("c_tableBack", "ff112233", nullptr);
    lf.setColours();
    MessagePump::flush();
    EXPECT_TRUE (box->table.isOpaque());
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
