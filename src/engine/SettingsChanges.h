#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// Counts the changes made to a settings tree and to everything in it. A worker that copies
// what it needs of the tree through the message thread can then tell, without going there,
// whether its copy still holds what the tree holds: a run reads the same settings for every
// pad, and they mostly stay as they were for the whole run.
class SettingsChanges : private juce::ValueTree::Listener
{
public:
    // Made and destroyed on the message thread, which makes the changes.
    explicit SettingsChanges (const juce::ValueTree& tree);
    ~SettingsChanges() override;

    // Changes so far: a copy made on the message thread together with this count is current
    // for as long as the count stays the same.
    juce::int64 count() const  { return changes.load (std::memory_order_acquire); }

    // Whether a copy made at that count still holds what the tree holds; never for -1, the
    // count of no copy.
    bool unchangedSince (juce::int64 copiedAt) const  { return copiedAt >= 0 && count() == copiedAt; }

private:
    void changed()  { changes.fetch_add (1, std::memory_order_release); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override  { changed(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override              { changed(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override       { changed(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override               { changed(); }
    void valueTreeRedirected (juce::ValueTree&) override                                { changed(); }

    juce::ValueTree tree;
    std::atomic<juce::int64> changes { 0 };

    JUCE_DECLARE_NON_COPYABLE (SettingsChanges)
};
