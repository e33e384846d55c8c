/*
 * Tests DesktopOpener on Linux by pointing PATH at a fresh, empty bin folder and installing small
 * sh scripts there as xdg-open. The recording script writes its arguments to a file, and
 * waitForRecord polls for that file. The tests check that the opener really received the path,
 * whether a failure message was reported, and whether an exited opener was reaped. MessageThread
 * supplies pumpUntil, which runs the message loop until the opener's isWatching() turns false, so
 * exit handling and onFailure calls happen before the checks. childrenOfThisProcess reads /proc to
 * count child processes, zombies included.
 */
#include "app/DesktopOpener.h"
#include "support/MessageThread.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace
{
    // Points PATH at one folder for the object's lifetime.
    class ScopedPath
    {
    public:
        // Records whether PATH was set at all, not just its value, so that the destructor can
        // restore an unset PATH as unset instead of as an empty one.
        explicit ScopedPath (const juce::File& folder)
        {
            if (const char* previous = std::getenv ("PATH"))
            {
                hadPath = true;
                previousPath = previous;
            }

            ::setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedPath()
        {
            if (hadPath)
                ::setenv ("PATH", previousPath.toRawUTF8(), 1);
            else
                ::unsetenv ("PATH");
        }

    private:
        juce::String previousPath;
        bool hadPath = false;
    };

    class DesktopOpenerTest : public MessageThread
    {
    protected:
        // The base setup runs first, and each test gets its own temporary root. bin starts empty,
        // so no xdg-open can be found until a test installs one.
        void SetUp() override
        {
            MessageThread::SetUp();
            root = TempFolder::create ("beatloom-opener");
            bin = root.getChildFile ("bin");
            ASSERT_TRUE (bin.createDirectory());
        }

        // Deletes the temporary folder before the base teardown, in the reverse order of SetUp.
        void TearDown() override
        {
            root.deleteRecursively();
            MessageThread::TearDown();
        }

        // The script is written as plain 8-bit text with no header bytes and "\n" line endings, so
        // the "#!/bin/sh" line is read as a shebang. Without execute permission the script could
        // not be started as xdg-open.
        void installOpener (const juce::String& script)
        {
            const auto opener = bin.getChildFile ("xdg-open");
            ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\n" + script + "\n", false, false, "\n"));
            ASSERT_TRUE (opener.setExecutePermission (true));
        }

        // A stand-in for xdg-open that records its arguments, one per line.
        void installRecordingOpener()
        {
            // printf '%s\n' "$@" writes each argument on its own line, so a path split into
            // several arguments would show as several lines. The output goes to a ".part" file
            // first and is then moved into place, so waitForRecord never reads a half-written
            // record. /bin/mv is given as a full path because PATH holds only bin.
            const auto opener = bin.getChildFile ("xdg-open");
            ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record().getFullPathName()
                                                 + ".part\"\n/bin/mv \"" + record().getFullPathName() + ".part\" \""
                                                 + record().getFullPathName() + "\"\n", false, false, "\n"));
            ASSERT_TRUE (opener.setExecutePermission (true));
        }

        juce::File record() const { return root.getChildFile ("args.txt"); }

        // The opener runs on its own; the timeout only turns a hang into a failure.
        juce::String waitForRecord() const
        {
            // The deadline is 30000 ms, polled every 5 ms. If the record never appears, the
            // returned text does not match and the test fails instead of hanging.
            const auto end = juce::Time::getMillisecondCounter() + 30000;

            while (! record().existsAsFile() && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (5);

            return record().loadFileAsString();
        }

        juce::File root, bin;
    };

    // Processes whose parent is this one, in any state (a zombie included).
    int childrenOfThisProcess()
    {
        // Every numeric folder in /proc is a process. Folders that are not processes have no stat
        // file, so their text is empty and the size check below skips them.
        int children = 0;

        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            // The command name in stat sits in parentheses and may contain spaces or ")", so only
            // the text after the last ")" is split. That text begins with a space, which yields an
            // empty first token. Index 1 is then the state and index 2 the parent pid.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), false);

            if (fields.size() > 2 && fields[2].getIntValue() == (int) ::getpid())
                ++children;
        }

        return children;
    }
}

// The folder name carries command substitution, quotes, ";" and "&". If any shell ran the command,
// an "injected" file would appear in one of the three places checked below, and the path would not
// come back as a single line.
TEST_F (DesktopOpenerTest, HandsThePathOverAsOneArgumentWithoutAShell)
{
    installRecordingOpener();
    const ScopedPath path (bin);

    // Every character here would mean something to a shell.
    const auto folder = root.getChildFile ("docs $(touch injected) `touch injected2` \"q\" 'a'; b & c");
    const auto file = folder.getChildFile ("Beatloom Manual.pdf");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("pdf"));

    DesktopOpener opener;
    // open() returns once the opener has started, and the opener finishes on its own, so the
    // result is read through waitForRecord.
    ASSERT_TRUE (opener.open (file));

    EXPECT_EQ (waitForRecord(), file.getFullPathName() + "\n");
    EXPECT_FALSE (root.getChildFile ("injected").exists());
    EXPECT_FALSE (bin.getChildFile ("injected").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
}

TEST_F (DesktopOpenerTest, RevealOpensTheFolderOfAFile)
{
    installRecordingOpener();
    const ScopedPath path (bin);

    const auto folder = root.getChildFile ("kits");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("kit.xpm").replaceWithText ("x"));

    DesktopOpener opener;
    // Revealing a file hands its parent folder, not the file itself, to the opener.
    ASSERT_TRUE (opener.reveal (folder.getChildFile ("kit.xpm")));
    EXPECT_EQ (waitForRecord(), folder.getFullPathName() + "\n");
}

// First the bin folder is still empty, so findOpener() gives a default File and open() fails. Then
// an opener exists, but a missing file and an empty File are still refused.
TEST_F (DesktopOpenerTest, NothingHappensWithoutAnOpenerOrWithoutTheFile)
{
    const auto file = root.getChildFile ("manual.pdf");
    ASSERT_TRUE (file.replaceWithText ("pdf"));

    {
        const ScopedPath path (bin);
        DesktopOpener opener;
        EXPECT_EQ (DesktopOpener::findOpener(), juce::File());
        EXPECT_FALSE (opener.open (file));
    }

    installRecordingOpener();
    const ScopedPath path (bin);
    DesktopOpener opener;
    EXPECT_EQ (DesktopOpener::findOpener(), bin.getChildFile ("xdg-open"));
    EXPECT_FALSE (opener.open (root.getChildFile ("missing.pdf")));
    EXPECT_FALSE (opener.open (juce::File()));
}

TEST_F (DesktopOpenerTest, AFinishedOpenerLeavesNoZombie)
{
    installRecordingOpener();
    const ScopedPath path (bin);

    const auto file = root.getChildFile ("manual.pdf");
    ASSERT_TRUE (file.replaceWithText ("pdf"));
    // A baseline of zero children makes sure that the count afterwards can only be about the
    // opener.
    ASSERT_EQ (childrenOfThisProcess(), 0);

    DesktopOpener opener;
    ASSERT_TRUE (opener.open (file));
    EXPECT_EQ (waitForRecord(), file.getFullPathName() + "\n");
    // Waiting until the opener is no longer watched lets its exit be handled. Only then does zero
    // children show that it was reaped and left no zombie.
    ASSERT_TRUE (pumpUntil ([&opener] { return ! opener.isWatching(); }));

    EXPECT_EQ (childrenOfThisProcess(), 0);
}

TEST_F (DesktopOpenerTest, AFailureSaysWhatCouldNotBeOpenedAndWhereItIs)
{
    const auto folder = root.getChildFile ("Manual");
    const auto file = folder.getChildFile ("Beatloom Manual.pdf");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithText ("pdf"));
    const ScopedPath path (bin);

    const struct { const char* script; const char* reason; } cases[] = {
        { nullptr,    "no xdg-open was found" },
        { "exit 3",   "xdg-open ended with status 3" },
        { "kill $$",  "xdg-open was ended by a signal" },
        { "exit 0",   nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.script != nullptr ? c.script : "no opener");
        // Removes the script left by the previous case, so the case with no script truly has no
        // opener.
        bin.getChildFile ("xdg-open").deleteFile();

        if (c.script != nullptr)
            installOpener (c.script);

        juce::StringArray told;
        DesktopOpener opener;
        opener.onFailure = [&told] (const juce::String& message) { told.add (message); };

        // open() is true whenever an opener could be started, even one that later exits with
        // status 3 or by a signal. Those failures arrive through onFailure only while the loop is
        // pumped.
        EXPECT_EQ (opener.open (file), c.script != nullptr);
        ASSERT_TRUE (pumpUntil ([&opener] { return ! opener.isWatching(); }));

        if (c.reason == nullptr)
            EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
        else
            EXPECT_EQ (told, juce::StringArray ("Could not open \"Beatloom Manual.pdf\" (" + juce::String (c.reason)
                                                + "): " + file.getFullPathName()));
    }

    installOpener ("exit 0");
    juce::StringArray told;
    DesktopOpener opener;
    opener.onFailure = [&told] (const juce::String& message) { told.add (message); };
    // A missing file is refused at once with its own reason, even though a working opener is
    // installed.
    EXPECT_FALSE (opener.open (folder.getChildFile ("gone.pdf")));
    EXPECT_EQ (told, juce::StringArray ("Could not open \"gone.pdf\" (it does not exist): "
                                        + folder.getChildFile ("gone.pdf").getFullPathName()));
}

TEST_F (DesktopOpenerTest, AnOpenerThatKeepsRunningIsNotWaitedFor)
{
    const auto file = root.getChildFile ("manual.pdf");
    const auto release = root.getChildFile ("release");
    ASSERT_TRUE (file.replaceWithText ("pdf"));
    const ScopedPath path (bin);

    // Like xdg-open without a desktop, which runs the viewer itself and waits for it.
    installOpener ("while [ ! -e \"" + release.getFullPathName() + "\" ]; do /bin/sleep 0.05; done");

    juce::StringArray told;
    DesktopOpener opener;
    opener.onFailure = [&told] (const juce::String& message) { told.add (message); };
    ASSERT_TRUE (opener.open (file));
    EXPECT_TRUE (opener.isWatching());

    ASSERT_TRUE (release.replaceWithText ("go"));
    ASSERT_TRUE (pumpUntil ([&opener] { return ! opener.isWatching(); }));
    EXPECT_TRUE (told.isEmpty()) << told.joinIntoString ("\n");
    // After release, the watcher ends with no failure message and leaves no child process.
    EXPECT_EQ (childrenOfThisProcess(), 0);
}
