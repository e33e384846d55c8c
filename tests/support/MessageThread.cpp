#include "support/MessageThread.h"

void MessageThread::SetUp()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void MessageThread::TearDown()
{
    pump (1);
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
}

bool MessageThread::pumpUntil (const std::function<bool()>& condition, int timeoutMs)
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

void MessageThread::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
