#include <gtest/gtest.h>

#include "model/FileSearch.h"
#include "model/PathSafety.h"

namespace
{
    class FileSearchTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("filesearch", {});
            ASSERT_TRUE (root.createDirectory());
        }

        void TearDown() override { root.deleteRecursively (false); }

        void createFiles (const juce::StringArray& paths) const
        {
            for (const auto& path : paths)
                ASSERT_TRUE (root.getChildFile (path).create().wasOk()) << path;
        }

        // The result as relative paths, each group sorted: the order inside a group is the
        // file system's, the order of the groups is the extensions'.
        std::vector<juce::StringArray> grouped (const juce::Array<juce::File>& found,
                                                const std::vector<juce::StringArray>& expected) const
        {
            std::vector<juce::StringArray> groups;
            int next = 0;

            for (const auto& group : expected)
            {
                juce::StringArray paths;

                for (int i = 0; i < group.size() && next < found.size(); ++i)
                    paths.add (found.getReference (next++).getRelativePathFrom (root));

                paths.sort (false);
                groups.push_back (paths);
            }

            for (; next < found.size(); ++next)
                groups.back().add ("unexpected " + found.getReference (next).getRelativePathFrom (root));

            return groups;
        }

        juce::File root;
    };

    juce::StringArray sorted (juce::StringArray paths)
    {
        paths.sort (false);
        return paths;
    }
}

TEST_F (FileSearchTest, findsByExtensionIgnoringCaseGroupedInTheOrderGiven)
{
    createFiles ({ "a.wav", "KICK.WAV", ".hidden.wav", ".wav", "x.AIF", "y.aiff", "wav", "notes.txt", "a.wav.bak",
                   "sub/deep/snare.Wav", "sub/z.aif", "folder.wav/in.wav" });

    struct Case
    {
        const char* name;
        juce::StringArray extensions;
        bool recursive;
        std::vector<juce::StringArray> expected;
    };

    // ".wav" matches as the wildcard "*.wav" would: a hidden file with an empty stem.
    const Case cases[] = {
        { "flat", { "wav", "aif", "aiff" }, false,
          { sorted ({ ".hidden.wav", ".wav", "KICK.WAV", "a.wav" }), { "x.AIF" }, { "y.aiff" } } },
        { "recursive", { "wav", "aif", "aiff" }, true,
          { sorted ({ ".hidden.wav", ".wav", "KICK.WAV", "a.wav", "folder.wav/in.wav", "sub/deep/snare.Wav" }),
            sorted ({ "x.AIF", "sub/z.aif" }), { "y.aiff" } } },
        { "order of the extensions", { "aiff", "AIF" }, true, { { "y.aiff" }, sorted ({ "x.AIF", "sub/z.aif" }) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto found = FileSearch::findFiles (root, c.extensions, c.recursive);
        EXPECT_EQ (grouped (found, c.expected), c.expected);
        EXPECT_EQ (FileSearch::countFiles (root, c.extensions, c.recursive), found.size());
    }
}

TEST_F (FileSearchTest, missingFolderOrNoExtensionsFindNothing)
{
    createFiles ({ "a.wav" });

    EXPECT_TRUE (FileSearch::findFiles (root.getChildFile ("missing"), { "wav" }, true).isEmpty());
    EXPECT_TRUE (FileSearch::findFiles (root.getChildFile ("a.wav"), { "wav" }, true).isEmpty());
    EXPECT_TRUE (FileSearch::findFiles (root, {}, true).isEmpty());
    EXPECT_EQ (FileSearch::countFiles (root.getChildFile ("missing"), { "wav" }, false), 0);
}

TEST_F (FileSearchTest, symbolicLinkCyclesAreNotFollowedRound)
{
    createFiles ({ "top.wav", "a/f.wav", "a/b/g.wav" });

    const auto folderA = root.getChildFile ("a");
    ASSERT_TRUE (juce::File::createSymbolicLink (folderA.getChildFile ("toRoot"), root.getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (folderA.getChildFile ("b/up"), "..", false));

    const auto found = FileSearch::findFiles (root, { "wav" }, true);
    const std::vector<juce::StringArray> expected { sorted ({ "top.wav", "a/f.wav", "a/b/g.wav" }) };
    EXPECT_EQ (grouped (found, expected), expected);
}

TEST (PathSafety, namesBecomeOneComponentInsideTheFolder)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Beatloom Output");

    const std::pair<juce::String, juce::String> cases[] = {
        { "a/b", "a-b" },
        { "a\\b", "a-b" },
        { "/abs", "-abs" },
        { "../x", "..-x" },
        { "..", "" },
        { ".", "" },
        { "", "" },
        { "~x", "x" },
        { "~", "" },
        { "~..", "" },
        { "tab\there\n", "tabhere" },
        { "007 Mr. Big", "007 Mr. Big" },
        { "Kick ", "Kick " },
        { "...", "..." },
        { "_bl ", "_bl " },
        { juce::CharPointer_UTF8 ("\xc3\x9c" "n\xc3\xaf" "code"), juce::CharPointer_UTF8 ("\xc3\x9c" "n\xc3\xaf" "code") },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name.toStdString());
        EXPECT_EQ (PathSafety::safeComponent (name), expected);

        const auto child = PathSafety::childOf (folder, name);

        if (expected.isEmpty())
        {
            EXPECT_EQ (child, folder);
        }
        else
        {
            EXPECT_EQ (child.getParentDirectory(), folder);
            EXPECT_EQ (child.getFileName(), expected);
        }
    }

    EXPECT_EQ (PathSafety::childOf (juce::File(), "kit"), juce::File());
}
