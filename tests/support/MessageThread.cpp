/*
 * A gtest fixture base that makes the test thread JUCE's message thread in SetUp. In TearDown it
 * delivers pending messages, then deletes the shutdown singletons and the message manager.
 */
#include "support/MessageThread.h"

#include "support/MessagePump.h"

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
    return MessagePump::until (condition, timeoutMs);
}

void MessageThread::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
