#pragma once

#include <functional>

// The settings tree belongs to the message thread. The worker's reads and writes of it run
// on the message thread, between its own events, so panels never see a half-made change
// and listeners hear changes where they expect them.
//
// Once the application has posted its quit the message thread takes no more calls, yet it
// still runs the timers queued before the quit and the shutdown code, which write the tree.
// The worker's access then waits for the exit request: whoever makes it is blocked in
// ScanThread::stopAndWait and dispatches nothing, so the tree holds still and the access
// runs on the worker. The exit request itself ends a wait for the message thread in the
// same way (the message thread would be waiting for the worker in turn).
// Without a message thread at all the access runs where it is.
class TreeAccess
{
public:
    static void run (const std::function<void()>& access);
};
