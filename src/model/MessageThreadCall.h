#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Runs a function on the message thread and waits until it has run, so a worker can touch
// what the message thread owns (the settings tree, values the pages follow) between the
// message thread's own events, in the order they were queued.
//
// JUCE's MessageManagerLock is not used for this: in this version it can signal an event
// on the waiting thread's stack after that thread has moved on, which corrupts the stack
// under load. Here the shared state outlives both sides.
class MessageThreadCall
{
public:
    // Returns true once the function has run. Returns false without running it when there
    // is no message thread, or when the calling juce::Thread is asked to exit while waiting
    // (the message thread is then usually waiting for that thread in turn). On the message
    // thread itself the function runs at once.
    static bool run (const std::function<void()>& function);

    // The same, with `meanwhile` run once on the calling thread whatever happens: after the
    // call is posted and before the wait, so that the caller's own work overlaps the message
    // thread's wake-up instead of coming before it.
    static bool run (const std::function<void()>& function, const std::function<void()>& meanwhile);

    // How many calls from other threads have run on the message thread since start-up;
    // the benchmark counts a run's round trips with it.
    static juce::int64 roundTrips();
};
