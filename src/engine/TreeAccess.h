#pragma once

#include <functional>

// The settings tree belongs to the message thread. The worker touches it only while
// holding the message-thread lock, so panels never see a half-made change and
// listeners run while the message thread is held. Once the worker has been asked to
// exit the lock is no longer waited for: the access is skipped and run() returns
// false, so shutdown can never deadlock on it.
class TreeAccess
{
public:
    static bool run (const std::function<void()>& access);
};
