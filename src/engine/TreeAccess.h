#pragma once

#include <functional>

// The settings tree belongs to the message thread. The worker's reads and writes of it run
// on the message thread, between its own events, so panels never see a half-made change
// and listeners hear changes where they expect them. Once the worker has been asked to
// exit this is no longer waited for (the message thread is itself waiting for the worker,
// which would deadlock): the owner that asked is blocked in ScanThread::stopAndWait and
// dispatches nothing, so the tree holds still and the access runs on the worker instead.
// Without a message thread at all the access runs where it is.
class TreeAccess
{
public:
    static void run (const std::function<void()>& access);
};
