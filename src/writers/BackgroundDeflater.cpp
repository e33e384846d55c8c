#include "writers/BackgroundDeflater.h"

#include "model/RegularFile.h"

int BackgroundDeflater::defaultThreads()
{
    return juce::jlimit (1, 4, (int) std::thread::hardware_concurrency() - 2);
}

BackgroundDeflater::BackgroundDeflater (int threadsToUse)
    : threadCount (juce::jmax (1, threadsToUse))
{
}

BackgroundDeflater::~BackgroundDeflater()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        quit = true;
    }

    changed.notify_all();

    for (auto& thread : threads)
        thread.join();
}

void BackgroundDeflater::add (const juce::File& file)
{
    const auto size = file.getSize();

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (heldBytes + size > maxHeldBytes)
            return;

        heldBytes += size;
        auto job = std::make_shared<Job>();
        job->file = file;
        jobs.push_back (job);
        waiting.push_back (job);
    }

    changed.notify_all();

    while ((int) threads.size() < threadCount)
        threads.emplace_back ([this] { run(); });
}

std::shared_ptr<const ZipStreamWriter::Deflated> BackgroundDeflater::take (const juce::File& file)
{
    std::unique_lock<std::mutex> guard (lock);
    const auto found = std::find_if (jobs.begin(), jobs.end(), [&] (const auto& job) { return job->file == file; });

    if (found == jobs.end())
        return {};

    const auto job = *found;
    changed.wait (guard, [&] { return job->done; });

    if (! job->result.has_value() || FileStamp::of (file) != job->stamp)
        return {};

    return { job, &*job->result };
}

void BackgroundDeflater::run()
{
    for (;;)
    {
        std::shared_ptr<Job> job;

        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return quit || ! waiting.empty(); });

            if (quit)
                return;

            job = waiting.front();
            waiting.pop_front();
        }

        // A file that changes while it is read is left to the archive's own reading.
        const auto stamp = FileStamp::of (job->file);
        const auto content = RegularFile::read (job->file, maxHeldBytes);
        std::optional<ZipStreamWriter::Deflated> result;

        if (content.has_value() && FileStamp::of (job->file) == stamp)
        {
            juce::MemoryInputStream source (*content, false);
            result = ZipStreamWriter::deflate (source);
        }

        {
            const std::lock_guard<std::mutex> guard (lock);
            job->stamp = stamp;
            job->result = std::move (result);
            job->done = true;
        }

        changed.notify_all();
    }
}
