/*
 * Tests the processing page built on a repaired settings tree: toggles, menus and text fields
 * write into the preset's options child and raise the save counter, while changes made straight to
 * that tree flow back to the widgets. The fixture binds a scan worker without starting its thread,
 * so start and stop requests can be read from its flags. The later tests drive the log view alone:
 * appending, line limits, keys, wheel and scroll bar, following the end, and copying to the
 * clipboard. Most steps flush the message queue so that queued updates land before the checks.
 */
#include "app/FolderReveal.h"
#include "app/MasterLf.h"
#include "engine/ScanThread.h"
#include "gui/ShellFixture.h"
#include "model/NameRules.h"
#include "model/SettingsValue.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "panels/SyntheticMouse.h"
#include "panels/processing/ProcessingPanel.h"

#include <gtest/gtest.h>

namespace
{
    // Creates the folder and writes a one-character file for each name, so that preset counting
    // sees real files; files already there are overwritten.
    void touch (const juce::File& folder, std::initializer_list<const char*> names)
    {
        folder.createDirectory();

        for (auto* name : names)
            folder.getChildFile (name).replaceWithText ("x");
    }
}

// The PROCESS page on its own, on a repaired settings tree, with a worker that is bound but
// not started, so requests stay where the page put them.
class ProcessPage : public ShellFixture
{
protected:
    ProcessPage()
    {
        // The tree is repaired and filled first, then handed to the look-and-feel and to the
        // worker, which gets the app-data folder too but is never started.
        TreeValidate::checkAndBuildConfig (tree, {});
        lf.init (tree);
        // options shares its data with tree, as ValueTrees do, so a change made through either is
        // seen by the page.
        options = tree.getChildWithName (iPreset).getChildWithName (iOptions);
        worker = std::make_shared<ScanThread>();
        worker->associateVT (tree, home.getAppData());
    }

    ~ProcessPage() override
    {
        // The page goes first, while the worker it was built with is still held here.
        page.reset();
        worker.reset();
    }

    // The page is built only when a test asks, so a test can seed options before construction; the
    // flush lets queued updates settle before the first check.
    ProcessingPanel& build()
    {
        page = std::make_unique<ProcessingPanel> (tree, lf, worker);
        page->setBounds (10, 94, 1230, 620);
        flushMessages();
        return *page;
    }

    CreatePanel& form() { return *page->createPanel; }
    // saves() reads the counter at iSave, which each stored change raises by one; tests compare it
    // before and after an action.
    int saves() const { return SettingsValue::toInt (tree.getProperty (iSave)); }
    // status() reads the message line at iMessage on the root tree.
    juce::String status() const { return SettingsValue::toText (tree.getProperty (iMessage)); }

    void click (juce::Button& button)
    {
        // triggerClick is handled through the message queue, so the flush is needed before the
        // effect can be read.
        button.triggerClick();
        flushMessages();
    }

    juce::ValueTree tree;
    juce::ValueTree options;
    MasterLf lf;
    std::shared_ptr<ScanThread> worker;
    std::unique_ptr<ProcessingPanel> page;
};

//==============================================================================
// Options

TEST_F (ProcessPage, EveryToggleStoresItsStateAsTrueOrFalseAndAsksForOneSave)
{
    build();
    auto& f = form();

    // Each row pairs a toggle with the option it stores; the loop runs the same steps on all
    // fifteen.
    const struct { juce::ToggleButton& toggle; juce::Identifier property; } rows[] = {
        { f.mpcEnableToggle, iMpcEnable }, { f.speedrumEnableToggle, iSpeedrumEnable },
        { f.talDrumEnableToggle, iTalDrumEnable }, { f.sitalaEnableToggle, iSitalaEnable },
        { f.liveEnableToggle, iLiveEnable }, { f.volEnableToggle, iVolEnable }, { f.panEnableToggle, iPanEnable },
        { f.relEnableToggle, iRelEnable }, { f.samEnableToggle, iSamEnable }, { f.copyLiveToggle, iCopyLiveSamples },
        { f.copySpeedrumToggle, iCopySpeedrumSamples }, { f.copyTalDrumToggle, iCopyTalDrumSamples },
        { f.copySitalaToggle, iCopySitalaSamples }, { f.embedSitalaToggle, iEmbedSitalaSamples },
        { f.overwriteToggle, iOutputOverwrite },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.property.toString());

        // Text from the settings file shows; a click leaves a true/false value behind.
        options.setProperty (row.property, "1", nullptr);
        // Text "1" written into the options, as a settings file would hold it, already turns the
        // toggle on.
        EXPECT_TRUE (row.toggle.getToggleState());

        const auto before = saves();
        click (row.toggle);
        // After one click the stored value is the bool false, and exactly one save was asked for.
        EXPECT_EQ (options.getProperty (row.property), juce::var (false));
        EXPECT_EQ (saves(), before + 1);

        click (row.toggle);
        EXPECT_EQ (options.getProperty (row.property), juce::var (true));

        // A change made elsewhere (a preset load) moves the toggle.
        options.setProperty (row.property, "0", nullptr);
        // Text "0" turns the toggle off without any click.
        EXPECT_FALSE (row.toggle.getToggleState());
    }
}

TEST_F (ProcessPage, OneNamePartAlwaysStaysOn)
{
    build();
    auto& f = form();

    // Each case sets both name parts, clicks one, then checks stored values, toggle states and
    // saves. In the first, numeric is on alone and is clicked off, so random is switched on as
    // well and two saves are asked, one for each stored change.
    const struct { bool numeric, random; bool clickNumeric; bool numericAfter, randomAfter; int savesAdded; } cases[] = {
        { true,  false, true,  false, true,  2 },  // the last part off switches the other on
        { false, true,  false, true,  false, 2 },
        { true,  true,  true,  false, true,  1 },  // the other part is on: nothing else
        { false, true,  true,  true,  true,  1 },  // switching on never touches the other
    };

    for (const auto& c : cases)
    {
        options.setProperty (iNumeric, c.numeric, nullptr);
        options.setProperty (iRandomName, c.random, nullptr);
        const auto before = saves();

        click (c.clickNumeric ? f.numericNameToggle : f.randomNameToggle);

        EXPECT_EQ (SettingsValue::toFlag (options.getProperty (iNumeric)), c.numericAfter);
        EXPECT_EQ (SettingsValue::toFlag (options.getProperty (iRandomName)), c.randomAfter);
        EXPECT_EQ (f.numericNameToggle.getToggleState(), c.numericAfter);
        EXPECT_EQ (f.randomNameToggle.getToggleState(), c.randomAfter);
        EXPECT_EQ (saves(), before + c.savesAdded);
    }

    // The part switched on by the rule is stored as the number 1.
    options.setProperty (iNumeric, true, nullptr);
    options.setProperty (iRandomName, false, nullptr);
    click (f.numericNameToggle);
    // Checked with isInt, so a bool stored here would fail even though it reads as on.
    EXPECT_TRUE (options.getProperty (iRandomName).isInt());
}

TEST_F (ProcessPage, ExportAmountMenuStoresNumbersAndShowsAllForNegative)
{
    build();
    auto& f = form();
    // The default export amount shows as 5.
    EXPECT_EQ (f.exportAmountButton.getButtonText(), "5");

    // -1 stands for every kit: it is stored as the int -1 and shown as ALL.
    f.exportAmountChosen (-1);
    EXPECT_EQ (options.getProperty (iExportTotal), juce::var (-1));
    EXPECT_TRUE (options.getProperty (iExportTotal).isInt());
    EXPECT_EQ (f.exportAmountButton.getButtonText(), "ALL");

    f.exportAmountChosen (1000);
    EXPECT_EQ (f.exportAmountButton.getButtonText(), "1000");

    const auto before = saves();
    // Zero is ignored: the stored 1000 stays and no save is asked.
    f.exportAmountChosen (0);
    EXPECT_EQ (options.getProperty (iExportTotal), juce::var (1000));
    EXPECT_EQ (saves(), before);

    // Text from a settings file is read as a number too, and any negative value shows ALL.
    options.setProperty (iExportTotal, "-7", nullptr);
    EXPECT_EQ (f.exportAmountButton.getButtonText(), "ALL");
}

TEST_F (ProcessPage, CollectionNameTakesOnlyASingleFolderName)
{
    build();
    auto& f = form();
    auto& field = f.collectionEditor;
    // The default collection name shows before any edit.
    EXPECT_EQ (field.getText(), "Beatloom");

    // Escape before any Return gives back the stored text.
    field.setText ("Typed", false);
    f.textEditorEscapeKeyPressed (field);
    EXPECT_EQ (field.getText(), "Beatloom");

    // Spaces at both ends are trimmed before storing, so both the option and the field end up as
    // Night Kits.
    field.setText ("  Night Kits  ", false);
    f.textEditorReturnKeyPressed (field);
    EXPECT_EQ (options.getProperty (iCollectionName), juce::var ("Night Kits"));
    EXPECT_EQ (field.getText(), "Night Kits");

    // Empty text, blanks, either slash, a lone or double dot and a leading tilde are all refused:
    // the stored name and the field stay, the status shows the refusal and nothing is saved.
    for (const auto* rejected : { "", "   ", "a/b", "a\\b", ".", "..", "~home" })
    {
        SCOPED_TRACE (rejected);
        // The status is blanked first, so each refusal is seen afresh.
        tree.setProperty (iMessage, "", nullptr);
        const auto before = saves();

        field.setText (rejected, false);
        f.textEditorReturnKeyPressed (field);

        EXPECT_EQ (options.getProperty (iCollectionName), juce::var ("Night Kits"));
        EXPECT_EQ (field.getText(), "Night Kits");
        EXPECT_EQ (status(), CreatePanel::collectionRejected);
        EXPECT_EQ (saves(), before);
    }

    // A preset load updates the field and what Escape restores.
    options.setProperty (iCollectionName, "Loaded", nullptr);
    field.setText ("Typed", false);
    f.textEditorEscapeKeyPressed (field);
    EXPECT_EQ (field.getText(), "Loaded");
}

TEST_F (ProcessPage, PrefixMayBeEmptyOnlyWhenOverwriting)
{
    build();
    auto& f = form();
    auto& field = f.prependEditor;
    // The default prefix keeps its trailing space.
    EXPECT_EQ (field.getText(), "_bl ");

    // The trailing space parts the prefix from the file name and is kept.
    field.setText ("  v2 ", false);
    f.textEditorReturnKeyPressed (field);
    // Leading spaces are trimmed while the trailing one stays: "  v2 " is stored as "v2 ".
    EXPECT_EQ (options.getProperty (iOutputPrepend), juce::var ("v2 "));

    // Empty or blank text is refused with its own message unless overwrite is on; a slash or a
    // leading tilde is refused even with overwrite on; only the last case, empty with overwrite
    // on, is stored, and it leaves no message.
    const struct { const char* text; bool overwrite; const char* stored; juce::String message; } cases[] = {
        { "",      false, "v2 ", CreatePanel::emptyPrefixRejected },
        { "  ",    false, "v2 ", CreatePanel::emptyPrefixRejected },
        { "a/b",   false, "v2 ", CreatePanel::prefixRejected },
        { "~x",    true,  "v2 ", CreatePanel::prefixRejected },
        { "",      true,  "",    "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        tree.setProperty (iMessage, "", nullptr);
        options.setProperty (iOutputOverwrite, c.overwrite, nullptr);

        field.setText (c.text, false);
        f.textEditorReturnKeyPressed (field);

        EXPECT_EQ (options.getProperty (iOutputPrepend), juce::var (c.stored));
        EXPECT_EQ (field.getText(), c.stored);
        EXPECT_EQ (status(), c.message);
    }

    // Escape restores the last stored value, which is the empty prefix left by the final case.
    field.setText ("typed", false);
    f.textEditorEscapeKeyPressed (field);
    EXPECT_EQ (field.getText(), "");
}

TEST_F (ProcessPage, ANameTakenReplacesTheRefusalStillShown)
{
    build();
    auto& f = form();

    // Each case is refused once, then a good name is typed and taken; the confirmation names the
    // value, trailing space included for the prefix.
    const struct { bool collection; const char* refused; const char* taken; juce::String refusal; juce::String confirmation; } cases[] = {
        { true,  "a/b", "Night Kits", CreatePanel::collectionRejected, "Collection name is now Night Kits" },
        { false, "a/b", "v2 ",        CreatePanel::prefixRejected,     "Prefix is now v2 " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.taken);
        auto& field = c.collection ? f.collectionEditor : f.prependEditor;

        field.setText (c.refused, false);
        f.textEditorReturnKeyPressed (field);
        // ASSERT stops the case here, as the steps below rely on the refusal being on the line.
        ASSERT_EQ (status(), c.refusal);

        // Typing releases the refusal's hold, yet it stays on the line until a name is taken.
        field.setText (c.taken, false);
        // textEditorTextChanged is called by hand, because setText with false sends no change
        // notice.
        f.textEditorTextChanged (field);
        f.textEditorReturnKeyPressed (field);
        EXPECT_EQ (status(), c.confirmation);

        // With another message shown meanwhile, a name taken leaves it.
        field.setText (c.refused, false);
        f.textEditorReturnKeyPressed (field);
        // sendMessage replaces the refusal with another status, so the name taken next finds no
        // refusal to replace.
        lf.sendMessage ("Settings Saved");
        field.setText (c.taken, false);
        f.textEditorReturnKeyPressed (field);
        EXPECT_EQ (status(), "Settings Saved");
    }
}

TEST_F (ProcessPage, NamesAreTakenOnlyWhenEveryKitFileCanExist)
{
    build();
    auto& f = form();
    // e(count) repeats a two-byte UTF-8 sequence count times, so its byte length is twice its
    // character count: e(127) is 254 bytes and taken, while e(128) is 256 bytes and refused, next
    // to 255 one-byte letters taken and 300 refused.
    const auto e = [] (int count) { return juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), count); };
    const auto maxPrefix = NameRules::maxPrefixBytes;

    const struct { bool collection; juce::String text; juce::String refusedWith; } cases[] = {
        { true,  juce::String::repeatedString ("a", 300), "Collection name is too long" },
        { true,  e (128), "Collection name is too long" },
        { true,  ".x", "Collection name can't start with a dot" },
        { true,  "Night\x01Kits", "Collection name can't hold control characters" },
        { true,  juce::String::repeatedString ("a", 255), "" },
        { true,  e (127), "" },
        { true,  "x.y", "" },
        { false, ".x", "Prefix can't start with a dot" },
        { false, juce::String::repeatedString ("p", maxPrefix + 1), "Prefix is too long" },
        { false, e (maxPrefix / 2 + 1), "Prefix is too long" },
        { false, "v\x7f", "Prefix can't hold control characters" },
        { false, juce::String::repeatedString ("p", maxPrefix), "" },
        { false, "_bl.", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substring (0, 20));
        auto& field = c.collection ? f.collectionEditor : f.prependEditor;
        const auto& property = c.collection ? iCollectionName : iOutputPrepend;
        // Each case seeds the option with Stored and flushes so the field shows it; a refusal must
        // leave both at Stored.
        options.setProperty (property, "Stored", nullptr);
        flushMessages();
        tree.setProperty (iMessage, "", nullptr);

        field.setText (c.text, false);
        f.textEditorReturnKeyPressed (field);

        const auto refused = c.refusedWith.isNotEmpty();
        EXPECT_EQ (options.getProperty (property).toString(), refused ? "Stored" : c.text);
        EXPECT_EQ (field.getText(), refused ? "Stored" : c.text);
        // startsWith lets a refusal carry more text after its fixed start. An empty refusedWith
        // matches any status, so the next line pins accepted names to an empty status: no refusal
        // was on the line for a confirmation to replace.
        EXPECT_TRUE (status().startsWith (c.refusedWith)) << status();
        EXPECT_EQ (status().isEmpty(), ! refused);
    }
}

TEST_F (ProcessPage, EmptyExportFoldersGetDefaultsAndSetOnesStay)
{
    // Set before build, so the filling of empty folders when the page starts meets a value already
    // there.
    options.setProperty (iSpeedrumOutputPath, "/nowhere/yet", nullptr);
    build();

    const auto output = home.getDocuments().getChildFile ("Beatloom Output");
    EXPECT_EQ (options.getProperty (iMpcOutputPath), juce::var (output.getChildFile ("MPC Programs").getFullPathName()));
    EXPECT_EQ (options.getProperty (iSpeedrumOutputPath), juce::var ("/nowhere/yet"));
    EXPECT_EQ (options.getProperty (iTalDrumOutputPath), juce::var (output.getChildFile ("Tal-Drum Kits").getFullPathName()));
    EXPECT_EQ (options.getProperty (iSitalaOutputPath), juce::var (output.getChildFile ("Sitala Kits").getFullPathName()));
    // The default folders are only stored, not created on disk.
    EXPECT_FALSE (output.exists());
    // Here the tooltip is the bare default path.
    EXPECT_EQ (form().mpcPathLabel->getTooltip(), output.getChildFile ("MPC Programs").getFullPathName());
}

TEST_F (ProcessPage, AnExportFolderEmptiedByAPresetShowsTheFolderTheRunUses)
{
    build();
    auto& f = form();
    const auto output = home.getDocuments().getChildFile ("Beatloom Output");

    const struct { juce::Identifier option; HeaderLabelMouse& label; const char* folder; } rows[] = {
        { iMpcOutputPath, *f.mpcPathLabel, "MPC Programs" },
        { iSpeedrumOutputPath, *f.speedrumPathLabel, "Speedrum Kits" },
        { iTalDrumOutputPath, *f.talDrumPathLabel, "Tal-Drum Kits" },
        { iSitalaOutputPath, *f.sitalaPathLabel, "Sitala Kits" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.option.toString());
        // Emptying an export path, as a preset load might, makes the page store that row's default
        // folder and show it in the row's label.
        options.setProperty (row.option, "", nullptr);
        flushMessages();

        const auto expected = output.getChildFile (row.folder).getFullPathName();
        EXPECT_EQ (RunSetup::defaultExportFolder (row.option).getFullPathName(), expected);
        EXPECT_EQ (options.getProperty (row.option), juce::var (expected));
        EXPECT_EQ (row.label.text.toString(), expected);
    }
}

TEST_F (ProcessPage, ChosenFoldersAreStoredOnlyWhenTheyExist)
{
    build();
    auto& f = form();
    const auto chosen = home.getHome().getChildFile ("a rather long folder name to show only its end/Speedrum");
    chosen.createDirectory();
    const auto before = options.getProperty (iSpeedrumOutputPath);

    // An empty File and a folder that does not exist are both ignored, so the earlier value stays.
    f.folderChosen ({}, iSpeedrumOutputPath);
    f.folderChosen (home.getHome().getChildFile ("missing"), iSpeedrumOutputPath);
    EXPECT_EQ (options.getProperty (iSpeedrumOutputPath), before);

    f.folderChosen (chosen, iSpeedrumOutputPath);
    flushMessages();
    EXPECT_EQ (options.getProperty (iSpeedrumOutputPath), juce::var (chosen.getFullPathName()));
    EXPECT_EQ (f.speedrumPathLabel->text.toString(), chosen.getFullPathName());
    // The long chosen path makes the 64-character label limit matter; the tooltip carries the full
    // path after "Path: ".
    EXPECT_EQ (f.speedrumPathLabel->maxChars, 64);
    EXPECT_EQ (f.speedrumPathLabel->getTooltip(), "Path: " + chosen.getFullPathName());
}

TEST_F (ProcessPage, TheLiveRowShowsTheDrumRackFolderItsKitsGoTo)
{
    build();
    auto& f = form();
    const auto rack = home.getMusic().getChildFile ("Ableton/User Library/Presets/Instruments/Drum Rack");
    // shown is read once, after build has laid the label out at its real width.
    const auto shown = f.livePathLabel->shownText();

    EXPECT_EQ (f.livePathLabel->text.toString(), rack.getFullPathName());
    EXPECT_EQ (worker->getLiveKitFolder(), rack);
    EXPECT_TRUE (f.livePathLabel->isVisible());

    // Too long for its place: the end shows, from a folder boundary on, after an ellipsis.
    EXPECT_TRUE (shown.startsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + "/")) << shown;
    EXPECT_TRUE (shown.endsWith ("/Drum Rack")) << shown;
    EXPECT_TRUE (rack.getFullPathName().endsWith (shown.substring (1))) << shown;

    options.setProperty (iMpcOutputPath, "/short", nullptr);
    flushMessages();
    EXPECT_EQ (f.mpcPathLabel->shownText(), "/short");

    // Edit mode hides the live row's label.
    click (page->editButton);
    EXPECT_FALSE (f.livePathLabel->isVisible());
}

TEST_F (ProcessPage, APathTooLongForItsLabelShowsItsEndAfterAnEllipsis)
{
    // A free-standing label 175 pixels wide tests the cutting without the page.
    HeaderLabelMouse label (lf);
    label.setSize (175, 20);
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    // The second path has 15 characters against a limit of 8, so it is cut at a folder boundary to
    // the ellipsis and "/klm", 5 characters in all; an empty path or a zero limit shows nothing.
    const struct { juce::String path; int maxChars; juce::String shown; } cases[] = {
        { "/a/b", 300, "/a/b" },
        { "/abcdefghij/klm", 8, ellipsis + "/klm" }, // cut by the character limit alone
        { "", 300, "" },
        { "/a/b", 0, "" },
    };

    for (const auto& c : cases)
    {
        label.maxChars = c.maxChars;
        label.text = c.path;
        EXPECT_EQ (label.shownText(), c.shown) << c.path;
    }

    // A single name wider than the label shows as much of its end as fits.
    const auto longName = juce::String::repeatedString ("x", 80);
    label.maxChars = 300;
    label.text = "/home/" + longName;
    const auto shown = label.shownText();
    EXPECT_TRUE (shown.startsWith (ellipsis + "x")) << shown;
    EXPECT_TRUE (longName.endsWith (shown.substring (1))) << shown;
    // The shown text must fit the width less 12 pixels, 163 here.
    EXPECT_LE (juce::Font (label.fontHeight).getStringWidthFloat (shown), 175.0f - 12.0f);
}

//==============================================================================
// Layout by mode

TEST_F (ProcessPage, TheModeDecidesWhichWidgetsShowAndWhere)
{
    // Edit mode stored before build is overridden: the page opens in create mode and writes 1
    // back.
    options.setProperty (iProcessingPanelID, 2, nullptr);
    auto& p = build();
    auto& f = form();

    // Every start opens in create mode and stores it.
    EXPECT_EQ (options.getProperty (iProcessingPanelID), juce::var (1));
    EXPECT_TRUE (p.createButton.getToggleState());
    EXPECT_EQ (f.getBounds(), juce::Rectangle<int> (150, 20, 1060, 580));

    // shownInCreate needs all of its create widgets visible, while shownInEdit is true if any one
    // edit widget shows, so each check fails on a single stray widget.
    const auto shownInCreate = [&f]
    {
        return f.mpcEnableToggle.isVisible() && f.collectionEditor.isVisible() && f.exportAmountButton.isVisible()
               && f.mpcPathLabel->isVisible() && f.showLiveFolderButton.isVisible() && f.embedSitalaToggle.isVisible();
    };

    const auto shownInEdit = [&f]
    {
        return f.sourcePathLabel->isVisible() || f.sourceBrowseButton.isVisible() || f.presetsFoundLabel->isVisible()
               || f.overwriteToggle.isVisible() || f.prependEditor.isVisible() || f.warningLabel->isVisible();
    };

    EXPECT_TRUE (shownInCreate());
    EXPECT_FALSE (shownInEdit());
    EXPECT_FALSE (f.samEnableToggle.isVisible());
    // In create mode the volume toggle sits at y 74 within the form.
    EXPECT_EQ (f.mpcPathLabel->getBounds(), juce::Rectangle<int> (110, 293, 400, 20));
    EXPECT_EQ (f.volEnableToggle.getBounds(), juce::Rectangle<int> (42, 74, 22, 20));

    click (p.editButton);
    EXPECT_EQ (options.getProperty (iProcessingPanelID), juce::var (2));
    EXPECT_TRUE (p.editButton.getToggleState());
    EXPECT_FALSE (p.createButton.getToggleState());
    EXPECT_FALSE (f.mpcEnableToggle.isVisible() || f.collectionEditor.isVisible() || f.exportAmountButton.isVisible());
    EXPECT_TRUE (f.sourcePathLabel->isVisible() && f.prependEditor.isVisible() && f.prependLabel->isVisible());
    EXPECT_FALSE (f.warningLabel->isVisible());
    // In edit mode the same toggle moves down to y 165, below the source path row at y 47.
    EXPECT_EQ (f.volEnableToggle.getBounds(), juce::Rectangle<int> (42, 165, 22, 20));
    EXPECT_EQ (f.sourcePathLabel->getBounds(), juce::Rectangle<int> (90, 47, 420, 20));

    // In edit mode, overwrite on shows the warning and hides the prefix field and its label.
    click (f.overwriteToggle);
    EXPECT_TRUE (f.warningLabel->isVisible());
    EXPECT_FALSE (f.prependEditor.isVisible() || f.prependLabel->isVisible());

    // A preset load switches the page along; a mode that is neither shows the create set.
    for (const auto& stored : { juce::var (1), juce::var ("2"), juce::var (0), juce::var (3), juce::var() })
    {
        options.setProperty (iProcessingPanelID, stored, nullptr);
        const auto edit = SettingsValue::toInt (stored) == 2;
        EXPECT_EQ (p.editButton.getToggleState(), edit);
        EXPECT_EQ (p.createButton.getToggleState(), ! edit);
        EXPECT_EQ (shownInCreate(), ! edit);
        EXPECT_EQ (SettingsValue::toInt (options.getProperty (iProcessingPanelID)), edit ? 2 : 1);
    }

    EXPECT_TRUE (f.startButton.isVisible() && f.stopButton.isVisible() && f.logView->isVisible());
    EXPECT_EQ (f.logView->getBounds(), juce::Rectangle<int> (570, 20, 470, 480));
    // The options header gets empty bounds, so it takes up no space.
    EXPECT_TRUE (f.optionsHeader->getBounds().isEmpty());
}

TEST_F (ProcessPage, EditModeShowsThePresetsFoundInTheSourceFolder)
{
    build();
    auto& f = form();
    click (page->editButton);
    EXPECT_EQ (f.presetsFoundLabel->text.toString(), "No Presets Found");

    const auto source = home.getHome().getChildFile ("source");
    // Cases check which format wins and that only the top level is counted: with both kinds
    // present the first case counts its three XPM files, neither the ADG files nor sub/deeper.xpm,
    // and a folder holding only a .sitala file counts as none.
    const struct { std::initializer_list<const char*> files; const char* label; bool sample; } cases[] = {
        { { "a.xpm", "b.xpm", "c.xpm", "d.adg", "e.adg" }, "XPM Mode: 3 Presets Found", true },
        { { "d.adg", "e.adg" }, "ADG Mode: 2 Presets Found", false },
        { { "k.speedkit" }, "Speedrum Mode: 1 Presets Found", true },
        { { "t.taldrum", "u.taldrum" }, "TAL-Drum Mode: 2 Presets Found", true },
        { { "s.sitala" }, "No Presets Found", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The folder is wiped on each pass so files from the previous case don't add to the count.
        source.deleteRecursively();
        touch (source, c.files);
        touch (source.getChildFile ("sub"), { "deeper.xpm" });

        // sourceFolderChosen stores the path and recounts straight away, with no flush.
        f.sourceFolderChosen (source);

        EXPECT_EQ (options.getProperty (iSourceDirectory), juce::var (source.getFullPathName()));
        EXPECT_EQ (f.presetsFoundLabel->text.toString(), c.label);
        EXPECT_EQ (f.samEnableToggle.isVisible(), c.sample);
        EXPECT_EQ (f.sampleLabel->isVisible(), c.sample);
    }

    // Showing the page recounts; the label follows at the next refresh of the widget set.
    touch (source, { "new.xpm" });
    f.resetViewer();
    EXPECT_EQ (f.presetsFoundLabel->text.toString(), "No Presets Found");
    click (page->createButton);
    click (page->editButton);
    EXPECT_EQ (f.presetsFoundLabel->text.toString(), "XPM Mode: 1 Presets Found");
}

//==============================================================================
// Run control and the log view

TEST_F (ProcessPage, StartEmptiesTheLogAndRequestsOneRunStopCancelsItWhileNotTaken)
{
    build();
    auto& f = form();
    // resetViewer with no run requested puts Ready. in the log.
    f.resetViewer();
    EXPECT_EQ (f.logView->getText(), "Ready.");

    click (f.startButton);
    EXPECT_EQ (f.logView->getText(), "");
    // The request only raises the worker's flag; since the thread was never started, nothing takes
    // it.
    EXPECT_TRUE (worker->startRequested.load());
    EXPECT_FALSE (f.startButton.isEnabled());
    EXPECT_TRUE (f.stopButton.isEnabled());

    // A second click that gets through, and showing the page again, keep what the run showed.
    f.logView->append ("Exported: 001\n");
    // buttonClicked is called directly because the disabled button would not take a click; start
    // stays requested and the log keeps the line the run showed.
    f.buttonClicked (&f.startButton);
    f.resetViewer();
    EXPECT_EQ (f.logView->getText(), "Exported: 001\n");
    EXPECT_TRUE (worker->startRequested.load());

    // The worker never took the request, so stop only withdraws it: both flags end false and start
    // is enabled again.
    click (f.stopButton);
    EXPECT_FALSE (worker->startRequested.load());
    EXPECT_FALSE (worker->stopRequested.load());
    EXPECT_TRUE (f.startButton.isEnabled());

    f.resetViewer();
    EXPECT_EQ (f.logView->getText(), "Ready.");
}

TEST_F (ProcessPage, StartComesBackWhenTheRunHasEnded)
{
    build();
    auto& f = form();

    // requestStart on the unstarted worker raises startRequested; the page notices this on its
    // own, so the test pumps messages until the button turns disabled.
    ASSERT_TRUE (worker->requestStart());
    ASSERT_TRUE (pumpUntil ([&f] { return ! f.startButton.isEnabled(); }));

    // As the worker leaves it once the run has returned.
    worker->startRequested = false;
    ASSERT_TRUE (pumpUntil ([&f] { return f.startButton.isEnabled(); }));
}

TEST_F (ProcessPage, DisplayedLinesArriveInOrderAndOthersStayInTheFile)
{
    build();
    auto& f = form();
    f.resetViewer();

    // A second thread writes 300 lines, showing two of every three and adding a hidden empty write
    // after each, then a shown empty line and done.
    struct Writer : juce::Thread
    {
        explicit Writer (NuLogger& l) : juce::Thread ("writer"), logger (l) {}

        void run() override
        {
            for (int i = 0; i < 300; ++i)
            {
                logger.write ("line " + juce::String (i), i % 3 != 2);
                logger.write ({}, false);
            }

            logger.write ({}, true);
            logger.write ("done", true);
        }

        NuLogger& logger;
    } writer (*worker->logger);

    writer.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return ! writer.isThreadRunning(); }));
    flushMessages();

    juce::String expected ("Ready.");

    for (int i = 0; i < 300; ++i)
        if (i % 3 != 2)
            expected << "line " << i << "\n";

    expected << "\ndone\n";
    EXPECT_EQ (f.logView->getText(), expected);
    EXPECT_TRUE (worker->logger->logFile.loadFileAsString().contains ("line 299"));
}

TEST_F (ProcessPage, RevealedFoldersFallBackToTheNearestExistingParent)
{
    const auto music = home.getMusic();
    // nearestExisting climbs to the first parent that exists; an empty File gives an empty File
    // back.
    EXPECT_EQ (FolderReveal::nearestExisting (home.getHome().getChildFile ("a/b/c")), home.getHome());
    EXPECT_EQ (FolderReveal::nearestExisting (home.getHome()), home.getHome());
    EXPECT_EQ (FolderReveal::nearestExisting ({}), juce::File());

    // A folder dialog with nowhere to start would open where the program was started.
    const auto kits = home.getHome().getChildFile ("Kits");
    ASSERT_TRUE (kits.createDirectory());
    // startFolder climbs the same way, and for an empty File it starts from the home folder.
    EXPECT_EQ (FolderReveal::startFolder (kits.getChildFile ("gone/deeper")), kits);
    EXPECT_EQ (FolderReveal::startFolder ({}), home.getHome());

    build();

    // Before any run the Live folders lie in a library that is not there yet: the first folder
    // that exists stands for both, once.
    EXPECT_EQ (form().liveFoldersToShow(), juce::Array<juce::File> { home.getHome() });

    const auto rack = music.getChildFile ("Ableton/User Library/Presets/Instruments/Drum Rack");
    const auto samples = music.getChildFile ("Ableton/User Library/Samples");
    rack.createDirectory();
    samples.createDirectory();
    // Once both library folders exist, each is shown itself, the rack folder first.
    EXPECT_EQ (form().liveFoldersToShow(), (juce::Array<juce::File> { rack, samples }));
}

//==============================================================================
// The log view itself

TEST (LogView, AppendsAtTheEndWrapsLongLinesAndCopesWithLineEnds)
{
    // Each LogView test sets up the GUI library itself, as it runs without the shell fixture.
    juce::ScopedJuceInitialiser_GUI juceInit;
    LogView view;
    view.setSize (470, 480);

    // "\r\n" becomes "\n", and the trailing newline leaves an empty third row.
    view.append ("Ready.");
    view.append ("first\r\nsecond");
    view.append ("\n");
    EXPECT_EQ (view.getText(), "Ready.first\nsecond\n");
    EXPECT_EQ (view.getNumRows(), 3);

    const auto words = juce::String::repeatedString ("word ", 60);
    view.append (words);
    // Sixty words don't fit on one 470-pixel row, so they wrap into more rows while the text
    // itself gains no breaks.
    EXPECT_GT (view.getNumRows(), 4);
    EXPECT_EQ (view.getText(), "Ready.first\nsecond\n" + words);

    view.clear();
    EXPECT_EQ (view.getText(), "");
    // A cleared view still has one empty row.
    EXPECT_EQ (view.getNumRows(), 1);
}

TEST (LogView, KeepsTheNewestLinesWhenFull)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    LogView view;
    view.setSize (470, 480);

    for (size_t i = 0; i < LogView::maxLines + 10; ++i)
        view.append ("line " + juce::String ((int) i) + "\n");

    const auto text = view.getText();
    EXPECT_TRUE (text.startsWith ("line 11\n"));
    EXPECT_TRUE (text.endsWith ("line " + juce::String ((int) LogView::maxLines + 9) + "\n"));
}

TEST (LogView, KeysWheelAndScrollBarMoveTheViewAndTheEndFollowsAgain)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    LogView view;
    view.setSize (470, 480);

    for (int i = 0; i < 1000; ++i)
        view.append ("line " + juce::String (i) + "\n");

    // resized lays out the rows and the scroll bar for the appended text before any row count is
    // read.
    view.resized();
    const auto rows = view.getNumRows();
    const auto visible = view.getVisibleRows();
    // end is the first row when the last full page is in view.
    const auto end = rows - visible;
    EXPECT_TRUE (view.isFollowingEnd());
    EXPECT_EQ (view.getFirstRow(), end);
    EXPECT_TRUE (view.getChildComponent (0)->isVisible()) << "the scroll bar shows once the text is longer than the view";

    // notches turns a count of wheel notches into deltaY at 50/256 per notch; a negative count
    // scrolls down.
    const auto press = [&view] (int key) { return view.keyPressed (juce::KeyPress (key)); };
    const auto notches = [&view] (float count)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = count * 50.0f / 256.0f;
        view.mouseWheelMove (mouseEvent (view), wheel);
    };

    // Page keys move by visible - 1 rows, keeping one row in view. A notch moves 3 rows, so -1
    // then -2 give rows 3 and 9, and a tenth of a notch up still moves one row, to 8. End, or
    // scrolling down past the end, brings following back.
    const struct { std::function<void()> action; int firstRow; bool following; } steps[] = {
        { [&] { press (juce::KeyPress::homeKey); },     0,                 false },
        { [&] { press (juce::KeyPress::pageDownKey); }, visible - 1,       false },
        { [&] { press (juce::KeyPress::downKey); },     visible,           false },
        { [&] { press (juce::KeyPress::upKey); },       visible - 1,       false },
        { [&] { press (juce::KeyPress::pageUpKey); },   0,                 false },
        { [&] { notches (-1.0f); },                     3,                 false },
        { [&] { notches (-2.0f); },                     9,                 false },
        { [&] { notches (0.1f); },                      8,                 false },
        { [&] { press (juce::KeyPress::endKey); },      end,               true },
        { [&] { notches (1.0f); },                      end - 3,           false },
        { [&] { notches (-1000.0f); },                  end,               true },
        { [&] { press (juce::KeyPress::homeKey); },     0,                 false },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        steps[i].action();
        EXPECT_EQ (view.getFirstRow(), steps[i].firstRow) << "step " << i;
        EXPECT_EQ (view.isFollowingEnd(), steps[i].following) << "step " << i;
    }

    // Scrolled up, new lines leave the view where it is; dragged to the end, it follows them.
    view.append ("more\n");
    view.resized();
    // Not following, the view stays at row 0 after the new text.
    EXPECT_EQ (view.getFirstRow(), 0);

    auto& bar = *dynamic_cast<juce::ScrollBar*> (view.getChildComponent (0));
    // Dragging the bar to its limit turns following back on, and the next line keeps the end in
    // view.
    bar.setCurrentRangeStart (bar.getMaximumRangeLimit(), juce::sendNotificationSync);
    EXPECT_TRUE (view.isFollowingEnd());
    view.append ("last\n");
    view.resized();
    EXPECT_EQ (view.getFirstRow(), view.getNumRows() - visible);
}

TEST (LogView, TheWheelTurningDownCatchesUpWithAFastRunAndFollowsItsEnd)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    LogView view;
    view.setSize (470, 480);

    int written = 0;
    const auto addRows = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
            view.append ("Exported: " + juce::String (written++) + " kit.xpm\n");
    };

    // A run of about 120 rows a second, with the view scrolled 300 rows up from the end; the
    // wheel turns down 10 notches a second, 3 rows each, far slower than the rows arrive.
    addRows (1000);
    view.resized();
    // End then page up leaves the view short of the end; the loop below steps up one row at a time
    // until 300 rows lie below the visible page.
    view.keyPressed (juce::KeyPress (juce::KeyPress::endKey));
    view.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey));

    while (view.getNumRows() - view.getFirstRow() - view.getVisibleRows() < 300)
        view.keyPressed (juce::KeyPress (juce::KeyPress::upKey));

    // notch scrolls one notch down at a given time, which lets the view tell a steady turn from
    // one after a pause.
    const auto notch = [&view] (juce::Time when)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = -50.0f / 256.0f;
        view.mouseWheelMove (mouseEvent (view, {}, when), wheel);
    };

    const struct { int pauseMs; int notches; bool following; } turns[] = {
        { 0,    20,  false }, // 60 of the 300 rows
        { 2000, 1,   false }, // after a pause, one notch aims at the end as it is now
        { 0,    400, true },  // turning on, the wheel reaches the end it set out for
    };

    auto now = juce::Time (2026, 0, 1, 12, 0);
    EXPECT_FALSE (view.isFollowingEnd());

    for (size_t i = 0; i < std::size (turns); ++i)
    {
        // Rows arrive at 120 a second: a 2000 ms pause adds 240 rows, and each 100 ms notch adds
        // 12 rows while moving only 3.
        addRows (turns[i].pauseMs * 120 / 1000);
        now += juce::RelativeTime::milliseconds (turns[i].pauseMs);

        // The inner loop stops early once the view follows the end, so the 400 notches of the last
        // turn are a ceiling, not a count that must be used up.
        for (int n = 0; n < turns[i].notches && ! view.isFollowingEnd(); ++n)
        {
            addRows (12);
            now += juce::RelativeTime::milliseconds (100);
            notch (now);
        }

        EXPECT_EQ (view.isFollowingEnd(), turns[i].following) << "turn " << i;
    }

    // From there on, new rows keep the end in view.
    addRows (50);
    view.resized();
    EXPECT_TRUE (view.isFollowingEnd());
    EXPECT_EQ (view.getFirstRow(), view.getNumRows() - view.getVisibleRows());

    // The scroll bar hears of new rows only when the view is drawn; turned or dragged to its
    // bottom, it follows the end all the same.
    view.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey));
    // Page up stopped following; the five new rows are not yet known to the bar, as the view has
    // not been drawn, yet dragging the bar to its bottom still lands on the true end.
    addRows (5);
    auto& bar = *dynamic_cast<juce::ScrollBar*> (view.getChildComponent (0));
    bar.setCurrentRangeStart (bar.getMaximumRangeLimit(), juce::sendNotificationSync);
    EXPECT_TRUE (view.isFollowingEnd());
    EXPECT_EQ (view.getFirstRow(), view.getNumRows() - view.getVisibleRows());
}

TEST (LogView, ScrolledUpTheViewEndsWithAWholeRow)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    LogView view;
    view.setSize (470, 480);

    // Every line carries letters with descenders, so a row cut off at the bottom would leave ink
    // low in the view.
    for (int i = 0; i < 100; ++i)
        view.append ("Exported: " + juce::String (i) + " gjpqy\n");

    view.resized();
    view.keyPressed (juce::KeyPress (juce::KeyPress::homeKey));

    // Below the last whole row, down to the frame, only the background shows.
    const auto image = view.createComponentSnapshot (view.getLocalBounds());
    const auto background = view.findColour (juce::TextEditor::backgroundColourId);
    int inked = 0;

    // Rows 471 to 478 lie below the last whole row when the view is scrolled to the top; any pixel
    // there other than the background counts as ink.
    for (int y = 471; y < 479; ++y)
        for (int x = 2; x < 440; ++x)
            inked += image.getPixelAt (x, y) != background ? 1 : 0;

    EXPECT_EQ (inked, 0);
}

TEST (LogView, CopyAllOfALogTooBigForTheClipboardCopiesItsEndAndSaysSo)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    LogView view;
    view.setSize (470, 480);

    juce::String copied, status;
    view.copyText = [&copied] (const juce::String& text) { copied = text; };
    view.onStatus = [&status] (const juce::String& text) { status = text; };

    // 100000 lines of 35 bytes each make a log of about 3.5 MB, far over what is copied.
    for (int i = 0; i < 100000; ++i)
        view.append ("Exported: " + juce::String (i).paddedLeft ('0', 6) + " Some Kit Name.xpm\n");

    view.menuItemChosen (LogView::copyAllItem);

    const auto lines = juce::StringArray::fromLines (copied);
    // The copy stays under 1,000,000 bytes yet within 10,000 of that, ends with the last line and
    // begins on a whole line.
    EXPECT_LT (copied.getNumBytesAsUTF8(), (size_t) 1000000);
    EXPECT_GT (copied.getNumBytesAsUTF8(), (size_t) 990000);
    EXPECT_TRUE (copied.endsWith ("Exported: 099999 Some Kit Name.xpm\n"));
    EXPECT_TRUE (lines[0].startsWith ("Exported: "));
    // The status names how many lines were copied and points to log.txt for the whole log.
    EXPECT_EQ (status, "Copied the last " + juce::String (lines.size() - 1) + " lines; the whole log is in log.txt");

    // What fits goes whole, without a word.
    view.clear();
    view.append ("Ready.\nline\n");
    status.clear();
    view.menuItemChosen (LogView::copyAllItem);
    EXPECT_EQ (copied, "Ready.\nline\n");
    EXPECT_EQ (status, "");
}
