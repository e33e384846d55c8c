#pragma once

#include "engine/SampleChecksums.h"
#include "engine/SampleMeasurements.h"
#include "model/LeftoverNotes.h"
#include "model/SerialTasks.h"
#include "model/StopCheck.h"
#include "writers/BackgroundDeflater.h"
#include "writers/CopyNames.h"
#include "writers/MadeFolders.h"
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

    // leftoverNotes: the process's; by default one that notes nothing.
    explicit RunHelpers (StopCheck stopCheck = {}, BeforeWork beforeWork = {},
                         std::shared_ptr<LeftoverNotes> leftoverNotes = std::make_shared<LeftoverNotes>());

    // Called by each job as it starts.
    void aboutToWork (Work work) const;

    const StopCheck stop;
    const BeforeWork beforeWork;

    // Asked before each rename that puts a sample copy or a preset in place: where a test makes
    // one fail.
    PendingCopies::Refusal refusesRename;

    // Told of each folder before the run's first temporary file there.
    const std::shared_ptr<LeftoverNotes> leftoverNotes;

    // The names of the folders samples are copied into.
    CopyNames copyNames;

    // Gone after the copies waiting in them and the kits' syncs writing to them.
    MadeFolders madeFolders;

    // Held by the writers too, as a writer given up after its run deletes what waits for it.
    const std::shared_ptr<PendingCopies> pendingCopies = std::make_shared<PendingCopies>();

    // Declared in the order their threads may end: compression first, the kits' syncs last.
    SerialTasks kitSyncs;
    SampleMeasurements measurements;
    SampleChecksums checksums;
    BackgroundDeflater deflater;

    JUCE_DECLARE_NON_COPYABLE (RunHelpers)
};
