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

void SerialTasks::add (std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        tasks.push_back (std::move (task));

        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }

    wake.notify_one();
}

void SerialTasks::run()
{
    for (;;)
    {
        std::function<void()> task;

        {
            std::unique_lock<std::mutex> lock (mutex);
            wake.wait (lock, [this] { return ending || ! tasks.empty(); });

            if (tasks.empty())
                return;

            task = std::move (tasks.front());
            tasks.pop_front();
        }

        task();
    }
}
