/*
 * Tests the file helpers in utilities: gzip writing and reading, reading one top-level entry out
 * of a zip archive, copying and replacing files so that a failure leaves the old file whole, and
 * choosing free output names. Each fixture test works in its own temporary folder. Failures are
 * provoked with support helpers. FileSizeLimit caps how large a file the process may write while
 * it exists. LimitedChild runs a check in a child process under limits and reports whether it
 * passed. RefusedCalls makes renames fail.
 */
#include <gtest/gtest.h>

#include "engine/GenParams.h"
#include "model/staticIDs.h"
#include "model/utilities.h"
#include "support/FileSizeLimit.h"
#include "support/LimitedChild.h"
#include "support/RefusedCalls.h"
#include "support/TempFolder.h"

#include <iostream>

#include <sys/stat.h>

namespace
{
    // Reads raw bytes, zeros included, so binary gzip output can be compared; a missing file gives
    // an empty string.
    std::string fileBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return { static_cast<const char*> (data.getData()), data.getSize() };
    }

    class UtilitiesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = TempFolder::create ("utilities");
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override { folder.deleteRecursively(); }

        // Each path is created empty below the folder; a trailing '/' makes a folder.
        void createEntries (const juce::StringArray& paths) const
        {
            for (const auto& path : paths)
            {
                const auto entry = folder.getChildFile (path);
                // ASSERT here ends only this helper; the calling test goes on.
                ASSERT_TRUE (path.endsWithChar ('/') ? entry.createDirectory().wasOk() : entry.create().wasOk()) << path;
            }
        }

        // Lists the folder's top-level names only, sorted case-sensitively and joined with ", ".
        std::string folderContents() const
        {
            juce::StringArray names;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());

            names.sort (false);
            return names.joinIntoString (", ").toStdString();
        }

        juce::File folder;
    };

    // Large enough to cross the copy blocks and the file buffer.
    juce::String longText()
    {
        juce::StringArray lines { "<?xml version=\"1.0\"?>", "<Ableton>" };

        // 3000 lines, each holding a multi-byte UTF-8 character, so non-ASCII text must also come
        // back unchanged.
        for (int i = 0; i < 3000; ++i)
            lines.add ("  <Branch Id=\"" + juce::String (i) + juce::String (juce::CharPointer_UTF8 ("\" Name=\"Kick \xc3\x9c\" />")));

        lines.add ("</Ableton>\n");
        return lines.joinIntoString ("\n");
    }
}

TEST_F (UtilitiesTest, gzipRoundTripWritesFastGzip)
{
    const auto destination = folder.getChildFile ("kit.adg");

    // Empty text too must produce a real gzip file with a full header, not an empty file.
    for (const auto& text : { juce::String(), juce::String ("<Ableton />"), longText() })
    {
        ASSERT_TRUE (utilities::gzipStringToFile (text, destination));
        EXPECT_EQ (utilities::ungzipToString (destination), text);

        const auto bytes = fileBytes (destination);
        // A gzip header alone is ten bytes, so anything shorter could not carry a header and data.
        ASSERT_GT (bytes.size(), 10u);
        EXPECT_EQ (bytes.substr (0, 3), "\x1f\x8b\x08") << "gzip header, deflate";
        // Byte 8 of a gzip header is the extra-flags byte, which the compressor sets from the
        // level used.
        EXPECT_EQ (bytes[8], '\x04') << "fastest compression";
    }

    EXPECT_EQ (folderContents(), "kit.adg") << "no temporary left behind";
}

TEST_F (UtilitiesTest, gzipSavedFileReplacesTheSiblingAndDeletesTheSource)
{
    const auto source = folder.getChildFile ("001 Kit");
    const auto destination = folder.getChildFile ("001 Kit.adg");

    // An old compressed destination: appending to it would still read back as the old text.
    ASSERT_TRUE (utilities::gzipStringToFile ("<old content that is longer than the new one />", destination));

    ASSERT_TRUE (source.replaceWithText (longText(), false, false, "\n"));
    // With true the source is deleted once its sibling, named by swapping in the given extension,
    // has replaced the old destination.
    ASSERT_TRUE (utilities::gzipSavedFile (source, "adg", true));

    EXPECT_EQ (utilities::ungzipToString (destination), longText());
    EXPECT_FALSE (source.exists());
    EXPECT_EQ (folderContents(), "001 Kit.adg");

    const auto xmlSource = folder.getChildFile ("template.xml");
    ASSERT_TRUE (xmlSource.replaceWithText ("<Ableton />"));
    // With false the source stays beside its compressed sibling.
    ASSERT_TRUE (utilities::gzipSavedFile (xmlSource, "adg", false));

    EXPECT_EQ (utilities::ungzipToString (folder.getChildFile ("template.adg")), "<Ableton />");
    EXPECT_TRUE (xmlSource.existsAsFile());

    // A source that already carries the extension is compressed in place, not deleted.
    const auto sameName = folder.getChildFile ("same.adg");
    ASSERT_TRUE (sameName.replaceWithText ("<Ableton />"));
    ASSERT_TRUE (utilities::gzipSavedFile (sameName, "adg", true));
    EXPECT_EQ (utilities::ungzipToString (sameName), "<Ableton />");
}

TEST_F (UtilitiesTest, unreadableSourceLeavesTheDestinationIntact)
{
    const auto destination = folder.getChildFile ("kit.adg");
    ASSERT_TRUE (utilities::gzipStringToFile ("<Ableton />", destination));
    const auto before = fileBytes (destination);

    // A folder named like the source makes the read fail; the other case has no source at all.
    createEntries ({ "kit/" });

    for (const auto& name : { "kit", "missing" })
    {
        SCOPED_TRACE (name);
        const auto source = folder.getChildFile (name).withFileExtension ({});

        EXPECT_FALSE (utilities::gzipSavedFile (source, "adg", true));
        // kit.adg must keep its earlier bytes, and for missing no missing.adg may appear.
        EXPECT_EQ (fileBytes (source.withFileExtension ("adg")), juce::String (name) == "kit" ? before : "");
    }

    EXPECT_TRUE (folder.getChildFile ("kit").isDirectory());
    EXPECT_EQ (folderContents(), "kit, kit.adg");
}

TEST_F (UtilitiesTest, ungzipOfDataThatIsNotGzipIsEmpty)
{
    const auto plain = folder.getChildFile ("plain.adg");
    ASSERT_TRUE (plain.replaceWithText ("<?xml version=\"1.0\"?>\n<Ableton />\n"));

    // Plain text and a missing file both read as empty, so the result alone does not tell them
    // apart.
    EXPECT_EQ (utilities::ungzipToString (plain), "");
    EXPECT_EQ (utilities::ungzipToString (folder.getChildFile ("missing.adg")), "");
}

TEST_F (UtilitiesTest, getXmlStringFromZipReadsOnlyTheExactTopLevelEntry)
{
    using Entries = std::vector<std::pair<const char*, const char*>>;

    // Entries are written at level 9 with a fixed time, so archives differ only in their entries.
    const auto makeZip = [this] (const juce::String& name, const Entries& entries)
    {
        juce::ZipFile::Builder builder;

        for (const auto& [path, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text, strlen (text), true), 9, path, juce::Time (2024, 0, 1, 12, 0));

        const auto zip = folder.getChildFile (name);
        juce::FileOutputStream out (zip);
        EXPECT_TRUE (builder.writeToStream (out, nullptr));
        return zip;
    };

    const auto notZip = folder.getChildFile ("plain.sitala");
    ASSERT_TRUE (notZip.replaceWithText ("<kit />"));

    struct Case
    {
        const char* name;
        juce::File archive;
        juce::String expected;
    };

    // Only an entry whose whole path matches the name exactly, letter case included, is read. A
    // nested entry of the same file name is ignored even when it comes first. Any failure, a
    // missing file or non-zip data included, returns the text "-1".
    const Case cases[] = {
        { "top level", makeZip ("a.sitala", { { "samples/kick.wav", "RIFF" }, { "kit1.xml", "<kit a=\"1\" />" } }), "<kit a=\"1\" />" },
        { "top level after a nested one",
          makeZip ("b.sitala", { { "old/kit1.xml", "<nested />" }, { "kit1.xml", "<top />" } }), "<top />" },
        { "only in a sub-folder", makeZip ("c.sitala", { { "kit/kit1.xml", "<nested />" } }), "-1" },
        { "other letter case", makeZip ("d.sitala", { { "Kit1.xml", "<kit />" } }), "-1" },
        { "missing file", folder.getChildFile ("missing.sitala"), "-1" },
        { "not a zip", notZip, "-1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (utilities::getXmlStringFromZip (c.archive, "kit1.xml"), c.expected) << c.name;
}

namespace
{
    // One entry "kit1.xml"; compression level 0 stores it.
    juce::MemoryBlock zipOf (const char* text, int compressionLevel)
    {
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (text, strlen (text), true), compressionLevel, "kit1.xml",
                          juce::Time (2024, 0, 1, 12, 0));

        juce::MemoryOutputStream out;
        // The archive is written to memory so that its bytes can be altered before it reaches
        // disk.
        builder.writeToStream (out, nullptr);
        return out.getMemoryBlock();
    }

    // Makes the archive's directory claim an entry of about 4 GB, packed and unpacked.
    void claimFourGigabytes (juce::MemoryBlock& zip)
    {
        auto* bytes = static_cast<juce::uint8*> (zip.getData());

        // Looks for the first place where four bytes read little-endian equal 0x02014b50, with 46
        // bytes from there still inside the block. It then overwrites the four-byte fields at
        // offsets 20 and 24 with f0 ff ff ff, which read little-endian is 0xfffffff0.
        for (size_t i = 0; i + 46 <= zip.getSize(); ++i)
        {
            if (juce::ByteOrder::littleEndianInt (bytes + i) == 0x02014b50)
            {
                for (auto field : { 20, 24 })
                    for (int b = 0; b < 4; ++b)
                        bytes[i + (size_t) field + (size_t) b] = b == 0 ? 0xf0 : 0xff;

                // Only the first match is altered; a second entry would keep its true sizes.
                return;
            }
        }

        ADD_FAILURE() << "no central directory";
    }
}

// A few hundred bytes must not cost gigabytes: declared sizes are never used for an
// allocation, and what an archive inflates to is capped.
TEST_F (UtilitiesTest, archivesAreInflatedWithinACapWhateverTheyDeclare)
{
    const auto stored = folder.getChildFile ("stored.sitala");
    const auto packed = folder.getChildFile ("packed.sitala");

    // Level 0 stores the text unpacked and level 9 deflates it; both archives get the same false
    // size.
    for (const auto& [file, level] : { std::pair { stored, 0 }, std::pair { packed, 9 } })
    {
        auto zip = zipOf ("<sitala><sounds/></sitala>", level);
        claimFourGigabytes (zip);
        ASSERT_TRUE (file.replaceWithData (zip.getData(), zip.getSize()));
    }

    // The stored archive stays under 600 bytes while its directory claims about 4 GB.
    EXPECT_LT (stored.getSize(), 600);

    // Inflates to 256 MB from a few hundred kilobytes.
    const auto bomb = folder.getChildFile ("bomb.adg");

    {
        // The scope closes the gzip and file streams, so the file is complete before it is read
        // below.
        juce::FileOutputStream out (bomb);
        juce::GZIPCompressorOutputStream gzip (out, 1, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        // The second argument zeroes the megabyte, so each of the 256 writes adds 1 MB of zeros.
        juce::HeapBlock<char> zeros (1 << 20, true);

        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (gzip.write (zeros, 1 << 20));
    }

    // The reads run in a child process under LimitedChild's limit, so a read that allocated by the
    // declared size, or inflated without a cap, fails the child rather than this process. The
    // stored entry only has to start with the text, the packed one must match exactly, and the
    // oversized gzip must read as empty.
    const auto outcome = LimitedChild::run ([&]
    {
        return utilities::getXmlStringFromZip (stored, "kit1.xml").startsWith ("<sitala><sounds/></sitala>")
            && utilities::getXmlStringFromZip (packed, "kit1.xml") == "<sitala><sounds/></sitala>"
            && utilities::ungzipToString (bomb).isEmpty();
    }, 384);

    EXPECT_TRUE (outcome.passed) << outcome.description;
}

TEST_F (UtilitiesTest, archiveTextPastTheCapIsRefused)
{
    // 9 + 1000 + 10 gives 1019 characters, all ASCII, so the count in characters equals the count
    // in bytes.
    const auto text = "<Ableton>" + juce::String::repeatedString ("x", 1000) + "</Ableton>";
    const auto adg = folder.getChildFile ("kit.adg");
    ASSERT_TRUE (utilities::gzipStringToFile (text, adg));

    EXPECT_EQ (utilities::ungzipToString (adg, text.length()), text);
    // The cap is inclusive: 1019 passes and 1018 refuses, which reads as empty for gzip and as
    // "-1" for zip.
    EXPECT_EQ (utilities::ungzipToString (adg, text.length() - 1), "");

    const auto zip = zipOf (text.toRawUTF8(), 9);
    const auto sitala = folder.getChildFile ("kit.sitala");
    ASSERT_TRUE (sitala.replaceWithData (zip.getData(), zip.getSize()));

    EXPECT_EQ (utilities::getXmlStringFromZip (sitala, "kit1.xml", text.length()), text);
    EXPECT_EQ (utilities::getXmlStringFromZip (sitala, "kit1.xml", text.length() - 1), "-1");
}

TEST_F (UtilitiesTest, aFifoInPlaceOfAnArchiveIsReadAsMissing)
{
    const auto adg = folder.getChildFile ("kit.adg");
    const auto sitala = folder.getChildFile ("kit.sitala");

    for (const auto& fifo : { adg, sitala })
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto outcome = LimitedChild::run ([&]
    {
        // Each helper must treat the FIFO as missing: empty text, "-1", and gzipSavedFile failing.
        return utilities::ungzipToString (adg).isEmpty()
            && utilities::getXmlStringFromZip (sitala, "kit1.xml") == "-1"
            && ! utilities::gzipSavedFile (adg, "xml", false);
    }, 512, 10);

    EXPECT_TRUE (outcome.passed) << outcome.description;
}

// A copy is made in the kernel where the two files' file systems allow it and read and written
// where not (a sample on a memory file system copied to the disk, say): either way it is whole,
// or it fails and the old file stays.
TEST_F (UtilitiesTest, aCopyIsWholeOrLeavesTheOldFile)
{
    // 3 MB plus 17 bytes, so the size is no multiple of a block. The pattern changes with each
    // byte and each 4096-byte block, so a misplaced or repeated block shows in the comparison.
    juce::MemoryBlock bytes (3 * 1024 * 1024 + 17);

    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7 + i / 4096);

    const juce::File sharedMemory ("/dev/shm");
    juce::Array<juce::File> sources { folder.getChildFile ("source.wav") };

    // A source in /dev/shm, when it is writable, sits on a different file system from the
    // destination.
    if (sharedMemory.isDirectory() && sharedMemory.hasWriteAccess())
        sources.add (sharedMemory.getNonexistentChildFile ("beatloom-copy-source", ".wav"));

    const auto destination = folder.getChildFile ("copy.wav");

    for (const auto& source : sources)
    {
        SCOPED_TRACE (source.getFullPathName());
        ASSERT_TRUE (source.replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_TRUE (destination.replaceWithText ("old"));

        {
            // With files capped at 1 MB, the 3 MB copy must fail partway; the cap lasts only for
            // this scope.
            const FileSizeLimit fullDisk (1024 * 1024);
            EXPECT_TRUE (utilities::copyFileReplacing (source, destination).failed());
        }

        EXPECT_EQ (destination.loadFileAsString(), "old");
        EXPECT_TRUE (utilities::copyFileReplacing (source, destination, utilities::Sync::later).wasOk());
        EXPECT_TRUE (destination.hasIdenticalContentTo (source));
        // The counts with and without hidden files agree only when no hidden file is left, and
        // temporaries are dot-files.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"),
                   folder.getNumberOfChildFiles (juce::File::findFiles, "*")) << "no temporary file is left";

        // The source in the test folder goes with TearDown; one in /dev/shm must be deleted here.
        if (source.getParentDirectory() != folder)
            source.deleteFile();
    }
}

TEST_F (UtilitiesTest, processFileNameGivesTheNextFreeName)
{
    struct Case
    {
        const char* name;
        juce::StringArray existing;
        juce::var numeric, random;
        const char* words;
        const char* extension;
        const char* expected;
        juce::StringArray onTheirWay = {}; // earlier kits' presets, not in place yet
    };

    const juce::var none;

    // With numeric on, the counter is one more than the number of files in the folder itself whose
    // extension matches in any case. It then rises past taken names in any case, so with 001 and
    // 003 present it yields 004. The random flag adds the words, with '/' replaced by '-'. With
    // only random on, a taken name gains " (n)". Flags may be text, int, bool or double, and with
    // both off or missing the words alone are used. Blank words fall back to the counter.
    const Case cases[] = {
        { "empty folder", {}, "1", "1", "red fox", "xpm", "001 red fox" },
        { "count ignores case and other extensions",
          { "001.sitala", "002.SITALA", "notes.txt", "003.sitala.bak" }, 1, 0, "red fox", "sitala", "003" },
        { "hidden files count", { ".001.xpm" }, true, false, "red fox", "xpm", "002" },
        { "sub-folders are not searched", { "old/", "old/001.xpm", "old/002.xpm" }, "1", "0", "a b", "xpm", "001" },
        { "a folder does not count but blocks its name", { "001.xpm", "002.xpm/" }, "1", "0", "a b", "xpm", "003" },
        { "gap: counted name taken", { "001.xpm", "003.xpm" }, "1", "0", "a b", "xpm", "004" },
        { "gap: several taken", { "002.xpm", "003.xpm", "004.xpm" }, 1.0, "0", "a b", "xpm", "005" },
        { "taken in another letter case", { "002 a b.XPM" }, "1", "1", "a b", "xpm", "003 a b" },
        { "counter and other words", { "001 a b.xpm", "002 c d.xpm" }, "1", "1", "a b", "xpm", "003 a b" },
        { "words only", {}, "1", "0", "red fox", "xpm", "001" },
        { "both off", { "001.xpm" }, "0", "0", "red fox", "xpm", "red fox" },
        { "flags missing", {}, none, none, "red fox", "xpm", "red fox" },
        { "random without numeric", {}, false, true, "red fox", "adg", "red fox" },
        { "words taken", { "Red Fox.adg", "red fox (2).ADG" }, "0", "1", "red fox", "adg", "red fox (3)" },
        { "words with a separator", {}, "1", "1", "AC/DC", "xpm", "001 AC-DC" },
        { "no words", { "001.xpm" }, "1", "1", "", "xpm", "002" },
        { "no words, counter off", { "001.xpm" }, "0", "1", " ", "xpm", "002" },
        { "a preset on its way counts", { "001 a b.xpm" }, "1", "1", "a b", "xpm", "003 a b", { "002 c d.xpm" } },
        { "its temporary files do not", { ".001 a b_temp3f2a.xpm", "001 a b_temp77.xpm" }, "1", "1", "a b", "xpm", "002 a b",
          { "001 a b.xpm" } },
        { "a name on its way is taken", {}, "0", "1", "red fox", "adg", "red fox (2)", { "Red Fox.adg" } },
        { "on its way elsewhere", { "001.xpm" }, "1", "0", "a b", "xpm", "002", { "001.sitala", "other/002.xpm" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto kitFolder = folder.getChildFile (c.name);
        ASSERT_TRUE (kitFolder.createDirectory());

        for (const auto& path : c.existing)
        {
            const auto entry = kitFolder.getChildFile (path);
            ASSERT_TRUE (path.endsWithChar ('/') ? entry.createDirectory().wasOk() : entry.create().wasOk());
        }

        // A case without a flag leaves its property off the node, so missing flags are really
        // absent.
        juce::ValueTree options (iOptions);

        if (! c.numeric.isVoid())
            options.setProperty (iNumeric, c.numeric, nullptr);

        if (! c.random.isVoid())
            options.setProperty (iRandomName, c.random, nullptr);

        auto params = std::make_shared<GenParams>();
        params->randomKitName = c.words;

        // Presets on their way count and block names as files already present do, but only those
        // in this folder with this extension. Names of the _temp form in the folder are not
        // counted, though other hidden files are.
        for (const auto& path : c.onTheirWay)
            params->presetsOnTheirWay.add (kitFolder.getChildFile (path));

        utilities::processFileName (kitFolder, options, params, c.extension);
        EXPECT_EQ (params->outputName, c.expected);
    }
}

TEST_F (UtilitiesTest, processFileNameInAFolderNotYetMade)
{
    juce::ValueTree options (iOptions);
    options.setProperty (iNumeric, "1", nullptr).setProperty (iRandomName, "1", nullptr);

    auto params = std::make_shared<GenParams>();
    params->randomKitName = "red fox";

    // A kit folder that does not exist yet is treated as empty, so the counter starts at 001.
    utilities::processFileName (folder.getChildFile ("Beatloom"), options, params, "xpm");
    EXPECT_EQ (params->outputName, "001 red fox");
}

// A preset goes in place under its name, or, when another program has taken that name since
// it was chosen, under the next free one of the same shape: what took the name stays as it was.
TEST_F (UtilitiesTest, aPresetPutInPlaceAsNewNeverReplacesWhatTookItsName)
{
    struct Case
    {
        const char* name;
        const char* target;
        bool counted;
        juce::StringArray takenSince;
        const char* expected; // empty: not put in place
    };

    // counted chooses the shape of the next name: a raised leading number, or a " (n)" suffix. A
    // folder at the name is not stepped over: nothing is placed and an empty file name is
    // returned.
    const Case cases[] = {
        { "a free name", "001.xpm", true, {}, "001.xpm" },
        { "a counted name taken", "001.xpm", true, { "001.xpm" }, "002.xpm" },
        { "the next ones too", "001 red fox.xpm", true, { "001 red fox.xpm", "002 red fox.xpm" }, "003 red fox.xpm" },
        { "a name with a dot in it", "009 Mr. Big.xpm", true, { "009 Mr. Big.xpm" }, "010 Mr. Big.xpm" },
        { "a words-only name taken", "red fox.adg", false, { "red fox.adg", "red fox (2).adg" }, "red fox (3).adg" },
        { "a folder in its place", "001.xpm", true, { "001.xpm/" }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto kitFolder = folder.getChildFile (c.name);
        ASSERT_TRUE (kitFolder.createDirectory());
        const auto target = kitFolder.getChildFile (c.target);
        // 7 is the byte count of "new kit". The temporary sits beside the target until it is put
        // in place.
        auto temporary = utilities::writeBeside (target, "new kit", 7);
        ASSERT_NE (temporary, nullptr);

        for (const auto& path : c.takenSince)
        {
            const auto entry = kitFolder.getChildFile (path);
            ASSERT_TRUE (path.endsWithChar ('/') ? entry.createDirectory().wasOk() : entry.replaceWithText ("theirs"));
        }

        const auto placed = utilities::putInPlaceAsNew (*temporary, c.counted);
        EXPECT_EQ (placed.getFileName(), c.expected);

        if (placed != juce::File())
        {
            EXPECT_EQ (placed.loadFileAsString(), "new kit");
        }

        for (const auto& path : c.takenSince)
        {
            if (! path.endsWithChar ('/'))
            {
                EXPECT_EQ (kitFolder.getChildFile (path).loadFileAsString(), "theirs") << path;
            }
        }

        // Releasing the temporary must leave only the entries that took the name and the placed
        // file, folders included in the count.
        temporary.reset();
        EXPECT_EQ (kitFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"),
                   c.takenSince.size() + (placed != juce::File() ? 1 : 0)) << "no temporary file is left";
    }
}

// A replace is one rename: where that is refused, or a folder stands in the target's place, what
// is there stays as it was, and the temporary file goes.
TEST_F (UtilitiesTest, aReplaceWhoseRenameFailsKeepsTheOldFileWhole)
{
    struct Case
    {
        const char* name;
        const char* old; // ending in '/': a folder, holding a file when more follows
        bool renamesRefused;
        bool placed;
    };

    const Case cases[] = {
        { "a file", "the user's preset", false, true },
        { "a file, renames refused", "the user's preset", true, false },
        { "an empty folder", "/", false, false },
        { "a folder with a file", "/kept.wav", false, false },
    };

    // Where the platform cannot refuse renames, the refused case is skipped with a printed note
    // instead of failing.
    const auto refusable = RefusedCalls::available (RefusedCalls::Refused::renames);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (c.renamesRefused && ! refusable)
        {
            std::cout << "renames cannot be refused here: \"" << c.name << "\" skipped\n";
            continue;
        }

        const auto kitFolder = folder.getChildFile (c.name);
        ASSERT_TRUE (kitFolder.createDirectory());
        const auto target = kitFolder.getChildFile ("kit.xpm");
        const juce::String old (c.old);

        if (old.startsWithChar ('/'))
        {
            ASSERT_TRUE (target.createDirectory());

            if (old.length() > 1)
            {
                ASSERT_TRUE (target.getChildFile (old.substring (1)).replaceWithText ("theirs"));
            }
        }
        else
        {
            ASSERT_TRUE (target.replaceWithText (old));
        }

        const auto temporary = utilities::writeBeside (target, "new kit", 7);
        ASSERT_NE (temporary, nullptr);

        // Renames are refused only inside a child process, so the refusal cannot reach this one;
        // the child's result says whether putInPlace succeeded there.
        const auto placed = c.renamesRefused
                              ? LimitedChild::run ([&] { return RefusedCalls::refuseInThisProcess (RefusedCalls::Refused::renames)
                                                                && utilities::putInPlace (*temporary); }).passed
                              : utilities::putInPlace (*temporary);

        EXPECT_EQ (placed, c.placed);
        // The temporary must be gone whether the rename succeeded, failed, or was refused in the
        // child.
        EXPECT_FALSE (temporary->getFile().exists()) << "the temporary file goes at once";

        const auto expected = c.placed ? juce::String ("new kit") : old;

        if (expected.startsWithChar ('/'))
        {
            EXPECT_TRUE (target.isDirectory());

            if (expected.length() > 1)
            {
                EXPECT_EQ (target.getChildFile (expected.substring (1)).loadFileAsString(), "theirs");
            }
        }
        else
        {
            EXPECT_EQ (fileBytes (target), expected.toStdString());
        }
    }
}

TEST (Utilities, aTakenNameMovesOnInItsOwnShape)
{
    // A counted name raises its leading number, keeping at least its width, so 999 gives 1000. An
    // uncounted name gains " (2)" or raises an existing trailing number. A "(1)" is not raised but
    // gets " (2)" after it.
    const std::tuple<const char*, bool, const char*> cases[] = {
        { "001", true, "002" },
        { "009 red fox", true, "010 red fox" },
        { "999", true, "1000" },
        { "001 808 boom", true, "002 808 boom" },
        { "red fox", false, "red fox (2)" },
        { "red fox (2)", false, "red fox (3)" },
        { "808 boom", false, "808 boom (2)" },
        { "take (1)", false, "take (1) (2)" },
    };

    for (const auto& [name, counted, expected] : cases)
        EXPECT_EQ (utilities::nextFileName (name, counted), expected) << name;
}

TEST_F (UtilitiesTest, replacingAFileThatCannotBeWrittenWhollyKeepsTheOldOne)
{
    const auto target = folder.getChildFile ("kit.xpm");
    target.replaceWithText ("the user's preset");
    const auto content = juce::String::repeatedString ("x", 5000);

    // Nothing written at all, and a write cut short by a full disk, which reports no error.
    for (const rlim_t limit : { (rlim_t) 0, (rlim_t) 1000 })
    {
        SCOPED_TRACE (juce::String ((int) limit));
        // Starting at true means a call that wrongly reports success shows as a failed
        // EXPECT_FALSE.
        bool replaced = true;

        {
            const FileSizeLimit fullDisk (limit);
            replaced = utilities::replaceWithData (target, content.toRawUTF8(), content.getNumBytesAsUTF8());
        }

        EXPECT_FALSE (replaced);
        EXPECT_EQ (target.loadFileAsString(), "the user's preset");
        // Only kit.xpm is left: the cut-short temporary must not remain in the folder.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
    }

    // Without the cap the same data replaces the file, so the failures above came from the cap
    // alone.
    EXPECT_TRUE (utilities::replaceWithData (target, content.toRawUTF8(), content.getNumBytesAsUTF8()));
    EXPECT_EQ (target.loadFileAsString(), content);
}

TEST (Utilities, digitsToTextPadsButNeverCuts)
{
    // The value is padded with zeros to the width and never cut, so 1234 at width 3 stays 1234.
    const std::tuple<int, int, const char*> cases[] = {
        { 7, 3, "007" }, { 42, 3, "042" }, { 1234, 3, "1234" }, { 1000, 3, "1000" }, { 5, 1, "5" },
    };

    for (const auto& [value, width, expected] : cases)
        EXPECT_EQ (utilities::digitsToText (value, width), expected) << value << " at width " << width;
}
