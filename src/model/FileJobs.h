#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

// Work on files done ahead on threads of their own, in the order the files were added, for
// one other thread to take the results up by file.
template <typename Result>
class FileJobs
{
public:
    // The work is also handed a flag that is raised once no result is wanted any more.
    using Work = std::function<Result (const juce::File&, const std::atomic<bool>& stop)>;

    FileJobs (int threadsToUse, Work workToDo)
        : threadCount (juce::jmax (1, threadsToUse)), work (std::move (workToDo))
    {
    }

    // Raises the stop flag for the jobs in hand and waits for them; the others are dropped.
    ~FileJobs()
    {
        stopping = true;

        {
            const std::lock_guard<std::mutex> guard (lock);
            quit = true;
        }

        jobAdded.notify_all();

        for (auto& thread : threads)
            thread.join();
    }

    // False when the file is in hand already.
    bool add (const juce::File& file)
    {
        return ! add (juce::Array<juce::File> { file }).isEmpty();
    }

    // Adds the files not in hand already, in order, and returns them. Files asked for together
    // wake an idle thread once, not once per file: the thread goes on to the next job awake.
    juce::Array<juce::File> add (const juce::Array<juce::File>& files)
    {
        juce::Array<juce::File> added;
        int toStart = 0;

        {
            const std::lock_guard<std::mutex> guard (lock);

            for (const auto& file : files)
            {
                auto& job = jobs[file.getFullPathName()];

                if (job != nullptr)
                    continue;

                job = std::make_shared<Job>();
                job->file = file;
                waiting.push_back (job);
                added.add (file);
            }

            if (added.isEmpty())
                return added;

            // One idle thread is woken per job, and a thread is started only when none is
            // left idle for it: a kit adds its files one by one, and waking every thread
            // for each cost more than most of the jobs. Idle threads may be woken already for
            // jobs added before.
            const auto unclaimed = idle - ((int) waiting.size() - added.size());
            const auto toWake = juce::jlimit (0, added.size(), unclaimed);
            toStart = juce::jmin (added.size() - toWake, threadCount - (int) threads.size());

            for (int i = 0; i < toWake; ++i)
                jobAdded.notify_one();

            if (toWake == 0 && toStart == 0)
                jobAdded.notify_one();
        }

        for (int i = 0; i < toStart; ++i)
            threads.emplace_back ([this] { run(); });

        return added;
    }

    // The file's result, waited for if need be; nothing for a file not in hand. A job not yet
    // begun is dropped instead unless `waitIfNotBegun`, for the caller to do the work itself
    // rather than wait for the jobs before it. What the work threw is thrown here instead.
    std::shared_ptr<const Result> take (const juce::File& file, bool waitIfNotBegun)
    {
        std::unique_lock<std::mutex> guard (lock);
        const auto found = jobs.find (file.getFullPathName());

        if (found == jobs.end())
            return {};

        const auto job = found->second;

        if (! job->begun && ! waitIfNotBegun)
        {
            waiting.erase (std::find (waiting.begin(), waiting.end(), job));
            jobs.erase (found);
            return {};
        }

        jobDone.wait (guard, [&] { return job->done; });

        if (job->error != nullptr)
            std::rethrow_exception (job->error);

        return { job, &job->result };
    }

    bool holds (const juce::File& file)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return jobs.count (file.getFullPathName()) > 0;
    }

    bool isDone (const juce::File& file)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = jobs.find (file.getFullPathName());
        return found != jobs.end() && found->second->done;
    }

    // Drops the file's job and result; a job begun is finished unseen.
    void drop (const juce::File& file)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = jobs.find (file.getFullPathName());

        if (found == jobs.end())
            return;

        if (const auto queued = std::find (waiting.begin(), waiting.end(), found->second); queued != waiting.end())
            waiting.erase (queued);

        jobs.erase (found);
    }

    // Drops every job and result; jobs begun are finished unseen.
    void clear()
    {
        const std::lock_guard<std::mutex> guard (lock);
        jobs.clear();
        waiting.clear();
    }

private:
    struct Job
    {
        juce::File file;
        bool begun = false, done = false;
        Result result {};
        std::exception_ptr error; // what the work threw, for the taker
    };

    void run()
    {
        for (;;)
        {
            std::shared_ptr<Job> job;

            {
                std::unique_lock<std::mutex> guard (lock);
                ++idle;
                jobAdded.wait (guard, [this] { return quit || ! waiting.empty(); });
                --idle;

                if (quit)
                    return;

                job = waiting.front();
                waiting.pop_front();
                job->begun = true;
            }

            // Whatever the work throws (an allocation for a large sample, say) is the job's
            // result: out of this thread it would end the program.
            Result result {};
            std::exception_ptr error;

            try
            {
                result = work (job->file, stopping);
            }
            catch (...)
            {
                error = std::current_exception();
            }

            {
                const std::lock_guard<std::mutex> guard (lock);
                job->result = std::move (result);
                job->error = std::move (error);
                job->done = true;
            }

            jobDone.notify_all();
        }
    }

    const int threadCount;
    const Work work;
    std::mutex lock;
    std::condition_variable jobAdded, jobDone;
    int idle = 0;
    std::deque<std::shared_ptr<Job>> waiting;
    std::unordered_map<juce::String, std::shared_ptr<Job>> jobs;
    bool quit = false;
    std::atomic<bool> stopping { false };
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (FileJobs)
};
