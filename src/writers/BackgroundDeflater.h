#pragma once

#include "model/FileStamp.h"
#include "writers/ZipStreamWriter.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Compresses the samples of a kit's archive on a thread of its own while the kit is being
// made, so that its save finds them ready instead of compressing one after another. Only
// files of at most maxFileBytes are taken; the archive streams larger ones itself.
class BackgroundDeflater
{
public:
    static constexpr juce::int64 maxFileBytes = 16 << 20;

    BackgroundDeflater() = default;

    // Finishes the file in hand; the others are dropped.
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
    bool quit = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (BackgroundDeflater)
};
