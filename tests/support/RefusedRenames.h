#pragma once

#include "support/RunFixture.h"

// Renames refused as a file system that takes none refuses them, with EPERM, while every other
// call goes through: a filter the kernel applies to a process and to the programs it starts
// (seccomp), which stays for the process's life.
namespace RefusedRenames
{
    // Whether this system lets a process refuse itself renames.
    bool available();

    // Installs the filter in the calling process, for good: for a forked child alone.
    bool refuseInThisProcess();

    // Runs a program (no shell) with renames refused and collects its standard output, as
    // RunFixture::runProgram does; a program that does not end within two minutes is killed.
    RunFixture::Result runProgram (const juce::StringArray& args);
}
