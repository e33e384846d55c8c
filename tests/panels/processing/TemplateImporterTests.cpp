/*
 * Tests TemplateImporter through its public members. The fixture makes the per-format folders
 * under the app data Templates folder. It builds an importer whose confirm hook records every
 * question and answers by answerYes, and it drops files through filesDropped. Each test then
 * checks the files on disk, the preset's per-format mode and name, root's save counter and the
 * status message. Ableton Live racks are dropped as gzipped XML and are checked, then stored with
 * their branch Ids put in order.
 */
#include "FileOpsFixture.h"

#include "app/HeaderLabel.h"
#include "model/SafeXml.h"
#include "model/SettingsValue.h"
#include "model/utilities.h"
#include "panels/processing/TemplateImporter.h"

#include <sys/stat.h>

namespace
{
    // Paths are relative to the folder the file box shows, so an entry in a subfolder reads
    // "sub/a.xpm" and a file at the top reads "b.xpm".
    juce::StringArray listed (const TemplateImporter& importer)
    {
        juce::StringArray names;

        for (const auto& file : importer.fileBox->files)
            names.add (file.getRelativePathFrom (importer.fileBox->folder));

        return names;
    }

    // A drum rack whose branches carry the given Ids.
    juce::String rackText (std::initializer_list<int> ids, const juce::String& root = "Ableton")
    {
        // Each id gives one DrumBranchPreset named "b" plus the id. The root defaults to Ableton,
        // so passing another root builds a rack that should be refused. The text is plain XML, and
        // droppedRack gzips it.
        juce::String branches;

        for (auto id : ids)
            branches << "<DrumBranchPreset Id=\"" << id << "\"><Name Value=\"b" << id << "\"/></DrumBranchPreset>";

        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + " MajorVersion=\"5\"><GroupDevicePreset>"
               "<Device/><BranchPresets>" + branches + "</BranchPresets></GroupDevicePreset></" + root + ">";
    }

    // Sixteen distinct Ids, 0 to 15, given out of order with 3 and 7 first. A stored rack whose
    // branches read 0 to 15 in position order shows that the import ordered them.
    std::initializer_list<int> sixteenIds { 3, 7, 0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
}

class TemplateImporterTest : public FileOpsFixture
{
protected:
    TemplateImporterTest()
    {
        // The tests address targets by index in this order: 0 is MPC, 1 is Ableton Live, 2 is
        // Speedrum and 3 is Tal-Drum.
        for (auto* folder : { "MPC", "Ableton Live", "Speedrum", "Tal-Drum", "Sitala" })
            templates.getChildFile (folder).createDirectory();
    }

    // The importer's questions are answered by answerYes and kept in questions.
    std::unique_ptr<TemplateImporter> makeImporter()
    {
        auto importer = std::make_unique<TemplateImporter> (root, lf);
        importer->setSize (585, 580);
        // No dialog is shown. onYes runs at once and only while answerYes is true, so a test sees
        // the outcome as soon as the drop or action returns.
        importer->fileOps->confirm = [this] (const juce::String& question, std::function<void()> onYes)
        {
            asked.add (question);

            if (answerYes)
                onYes();
        };
        return importer;
    }

    juce::StringArray asked;
    bool answerYes = true;

    // Dropped files live outside the Templates folder, so a drop copies them in from elsewhere.
    juce::File dropFolder() const { return home.getHome().getChildFile ("drops"); }

    juce::File dropped (const juce::String& name, const juce::String& text)
    {
        return writeText (dropFolder().getChildFile (name), text);
    }

    juce::File droppedRack (const juce::String& name, const juce::String& xml)
    {
        const auto file = dropFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        // Racks are gzipped XML. EXPECT_TRUE reports a failed write without stopping the test.
        EXPECT_TRUE (utilities::gzipStringToFile (xml, file));
        return file;
    }

    static void drop (TemplateImporter& importer, std::initializer_list<juce::File> files)
    {
        juce::StringArray paths;

        for (const auto& file : files)
            paths.add (file.getFullPathName());

        // The drop position does not matter to these tests.
        importer.filesDropped (paths, 10, 10);
    }

    juce::ValueTree format (const juce::Identifier& type) const
    {
        // One format's node under the preset's Templates child. The tests read and set its iMode
        // and iName there.
        return preset().getChildWithName (iTemplates).getChildWithName (type);
    }

    // Root's save counter. Tests compare it before and after an action to see whether a save was
    // asked for.
    int saves() const { return SettingsValue::toInt (root[iSave]); }

    juce::File templates { home.getAppData().getChildFile ("Templates") };
};

TEST_F (TemplateImporterTest, ShowsTheTargetsTemplatesAndEveryStoredMode)
{
    for (auto* name : { "MPC/b.xpm", "MPC/sub/a.xpm", "MPC/other.adg", "MPC/c.XPM.txt", "Tal-Drum/t.taldrum" })
        writeText (templates.getChildFile (name), "x");

    // Stored modes come in odd forms. The string "2" shows like the integer 2, Live's 3 shows
    // RANDOM TEMPLATE, and the unknown 7 leaves Tal-Drum's button blank.
    format (iLive).setProperty (iMode, 3, nullptr);
    format (iSpeedrum).setProperty (iMode, "2", nullptr);
    format (iTalDrum).setProperty (iMode, 7, nullptr);

    auto importer = makeImporter();

    EXPECT_EQ (importer->currentTarget, 0);
    // Only names ending in lower-case .xpm are listed, subfolders included. other.adg and
    // c.XPM.txt are left out.
    EXPECT_EQ (listed (*importer), juce::StringArray ({ "b.xpm", "sub/a.xpm" }));
    EXPECT_TRUE (importer->formatTitles[0]->isVisible());
    EXPECT_FALSE (importer->formatTitles[3]->isVisible());
    // With no name stored, MPC shows the default template name.
    EXPECT_EQ (importer->templateNames[0]->text.toString(), "000 Default Template.xpm");

    const juce::StringArray modes { "SINGLE TEMPLATE", "RANDOM TEMPLATE", "CYCLE TEMPLATES", "", "SINGLE TEMPLATE" };

    for (int i = 0; i < TemplateImporter::numTargets; ++i)
        EXPECT_EQ (importer->modeButtons[(size_t) i].getButtonText(), modes[i]) << "target " << i;

    importer->targetButtons[3].triggerClick();
    // Lets messages posted by the click run before the checks.
    flushMessages();

    EXPECT_EQ (importer->currentTarget, 3);
    EXPECT_FALSE (importer->targetButtons[0].getToggleState());
    EXPECT_EQ (listed (*importer), juce::StringArray ({ "t.taldrum" }));
    EXPECT_EQ (importer->fileBox->folder, templates.getChildFile ("Tal-Drum"));
    EXPECT_TRUE (importer->modeButtons[3].isVisible());
    EXPECT_FALSE (importer->modeButtons[0].isVisible());
}

TEST_F (TemplateImporterTest, ModeChoicesAreStoredAsIntegersAndSaved)
{
    auto importer = makeImporter();
    const auto before = saves();

    // A menu result of 0 is a dismissed menu. It changes nothing and asks for no save.
    importer->setMode (2, 0);
    EXPECT_EQ (saves(), before) << "a dismissed menu asks for no save";

    importer->setMode (2, 2);
    EXPECT_TRUE (format (iSpeedrum)[iMode].isInt());
    EXPECT_EQ ((int) format (iSpeedrum)[iMode], 2);
    EXPECT_EQ (importer->modeButtons[2].getButtonText(), "CYCLE TEMPLATES");
    EXPECT_EQ (saves(), before + 1);

    // Choosing the same mode again still counts a save.
    importer->setMode (2, 2);
    EXPECT_EQ (saves(), before + 2);

    // Another property of the format leaves the mode shown.
    format (iSpeedrum).setProperty (iName, "x.speedkit", nullptr);
    EXPECT_EQ (importer->modeButtons[2].getButtonText(), "CYCLE TEMPLATES");
}

TEST_F (TemplateImporterTest, DroppedTemplatesGoToTheirFormatsFolder)
{
    writeText (templates.getChildFile ("MPC/Kit.xpm"), "old program");
    auto importer = makeImporter();
    const auto before = saves();

    const auto folderLikeTemplate = dropFolder().getChildFile ("Folder.speedkit");
    writeText (folderLikeTemplate.getChildFile ("inner.txt"), "x");

    // The extension picks the folder: .speedkit goes to Speedrum, .taldrum to Tal-Drum, .sitala to
    // Sitala and .xpm to MPC. Kit.xpm already exists, so it is replaced after a question.
    drop (*importer, { dropped ("Drums.speedkit", "speedrum kit"),
                       dropped ("Drums.taldrum", "tal kit"),
                       dropped ("Drums.sitala", "sitala kit"),
                       dropped ("Upper.XPM", "capital extension"),
                       folderLikeTemplate,
                       dropped ("Kit.xpm", "new program") });

    EXPECT_EQ (templates.getChildFile ("Speedrum/Drums.speedkit").loadFileAsString(), "speedrum kit");
    EXPECT_EQ (templates.getChildFile ("Tal-Drum/Drums.taldrum").loadFileAsString(), "tal kit");
    EXPECT_EQ (templates.getChildFile ("Sitala/Drums.sitala").loadFileAsString(), "sitala kit");
    EXPECT_EQ (templates.getChildFile ("MPC/Kit.xpm").loadFileAsString(), "new program");
    // The upper-case extension matches no format, and the folder with a template's name is not
    // copied.
    EXPECT_FALSE (templates.getChildFile ("MPC/Upper.XPM").exists());
    EXPECT_FALSE (templates.getChildFile ("Speedrum/Folder.speedkit").exists());

    // The last stored file's format stays selected and lists it; nothing is chosen or saved.
    EXPECT_EQ (importer->currentTarget, 0);
    EXPECT_TRUE (importer->targetButtons[0].getToggleState());
    EXPECT_EQ (listed (*importer), juce::StringArray ({ "Kit.xpm" }));
    EXPECT_EQ (format (iMpc)[iName].toString(), "000 Default Template.xpm");
    EXPECT_EQ (saves(), before);
    // The importer is fully opaque again after the drop.
    EXPECT_EQ (importer->getAlpha(), 1.0f);

    // A file dropped from its own template folder stays as it is.
    drop (*importer, { templates.getChildFile ("MPC/Kit.xpm") });
    EXPECT_EQ (templates.getChildFile ("MPC/Kit.xpm").loadFileAsString(), "new program");
    // The only question is the first drop's replacement. Dropping the stored file from its own
    // folder asks nothing and leaves the file unchanged.
    EXPECT_EQ (asked, juce::StringArray ({ "Replace the template Kit.xpm?" }));
}

TEST_F (TemplateImporterTest, ATemplateOfTheSameNameIsReplacedOnlyOnYes)
{
    const auto single = writeText (templates.getChildFile ("MPC/000 Default Template.xpm"), "old default");
    auto importer = makeImporter();

    answerYes = false;
    // The drop asks first and copies only when the answer is yes.
    drop (*importer, { dropped ("000 Default Template.xpm", "new default") });
    EXPECT_EQ (asked, juce::StringArray ({ "Replace the template 000 Default Template.xpm?" }));
    EXPECT_EQ (single.loadFileAsString(), "old default");

    answerYes = true;
    drop (*importer, { dropped ("000 Default Template.xpm", "new default") });
    EXPECT_EQ (single.loadFileAsString(), "new default");
    EXPECT_EQ (listed (*importer), juce::StringArray ({ "000 Default Template.xpm" }));
}

TEST_F (TemplateImporterTest, AFailedCopyKeepsTheOldTemplateAndSaysSo)
{
    writeText (templates.getChildFile ("MPC/Kit.xpm"), "old program");
    auto importer = makeImporter();

    // A FIFO would block a reader; a non-empty folder cannot be replaced by a file.
    const auto fifo = dropFolder().getChildFile ("Kit.xpm");
    dropFolder().createDirectory();
    // 0600 gives only the owner access. mkfifo returns 0 when the FIFO was made.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Speedrum already holds a non-empty folder with the dropped file's name.
    writeText (templates.getChildFile ("Speedrum/Blocked.speedkit/inner.txt"), "x");

    drop (*importer, { fifo });
    EXPECT_EQ (templates.getChildFile ("MPC/Kit.xpm").loadFileAsString(), "old program");
    // The status is copyFailedText followed by the file's name, and the old template is kept.
    EXPECT_EQ (status(), TemplateImporter::copyFailedText + "Kit.xpm");

    drop (*importer, { dropped ("Blocked.speedkit", "kit") });
    EXPECT_TRUE (templates.getChildFile ("Speedrum/Blocked.speedkit").isDirectory());
    EXPECT_EQ (status(), TemplateImporter::copyFailedText + "Blocked.speedkit");
    // Only plain files at Speedrum's top level are counted, so the Blocked.speedkit folder does
    // not count but any leftover temporary file beside it would.
    EXPECT_EQ (templates.getChildFile ("Speedrum").findChildFiles (juce::File::findFiles, false, "*").size(), 0)
        << "no temporary file is left behind";
}

TEST_F (TemplateImporterTest, LiveRacksAreCheckedAndStoredWithOrderedIds)
{
    auto importer = makeImporter();
    const auto liveFolder = templates.getChildFile ("Ableton Live");
    const auto stored = liveFolder.getChildFile ("Kit.adg");

    struct Case
    {
        const char* what;
        juce::File file;
        juce::String message;
    };

    // Not gzipped or with a root other than Ableton gives notValidLiveText. Fewer than 16
    // branches, or no GroupDevicePreset, gives fewPadsText. The inflated size is maxRackBytes
    // spaces plus the two tags, so it is over the cap.
    const Case rejected[] = {
        { "plain XML", dropped ("Plain.adg", rackText (sixteenIds)), TemplateImporter::notValidLiveText },
        { "another root", droppedRack ("Other.adg", rackText (sixteenIds, "Other")), TemplateImporter::notValidLiveText },
        { "15 branches", droppedRack ("Few.adg", rackText ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 })),
          TemplateImporter::fewPadsText },
        { "no GroupDevicePreset", droppedRack ("Flat.adg", "<Ableton><BranchPresets/></Ableton>"),
          TemplateImporter::fewPadsText },
        { "inflates past the cap",
          droppedRack ("Huge.adg", "<Ableton>" + juce::String::repeatedString (" ", (int) TemplateImporter::maxRackBytes)
                                       + "</Ableton>"),
          TemplateImporter::notValidLiveText },
    };

    for (const auto& c : rejected)
    {
        SCOPED_TRACE (c.what);
        // Root's message is cleared so that each case's status comes from its own drop.
        root.setProperty (iMessage, {}, nullptr);
        drop (*importer, { c.file });
        EXPECT_EQ (status(), c.message);
        // A refused rack writes nothing to the Live folder and leaves the MPC target selected.
        EXPECT_EQ (liveFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
        EXPECT_EQ (importer->currentTarget, 0);
    }

    // The accepted rack has 17 branches: sixteenIds followed by 42. Its element names are lower
    // case and each branch carries an extra Keep attribute that must survive.
    auto ids = std::vector<int> (sixteenIds);
    ids.push_back (42);
    juce::String branches;

    for (auto id : ids)
        branches << "<DrumBranchPreset Id=\"" << id << "\" Keep=\"k\"/>";

    // A template of the same name already exists; answerYes is true, so it is replaced.
    writeText (stored, "old template");
    drop (*importer, { droppedRack ("Kit.adg", "<Ableton><groupdevicepreset><branchpresets>" + branches
                                                   + "</branchpresets></groupdevicepreset></Ableton>") });

    const auto rack = SafeXml::parse (utilities::ungzipToString (stored));
    ASSERT_NE (rack, nullptr);
    const auto* branchList = rack->getChildByName ("groupdevicepreset")->getChildByName ("branchpresets");
    // Every branch is kept, including the extra 17th.
    ASSERT_EQ (branchList->getNumChildElements(), 17);

    for (int i = 0; i < 17; ++i)
    {
        // Positions 0 to 15 hold Ids 0 to 15 in order, and the 17th keeps 42.
        EXPECT_EQ (branchList->getChildElement (i)->getIntAttribute ("Id"), i < 16 ? i : 42);
        EXPECT_EQ (branchList->getChildElement (i)->getStringAttribute ("Keep"), "k");
    }

    EXPECT_EQ (importer->currentTarget, 1);
    EXPECT_EQ (listed (*importer), juce::StringArray ({ "Kit.adg" }));
    // Any temporary file left from writing the rack would make a second entry.
    EXPECT_EQ (liveFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "nothing is left beside the stored rack";
}

TEST_F (TemplateImporterTest, TheShippedDrumRackImportsUnderItsOwnName)
{
    auto importer = makeImporter();
    // The rack shipped in the resources folder given by BEATLOOM_RESOURCES_DIR.
    const auto shipped = juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates/Ableton Live/000 Default Template.adg");
    const auto copy = dropFolder().getChildFile ("Mine.adg");
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (shipped.copyFileTo (copy));

    drop (*importer, { copy });

    const auto original = SafeXml::parse (utilities::ungzipToString (shipped));
    const auto stored = SafeXml::parse (utilities::ungzipToString (templates.getChildFile ("Ableton Live/Mine.adg")));
    ASSERT_NE (original, nullptr);
    ASSERT_NE (stored, nullptr);
    // With false, attribute order counts too, so the stored rack matches the shipped one exactly.
    EXPECT_TRUE (stored->isEquivalentTo (original.get(), false)) << "the shipped rack's Ids are already 0 to 15";
    EXPECT_EQ (importer->currentTarget, 1);
}

TEST_F (TemplateImporterTest, ARackThatCannotBeWrittenKeepsTheOldTemplate)
{
    auto importer = makeImporter();
    // A non-empty folder named Kit.adg stands where the rack would be written.
    writeText (templates.getChildFile ("Ableton Live/Kit.adg/inner.txt"), "x");

    drop (*importer, { droppedRack ("Kit.adg", rackText (sixteenIds)) });

    EXPECT_EQ (status(), TemplateImporter::liveWriteFailedText);
    EXPECT_TRUE (templates.getChildFile ("Ableton Live/Kit.adg").isDirectory());
    // A failed write does not switch to the Live target.
    EXPECT_EQ (importer->currentTarget, 0);
}

TEST_F (TemplateImporterTest, ATemplateInASubFolderIsRecordedByItsRelativePath)
{
    writeText (templates.getChildFile ("MPC/Sub/Deep.xpm"), "x");
    writeText (templates.getChildFile ("MPC/Top.xpm"), "x");
    auto importer = makeImporter();
    // Listed in sorted order, so row 0 is the subfolder's template.
    ASSERT_EQ (listed (*importer), juce::StringArray ({ "Sub/Deep.xpm", "Top.xpm" }));

    importer->fileBox->openRow (0);
    // The single template is recorded by its path relative to the format's folder.
    EXPECT_EQ (format (iMpc)[iName].toString(), "Sub/Deep.xpm");
    EXPECT_EQ (importer->templateNames[0]->text.toString(), "Sub/Deep.xpm");

    importer->fileBox->openRow (1);
    EXPECT_EQ (format (iMpc)[iName].toString(), "Top.xpm");
}

TEST_F (TemplateImporterTest, DeletingTheSingleTemplateNamesItInTheQuestion)
{
    const auto current = writeText (templates.getChildFile ("MPC/000 Default Template.xpm"), "x");
    const auto other = writeText (templates.getChildFile ("MPC/Other.xpm"), "x");
    auto importer = makeImporter();

    juce::StringArray questions;
    std::function<void()> yes;
    // The answer is kept rather than given, so a test can check the state before yes runs. Each
    // question replaces yes with its own callback.
    importer->fileOps->confirm = [&] (const juce::String& question, std::function<void()> onYes)
    {
        questions.add (question);
        yes = onYes;
    };

    // Deleting the template single mode uses names that use in the question.
    importer->fileBox->action (NuFileBox::deleteItem, current);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("is the template that single mode uses")) << questions[0];
    EXPECT_TRUE (current.existsAsFile()) << "nothing is deleted before the answer";

    yes();
    EXPECT_FALSE (current.exists());
    EXPECT_EQ (listed (*importer), juce::StringArray ({ "Other.xpm" }));

    // The format's first remaining template takes over, so that runs go on writing kits.
    EXPECT_EQ (format (iMpc)[iName].toString(), "Other.xpm");
    EXPECT_EQ (importer->templateNames[0]->text.toString(), "Other.xpm");

    // The question again mentions single mode because Other.xpm has become the single template.
    importer->fileBox->action (NuFileBox::deleteItem, other);
    EXPECT_TRUE (questions[1].contains ("single mode")) << questions[1];

    yes();
    // With no template left, the name is empty and the label shows noTemplateText.
    EXPECT_TRUE (format (iMpc)[iName].toString().isEmpty());
    EXPECT_EQ (importer->templateNames[0]->text.toString(), TemplateImporter::noTemplateText);

    writeText (templates.getChildFile ("MPC/Third.xpm"), "x");
    // A rescan lists the file written behind the box's back. With no single template named,
    // deleting it does not mention single mode.
    importer->fileBox->scan (importer->fileBox->folder);
    importer->fileBox->action (NuFileBox::deleteItem, templates.getChildFile ("MPC/Third.xpm"));
    EXPECT_FALSE (questions[2].contains ("single mode")) << questions[2];
}

TEST_F (TemplateImporterTest, ATemplateDroppedWhereNoneIsLeftBecomesTheSingleOne)
{
    const auto last = writeText (templates.getChildFile ("MPC/Last.xpm"), "x");
    format (iMpc).setProperty (iName, "Last.xpm", nullptr);
    // Speedrum is given no single template.
    format (iSpeedrum).setProperty (iName, "", nullptr);
    auto importer = makeImporter();

    importer->fileBox->action (NuFileBox::deleteItem, last);
    ASSERT_EQ (importer->templateNames[0]->text.toString(), TemplateImporter::noTemplateText);

    const auto before = saves();
    // Any drop-time check passes for both contents alike, since both are tiny XML documents.
    drop (*importer, { dropped ("Fresh Kit.xpm", "<MPCVObject/>") });

    EXPECT_EQ (listed (*importer), juce::StringArray ({ "Fresh Kit.xpm" }));
    EXPECT_EQ (format (iMpc)[iName].toString(), "Fresh Kit.xpm");
    EXPECT_EQ (importer->templateNames[0]->text.toString(), "Fresh Kit.xpm");
    // The status names the template that single mode now uses.
    EXPECT_EQ (status(), "Single template is now Fresh Kit.xpm");
    EXPECT_GT (saves(), before);

    // A format that has its single template keeps it; one without, in any format, takes the drop.
    drop (*importer, { dropped ("Second.xpm", "<MPCVObject/>"), dropped ("Pads.speedkit", "<x/>") });
    EXPECT_EQ (format (iMpc)[iName].toString(), "Fresh Kit.xpm");
    EXPECT_EQ (format (iSpeedrum)[iName].toString(), "Pads.speedkit");
    EXPECT_EQ (status(), "Single template is now Pads.speedkit");
}
