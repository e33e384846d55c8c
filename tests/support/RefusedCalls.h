#pragma once

#include "support/RunFixture.h"

// Calls refused as a file system refuses them, while every other call goes through: a filter
// the kernel applies to a process and to the programs it starts (seccomp), which stays for the
// process's life.
namespace RefusedCalls
{
    enum class Refused
    {
        renames, // every rename, with EPERM, as a file system that takes none
        links    // symbolic and hard links (EPERM) and a rename told not to replace (EINVAL), as FAT and exFAT
    };

    // Whether this system lets a process refuse itself those calls.
    bool available (Refused refused);

    // Installs the filter in the calling process, for good: for a forked child alone.
    bool refuseInThisProcess (Refused refused);

    // Runs a program (no shell) with those calls refused and collects its standard output, as
    // RunFixture::runProgram does; a program that does not end within two minutes is killed.
    RunFixture::Result runProgram (const juce::StringArray& args, Refused refused);
}
