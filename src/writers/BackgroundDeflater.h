#pragma once

#include "model/FileStamp.h"
#include "writers/ZipStreamWriter.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Compresses the samples of a kit's archive on threads of their own while the kit is being
// made, so that its save finds them ready instead of compressing one after another. Files
// are taken while they hold at most maxHeldBytes together; the archive streams the others
// itself, so a kit of large samples is never held in memory whole.
class BackgroundDeflater
{
public:
    static constexpr juce::int64 maxHeldBytes = 64 << 20;

    // Samples of real kits compress at a few tens of megabytes a second at the archive's
    // level, slower than the rest of the kit is made: they are compressed side by side on
    // the cores that the run's own two threads leave free.
    static int defaultThreads();

    explicit BackgroundDeflater (int threadsToUse = defaultThreads());

    // Finishes the files in hand; the others are dropped.
    ~BackgroundDeflater();

    void add (const juce::File& file);

    // The file's data as ZipStreamWriter::deflate gives it, waiting for it if need be. Nothing
    // when the file was not taken, could not be read, or has changed since it was read.
    std::shared_ptr<const ZipStreamWriter::Deflated> take (const juce::File& file);

private:
    struct Job
    {
        juce::File file;
        FileStamp stamp;
        std::optional<ZipStreamWriter::Deflated> result;
        bool done = false;
    };

    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> waiting;
    std::vector<std::shared_ptr<Job>> jobs;
    juce::int64 heldBytes = 0;
    bool quit = false;
    const int threadCount;
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (BackgroundDeflater)
};
