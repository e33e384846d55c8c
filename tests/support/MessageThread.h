#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

// Makes the test thread the message thread. The worker's log writes and settings
// accesses wait for it, so a test that runs a worker must keep pumping.
class MessageThread : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Pumps the message loop until the condition holds or the timeout runs out;
    // returns whether the condition held. The timeout only guards against hangs.
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 60000);
    static void pump (int milliseconds);
};
