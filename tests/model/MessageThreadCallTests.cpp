#include "model/MessageThreadCall.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

namespace
{
    using MessageThreadCalls = MessageThread;

    // Stands for the window system's connection: a descriptor the event loop watches.
    struct WatchedPipe
    {
        WatchedPipe()
        {
            EXPECT_EQ (::pipe (fds), 0);
            juce::LinuxEventLoop::registerFdCallback (fds[0], [this] (int fd)
            {
                char byte;
                [[maybe_unused]] const auto n = ::read (fd, &byte, 1);
                seenWhileCalling = calling.load();
                seen = true;
            });
        }

        ~WatchedPipe()
        {
            juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
            ::close (fds[0]);
            ::close (fds[1]);
        }

        void signal() const     { [[maybe_unused]] const auto n = ::write (fds[1], "x", 1); }

        int fds[2] {};
        std::atomic<bool> calling { false }, seen { false }, seenWhileCalling { false };
    };
}

// A worker whose calls follow one another without a pause must not keep the event loop from
// the window's events: they are seen while the calls go on, not once they stop.
TEST_F (MessageThreadCalls, eventsOfTheLoopAreSeenBetweenCallsThatFollowOneAnother)
{
    WatchedPipe pipe;
    pipe.calling = true;

    juce::Thread::launch ([&pipe]
    {
        const auto end = juce::Time::getMillisecondCounter() + 5000;

        for (int i = 0; ! pipe.seen && juce::Time::getMillisecondCounter() < end; ++i)
        {
            MessageThreadCall::run ([] {});

            if (i == 200)
                pipe.signal();
        }

        pipe.calling = false;
    });

    ASSERT_TRUE (pumpUntil ([&pipe] { return ! pipe.calling; }));
    EXPECT_TRUE (pipe.seenWhileCalling);
}
