/*
 * Tests file search, name cleaning and placeholder detection on real folders made under a
 * temporary root. FileSearch offers findFiles (matches grouped in the order of the given
 * extensions), countFiles, tally (per-extension counts, byte total and a completeness flag) and
 * entries (the names in one folder). The tests check that these agree, that links are followed
 * with each folder searched once and never out of the tree, and that the program's temporaries,
 * metadata files and paths that are not UTF-8 are left out. The PathSafety tests cover cleaning a
 * name into one path component, case folding and numbered names.
 */
#include <gtest/gtest.h>

#include "model/FileSearch.h"
#include "model/PathSafety.h"
#include "model/TemporaryFiles.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <utility>

namespace
{
    // A fresh root per test, removed with everything in it afterwards.
    class FileSearchTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = TempFolder::create ("filesearch");
            ASSERT_TRUE (root.createDirectory());
        }

        void TearDown() override { root.deleteRecursively (false); }

        // File::create makes missing parent folders, so nested paths need no separate mkdir.
        void createFiles (const juce::StringArray& paths) const
        {
            for (const auto& path : paths)
                ASSERT_TRUE (root.getChildFile (path).create().wasOk()) << path;
        }

        // The result as one text per group, its relative paths sorted: the order inside a group
        // is the file system's, the order of the groups is the extensions'.
        std::vector<std::string> grouped (const juce::Array<juce::File>& found,
                                          const std::vector<juce::StringArray>& expected) const
        {
            // Takes as many found files for each expected group as that group holds and sorts each
            // group; leftovers become "unexpected" entries so a failure shows them. Expected
            // {{a,b},{c}} against found [b,a,c,d] gives ["a, b", "c", "unexpected d"].
            std::vector<std::string> groups;
            int next = 0;

            for (const auto& group : expected)
            {
                juce::StringArray paths;

                for (int i = 0; i < group.size() && next < found.size(); ++i)
                    paths.add (found.getReference (next++).getRelativePathFrom (root));

                groups.push_back (joined (paths));
            }

            for (; next < found.size(); ++next)
                groups.push_back ("unexpected " + found.getReference (next).getRelativePathFrom (root).toStdString());

            return groups;
        }

        static std::string joined (juce::StringArray paths)
        {
            // Case-sensitive sort by character value, so '.' names come before upper case, and
            // upper case before lower case; both sides are sorted the same way.
            paths.sort (false);
            return paths.joinIntoString (", ").toStdString();
        }

        static std::vector<std::string> joined (const std::vector<juce::StringArray>& groups)
        {
            std::vector<std::string> result;

            for (const auto& group : groups)
                result.push_back (joined (group));

            return result;
        }

        juce::File root;
    };

}

TEST_F (FileSearchTest, findsByExtensionIgnoringCaseGroupedInTheOrderGiven)
{
    // Names beyond ASCII, in the stem and in the extension.
    const auto cafe = juce::String::fromUTF8 ("Caf\xc3\xa9.wav");
    const auto umlaut = juce::String::fromUTF8 ("\xc3\xa4");

    // Near misses sit among the matches: "wav" with no dot, "a.wav.bak", "c.wa", a non-ASCII
    // letter in an extension, "notes.txt".
    createFiles ({ "a.wav", "KICK.WAV", ".hidden.wav", ".wav", "x.AIF", "y.aiff", "wav", "notes.txt", "a.wav.bak",
                   cafe, "b.w" + umlaut + "v", "c.wa",
                   "sub/deep/snare.Wav", "sub/z.aif", "folder.wav/in.wav", "._a.wav", "sub/._z.AIF", "._dir/c.wav" });

    struct Case
    {
        const char* name;
        juce::StringArray extensions;
        bool recursive;
        std::vector<juce::StringArray> expected;
    };

    // ".wav" matches as the wildcard "*.wav" would: a hidden file with an empty stem. macOS
    // metadata files ("._a.wav") are never listed; a folder of such a name is searched.
    const Case cases[] = {
        { "flat", { "wav", "aif", "aiff" }, false,
          { { ".hidden.wav", ".wav", cafe, "KICK.WAV", "a.wav" }, { "x.AIF" }, { "y.aiff" } } },
        { "recursive", { "wav", "aif", "aiff" }, true,
          { { "._dir/c.wav", ".hidden.wav", ".wav", cafe, "KICK.WAV", "a.wav", "folder.wav/in.wav",
              "sub/deep/snare.Wav" },
            { "x.AIF", "sub/z.aif" }, { "y.aiff" } } },
        { "order of the extensions", { "aiff", "AIF" }, true, { { "y.aiff" }, { "x.AIF", "sub/z.aif" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // countFiles must agree with the length of the list for each case.
        const auto found = FileSearch::findFiles (root, c.extensions, c.recursive);
        EXPECT_EQ (grouped (found, c.expected), joined (c.expected));
        EXPECT_EQ (FileSearch::countFiles (root, c.extensions, c.recursive), found.size());
    }
}

TEST_F (FileSearchTest, tallyCountsPerExtensionAndSizesWhatFindFilesLists)
{
    // Each x is one byte, so the file sizes equal the given counts.
    const auto write = [this] (const char* path, size_t bytes)
    {
        const auto file = root.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", (int) bytes)));
    };

    write ("a.wav", 10);
    write ("B.WAV", 20);
    write ("c.aif", 40);
    write ("._a.wav", 1000);
    write ("sub/d.Wav", 80);
    write ("notes.txt", 2000);

    const juce::StringArray extensions { "wav", "aif", "aiff" };
    // Flat: a.wav 10 + B.WAV 20 + c.aif 40 = 70; "._a.wav" and notes.txt are left out; counts
    // follow the extension order {wav, aif, aiff}.
    const auto flat = FileSearch::tally (root, extensions, false);
    EXPECT_EQ (flat.counts, (std::vector<int> { 2, 1, 0 }));
    EXPECT_EQ (flat.bytes, 70);

    // Recursive adds sub/d.Wav: 4 files, 70 + 80 = 150 bytes.
    const auto deep = FileSearch::tally (root, extensions, true);
    EXPECT_EQ (deep.total(), 4);
    EXPECT_EQ (deep.bytes, 150);

    EXPECT_EQ (FileSearch::tally (root.getChildFile ("missing"), extensions, true).total(), 0);
}

TEST_F (FileSearchTest, missingFolderOrNoExtensionsFindNothing)
{
    createFiles ({ "a.wav" });

    EXPECT_TRUE (FileSearch::findFiles (root.getChildFile ("missing"), { "wav" }, true).isEmpty());
    // A file given as the folder gives nothing, as a missing one does.
    EXPECT_TRUE (FileSearch::findFiles (root.getChildFile ("a.wav"), { "wav" }, true).isEmpty());
    EXPECT_TRUE (FileSearch::findFiles (root, {}, true).isEmpty());
    EXPECT_EQ (FileSearch::countFiles (root.getChildFile ("missing"), { "wav" }, false), 0);
}

TEST_F (FileSearchTest, linksAreFollowedButEachFolderSearchedOnce)
{
    // "toRoot" and "b/up" lead back to folders already walked; "linked.wav" is listed under its
    // own name; "broken.wav" points nowhere and is not listed.
    createFiles ({ "top.wav", "a/f.wav", "a/b/g.wav" });

    const auto folderA = root.getChildFile ("a");
    ASSERT_TRUE (juce::File::createSymbolicLink (folderA.getChildFile ("toRoot"), root.getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (folderA.getChildFile ("b/up"), "..", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (root.getChildFile ("linked.wav"), "a/f.wav", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (root.getChildFile ("broken.wav"), "gone.wav", false));

    // A second way into a folder lists nothing twice. Which way the walk takes first depends on
    // the directory order, so only the (distinct) file names are compared.
    ASSERT_TRUE (juce::File::createSymbolicLink (root.getChildFile ("alias"), "a/b", false));

    juce::StringArray names;

    for (const auto& file : FileSearch::findFiles (root, { "wav" }, true))
        names.add (file.getFileName());

    EXPECT_EQ (joined (names), "f.wav, g.wav, linked.wav, top.wav");
}

TEST_F (FileSearchTest, linksOutOfTheTreeAndSystemViewsAreNeverEntered)
{
    // From lib, "out" and "stolen.wav" lead outside it, "sub/in" leads back into lib itself, and
    // "system" leads to /proc; only the two real files count.
    createFiles ({ "lib/kick.wav", "lib/sub/snare.wav", "outside/other.wav", "outside/deep/more.wav" });

    const auto library = root.getChildFile ("lib");
    ASSERT_TRUE (juce::File::createSymbolicLink (library.getChildFile ("out"), root.getChildFile ("outside").getFullPathName(), false));
    ASSERT_TRUE (juce::File::createSymbolicLink (library.getChildFile ("stolen.wav"), "../outside/other.wav", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (library.getChildFile ("sub/in"), "..", false));
    ASSERT_TRUE (juce::File::createSymbolicLink (library.getChildFile ("system"), "/proc", false));

    juce::StringArray names;

    for (const auto& file : FileSearch::findFiles (library, { "wav" }, true))
        names.add (file.getFileName());

    EXPECT_EQ (joined (names), "kick.wav, snare.wav");
    EXPECT_EQ (FileSearch::tally (library, { "wav" }, true).total(), 2);

    for (const auto* view : { "/proc", "/sys", "/dev", "/proc/self" })
    {
        SCOPED_TRACE (view);
        // Starting inside a system view with "*" still counts nothing.
        EXPECT_EQ (FileSearch::countFiles (juce::File (view), { "*" }, true), 0);
    }
}

// A run's sample copy waits under a temporary name while a link to it holds its final name:
// whichever run's and whichever form of the name, no walk lists it, its temporary there or not.
TEST_F (FileSearchTest, linksAndPlaceholdersHoldingTheProgramsTemporariesAreNoSamples)
{
    const auto library = root.getChildFile ("lib");
    ASSERT_TRUE (library.getChildFile ("sub").createDirectory());

    for (const auto* path : { "Kick.wav", "sub/Snare.wav" })
        ASSERT_TRUE (library.getChildFile (path).replaceWithText ("0123456789")) << path;

    struct Case
    {
        const char* link;
        juce::String target;
        bool targetMade, listed;
    };

    // A link is left out when its target has one of the program's temporary-name forms, whether or
    // not the target exists. Alias.wav points at the Clap.wav link and Gone.wav at nothing, so
    // both are left out. Hidden.wav is listed under the link's name although its target's
    // extension is not searched.
    const Case cases[] = {
        { "Clap.wav", TemporaryFiles::beside (library.getChildFile ("Clap.wav")).getFileName(), true, false },
        { "Rim.wav", TemporaryFiles::beside (library.getChildFile ("Rim.wav")).getFileName(), false, false },
        { "Tom.wav", ".beatloom-0badbeef-77-0123456789abcdef.tmp", true, false },
        { "Hat.aif", ".beatloom-4242-0123456789abcdef.tmp", true, false },
        { "Ride.WAV", ".beatloom-1a2b3c.tmp", true, false },
        { "Crash.wav", "sub/.beatloom-4242-fedcba9876543210.tmp", true, false },
        { "Alias.wav", "Clap.wav", false, false },
        { "Linked.wav", "sub/Snare.wav", false, true },
        { "Hidden.wav", ".hidden.tmp", true, true },
        { "Gone.wav", "Missing.wav", false, false },
    };

    // Samples expected at the top level; sub/Snare.wav joins only the recursive list.
    juce::StringArray flat { "Kick.wav" };

    for (const auto& c : cases)
    {
        if (c.targetMade)
        {
            ASSERT_TRUE (library.getChildFile (c.target).replaceWithText ("0123456789")) << c.target;
        }

        ASSERT_TRUE (juce::File::createSymbolicLink (library.getChildFile (c.link), c.target, false)) << c.link;

        if (c.listed)
            flat.add (c.link);
    }

    // On a disk without links a name waits held by a placeholder, a file holding the temporary's
    // name: whoever's it is, it is no sample. A file that only looks like one is.
    struct Placeholder
    {
        const char* name;
        juce::String holds;
        bool listed;
    };

    // Placeholders are files whose content is a temporary's name; Older.wav holds a form
    // placeholders never use, and Plain.wav holds no name, so both are samples.
    const Placeholder placeholders[] = {
        { "Open.wav", TemporaryFiles::beside (library.getChildFile ("Open.wav")).getFileName(), false },
        { "Shut.wav", ".beatloom-0badbeef-77-0123456789abcdef.tmp", false },
        { "Older.wav", ".beatloom-4242-0123456789abcdef.tmp", true }, // no form a placeholder holds
        { "Plain.wav", "0123456789012345678901234567890123456789012", true },
    };

    for (const auto& p : placeholders)
    {
        ASSERT_TRUE (library.getChildFile (p.name).replaceWithText (p.holds)) << p.name;

        if (p.listed)
            flat.add (p.name);
        else
            ASSERT_TRUE (TemporaryFiles::isPlaceholder (library.getChildFile (p.name))) << p.name;
    }

    auto deep = flat;
    deep.add ("sub/Snare.wav");

    const juce::StringArray extensions { "wav", "aif", "aiff" };

    // Each pass checks the list, the count, the tally's total and its bytes against the expected
    // files, their sizes read one by one.
    for (const auto& [recursive, expected] : { std::pair { false, flat }, std::pair { true, deep } })
    {
        SCOPED_TRACE (recursive ? "recursive" : "flat");
        juce::StringArray found;

        for (const auto& file : FileSearch::findFiles (library, extensions, recursive))
            found.add (file.getRelativePathFrom (library));

        EXPECT_EQ (joined (found), joined (expected));
        EXPECT_EQ (FileSearch::countFiles (library, extensions, recursive), expected.size());

        juce::int64 bytes = 0;

        for (const auto& path : expected)
            bytes += library.getChildFile (path).getSize();

        const auto tally = FileSearch::tally (library, extensions, recursive);
        EXPECT_EQ (tally.total(), expected.size());
        EXPECT_EQ (tally.bytes, bytes);
    }
}

// A path that is not UTF-8 cannot become a juce::File, so such files are counted through the
// out-parameter but never listed, and tally leaves them out too. In the first case notes.txt is
// not searched and "._Kick.wav" is a metadata file, so only 2 are counted.
TEST_F (FileSearchTest, filesWhosePathsAreNoUtf8TextAreCountedButNeverListed)
{
    struct Case
    {
        std::string folder;
        std::vector<std::string> files;
        std::vector<std::string> listed;
        int counted;
    };

    // Latin-1 folder names, one ending in a lead byte with nothing after it: the files' own
    // names are text, their paths are not. Overlong forms of NUL and '/', which would end or
    // cut a name; a surrogate is no such trouble.
    const Case cases[] = {
        { "Caf\xe9", { "Kick.wav", "sub/Snare.aif", "notes.txt", "._Kick.wav" }, {}, 2 },
        { "Caf\xe9 Kicks", { "Kick.wav", "sub/Snare.aif" }, {}, 2 },
        { "Kicks", { "k\xc0\x80" + std::string (40, 'i') + ".wav", "x\xc0\xafy.wav", "sub/e\xe0\x80\xaf" "e.aif",
                     "Snare\xed\xa0\x80.wav" },
          { "Snare\xed\xa0\x80.wav" }, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        // Built as raw bytes in std::string, and made with std::filesystem, because the names
        // cannot pass through juce::String.
        const auto raw = std::string (root.getFullPathName().toRawUTF8()) + "/" + c.folder;
        std::filesystem::create_directories (raw + "/sub");

        for (const auto& file : c.files)
            std::ofstream (raw + "/" + file) << "x";

        const juce::File folder (juce::String::fromUTF8 (raw.data(), (int) raw.size()));
        int unreadableNames = 0;
        std::vector<std::string> listed;

        for (const auto& file : FileSearch::findFiles (folder, { "wav", "aif" }, true, unreadableNames))
            listed.push_back (file.getFullPathName().toRawUTF8());

        // Leaves the part below the case's folder, skipping the separating '/'.
        for (auto& path : listed)
            path = path.substr (raw.size() + 1);

        EXPECT_EQ (listed, c.listed);
        EXPECT_EQ (unreadableNames, c.counted);
        EXPECT_EQ (FileSearch::tally (folder, { "wav", "aif" }, true).total(), (int) c.listed.size());
        // std::filesystem removes the folder from its raw bytes before the next case.
        std::filesystem::remove_all (raw);
    }
}

TEST_F (FileSearchTest, aWalkCutShortByItsLimitsSaysSo)
{
    // 40 folders of one file each, so a limit of 10 entries must stop the walk early.
    for (int i = 0; i < 40; ++i)
        createFiles ({ "f" + juce::String (i) + "/a.wav" });

    const auto whole = FileSearch::tally (root, { "wav" }, true);
    EXPECT_TRUE (whole.complete);
    EXPECT_EQ (whole.total(), 40);

    FileSearch::Limits fewEntries;
    fewEntries.maxEntries = 10;
    const auto cut = FileSearch::tally (root, { "wav" }, true, fewEntries);
    EXPECT_FALSE (cut.complete);
    EXPECT_LT (cut.total(), 40);
    EXPECT_LE (FileSearch::countFiles (root, { "wav" }, true, fewEntries), 10);

    FileSearch::Limits stopped;
    // A stop request that is already set ends the walk, which reports itself incomplete.
    stopped.shouldStop = [] { return true; };
    EXPECT_FALSE (FileSearch::tally (root, { "wav" }, true, stopped).complete);
}

TEST_F (FileSearchTest, entriesAreEveryNameInTheFolderItself)
{
    // entries lists names in the folder only: Sub is listed, Sub/Deep.wav is not.
    createFiles ({ "Kick.wav", ".hidden", "Sub/Deep.wav" });
    ASSERT_TRUE (juce::File (root.getFullPathName() + "/~home.wav").create().wasOk());
    // Link.wav points at gone.wav, which does not exist, yet its name is listed.
    ASSERT_TRUE (root.getChildFile ("gone.wav").createSymbolicLink (root.getChildFile ("Link.wav"), false));

    // No path of this program can name it.
    const auto notUtf8 = std::string (root.getFullPathName().toRawUTF8()) + "/Caf\xe9.wav";
    // Deleted first so that fopen creates the file anew; the expected list then leaves it out.
    juce::File (juce::String::fromUTF8 (notUtf8.c_str())).deleteFile();
    ASSERT_TRUE (std::fopen (notUtf8.c_str(), "w") != nullptr);

    juce::StringArray paths;

    for (const auto& entry : FileSearch::entries (root))
        paths.add (entry.getFullPathName());

    paths.sort (false);
    const juce::StringArray expected { ".hidden", "Kick.wav", "Link.wav", "Sub", "~home.wav" };
    EXPECT_EQ (paths.joinIntoString ("|"), root.getFullPathName() + "/" + expected.joinIntoString ("|" + root.getFullPathName() + "/"));
    EXPECT_TRUE (FileSearch::entries (root.getChildFile ("missing")).isEmpty());
}

TEST (PathSafety, namesBecomeOneComponentInsideTheFolder)
{
    // Only a path is formed here; nothing is created on disk.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Beatloom Output");

    // Separators become '-'; ".", ".." and "" clean to nothing, and childOf then gives the folder
    // itself; leading tildes and control characters go; trailing spaces and dots stay. Names are
    // cut to 255 bytes on character boundaries: 127 two-byte characters make 254 bytes, and 51
    // "word " make 255.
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
        // At most 255 bytes, never half a character; 16 MiB inputs would take hours if cleaning
        // were not linear.
        { juce::String::repeatedString ("a", 300), juce::String::repeatedString ("a", 255) },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 200),
          juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 127) },
        { juce::String::repeatedString ("word ", (16 << 20) / 5), juce::String::repeatedString ("word ", 51) },
        { "~" + juce::String::repeatedString ("\t", 16 << 20) + "kit", "kit" },
    };

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name.substring (0, 40).toStdString());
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

    // An unset folder stays unset whatever the name.
    EXPECT_EQ (PathSafety::childOf (juce::File(), "kit"), juce::File());
}

TEST (PathSafety, namesAreComparedAsDisksThatIgnoreCaseCompareThem)
{
    const std::pair<const char*, const char*> alike[] = {
        { "BD_01.wav", "bd_01.wav" },
        { "Stra\xc3\x9f" "e.wav", "STRASSE.WAV" },
        { "\xce\xa3\xce\xb1\xcf\x82", "\xcf\x83\xce\xb1\xcf\x82" },      // final and medial sigma
        { "\xc3\x84rger", "\xc3\xa4RGER" },
        { "KICK.wav", "\xe2\x84\xaaick.WAV" },                         // an ASCII name, a Kelvin sign
    };

    for (const auto& [a, b] : alike)
        EXPECT_EQ (PathSafety::caseFolded (juce::CharPointer_UTF8 (a)), PathSafety::caseFolded (juce::CharPointer_UTF8 (b)))
            << a << " / " << b;

    // Names differing in more than case must still fold apart.
    EXPECT_NE (PathSafety::caseFolded ("Kick.wav"), PathSafety::caseFolded ("Kick 2.wav"));
}

TEST (PathSafety, numberedNamesStayWithinTheNameLimit)
{
    // 252 bytes of stem plus ".wav" is 256; " (12)" and ".wav" take 9 bytes, so the stem is cut to
    // 246, making 255.
    const auto longStem = juce::String::repeatedString ("k", 252);

    const std::tuple<juce::String, int, juce::String> cases[] = {
        { "Kick.wav", 2, "Kick (2).wav" },
        { "Kick", 3, "Kick (3)" },
        { "Kick 1.2.wav", 2, "Kick 1.2 (2).wav" },
        { longStem + ".wav", 12, juce::String::repeatedString ("k", 246) + " (12).wav" },
        { "a." + juce::String::repeatedString ("x", 200), 2, "a." + juce::String::repeatedString ("x", 200) + " (2)" },
    };

    for (const auto& [name, n, expected] : cases)
    {
        // " (n)" goes before the last extension, as "Kick 1.2 (2).wav" shows; when the dot is
        // followed by 200 characters, the number goes at the very end.
        const auto numbered = PathSafety::numberedName (name, n);
        EXPECT_EQ (numbered, expected) << name;
        EXPECT_LE ((int) numbered.getNumBytesAsUTF8(), PathSafety::maxNameBytes);
    }
}
