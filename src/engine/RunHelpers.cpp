/*
 * Builds a run's helpers and gives each helper thread a hook that names its kind of work to the
 * optional beforeWork callback.
 */
#include "engine/RunHelpers.h"

namespace
{
    std::function<void()> hookFor (const RunHelpers::BeforeWork& beforeWork, RunHelpers::Work work)
    {
        // With no callback, each helper gets an empty hook.
        if (beforeWork == nullptr)
            return {};

        return [beforeWork, work] { beforeWork (work); };
    }
}

// stop and beforeWork are declared before the helpers, so they are already set when the helpers
// below are built from them.
RunHelpers::RunHelpers (StopCheck stopCheck, BeforeWork hook, std::shared_ptr<LeftoverNotes> notes)
    : stop (std::move (stopCheck)),
      beforeWork (std::move (hook)),
      leftoverNotes (std::move (notes)),
      measurements (hookFor (beforeWork, Work::measuring)),
      checksums (stop, hookFor (beforeWork, Work::checksums)),
      deflater (BackgroundDeflater::defaultThreads(), stop, hookFor (beforeWork, Work::compression))
{
}

void RunHelpers::aboutToWork (Work work) const
{
    if (beforeWork != nullptr)
        beforeWork (work);
}
