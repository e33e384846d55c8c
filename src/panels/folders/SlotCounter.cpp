/*
 * Counts a slot folder's audio files and bytes on one worker thread that takes jobs from a locked
 * queue, while the message thread keeps track of which slot and path each job id was for. request
 * queues a job and wakes the worker. run takes jobs one at a time, tallies them and posts each
 * complete result back to the message thread. finish writes the result only if the id is still
 * pending and the slot still holds that path. A newer request for the same slot drops its queued
 * job and stops a running one through cancelledId.
 */
#include "panels/folders/SlotCounter.h"

#include "model/FileSearch.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/FolderSlots.h"

#include <algorithm>

SlotCounter::SlotCounter()
    : juce::Thread ("Folder count")
{
    // Set on the message thread so that a result posted after destruction finds the reference null
    // and is dropped.
    self = this;
}

SlotCounter::~SlotCounter()
{
    // notify wakes a worker parked in wait (-1) so that it sees the exit flag; stopThread then
    // waits up to ten seconds for it to end.
    signalThreadShouldExit();
    notify();
    stopThread (10000);
}

void SlotCounter::request (juce::ValueTree slotNode, const juce::String& folderPath)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto it = pending.begin(); it != pending.end();)
    {
        if (it->second.slot == slotNode)
        {
            const auto id = it->first;

            {
                const std::scoped_lock lock (queueLock);
                queue.erase (std::remove_if (queue.begin(), queue.end(), [id] (const Job& job) { return job.id == id; }),
                             queue.end());
            }

            // The worker's shouldStop compares its running job's id with this value, so a job
            // already taken off the queue stops early; a job still queued was just erased.
            cancelledId = id;
            it = pending.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Ids only grow, so a result from an older job can never match a newer job.
    const auto id = nextId++;
    pending[id] = { slotNode, folderPath };

    {
        const std::scoped_lock lock (queueLock);
        queue.push_back ({ id, folderPath });
    }

    // The thread starts on the first request and then stays parked in wait between jobs.
    if (! isThreadRunning())
        startThread();

    notify();
}

bool SlotCounter::isCounting (const juce::ValueTree& slotNode) const
{
    for (const auto& [id, job] : pending)
        if (job.slot == slotNode)
            return true;

    return false;
}

void SlotCounter::run()
{
    while (! threadShouldExit())
    {
        Job job { -1, {} };

        {
            const std::scoped_lock lock (queueLock);

            if (! queue.empty())
            {
                job = queue.front();
                queue.pop_front();
            }
        }

        // An id of -1 means the queue was empty; wait (-1) sleeps until request or the destructor
        // calls notify.
        if (job.id < 0)
        {
            wait (-1);
            continue;
        }

        FileSearch::Limits limits;
        limits.shouldStop = [this, &job] { return threadShouldExit() || cancelledId == job.id; };

        const auto tally = FileSearch::tally (SettingsValue::toFile (job.path), FolderSlots::audioExtensions(), true, limits);

        // A tally stopped by a newer request or by exit posts nothing.
        if (! tally.complete)
            continue;

        juce::MessageManager::callAsync ([weakThis = self, id = job.id,
                                          total = tally.total(), bytes = tally.bytes]
        {
            if (weakThis != nullptr)
                weakThis->finish (id, total, bytes);
        });
    }
}

void SlotCounter::finish (int id, int total, juce::int64 bytes)
{
    const auto it = pending.find (id);

    if (it == pending.end())
        return;

    auto slot = it->second.slot;
    const auto path = it->second.path;
    pending.erase (it);

    // The slot was given another folder after the request, so this count no longer belongs to it.
    if (slot[iDirPath].toString() != path)
        return;

    FolderSlots::writeCount (slot, total, bytes);
    FolderSlots::recount (slot.getParent());
}
