/*
 * Builds a seccomp BPF program from the list of calls to refuse, and installs it. available tries
 * the filter in a throwaway child. runProgram forks, redirects standard output to a file, installs
 * the filter and execs the program, which keeps it. On an architecture other than x86-64 or
 * AArch64 no filter is built: available returns false and runProgram's child exits with 126.
 */
#include "support/RefusedCalls.h"

#include "support/ArgumentVector.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined (__x86_64__)
 #define BEATLOOM_NATIVE_ARCH AUDIT_ARCH_X86_64
#elif defined (__aarch64__)
 #define BEATLOOM_NATIVE_ARCH AUDIT_ARCH_AARCH64
#endif

namespace
{
    // The calls refused outright, with EPERM.
    std::vector<long> refusedCalls (RefusedCalls::Refused refused)
    {
        if (refused == RefusedCalls::Refused::renames)
            return {
               #ifdef __NR_rename
                __NR_rename,
               #endif
               #ifdef __NR_renameat
                __NR_renameat,
               #endif
               #ifdef __NR_renameat2
                __NR_renameat2,
               #endif
            };

        return {
           #ifdef __NR_symlink
            __NR_symlink,
           #endif
           #ifdef __NR_link
            __NR_link,
           #endif
            __NR_symlinkat,
            __NR_linkat,
        };
    }
}

bool RefusedCalls::refuseInThisProcess (Refused refused)
{
   #ifdef BEATLOOM_NATIVE_ARCH
    // A call made under another architecture's numbering skips the number tests and is allowed; a
    // native call loads the call number for the tests below.
    std::vector<sock_filter> filter {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned) offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, BEATLOOM_NATIVE_ARCH, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned) offsetof (seccomp_data, nr)),
    };

    for (const auto call : refusedCalls (refused))
    {
        // On a match, control falls through to the refusal; otherwise it skips over the refusal to
        // the next test.
        filter.push_back (BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (unsigned) call, 0, 1));
        filter.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)));
    }

    // A rename with flags (one told not to replace) is refused as a file system that knows none
    // refuses it; a plain one goes through. The flags are the fifth argument's low word.
    if (refused == Refused::links)
    {
        // Any call other than renameat2 jumps over the four flag instructions to the final allow.
        filter.push_back (BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (unsigned) __NR_renameat2, 0, 4));
        filter.push_back (BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (unsigned) offsetof (seccomp_data, args[4])));
        // Flags of 0 pass; a nonzero value such as RENAME_NOREPLACE gets EINVAL.
        filter.push_back (BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1));
        filter.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        filter.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)));
    }

    filter.push_back (BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program { (unsigned short) filter.size(), filter.data() };

    // The kernel accepts a filter from an unprivileged process only once no_new_privs is set.
    return ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
   #else
    return false;
   #endif
}

bool RefusedCalls::available (Refused refused)
{
    std::fflush (nullptr);
    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        if (! refuseInThisProcess (refused))
            ::_exit (1);

        // The child exits with 0 only when the probe failed with EPERM, the filter's answer.
        const auto probe = refused == Refused::renames ? ::rename ("/nonexistent-beatloom-a", "/nonexistent-beatloom-b")
                                                       : ::symlink ("/nonexistent-beatloom-a", "/nonexistent-beatloom-b");
        ::_exit (probe != 0 && errno == EPERM ? 0 : 1);
    }

    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

RunFixture::Result RefusedCalls::runProgram (const juce::StringArray& args, Refused refused)
{
    RunFixture::Result result;
    const auto folder = TempFolder::create ("refused-calls");
    const auto outputFile = folder.getChildFile ("output.txt");

    ArgumentVector argv (args);

    // O_CLOEXEC closes this descriptor at exec; the duplicate on standard output stays open.
    const auto output = ::open (outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::fflush (nullptr);
    // If the file cannot be opened, nothing is started and the default result is returned.
    const auto child = output < 0 ? -1 : ::fork();

    if (child == 0)
    {
        // A timer outlives the exec: a hang ends as a kill.
        std::signal (SIGALRM, SIG_DFL);
        ::alarm (120);

        // The child exits with 126 when setup fails and 127 when exec fails, as shells use those
        // codes. The filter is installed after dup2 and survives the exec.
        if (::dup2 (output, STDOUT_FILENO) < 0 || ! refuseInThisProcess (refused))
            ::_exit (126);

        ::execv (argv.program(), argv.data());
        ::_exit (127);
    }

    // The parent's copy is closed whether or not the fork happened.
    if (output >= 0)
        ::close (output);

    if (child > 0)
    {
        int status = 0;
        ::waitpid (child, &status, 0);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        result.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
        // The output is read from the file after the child has ended, so no pipe needs draining
        // while it runs.
        result.output = outputFile.loadFileAsString();
    }

    folder.deleteRecursively();
    return result;
}
