/*
 * Pumps the message loop in 5 ms slices until a condition holds or a deadline passes. flush posts
 * a marker and pumps until the marker has run, so messages queued before it have been delivered.
 */
#include "support/MessagePump.h"

bool MessagePump::until (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void MessagePump::flush()
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&done] { done.signal(); });
    until ([&done] { return done.wait (0); });
}
