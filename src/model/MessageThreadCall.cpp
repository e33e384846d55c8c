#include "model/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>

namespace
{
    struct CallState
    {
        explicit CallState (const std::function<void()>& f) : function (f) {}

        std::mutex mutex;
        std::condition_variable condition;
        const std::function<void()>& function; // valid while the caller waits: see abandoned
        bool done = false;
        bool abandoned = false;
        std::atomic<bool> answered { false }; // done, readable without the mutex
    };

    std::atomic<juce::int64> roundTripCount { 0 };

    // The message thread mostly answers within a few tens of microseconds. Sleeping on the
    // condition for that adds a wake-up of the caller to the message thread's own, which made
    // up about a third of the price of each log write in a run. So the caller first looks at
    // the answer for a while, unless it has lately been pushed off its processor: then other
    // work needs that processor more than this thread needs a quick answer.
    class BriefWait
    {
    public:
        void wait (const std::atomic<bool>& answered)
        {
            if (pushedOffLately())
                return;

            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (400);

            while (! answered.load (std::memory_order_acquire))
            {
                for (int i = 0; i < 16 && ! answered.load (std::memory_order_acquire); ++i)
                    pause();

                if (std::chrono::steady_clock::now() >= until)
                    return;
            }
        }

    private:
        static void pause()
        {
           #if defined (__x86_64__) || defined (__i386__)
            __builtin_ia32_pause();
           #elif defined (__aarch64__)
            asm volatile ("yield");
           #endif
        }

        // Looks at the thread's involuntary context switches every 256 calls.
        bool pushedOffLately()
        {
            if (++calls < 256)
                return pushedOff;

            calls = 0;
            rusage usage {};

            if (::getrusage (RUSAGE_THREAD, &usage) != 0)
                return pushedOff = true;

            pushedOff = switchesBefore >= 0 && usage.ru_nivcsw - switchesBefore > 4;
            switchesBefore = usage.ru_nivcsw;
            return pushedOff;
        }

        int calls = 0;
        long switchesBefore = -1;
        bool pushedOff = false;
    };
}

bool MessageThreadCall::run (const std::function<void()>& function)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return false;

    if (mm->isThisTheMessageThread())
    {
        function();
        return true;
    }

    auto* thread = juce::Thread::getCurrentThread();

    if (thread != nullptr && thread->threadShouldExit())
        return false;

    auto state = std::make_shared<CallState> (function);

    const auto posted = juce::MessageManager::callAsync ([state]
    {
        const std::lock_guard<std::mutex> lock (state->mutex);

        if (state->abandoned)
            return;

        state->function();
        state->done = true;
        state->answered.store (true, std::memory_order_release);
        state->condition.notify_all();
    });

    if (! posted)
        return false;

    thread_local BriefWait briefWait;
    briefWait.wait (state->answered);

    std::unique_lock<std::mutex> lock (state->mutex);

    while (! state->done)
    {
        // Exit requests come without a notification here, so look every few milliseconds.
        if (thread != nullptr && thread->threadShouldExit())
        {
            state->abandoned = true;
            return false;
        }

        state->condition.wait_for (lock, std::chrono::milliseconds (5));
    }

    ++roundTripCount;
    return true;
}

juce::int64 MessageThreadCall::roundTrips()
{
    return roundTripCount.load();
}
