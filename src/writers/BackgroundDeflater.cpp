/*
 * Precompresses files on a thread pool while a kit is built, under a byte limit on what is held.
 * add queues a file, take waits for its result and checks that the file has not changed since, and
 * clear drops everything between kits.
 */
#include "writers/BackgroundDeflater.h"

#include "model/RegularFile.h"

#include <thread>

int BackgroundDeflater::defaultThreads()
{
    // Two cores are left to the run and the count is kept between 1 and 4: 8 cores give 6, clamped
    // to 4; 2 cores give 0, raised to 1.
    return juce::jlimit (1, 4, (int) std::thread::hardware_concurrency() - 2);
}

BackgroundDeflater::BackgroundDeflater (int threadsToUse, StopCheck stop, std::function<void()> hook)
    : stopCheck (std::move (stop)),
      beforeEachJob (std::move (hook)),
      jobs (threadsToUse, [this] (const juce::File& file, const std::atomic<bool>& ending)
      {
          if (beforeEachJob != nullptr)
              beforeEachJob();

          return deflate (file, StopCheck ([this, &ending] { return ending.load() || stopCheck.isRequested(); }));
      })
{
}

void BackgroundDeflater::add (const juce::File& file)
{
    const auto size = file.getSize();

    // A file is counted only once the job list has taken it, so a refused file adds nothing to
    // heldBytes.
    if (heldBytes + size > maxHeldBytes || ! jobs.add (file))
        return;

    heldBytes += size;
}

std::shared_ptr<const ZipStreamWriter::Deflated> BackgroundDeflater::take (const juce::File& file)
{
    const auto taken = jobs.take (file, true);

    // A result is refused when the file could not be read or its stamp now differs from the stamp
    // taken while reading.
    if (taken == nullptr || ! taken->deflated.has_value() || FileStamp::of (file) != taken->stamp)
        return {};

    // Aliasing pointer: the returned result keeps the whole job alive.
    return { taken, &*taken->deflated };
}

void BackgroundDeflater::clear()
{
    jobs.clear();
    heldBytes = 0;
}

BackgroundDeflater::Deflation BackgroundDeflater::deflate (const juce::File& file, const StopCheck& stop)
{
    // A file that changes while it is read is left to the archive's own reading.
    const auto stamp = FileStamp::of (file);
    const auto content = RegularFile::read (file, maxHeldBytes);

    // The stamp is taken before and after reading; any difference drops the result.
    if (! content.has_value() || FileStamp::of (file) != stamp)
        return { stamp, std::nullopt };

    juce::MemoryInputStream source (*content, false);
    return { stamp, ZipStreamWriter::deflate (source, stop) };
}
