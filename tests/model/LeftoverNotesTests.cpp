/*
 * Tests LeftoverNotes: a process notes each folder where it makes temporaries in a note of its own
 * under the application data's Runs folder, and sweepEnded reads the notes of ended processes on
 * this machine, removes their leftover temporaries and placeholders in the folders named and drops
 * those notes. The fixture gives each test a fresh home; noteOfKilledProcess forks a child that
 * works with its own LeftoverNotes and is killed, so nothing runs at its end, then finds its note
 * by the child's id. Tests then sweep and check the count and what stays on disk.
 */
#include "model/LeftoverNotes.h"
#include "model/TemporaryFiles.h"
#include "support/EndedProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // Each test gets its own temporary home, deleted in TearDown; the application-data folder's
    // name holds a space, so every note path in these tests does too.
    struct NotesFixture : ::testing::Test
    {
        void SetUp() override
        {
            home = TempFolder::create ("notes");
            ASSERT_TRUE (home.isDirectory());
            appData = home.getChildFile ("app data");
            ASSERT_TRUE (appData.createDirectory());
        }

        void TearDown() override { home.deleteRecursively(); }

        // Lists files and folders alike in Runs without following links, so its size counts every
        // entry there, whatever kind it is.
        juce::Array<juce::File> notes() const
        {
            return appData.getChildFile ("Runs").findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                                 juce::File::FollowSymlinks::no);
        }

        // The note of a process that noted the folders (each twice), left a temporary file in
        // each and was killed.
        juce::File noteOfKilledProcess (const juce::Array<juce::File>& folders) const
        {
            // Each folder is noted twice so the note can be checked to hold it once.
            return noteOfKilledProcess ([folders] (LeftoverNotes& leftoverNotes)
            {
                for (const auto& folder : folders)
                {
                    leftoverNotes.note (folder);
                    leftoverNotes.note (folder);
                    folder.createDirectory();
                    TemporaryFiles::beside (folder.getChildFile ("kit.xpm")).create();
                }
            });
        }

        // The note of a process that did what it is given and was killed.
        juce::File noteOfKilledProcess (const std::function<void (LeftoverNotes&)>& work) const
        {
            // Output buffered before the fork would otherwise be written once by the parent and
            // again by the child.
            std::fflush (nullptr);
            const auto child = ::fork();

            // In the child, SIGKILL ends the process at once, so no destructor runs and
            // LeftoverNotes cannot drop its own note; _exit is reached only if the kill does not
            // end it.
            if (child == 0)
            {
                LeftoverNotes leftoverNotes (appData);
                work (leftoverNotes);
                ::kill (::getpid(), SIGKILL);
                ::_exit (1);
            }

            // Waiting makes the child's id that of an ended process and its note final before
            // anything sweeps.
            int status = 0;
            ::waitpid (child, &status, 0);

            // Notes are named machine, id and a random part joined by dashes, as the hand-made
            // notes below are, so the dashes around the id keep id 12 from matching a note of id
            // 123; an empty File comes back when none matches.
            for (const auto& note : notes())
                if (note.getFileName().contains ("-" + juce::String (child) + "-"))
                    return note;

            return {};
        }

        // Only plain files, not followed through links, whose names TemporaryFiles::isOwnName
        // accepts.
        static juce::StringArray ownNamesIn (const juce::File& folder)
        {
            juce::StringArray names;

            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                if (TemporaryFiles::isOwnName (file.getFileName()))
                    names.add (file.getFileName());

            return names;
        }

        juce::File home, appData;
    };

    // Sets both access and modification time 172800 seconds, two days, back; lutimes changes a
    // link itself rather than its target, and a failure is recorded against the calling test.
    void makeOld (const juce::File& file)
    {
        const auto twoDaysAgo = ::time (nullptr) - 2 * 24 * 60 * 60;
        const timeval times[2] { { twoDaysAgo, 0 }, { twoDaysAgo, 0 } };
        ASSERT_EQ (::lutimes (file.getFullPathName().toRawUTF8(), times), 0);
    }

    // A temporary name of this process's, as the process's own temporaries and reservations bear.
    juce::String ownTemporaryName (const juce::String& random)
    {
        // Inside a forked child getpid gives the child's id, so there the name belongs to the
        // process about to be killed.
        return temporaryNameOf ((int) ::getpid(), random);
    }
}

TEST_F (NotesFixture, theFoldersOfAKilledProcessAreSweptAndItsNoteDropped)
{
    // A line break and the escape in a folder's name, too.
    const auto plain = home.getChildFile ("kits/Beatloom");
    // For this folder to be swept, the note has to bring the line break and the literal %0A back
    // whole from a single line.
    const auto odd = home.getChildFile ("samples/odd\nname 100%0A");
    const auto note = noteOfKilledProcess ({ plain, odd });
    ASSERT_TRUE (note.existsAsFile());
    // Two folders, each noted twice, give two lines once the last line end is trimmed.
    EXPECT_EQ (juce::StringArray::fromLines (note.loadFileAsString().trimEnd()).size(), 2) << "each folder once";
    ASSERT_EQ (ownNamesIn (plain).size(), 1);
    ASSERT_EQ (ownNamesIn (odd).size(), 1);

    // What the sweep must leave: a kit, and a temporary of this running process.
    const auto kit = plain.getChildFile ("001.xpm");
    ASSERT_TRUE (kit.replaceWithText ("kit"));
    // A temporary of this process, which is running, so the sweep must leave it.
    const auto running = TemporaryFiles::beside (plain.getChildFile ("002.xpm"));
    ASSERT_TRUE (running.create().wasOk());

    // Two: the one temporary the child left in each folder.
    EXPECT_EQ (LeftoverNotes (appData).sweepEnded(), 2);
    EXPECT_EQ (ownNamesIn (plain), juce::StringArray (running.getFileName()));
    EXPECT_TRUE (ownNamesIn (odd).isEmpty());
    EXPECT_EQ (kit.loadFileAsString(), "kit");
    EXPECT_FALSE (note.exists());
}

TEST_F (NotesFixture, aRunningProcessesNoteIsKept)
{
    const auto folder = home.getChildFile ("kits");
    LeftoverNotes leftoverNotes (appData);
    leftoverNotes.note (folder);
    leftoverNotes.note (folder);
    const auto temporary = TemporaryFiles::beside (folder.getChildFile ("kit.xpm"));
    ASSERT_TRUE (temporary.create().wasOk());

    const auto note = leftoverNotes.ownNote();
    ASSERT_TRUE (note.existsAsFile());
    // The folder is written once with a line end, though noted twice, and the note exists while
    // its process runs.
    EXPECT_EQ (note.loadFileAsString(), folder.getFullPathName() + "\n");

    // Neither a fresh LeftoverNotes nor the owner itself sweeps a note whose process is running.
    EXPECT_EQ (LeftoverNotes (appData).sweepEnded(), 0);
    EXPECT_EQ (leftoverNotes.sweepEnded(), 0);
    EXPECT_TRUE (temporary.existsAsFile());
    EXPECT_TRUE (note.existsAsFile());

    // Without an application-data folder nothing is noted or swept.
    LeftoverNotes nowhere;
    nowhere.note (folder);
    EXPECT_EQ (nowhere.sweepEnded(), 0);
    EXPECT_EQ (notes().size(), 1);
}

// Whether another machine's process has ended cannot be asked, and its folders may be out of
// reach: its note is not read, whatever it names, and goes once untouched for a day.
TEST_F (NotesFixture, anotherMachinesNoteIsNotReadAndGoesOnceADayOld)
{
    // Runs once with a fresh note and once with one made two days old.
    for (const auto oldNote : { false, true })
    {
        SCOPED_TRACE (oldNote ? "an old note" : "a fresh note");
        const auto folder = home.getChildFile (oldNote ? "old" : "fresh");
        // The temporary and the note carry the same machine part, taken as another machine's, and
        // the temporary is made old so its age alone cannot protect it.
        const auto temporary = folder.getChildFile (".beatloom-0badc0de-123-0123456789abcdef.tmp");
        const auto placeholder = folder.getChildFile ("Kick.wav");
        const auto note = appData.getChildFile ("Runs/0badc0de-123-fedcba9876543210.txt");
        ASSERT_TRUE (temporary.create().wasOk());
        // The placeholder holds Kick.wav for that temporary, and must outlive the sweep too.
        ASSERT_EQ (TemporaryFiles::placehold (placeholder, temporary), TemporaryFiles::Reservation::reserved);
        makeOld (temporary);
        const auto lines = folder.getFullPathName() + "\n";
        ASSERT_TRUE (note.create().wasOk());
        ASSERT_TRUE (note.replaceWithData (lines.toRawUTF8(), lines.getNumBytesAsUTF8()));

        if (oldNote)
            makeOld (note);

        EXPECT_EQ (LeftoverNotes (appData).sweepEnded(), 0);
        EXPECT_TRUE (temporary.existsAsFile());
        EXPECT_TRUE (placeholder.existsAsFile());
        // Only the two-day-old note is deleted, and even then nothing it names is touched.
        EXPECT_EQ (note.exists(), ! oldNote);
        // Cleared so the next round starts without a note.
        note.deleteFile();
    }
}

// What a killed process leaves that the sweep removes goes: its temporaries, and the placeholders
// that hold names for them. Its note goes with them; nothing else in its folders, which the sweep
// leaves, keeps it: not a file put over its placeholder, nor an empty file or another's
// placeholder under a name it wanted.
TEST_F (NotesFixture, anEndedProcessesLeftoversGoAndNothingElseKeepsItsNote)
{
    // removed is the count sweepEnded must return, and itemStays whether anything is left under
    // Kick.wav.
    struct Case
    {
        const char* name;
        std::function<void (LeftoverNotes&, const juce::File& folder, const juce::File& item)> work;
        int removed;
        bool itemStays;
    };

    const Case cases[] = {
        { "its placeholder", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              // A placeholder for a temporary that is never made; the sweep removes it, counting
              // 1.
              TemporaryFiles::placehold (item, TemporaryFiles::beside (item));
          }, 1, false },
        { "a placeholder its file was renamed over", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              const auto finished = TemporaryFiles::beside (item);
              TemporaryFiles::placehold (item, finished);
              // Renaming the finished file over Kick.wav replaces the placeholder with a real
              // file.
              finished.replaceWithText ("sample");
              finished.moveFileTo (item);
          }, 0, true },
        { "an empty file under the name it wanted", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              // An empty file already under Kick.wav; the sweep leaves it whatever placehold did.
              item.create();
              TemporaryFiles::placehold (item, TemporaryFiles::beside (item));
          }, 0, true },
        { "a running process's placeholder", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              // In the child, getppid is the test process, still running, so this placeholder
              // belongs to a live process.
              TemporaryFiles::placehold (item, folder.getChildFile (temporaryNameOf ((int) ::getppid())));
          }, 0, true },
        { "a folder of an own name", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              // A folder under an own temporary name is neither removed nor counted.
              folder.getChildFile (ownTemporaryName ("0123456789abcdef")).createDirectory();
              item.replaceWithText ("sample");
          }, 0, true },
        { "a link elsewhere of an own name", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              const auto elsewhere = folder.getSiblingFile ("elsewhere").getChildFile (ownTemporaryName ("0123456789abcdef"));
              elsewhere.create();
              // Kick.wav becomes a link to a file of an own name outside the noted folder; it is
              // kept.
              elsewhere.createSymbolicLink (item, true);
          }, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = home.getChildFile ("kits");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        const auto item = folder.getChildFile ("Kick.wav");
        const auto note = noteOfKilledProcess ([&] (LeftoverNotes& n) { c.work (n, folder, item); });
        ASSERT_TRUE (note.existsAsFile());
        // isSymbolicLink counts a link at Kick.wav even if its target is missing.
        ASSERT_TRUE (item.exists() || item.isSymbolicLink());

        EXPECT_EQ (LeftoverNotes (appData).sweepEnded(), c.removed);
        EXPECT_EQ (item.exists() || item.isSymbolicLink(), c.itemStays);
        EXPECT_FALSE (note.exists());

        // Everything a case made is removed so the next case starts from an empty Runs and folder.
        ASSERT_TRUE (folder.deleteRecursively());
        folder.getSiblingFile ("elsewhere").deleteRecursively();
        appData.getChildFile ("Runs").deleteRecursively();
    }
}

// A note names folders; what is under a name there is told by itself alone. Lines an earlier
// version wrote naming empty files, and a note's folder holding empty files or another running
// process's placeholder, remove nothing of those, in the folders it names or elsewhere.
TEST_F (NotesFixture, whatANoteNamesIsRemovedOnlyWhenItIsTheEndedProcesssOwn)
{
    const auto kits = home.getChildFile ("kits");
    const auto elsewhere = home.getChildFile ("elsewhere");
    ASSERT_TRUE (kits.createDirectory().wasOk());
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());

    const auto ended = endedProcess();
    const auto own = kits.getChildFile ("Own.wav");
    // A placeholder for a temporary of the ended process: the only item this sweep may remove.
    ASSERT_EQ (TemporaryFiles::placehold (own, kits.getChildFile (temporaryNameOf (ended))), TemporaryFiles::Reservation::reserved);

    const auto live = kits.getChildFile ("Live.wav");
    // A placeholder of the parent of the test process, which is running.
    ASSERT_EQ (TemporaryFiles::placehold (live, kits.getChildFile (temporaryNameOf ((int) ::getppid()))),
               TemporaryFiles::Reservation::reserved);

    const juce::File empties[] = { kits.getChildFile ("Kick.wav"), kits.getChildFile ("my empty.xpm"),
                                   elsewhere.getChildFile ("Snare.wav"), appData.getChildFile ("settings.xml") };
    // The first line names kits; the placeholder lines name empty files in kits, elsewhere and the
    // application-data folder, and a live placeholder, none of which may go.
    juce::String lines = kits.getFullPathName() + "\n";

    for (const auto& file : empties)
    {
        ASSERT_TRUE (file.create().wasOk());
        lines << "placeholder " << file.getFullPathName() << "\n";
    }

    lines << "placeholder " << live.getFullPathName() << "\n";
    // Named machine id, ended process id and sixteen hex digits, so the sweep takes it for this
    // machine's ended process.
    const auto note = appData.getChildFile ("Runs/" + TemporaryFiles::machineId() + "-" + juce::String (ended) + "-0123456789abcdef.txt");
    ASSERT_TRUE (note.create().wasOk());
    ASSERT_TRUE (note.replaceWithData (lines.toRawUTF8(), lines.getNumBytesAsUTF8()));

    // One, for the ended process's placeholder; the note's placeholder lines add nothing.
    EXPECT_EQ (LeftoverNotes (appData).sweepEnded(), 1);
    EXPECT_FALSE (own.exists());
    EXPECT_TRUE (TemporaryFiles::isPlaceholder (live));

    for (const auto& file : empties)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();

    EXPECT_FALSE (note.exists());
}

// A process that ends, its temporaries gone, drops its own note: the next run's start has
// nothing of it to walk. One that leaves what a sweep removes keeps it for that sweep.
TEST_F (NotesFixture, aProcessDropsItsNoteAtItsEndUnlessItLeavesSomething)
{
    // noteStays is whether the note is still there after the LeftoverNotes that wrote it is gone.
    struct Case
    {
        const char* name;
        std::function<void (LeftoverNotes&, const juce::File& folder, const juce::File& item)> work;
        bool noteStays;
    };

    const Case cases[] = {
        { "its temporaries put in place", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              const auto temporary = TemporaryFiles::beside (item);
              temporary.replaceWithText ("sample");
              // The temporary ends up as Kick.wav, so nothing of it is left.
              temporary.moveFileTo (item);
          }, false },
        { "its placeholder's file renamed over it", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              const auto finished = TemporaryFiles::beside (item);
              TemporaryFiles::placehold (item, finished);
              finished.replaceWithText ("sample");
              finished.moveFileTo (item);
          }, false },
        { "another process's placeholder in its folder", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              TemporaryFiles::placehold (item, folder.getChildFile (temporaryNameOf (endedProcess())));
          }, false },
        { "a folder and a link elsewhere of its names", [] (LeftoverNotes& n, const juce::File& folder, const juce::File&)
          {
              n.note (folder);
              folder.getChildFile (ownTemporaryName ("0000000000000001")).createDirectory();
              // A folder inside and a link beside the noted folder, both of own names, keep
              // nothing.
              folder.getSiblingFile (ownTemporaryName ("0000000000000002")).createSymbolicLink (folder.getChildFile ("Snare.wav"),
                                                                                               true);
          }, false },
        { "a temporary left", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              TemporaryFiles::beside (item).create();
          }, true },
        { "a reservation left", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              // Like a left placeholder or temporary, a reservation is something the sweep would
              // remove, so the note stays.
              TemporaryFiles::reserve (item, TemporaryFiles::beside (item));
          }, true },
        { "a placeholder left", [] (LeftoverNotes& n, const juce::File& folder, const juce::File& item)
          {
              n.note (folder);
              TemporaryFiles::placehold (item, TemporaryFiles::beside (item));
          }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = home.getChildFile ("kits");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        juce::File note;

        {
            // The block ends the LeftoverNotes before the note is checked, as the end of a process
            // would.
            LeftoverNotes leftoverNotes (appData);
            c.work (leftoverNotes, folder, folder.getChildFile ("Kick.wav"));
            note = leftoverNotes.ownNote();
            ASSERT_TRUE (note.existsAsFile());
        }

        EXPECT_EQ (note.existsAsFile(), c.noteStays);

        ASSERT_TRUE (folder.deleteRecursively());
        appData.getChildFile ("Runs").deleteRecursively();
    }
}

// A note is read as outside input: only complete lines naming a plain absolute path are taken,
// and a note that is no regular file or is too long is not read at all. Whatever it holds, the
// sweep removes nothing but leftovers, in the folders its good lines name.
TEST_F (NotesFixture, aHostileNoteIsRefusedWithoutHarm)
{
    const auto victim = home.getChildFile ("victim");
    const auto path = victim.getFullPathName();

    // Grown as a string does, by doubling: a block grown line by line is copied at every line.
    std::string huge;

    // Lines are added until the size passes maxNoteBytes, so the note is at least one byte too
    // long.
    while ((juce::int64) huge.size() <= LeftoverNotes::maxNoteBytes)
        huge += (path + "\n").toStdString();

    // 65536 bytes filled from the index, the same on every run.
    juce::MemoryBlock binary (65536);

    for (size_t i = 0; i < binary.getSize(); ++i)
        binary[i] = (char) ((i * 131 + i / 7) & 0xff);

    // swept and noteStays default to false, so most cases expect the leftover to stay and the note
    // to go.
    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
        enum Kind { file, link, fifo, folder } kind = file;
        bool swept = false;    // the leftover in the victim folder went
        bool noteStays = false;
    };

    const auto text = [] (const std::string& bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); };
    const auto p = path.toStdString();

    const Case cases[] = {
        { "a good line among bad ones", text ("garbage\n\xff\xfe\n" + p + "\n../x\n"), Case::file, true },
        { "a relative path", text ("victim\n./victim\n"), Case::file },
        { "a way up", text (p + "/../victim\n" + p + "/.\n" + p + "//\n" + home.getFullPathName().toStdString()
                            + "//victim\n"), Case::file },
        { "no line end", text (p), Case::file },
        { "a bad escape", text (p + "%zz\n" + p + "%\n"), Case::file },
        { "a carriage return", text (p + "\r\n"), Case::file },
        { "a zero byte", text (p + std::string (1, '\0') + "x\n"), Case::file },
        { "binary", binary, Case::file },
        { "too long", text (huge), Case::file },
        { "a link to a good note", text (p + "\n"), Case::link },
        { "a fifo", {}, Case::fifo },
        { "a folder", {}, Case::folder, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (victim.createDirectory());
        const auto kept = victim.getChildFile ("keep.wav");
        ASSERT_TRUE (kept.replaceWithText ("keep"));
        // A temporary of an ended process in the victim folder, removed only when a good line
        // names that folder.
        const auto leftover = victim.getChildFile (temporaryNameOf (endedProcess()));
        ASSERT_TRUE (leftover.create().wasOk());

        // A killed child's note gives a real note name; the file is deleted and that name given
        // the case's content.
        const auto note = noteOfKilledProcess ({ home.getChildFile ("elsewhere") });
        ASSERT_TRUE (note.existsAsFile());
        ASSERT_TRUE (note.deleteFile());
        const auto linked = home.getChildFile ("linked note.txt");

        switch (c.kind)
        {
            case Case::file:   ASSERT_TRUE (note.replaceWithData (c.content.getData(), c.content.getSize())); break;
            case Case::link:   ASSERT_TRUE (linked.replaceWithData (c.content.getData(), c.content.getSize()));
                               // The note becomes a link to a file holding a good line; the link
                               // may go, but its target stays.
                               ASSERT_TRUE (linked.createSymbolicLink (note, true)); break;
            // A fifo under the note's name; it is removed like a note that is not read.
            case Case::fifo:   ASSERT_EQ (::mkfifo (note.getFullPathName().toRawUTF8(), 0644), 0); break;
            case Case::folder: ASSERT_TRUE (note.getChildFile ("inside.txt").create().wasOk()); break;
        }

        // The count is not checked; only what stays on disk is.
        LeftoverNotes (appData).sweepEnded();
        EXPECT_EQ (! leftover.exists(), c.swept);
        EXPECT_EQ (kept.loadFileAsString(), "keep");
        EXPECT_EQ (note.exists() || note.isSymbolicLink(), c.noteStays);
        EXPECT_TRUE (c.kind != Case::link || linked.existsAsFile());
        EXPECT_TRUE (c.kind != Case::folder || note.getChildFile ("inside.txt").existsAsFile());

        ASSERT_TRUE (home.getChildFile ("elsewhere").deleteRecursively());
        ASSERT_TRUE (victim.deleteRecursively());
        ASSERT_TRUE (appData.getChildFile ("Runs").deleteRecursively());
        linked.deleteFile();
    }
}
