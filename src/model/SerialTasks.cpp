/*
 * A single worker thread takes packaged tasks from a mutex-guarded queue; add starts it with the
 * first task, and the destructor sets ending and joins.
 */
#include "model/SerialTasks.h"

SerialTasks::~SerialTasks()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        ending = true;
    }

    wake.notify_one();

    if (thread.joinable())
        thread.join();
}

std::future<void> SerialTasks::add (std::function<void()> task)
{
    std::packaged_task<void()> packaged (std::move (task));
    auto done = packaged.get_future();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        tasks.push_back (std::move (packaged));

        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }

    wake.notify_one();
    return done;
}

void SerialTasks::run()
{
    for (;;)
    {
        std::packaged_task<void()> task;

        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return ending || ! tasks.empty(); });

            // With ending set, queued tasks are still run; the thread returns only once the queue
            // is empty.
            if (tasks.empty())
                return;

            task = std::move (tasks.front());
            tasks.pop_front();
        }

        // Runs outside the lock so add can queue meanwhile; a throw lands in the task's future.
        task();
    }
}
