/*
 * Forks a child that applies its limits and runs the check, then maps how the child ended to an
 * outcome in the parent. The child reports through its exit code alone, using the values in
 * ExitCode. A SIGALRM death marks a timeout.
 */
#include "support/LimitedChild.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define BEATLOOM_LIMIT_MEMORY 0
#else
 #define BEATLOOM_LIMIT_MEMORY 1
#endif

namespace
{
    enum ExitCode { checkPassed = 0, checkFailed = 1, outOfMemory = 2, threw = 3 };

    // The first field of statm is the total virtual size in pages; when it cannot be read, the cap
    // leaves room for the extra megabytes alone.
    [[maybe_unused]] long currentAddressSpaceBytes()
    {
        long pages = 0;

        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;

            std::fclose (statm);
        }

        return pages * ::sysconf (_SC_PAGESIZE);
    }

    [[noreturn]] void runChild (const std::function<bool()>& check, [[maybe_unused]] long extraMegabytes, unsigned seconds)
    {
       #if BEATLOOM_LIMIT_MEMORY
        // Soft and hard limits are the same, so the check cannot raise them: e.g. 300 MB already
        // mapped plus 512 extra gives a cap of 812 MB.
        const rlimit cap { (rlim_t) (currentAddressSpaceBytes() + extraMegabytes * 1024 * 1024),
                           (rlim_t) (currentAddressSpaceBytes() + extraMegabytes * 1024 * 1024) };
        ::setrlimit (RLIMIT_AS, &cap);
       #endif

        // A handler the test process set must not catch the alarm; by default the alarm kills the
        // child, which the parent reads as a timeout.
        std::signal (SIGALRM, SIG_DFL);
        ::alarm (seconds);

        int code = checkFailed;

        try
        {
            code = check() ? checkPassed : checkFailed;
        }
        catch (const std::bad_alloc&)
        {
            code = outOfMemory;
        }
        catch (...)
        {
            code = threw;
        }

        // No exit handlers or static destructors: they belong to the parent.
        ::_exit (code);
    }
}

LimitedChild::Outcome LimitedChild::run (const std::function<bool()>& check, long extraMegabytes, unsigned seconds)
{
    // Pending buffered output is flushed first, so a child that flushes does not write the
    // parent's output a second time.
    std::fflush (nullptr);
    const auto pid = ::fork();

    if (pid < 0)
        return { false, "fork failed" };

    if (pid == 0)
        runChild (check, extraMegabytes, seconds);

    int status = 0;

    // The wait is retried when a signal interrupts it.
    while (::waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return { false, "lost the child" };

    if (WIFSIGNALED (status))
        return { false, WTERMSIG (status) == SIGALRM ? "timed out" : "killed by signal " + std::to_string (WTERMSIG (status)) };

    switch (WEXITSTATUS (status))
    {
        case checkPassed: return { true, "passed" };
        case checkFailed: return { false, "check failed" };
        case outOfMemory: return { false, "ran out of memory" };
        default:          return { false, "threw an exception" };
    }
}
