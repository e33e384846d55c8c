/*
 * Checks that QuitSignals turns SIGTERM, SIGHUP and SIGINT each into exactly one call of its
 * callback on the message thread, and that destroying it puts back the handlers that were there
 * before.
 */
#include "model/QuitSignals.h"
#include "support/MessageThread.h"

#include <csignal>

using QuitSignalsTest = MessageThread;

TEST_F (QuitSignalsTest, EachSignalBecomesAQuitRequestOnTheMessageThread)
{
    int requests = 0;
    bool onMessageThread = true;

    {
        // Scoped so the destructor has run before the handler check after the block.
        const QuitSignals signals ([&]
        {
            ++requests;
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

        for (const auto signal : { SIGTERM, SIGHUP, SIGINT })
        {
            const auto before = requests;
            ASSERT_EQ (std::raise (signal), 0);
            EXPECT_TRUE (pumpUntil ([&] { return requests > before; })) << "signal " << signal;
        }
    }

    EXPECT_EQ (requests, 3);
    EXPECT_TRUE (onMessageThread);

    // The handlers that were there before are back.
    struct sigaction current {};
    ASSERT_EQ (::sigaction (SIGTERM, nullptr, &current), 0);
    EXPECT_EQ (current.sa_handler, SIG_DFL);
}
