#pragma once

#include <functional>
#include <string>

// Runs a check in a forked child under a time limit and, outside sanitizer builds (whose
// shadow memory needs the whole address space), a cap on the address space above what the
// process already holds. A hang, a crash or an exhausted allocation becomes a failure
// in the parent instead of stopping the test run.
namespace LimitedChild
{
    struct Outcome
    {
        bool passed = false;
        std::string description; // how the child ended
    };

    Outcome run (const std::function<bool()>& check, long extraMegabytes = 512, unsigned seconds = 20);
}
