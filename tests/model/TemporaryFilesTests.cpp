/*
 * Exercises how TemporaryFiles names temporaries, recognises its own names, sweeps leftovers and
 * reserves names, each test in a fresh folder made in SetUp and removed in TearDown. Names are
 * built with temporaryNameOf from a process id and a hex string. This lets a test fabricate
 * temporaries of an ended process, of the running one, or, by changing one character, of another
 * machine. Tests create such files or links, backdate them where age matters, and check both the
 * isLeftover verdict and what removeLeftovers deletes and counts. The reservation test also drives
 * HeldName, whose hold links a target name to a temporary.
 */
#include <gtest/gtest.h>

#include "model/HeldName.h"
#include "model/TemporaryFiles.h"
#include "support/EndedProcess.h"
#include "support/TempFolder.h"

#include <sys/time.h>
#include <unistd.h>

namespace
{
    // The fixed default random part lets a test rebuild exactly the same name later, to create it
    // and then find it in the expected list.
    juce::String ownName (int process, const juce::String& random = "0123456789abcdef")
    {
        return temporaryNameOf (process, random);
    }

    // The name as a process of that number on another machine gives it.
    juce::String otherMachinesName (int process)
    {
        const auto own = ownName (process);
        // Index 10 is swapped between '0' and '1' rather than set, so the result differs from the
        // own name in that one character whatever the own name holds there.
        const auto first = own[10] == '0' ? juce::String ("1") : juce::String ("0");
        return own.replaceSection (10, 1, first);
    }

    class TemporaryFilesTest : public ::testing::Test
    {
    protected:
        void SetUp() override       { folder = TempFolder::create ("temporaries"); }
        void TearDown() override    { folder.deleteRecursively (false); }

        // Makes an empty file, or a directory when the path ends in '/'. It uses EXPECT rather
        // than ASSERT, so a failed creation is reported with its path and the test goes on.
        juce::File make (const juce::String& path) const
        {
            const auto file = folder.getChildFile (path);
            EXPECT_TRUE (path.endsWithChar ('/') ? file.createDirectory().wasOk() : file.create().wasOk()) << path;
            return file;
        }

        // Lists every file and folder below the folder, recursively and without following links,
        // as relative paths. They are sorted case-sensitively so the list can be compared with an
        // expectation sorted the same way.
        juce::StringArray remaining() const
        {
            juce::StringArray names;

            for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
                names.add (file.getRelativePathFrom (folder));

            names.sort (false);
            return names;
        }

        juce::File folder;
    };
}

TEST_F (TemporaryFilesTest, aTemporaryIsHiddenFreeAndOfTheOwnForm)
{
    // A 250-character target name checks that the temporary's own name stays under 48 characters
    // however long the name it sits beside.
    const auto target = folder.getChildFile (juce::String::repeatedString ("k", 250) + ".xpm");
    const auto first = TemporaryFiles::beside (target);
    ASSERT_TRUE (first.create().wasOk());
    // With the first one created, the second call must choose a different name that does not exist
    // yet.
    const auto second = TemporaryFiles::beside (target);

    for (const auto& temporary : { first, second })
    {
        EXPECT_EQ (temporary.getParentDirectory(), folder);
        // Only the part up to and including the last '-' is compared, since the random tail
        // differs from call to call.
        EXPECT_TRUE (temporary.getFileName().startsWith (ownName ((int) ::getpid()).upToLastOccurrenceOf ("-", true, false)))
            << temporary.getFileName();
        EXPECT_TRUE (TemporaryFiles::isOwnName (temporary.getFileName())) << temporary.getFileName();
        EXPECT_LT (temporary.getFileName().length(), 48);
    }

    EXPECT_NE (first, second);
    EXPECT_FALSE (second.exists());
}

TEST_F (TemporaryFilesTest, onlyTheOwnFormIsKnownAsOwn)
{
    // Accepted are the full form with an 8-digit lower-case hex part, a decimal id without a
    // leading zero and 16 lower-case hex digits, the form without the first part, and a short bare
    // hex part. Upper case, wrong digit counts, leading zeros, extra suffixes, a missing leading
    // dot and a further extension are rejected.
    const std::pair<const char*, bool> cases[] = {
        { ".beatloom-0a1b2c3d-4242-0123456789abcdef.tmp", true },
        { ".beatloom-4242-0123456789abcdef.tmp", true }, // of earlier versions
        { ".beatloom-3f2a.tmp", true },
        { ".beatloom-ffffffff.tmp", true },
        { ".beatloom-0A1B2C3D-4242-0123456789abcdef.tmp", false },
        { ".beatloom-0a1b2c3-4242-0123456789abcdef.tmp", false },
        { ".beatloom-0a1b2c3d9-4242-0123456789abcdef.tmp", false },
        { ".beatloom-0a1b2c3d--0123456789abcdef.tmp", false },
        { ".beatloom-0a1b2c3d-04242-0123456789abcdef.tmp", false },
        { ".beatloom-0a1b2c3d-4242-0123456789abcdef-1.tmp", false },
        { ".beatloom-0a1b2c3d-4242-.tmp", false },
        { ".beatloom-4242-0123456789abcde.tmp", false },
        { ".beatloom-4242-0123456789ABCDEF.tmp", false },
        { ".beatloom-04242-0123456789abcdef.tmp", false },
        { ".beatloom--0123456789abcdef.tmp", false },
        { ".beatloom-123456789.tmp", false },
        { ".beatloom-.tmp", false },
        { "beatloom-4242-0123456789abcdef.tmp", false },
        { ".beatloom-4242-0123456789abcdef.tmp.xpm", false },
        { ".001 red fox_temp3f2a.xpm", false },
        { "001 red fox_temp3f2a.sitala", false },
        { ".beatloom-notes.tmp", false },
    };

    for (const auto& [name, own] : cases)
        EXPECT_EQ (TemporaryFiles::isOwnName (name), own) << name;
}

TEST_F (TemporaryFilesTest, leftoversOfEndedProcessesGoAndNothingElse)
{
    const auto ended = endedProcess();
    const auto running = (int) ::getpid();

    make (ownName (ended));
    make (otherMachinesName (ended));            // of a process that may be running
    make ("Samples/Kicks/" + ownName (ended, "fedcba9876543210"));
    make ("Samples/Kicks/deeper/" + ownName (ended));
    make (ownName (running));                      // a temporary being written
    make ("Samples/" + ownName (ended, "aaaaaaaaaaaaaaaa") + "/");   // a folder of that name
    make (".001 red fox_temp3f2a.xpm");
    make ("001 red fox.xpm");
    make (".beatloom-notes.tmp");
    // The link carries an ended process's temporary name but points at a user's file, and the
    // expected list below keeps it.
    ASSERT_TRUE (folder.getChildFile ("001 red fox.xpm")
                     .createSymbolicLink (folder.getChildFile (ownName (ended, "bbbbbbbbbbbbbbbb")), true));

    // Depth 2 reaches the folder's own entries and Samples/Kicks but not Samples/Kicks/deeper. So
    // of the three plain files of the ended process only two go, and the folder named like a
    // temporary stays.
    EXPECT_EQ (TemporaryFiles::removeLeftovers (folder, 2), 2);

    juce::StringArray expected { ".001 red fox_temp3f2a.xpm",
                                 otherMachinesName (ended),
                                 ownName (ended, "bbbbbbbbbbbbbbbb"),
                                 ownName (running),
                                 ".beatloom-notes.tmp",
                                 "001 red fox.xpm",
                                 "Samples",
                                 "Samples/" + ownName (ended, "aaaaaaaaaaaaaaaa"),
                                 "Samples/Kicks",
                                 "Samples/Kicks/deeper",
                                 "Samples/Kicks/deeper/" + ownName (ended) };
    expected.sort (false);
    EXPECT_EQ (remaining(), expected);

    // Without depth only the folder itself is swept.
    EXPECT_EQ (TemporaryFiles::removeLeftovers (folder.getChildFile ("Samples/Kicks/deeper")), 1);
}

TEST_F (TemporaryFilesTest, onlyWhatIsSurelyAbandonedGoes)
{
    const auto ended = endedProcess();
    const auto running = (int) ::getpid();

    struct Case
    {
        juce::String name;
        double hoursOld;
        bool removed;
    };

    // This machine's temporary goes as soon as its process has ended, and never while it runs,
    // however old. Another machine's temporary goes only after a day: 23 hours is kept and 25
    // removed. Names in the form without the first part, and bare ones, are kept when fresh and
    // removed at 72 hours.
    const Case cases[] = {
        { ownName (ended), 0, true },                              // this machine's, its process ended
        { ownName (running), 0, false },
        { ownName (running, "aaaaaaaaaaaaaaaa"), 72, false },      // a run woken after days asleep
        { ownName (ended, "aaaaaaaaaaaaaaaa"), 72, true },
        { otherMachinesName (ended), 0, false },                   // that number may run there
        { otherMachinesName (ended), 23, false },
        { otherMachinesName (running), 72, true },                 // untouched for days
        { otherMachinesName (ended), 25, true },
        { ".beatloom-" + juce::String (ended) + "-0123456789abcdef.tmp", 0, false },
        { ".beatloom-" + juce::String (ended) + "-fedcba9876543210.tmp", 72, true },
        { ".beatloom-3f2a.tmp", 0, false },
        { ".beatloom-3f2b.tmp", 72, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + ", " + juce::String (c.hoursOld) + " hours old");
        const auto file = make (c.name);
        // Each case's age is its modification time, set back by hoursOld hours from now.
        ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (c.hoursOld)));

        EXPECT_EQ (TemporaryFiles::isLeftover (file), c.removed);
        // The file is deleted at the end of each iteration, so every sweep sees only the current
        // case and its count is 0 or 1.
        EXPECT_EQ (TemporaryFiles::removeLeftovers (folder), c.removed ? 1 : 0);
        EXPECT_EQ (file.existsAsFile(), ! c.removed);
        file.deleteFile();
    }
}

// A waiting copy holds its name with a link to its temporary: the first to link a name has it,
// and only its own release frees it. What a killed run reserved goes as its temporaries do.
TEST_F (TemporaryFilesTest, aReservationHoldsItsNameUntilReleasedOrItsRunHasEnded)
{
    const auto name = folder.getChildFile ("Kick.wav");
    const auto temporary = TemporaryFiles::beside (name);
    const auto another = folder.getChildFile (ownName ((int) ::getpid(), "aaaaaaaaaaaaaaaa"));

    // hold makes the name a link to the temporary. A later reserve with any other temporary then
    // finds the name taken.
    const auto held = HeldName::hold (name, temporary);
    EXPECT_EQ (held.way(), HeldName::Way::link);
    EXPECT_EQ (TemporaryFiles::reserve (name, another), TemporaryFiles::Reservation::taken);
    EXPECT_TRUE (TemporaryFiles::isReservation (name));
    EXPECT_TRUE (TemporaryFiles::isReservationOf (name, temporary));
    // A reservation belongs to the temporary it links to, so another temporary of the same run is
    // not its owner.
    EXPECT_FALSE (TemporaryFiles::isReservationOf (name, another));

    const auto refused = HeldName::hold (name, another);
    EXPECT_EQ (refused.way(), HeldName::Way::taken);
    // Giving up a refused hold must leave the holder's link in place; only the holder's own giveUp
    // removes it.
    refused.giveUp();
    EXPECT_TRUE (name.isSymbolicLink());
    held.giveUp();
    EXPECT_FALSE (name.isSymbolicLink());

    make ("Snare.wav");
    // A regular file at the name also makes it taken, yet it is not a reservation, since that
    // takes a link.
    EXPECT_EQ (TemporaryFiles::reserve (folder.getChildFile ("Snare.wav"), temporary), TemporaryFiles::Reservation::taken);
    EXPECT_FALSE (TemporaryFiles::isReservation (folder.getChildFile ("Snare.wav")));

    const auto ended = endedProcess();

    struct Case
    {
        juce::String name, target;
        double hoursOld;
        bool removed;
    };

    // A reservation link is judged by the temporary it names, with the same process and age rules.
    // A link to a non-temporary, or to a temporary outside the link's own folder, stays even at 72
    // hours.
    const Case cases[] = {
        { "Kick.wav", ownName (ended), 0, true },                          // a killed run's
        { "Hat.wav", ownName ((int) ::getpid()), 72, false },              // a running one's
        { "Clap.wav", otherMachinesName (ended), 23, false },
        { "Tom.wav", otherMachinesName (ended), 25, true },
        { "Ride.wav", "Snare.wav", 72, false },                            // the user's own link
        { "Crash.wav", "../" + ownName (ended), 72, false },                // not in its folder
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto link = folder.getChildFile (c.name);
        // The target text is stored as given and need not exist, so most of these links dangle.
        ASSERT_EQ (::symlink (c.target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        // lutimes sets the link's own times rather than its target's, which does not exist. It
        // takes whole seconds, so the fraction is dropped.
        const auto time = (double) (juce::Time::getCurrentTime() - juce::RelativeTime::hours (c.hoursOld)).toMilliseconds() / 1000.0;
        const struct timeval times[2] = { { (time_t) time, 0 }, { (time_t) time, 0 } };
        ASSERT_EQ (::lutimes (link.getFullPathName().toRawUTF8(), times), 0);

        EXPECT_EQ (TemporaryFiles::isLeftover (link), c.removed);
        EXPECT_EQ (TemporaryFiles::removeLeftovers (folder), c.removed ? 1 : 0);
        EXPECT_EQ (link.isSymbolicLink(), ! c.removed);
        ::unlink (link.getFullPathName().toRawUTF8());
    }
}
