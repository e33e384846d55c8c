#pragma once

#include "model/FileJobs.h"
#include "model/FileStamp.h"
#include "writers/ZipStreamWriter.h"

#include <functional>
#include <memory>
#include <optional>

// Compresses the samples of a kit's archive on threads of their own while the kit is being
// made, so that its save finds them ready instead of compressing one after another. Files
// are taken while they hold at most maxHeldBytes together; the archive streams the others
// itself, so a kit of large samples is never held in memory whole. At its end the files in
// hand are finished and the others dropped.
class BackgroundDeflater
{
public:
    static constexpr juce::int64 maxHeldBytes = 64 << 20;

    // Samples of real kits compress at a few tens of megabytes a second at the archive's
    // level, slower than the rest of the kit is made: they are compressed side by side on
    // the cores that the run's own two threads leave free.
    static int defaultThreads();

    // A long file's compression gives up by the stop check, or once the object goes.
    // beforeEachJob runs on the compressing threads as each job starts.
    explicit BackgroundDeflater (int threadsToUse = defaultThreads(), StopCheck stopCheck = {},
                                 std::function<void()> beforeEachJob = {});

    void add (const juce::File& file);

    // The file's data as ZipStreamWriter::deflate gives it, waiting for it if need be. Nothing
    // when the file was not taken, could not be read, or has changed since it was read.
    std::shared_ptr<const ZipStreamWriter::Deflated> take (const juce::File& file);

    // Drops every file and result, for the next kit's files; files begun are finished unseen.
    void clear();

private:
    struct Deflation
    {
        FileStamp stamp;
        std::optional<ZipStreamWriter::Deflated> deflated;
    };

    static Deflation deflate (const juce::File& file, const StopCheck& stop);

    juce::int64 heldBytes = 0;
    const StopCheck stopCheck;
    const std::function<void()> beforeEachJob;
    FileJobs<Deflation> jobs;

    JUCE_DECLARE_NON_COPYABLE (BackgroundDeflater)
};
