/*
 * Checks that InstanceLock lets one holder at a time take the lock file for a home folder. Each
 * test uses a TempHome so that defaultLockFile resolves beneath a fresh home. The cases cover
 * release and retake, two separate homes, a stale file with content, a lock held by a forked
 * process through flock, paths that cannot be made, and a read-only lock file. Outcome tells apart
 * acquired, heldElsewhere and unavailable.
 */
#include "app/InstanceLock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using Outcome = InstanceLock::Outcome;

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Two InstanceLock objects in one process still exclude each other. After release, the refused one
// succeeds on its next acquire.
TEST (InstanceLock, OneHolderPerHome)
{
    const TempHome home;
    const auto file = InstanceLock::defaultLockFile();
    EXPECT_TRUE (file.isAChildOf (home.getHome()));

    InstanceLock first, second;
    ASSERT_EQ (first.acquire(), Outcome::acquired);
    EXPECT_EQ (second.acquire(), Outcome::heldElsewhere);
    EXPECT_FALSE (second.isHeld());

    first.release();
    EXPECT_EQ (second.acquire(), Outcome::acquired);
}

// The lock path follows the current TempHome, so making homeB moves defaultLockFile while lock a,
// taken under homeA, stays held.
TEST (InstanceLock, DifferentHomesDoNotCollide)
{
    const TempHome homeA;
    const auto fileA = InstanceLock::defaultLockFile();
    InstanceLock a;
    ASSERT_EQ (a.acquire(), Outcome::acquired);

    const TempHome homeB;
    const auto fileB = InstanceLock::defaultLockFile();
    EXPECT_NE (fileA, fileB);
    EXPECT_TRUE (fileB.isAChildOf (homeB.getHome()));

    InstanceLock b;
    EXPECT_EQ (b.acquire(), Outcome::acquired);
    EXPECT_TRUE (a.isHeld());
}

// A file left with content in it must not count as a holder; acquire takes the lock anyway.
TEST (InstanceLock, ALeftoverFileDoesNotBlock)
{
    const TempHome home;
    const auto file = InstanceLock::defaultLockFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("12345"));

    InstanceLock lock;
    EXPECT_EQ (lock.acquire(), Outcome::acquired);
}

TEST (InstanceLock, AnotherProcessHoldsItUntilItEnds)
{
    const TempHome home;
    const auto file = InstanceLock::defaultLockFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto path = file.getFullPathName();

    // The ready pipe tells the parent whether the child got the flock (1) or not (0). The finish
    // pipe keeps the child alive until the parent has checked.
    int ready[2], finish[2];
    ASSERT_EQ (::pipe (ready), 0);
    ASSERT_EQ (::pipe (finish), 0);

    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Only system calls after fork; the lock is left to the system to drop.
        const auto fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT, 0644);
        // LOCK_NB makes the child report a refusal at once instead of blocking.
        const char ok = (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
        (void) ::write (ready[1], &ok, 1);
        char c;
        (void) ::read (finish[0], &c, 1);
        ::_exit (0);
    }

    char ok = 0;
    // Blocks until the child has written its result byte.
    ASSERT_EQ (::read (ready[0], &ok, 1), 1);
    ASSERT_EQ (ok, 1);

    InstanceLock lock;
    EXPECT_EQ (lock.acquire(), Outcome::heldElsewhere);

    const char c = 0;
    // After this byte the child exits. waitpid then makes sure it has ended, and so has dropped
    // its flock, before the retry below.
    EXPECT_EQ (::write (finish[1], &c, 1), 1);
    int status = 0;
    ::waitpid (child, &status, 0);

    // Once the other process has ended, the same lock object succeeds on a second acquire.
    EXPECT_EQ (lock.acquire(), Outcome::acquired);

    for (auto fd : { ready[0], ready[1], finish[0], finish[1] })
        ::close (fd);
}

// Each case makes a path the lock needs unusable. The expected result is unavailable, not
// heldElsewhere, with a problem text that names .config.
TEST (InstanceLock, AFileItCannotMakeIsNoOtherInstance)
{
    const TempHome home;
    const auto config = home.getHome().getChildFile (".config");
    const auto lockFile = InstanceLock::defaultLockFile();

    // First case: a plain file where the ~/.config folder belongs. Second case: it removes that
    // file, then makes a folder, parents included, at the lock file's own path.
    const std::pair<const char*, std::function<bool()>> cases[] =
    {
        { "~/.config is a file", [&] { return config.replaceWithText ("x"); } },
        { "the lock file is a folder", [&] { return config.deleteFile() && lockFile.createDirectory().wasOk(); } },
    };

    for (const auto& [description, arrange] : cases)
    {
        ASSERT_TRUE (arrange()) << description;

        InstanceLock lock;
        EXPECT_EQ (lock.acquire(), Outcome::unavailable) << description;
        EXPECT_FALSE (lock.isHeld()) << description;
        EXPECT_TRUE (lock.problem.contains (".config")) << description << ": " << lock.problem;

        // Clears what the case made so the next case starts from an empty home.
        config.deleteRecursively();
    }
}

TEST (InstanceLock, AReadOnlyLockFileStillLocks)
{
    const TempHome home;
    const auto file = InstanceLock::defaultLockFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (""));
    // With the file set read-only, acquire must still succeed for the first lock and refuse the
    // second.
    ASSERT_TRUE (file.setReadOnly (true));

    InstanceLock first, second;
    EXPECT_EQ (first.acquire(), Outcome::acquired);
    EXPECT_EQ (second.acquire(), Outcome::heldElsewhere);
}
