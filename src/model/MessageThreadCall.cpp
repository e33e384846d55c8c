#include "model/MessageThreadCall.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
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
    // Calls put in the message queue so far, and calls the message thread has taken from it. A
    // call is counted as queued only once it is there, so that a message thread that sees it
    // coming finds it in the queue instead of going back to waiting on the queue's socket. A
    // call never taken (its message manager went first) only cuts later looks short.
    std::atomic<juce::int64> queuedCalls { 0 };
    std::atomic<juce::int64> takenCalls { 0 };

    // The message thread takes a call from the queue as long as there is one, and only then
    // goes back to its event loop. While a worker's calls follow one another, and more so
    // while the message thread looks for the next one, the loop would not come round: the
    // window's own events (a click on STOP!, a key) would wait for the run's next pause. So
    // now and then the message thread answers a call without looking for the next, and the
    // callers hold back their next call for a moment; the queue is then empty when the
    // message thread looks in it, and the loop goes round.
    class EventLoopTurns
    {
    public:
        using Clock = std::chrono::steady_clock;

        // On the message thread, before a call is answered: whether the loop's turn has
        // come. If it has, callers are held back from now.
        bool takeTurn()
        {
            const auto now = Clock::now();

            if (now - lastTurn < std::chrono::milliseconds (5))
                return false;

            lastTurn = now;
            heldUntil.store ((now + std::chrono::microseconds (20)).time_since_epoch().count(),
                             std::memory_order_relaxed);
            return true;
        }

        // On the message thread, when it leaves the queue empty behind a call.
        void wentRound()    { lastTurn = Clock::now(); }

        // On a calling thread, before it queues a call.
        static void waitWhileHeld()
        {
            const auto until = heldUntil.load (std::memory_order_relaxed);

            while (Clock::now().time_since_epoch().count() < until)
                std::this_thread::yield();
        }

    private:
        Clock::time_point lastTurn = Clock::now();
        static inline std::atomic<Clock::rep> heldUntil { 0 };
    };

    // Both sides of a call pay most for waking up: a thread that sleeps until the other one
    // signals costs tens of microseconds more than one that was looking. So each side first
    // looks for a while: the caller for the answer, which mostly comes within 30 µs; the
    // message thread, once it has answered, for the caller's next call, since a run's log
    // writes mostly follow one another within a few microseconds, and the engine's steps
    // between them (placing a sample in a format's folder, say) mostly within a few
    // hundred; a message thread back asleep must be woken for each. Neither looks while
    // its thread has lately been pushed off its processor: then other work needs that
    // processor more than this thread needs a quick answer.
    class BriefWait
    {
    public:
        explicit BriefWait (std::chrono::microseconds limit) : longest (limit) {}

        template <typename Condition>
        void until (Condition&& done)
        {
            if (pushedOffLately())
                return;

            const auto end = std::chrono::steady_clock::now() + longest;

            while (! done())
            {
                for (int i = 0; i < 16 && ! done(); ++i)
                    pause();

                if (std::chrono::steady_clock::now() >= end)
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

        const std::chrono::microseconds longest;
        int calls = 0;
        long switchesBefore = -1;
        bool pushedOff = false;
    };
}

bool MessageThreadCall::run (const std::function<void()>& function)
{
    return run (function, [] {});
}

bool MessageThreadCall::run (const std::function<void()>& function, const std::function<void()>& meanwhile)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
    {
        meanwhile();
        return false;
    }

    if (mm->isThisTheMessageThread())
    {
        meanwhile();
        function();
        return true;
    }

    auto* thread = juce::Thread::getCurrentThread();

    if (thread != nullptr && thread->threadShouldExit())
    {
        meanwhile();
        return false;
    }

    auto state = std::make_shared<CallState> (function);
    EventLoopTurns::waitWhileHeld();

    const auto posted = juce::MessageManager::callAsync ([state]
    {
        const auto taken = ++takenCalls;
        thread_local EventLoopTurns turns;
        bool turn = false;

        {
            const std::lock_guard<std::mutex> lock (state->mutex);

            if (state->abandoned)
                return;

            state->function();
            turn = turns.takeTurn();
            state->done = true;
            state->answered.store (true, std::memory_order_release);
            state->condition.notify_all();
        }

        if (turn)
            return;

        // Returns to the event loop as soon as the next call is queued, which it then takes
        // without waiting on the queue.
        const auto nextQueued = [taken] { return queuedCalls.load (std::memory_order_acquire) > taken; };
        thread_local BriefWait nextCall (std::chrono::microseconds (300));
        nextCall.until (nextQueued);

        if (! nextQueued())
            turns.wentRound();
    });

    if (posted)
        queuedCalls.fetch_add (1, std::memory_order_release);

    meanwhile();

    if (! posted)
        return false;

    thread_local BriefWait answer (std::chrono::microseconds (400));
    answer.until ([&state] { return state->answered.load (std::memory_order_acquire); });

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
