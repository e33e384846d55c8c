#pragma once

#include "engine/KitWriters.h"
#include "engine/RunReport.h"
#include "model/NuLogger.h"
#include "writers/KitCommit.h"

#include <deque>
#include <memory>

// The kits of a run on their way to the disk, from their save to their commit, with the log
// lines that must wait for them. Two kits at most are on their way, so that a kit is saved
// without waiting for the one before.
//
// The order it keeps: kits are committed, counted and reported oldest first, and a kit's lines
// and count come before any line of a later kit, so the log reads kit after kit.
class KitPipeline
{
public:
    KitPipeline (std::shared_ptr<NuLogger> logger, RunReport& report);

    // The kit's commit has begun (KitCommit::beginCommit).
    void add (std::unique_ptr<KitWriters> writers, std::unique_ptr<KitCommit> commit);

    // Finishes the oldest kits until a kit more may be added.
    void makeRoom();

    // Finishes the oldest kits as long as their files have reached the disk.
    void finishSynced();

    // What a kit's finishing throws comes out once the lines held for the later kits are
    // written or held again: one kit's failure never loses another kit's lines or count.
    void finishAll();

    // finishAll for a run that ends by an error: a kit that fails before its presets are in
    // place is dropped, leaving nothing behind, one that fails after them stands and is counted,
    // and the others are finished.
    void finishRest();

    // Drops the kits on their way unfinished, and the lines held for them.
    void clear();

    // The presets of the kits on their way, not in place yet.
    juce::Array<juce::File> presetsOnTheirWay() const;

private:
    void finishOldest();
    void commitKit (const KitWriters& writers, KitCommit& commit);

    struct PendingKit
    {
        std::unique_ptr<KitWriters> writers;
        std::unique_ptr<KitCommit> commit; // gone before the writers it refers to
        NuLogger::Lines linesAfter; // the next kit's, up to its save, when it is pending too
    };

    static constexpr size_t mostPendingKits = 2;

    // The log's held lines, after those taken from it earlier that still wait.
    NuLogger::Lines takeHeldLines();

    const std::shared_ptr<NuLogger> logger;
    RunReport& report;
    std::deque<PendingKit> pendingKits;
    NuLogger::Lines waiting; // the kit in hand's, taken from the log while an older kit finished
};
