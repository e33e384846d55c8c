#include "model/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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
    };

    std::atomic<juce::int64> roundTripCount { 0 };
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
        state->condition.notify_all();
    });

    if (! posted)
        return false;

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
