/*
 * Tests SettingsFile::load and save together with TreeValidate::checkAndBuildConfig, which repairs
 * a loaded tree. The checks cover the framework's default text format with CRLF line ends,
 * unusable files loading as an invalid tree, and a repaired file staying the same across saves.
 * They also cover failed saves being reported, files past the size limits being kept as
 * Settings.xml.bak and replaced, and a save cut short leaving the old file whole. Each test gets
 * its own uniquely named folder.
 */
#include <gtest/gtest.h>

#include "model/SettingsFile.h"
#include "model/TreeValidate.h"
#include "support/FileSizeLimit.h"
#include "support/LimitedChild.h"

#include <sys/stat.h>

namespace
{
    class SettingsFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override
        {
            folder.deleteRecursively();
        }

        juce::ValueTree loadAndValidate()
        {
            // With no file, load gives an invalid tree, and the repair still leaves a full default
            // tree, which the first test saves.
            auto tree = SettingsFile::load (settingsFile);
            TreeValidate::checkAndBuildConfig (tree, settingsFile);
            return tree;
        }

        juce::String readBytes (const juce::File& file) const
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            // Read as raw bytes so the CR and LF characters are kept for the line-ending checks.
            return data.toString();
        }

        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("SettingsFileTest-" + juce::Uuid().toString()) };
        juce::File settingsFile { folder.getChildFile ("Settings.xml") };
    };
}

TEST_F (SettingsFileTest, writesTheFrameworkDefaultTextFormat)
{
    // No settings file exists yet, so this saves the full default tree.
    ASSERT_TRUE (SettingsFile::save (loadAndValidate(), settingsFile));
    const auto text = readBytes (settingsFile);

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                  "\r\n"
                                  "<APPDATA name=\"Beatloom\" lastPosition=\"50 50 1250 765\" toolTipEnable=\"1\"\r\n"
                                  "         loadPresetFolders=\"0\" presetRefresh=\"0\" proccessingPanelId=\"1\"\r\n"
                                  "         blankMessage=\"Ready\" save=\"1\" refreshFileCount=\"0\" currentPanel=\"4\">\r\n"
                                  "  <THEME>\r\n"
                                  "    <COLOURS c_mainBackground=\"ff42464b\" c_panelBackground=\"ff485360\" c_folderBackground=\"38383a\"\r\n"))
        << text.substring (0, 400);

    EXPECT_TRUE (text.contains ("\r\n        <PAN0 min=\"0.0\" max=\"1.0\"/>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n    <outputLive scaleVol=\"1.0\" scalePan=\"1.0\" scaleRel=\"2000.0\"/>\r\n"));
    EXPECT_TRUE (text.endsWith ("\r\n</APPDATA>\r\n"));

    const auto bytes = text.toStdString();

    // Every CR must be followed by LF and every LF preceded by CR, so the only line ending in the
    // file is CRLF.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const bool crWithoutLf = bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
        const bool lfWithoutCr = bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
        ASSERT_FALSE (crWithoutLf || lfWithoutCr) << "at byte " << i;
    }
}

TEST_F (SettingsFileTest, anUnusableFileLoadsAsAnInvalidTree)
{
    const std::pair<const char*, const char*> cases[] =
    {
        { "empty",       "" },
        { "not XML",     "currentPanel=4" },
        { "unclosed",    "<APPDATA><PRESET/>" },
        { "declaration", "<!DOCTYPE APPDATA [ <!ENTITY x \"y\"> ]><APPDATA name=\"&x;\"><PRESET/></APPDATA>" }
    };

    // Checked before any case writes the file, so this is the missing-file case.
    EXPECT_FALSE (SettingsFile::load (settingsFile).isValid()) << "missing";

    for (const auto& [description, text] : cases)
    {
        ASSERT_TRUE (settingsFile.replaceWithText (text));
        EXPECT_FALSE (SettingsFile::load (settingsFile).isValid()) << description;
    }
}

TEST_F (SettingsFileTest, aRepairedOlderFileSurvivesARoundTrip)
{
    // An older file with LF line ends, attributes the defaults do not have, an empty colour and a
    // trailing space in outputPrepend.
    ASSERT_TRUE (settingsFile.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<APPDATA name=\"Beatloom\" globalWidth=\"1250\" currentPanel=\"2\">\n"
                                               "  <PRESET>\n"
                                               "    <OPTIONS mpcEnable=\"0\" oldOption=\"x\" outputPrepend=\"_bl \"/>\n"
                                               "    <PARAMS><PAN><PAN0 min=\"0.25\" max=\"0.5\"/></PAN></PARAMS>\n"
                                               "  </PRESET>\n"
                                               "  <THEME><COLOURS c_border=\"\"/></THEME>\n"
                                               "</APPDATA>\n"));

    const auto repaired = loadAndValidate();
    ASSERT_TRUE (SettingsFile::save (repaired, settingsFile));
    const auto firstText = readBytes (settingsFile);

    const auto reloaded = SettingsFile::load (settingsFile);
    EXPECT_TRUE (reloaded.isEquivalentTo (repaired));
    // The trailing space must survive the save and reload.
    EXPECT_EQ (reloaded.getChildWithName ("PRESET").getChildWithName ("OPTIONS")["outputPrepend"].toString(), "_bl ");

    // The next start finds nothing left to repair.
    ASSERT_TRUE (SettingsFile::save (loadAndValidate(), settingsFile));
    // Repairing the reloaded file changes nothing, so the second save gives byte for byte the
    // first file's text.
    EXPECT_EQ (readBytes (settingsFile), firstText);
}

TEST_F (SettingsFileTest, reportsWhatCouldNotBeSaved)
{
    // An invalid tree is refused before any file is created.
    EXPECT_FALSE (SettingsFile::save ({}, settingsFile));
    EXPECT_FALSE (settingsFile.exists());

    // The parent folder does not exist, so the write fails and save must report false.
    EXPECT_FALSE (SettingsFile::save (juce::ValueTree ("APPDATA"), folder.getChildFile ("missing/Settings.xml")));
}

// The repair keeps unknown nodes, and the saved text indents each level: a deep file, or one
// of many nodes deep down, would come back hundreds of times larger, and a deep tree's walks
// would overflow the stack.
TEST_F (SettingsFileTest, aFilePastTheLimitsIsKeptAsTheBackupAndReplacedByDefaults)
{
    // Builds an APPDATA with a PRESET and depth levels of X around inside, so a depth of 2 gives
    // "<X><X>" + inside + "</X></X>".
    const auto nested = [] (int depth, const juce::String& inside)
    {
        return "<APPDATA name=\"Beatloom\"><PRESET/>" + juce::String::repeatedString ("<X>", depth) + inside
             + juce::String::repeatedString ("</X>", depth) + "</APPDATA>";
    };

    const std::pair<const char*, juce::String> cases[] =
    {
        { "10,000 levels deep", nested (10000, {}) },
        { "200,000 nodes 60 levels down", nested (60, juce::String::repeatedString ("<b/>", 200000)) }
    };

    const auto backupFile = settingsFile.getSiblingFile ("Settings.xml.bak");

    for (const auto& [description, text] : cases)
    {
        ASSERT_TRUE (settingsFile.replaceWithText (text));

        const auto outcome = LimitedChild::run ([&, &text = text]
        {
            const auto tree = loadAndValidate();
            // Passes only when the save succeeds, no X is left at the top (the tree is defaults
            // again), the new file stays under 100000 bytes and the backup holds the original text
            // unchanged.
            return SettingsFile::save (tree, settingsFile) && tree.getChildWithName ("X") == juce::ValueTree()
                && settingsFile.getSize() < 100000 && readBytes (backupFile) == text;
        });

        EXPECT_TRUE (outcome.passed) << description << ": " << outcome.description;
    }
}

TEST_F (SettingsFileTest, aFifoInPlaceOfTheFileLoadsAsMissing)
{
    ASSERT_EQ (::mkfifo (settingsFile.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening the FIFO would block until a writer comes, so a hang fails the case inside the
    // child.
    const auto outcome = LimitedChild::run ([&] { return ! SettingsFile::load (settingsFile).isValid(); }, 512, 10);
    EXPECT_TRUE (outcome.passed) << outcome.description;
}

TEST_F (SettingsFileTest, aSaveCutShortLeavesTheOldFileWhole)
{
    auto tree = loadAndValidate();
    ASSERT_TRUE (SettingsFile::save (tree, settingsFile));
    const auto before = readBytes (settingsFile);
    // The saved file must be larger than the 8192-byte limit below, or the next save would not be
    // cut short.
    ASSERT_GT (before.length(), 8192);

    // Changed so the new save would differ from what is already on disk.
    tree.setProperty ("currentPanel", "2", nullptr);

    {
        const FileSizeLimit nearlyFullDisk (8192);
        EXPECT_FALSE (SettingsFile::save (tree, settingsFile));
    }

    EXPECT_EQ (readBytes (settingsFile), before);
    // Counted once without hidden files and once with them: only Settings.xml may remain, so no
    // hidden temporary file from the failed save is left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "temporary file left";
}
