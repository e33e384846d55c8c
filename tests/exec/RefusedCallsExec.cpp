// refused-calls-exec renames|links <program> [args...]
// Starts the program with those calls refused as a file system refuses them (RefusedCalls), for
// tests that start their programs by other means than a fork of their own.
#include "support/RefusedCalls.h"

#include <cstring>
#include <iostream>

#include <unistd.h>

int main (int argc, char* argv[])
{
    if (argc < 3 || (std::strcmp (argv[1], "renames") != 0 && std::strcmp (argv[1], "links") != 0))
    {
        std::cerr << "usage: refused-calls-exec renames|links <program> [args...]\n";
        return 2;
    }

    const auto refused = std::strcmp (argv[1], "links") == 0 ? RefusedCalls::Refused::links : RefusedCalls::Refused::renames;

    if (! RefusedCalls::refuseInThisProcess (refused))
    {
        std::cerr << "refused-calls-exec: the calls could not be refused\n";
        return 126;
    }

    ::execv (argv[2], argv + 2);
    std::cerr << "refused-calls-exec: " << argv[2] << " could not be started\n";
    return 127;
}
