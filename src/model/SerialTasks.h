#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// Runs the tasks given to it one after the other, in the order given, on one thread of its
// own that lives as long as the object. One thread doing a kind of work for a whole run
// keeps what its allocations leave behind in one place: a thread started for each task
// while the last one is still ending spreads it over more and more of the allocator's arenas.
class SerialTasks
{
public:
    SerialTasks() = default;

    // Runs what is still queued, then ends the thread.
    ~SerialTasks();

    // What the task throws is kept in the future, for its owner to take up: out of this
    // thread it would end the program.
    std::future<void> add (std::function<void()> task);

private:
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::packaged_task<void()>> tasks;
    bool ending = false;
    std::thread thread; // started with the first task
};
