#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Runs the message loop on the test thread.
class MessagePump
{
public:
    // Until the condition holds; false when the timeout, which only guards against hangs, runs out.
    static bool until (const std::function<bool()>& condition, int timeoutMs = 60000);

    // Delivers what is queued now (asynchronous value and tree notifications).
    static void flush();
};
