#pragma once

#include "engine/FolderListings.h"
#include "engine/SampleChecksums.h"
#include "engine/SampleMeasurements.h"
#include "model/SerialTasks.h"
#include "model/StopCheck.h"
#include "writers/BackgroundDeflater.h"
#include "writers/PendingCopies.h"

#include <functional>
#include <memory>

// What one run keeps going beside its worker, with every thread of it: samples measured and
// checksummed ahead, Sitala samples compressed ahead, the kits' syncs one after the other, and
// the listings of the folders samples are copied into. Made where a run begins and gone, its
// threads ended, before the run's closing line and on every other way out of the run. The
// writers of the run are handed it; a writer without one does that work itself.
class RunHelpers
{
public:
    enum class Work { measuring, checksums, compression, kitSync, presetPlacement };

    // Runs at the start of every job of the helpers' threads, and on the worker before each
    // preset a kit puts in place: where a test makes one throw.
    using BeforeWork = std::function<void (Work)>;

    explicit RunHelpers (StopCheck stopCheck = {}, BeforeWork beforeWork = {});

    // Called by each job as it starts.
    void aboutToWork (Work work) const;

    const StopCheck stop;
    const BeforeWork beforeWork;
    FolderListings folderListings;

    // Held by the writers too, as a writer given up after its run deletes what waits for it.
    const std::shared_ptr<PendingCopies> pendingCopies = std::make_shared<PendingCopies>();

    // Declared in the order their threads may end: compression first, the kits' syncs last.
    SerialTasks kitSyncs;
    SampleMeasurements measurements;
    SampleChecksums checksums;
    BackgroundDeflater deflater;

    JUCE_DECLARE_NON_COPYABLE (RunHelpers)
};
