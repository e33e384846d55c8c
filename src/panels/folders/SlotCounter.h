#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

// Counts and sizes slots' folders off the message thread: a library of many thousand files,
// or a folder such as "/", would otherwise hold the window. Shared through
// juce::SharedResourcePointer; requests live only as long as some owner keeps one.
class SlotCounter : private juce::Thread
{
public:
    SlotCounter();
    ~SlotCounter() override;

    // Message thread. When the count ends, the slot's total, totalBytes and bytesDisplay and the
    // "FOLDERS" totals are written, unless the slot holds another folder by then. A later
    // request for the same slot replaces this one.
    void request (juce::ValueTree slotNode, const juce::String& folderPath);

    // Message thread: whether a count for the slot has not reached it yet.
    bool isCounting (const juce::ValueTree& slotNode) const;

private:
    struct Job
    {
        int id;
        juce::String path;
    };

    struct Pending
    {
        juce::ValueTree slot;
        juce::String path;
    };

    void run() override;
    void finish (int id, int total, juce::int64 bytes);

    std::mutex queueLock;
    std::deque<Job> queue;
    std::atomic<int> cancelledId { -1 };

    // Message thread only.
    std::map<int, Pending> pending;
    int nextId = 0;

    // Made on the message thread; the worker only copies it.
    juce::WeakReference<SlotCounter> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SlotCounter)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotCounter)
};
