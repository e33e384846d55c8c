#pragma once

#include "writers/WriterContract.h"

#include <future>

// A kit's presets and copies reach the disk together. While held, each create-mode save
// writes its preset to a temporary file beside its target and keeps the lines it logs;
// commitSaves then syncs the kit's copies and presets, one sync per file system, and in the
// writers' order logs each save's lines and outcome and puts its preset in place. So no preset
// lies under its name before it is whole on the disk, and the log reads as if each save had
// been done in turn. A preset whose file system could not be synced is not written.
class KitCommit
{
public:
    // Copies are not synced one by one: before a preset is put in place, what its writers
    // copied reaches the disk together, one sync per file system (a sync per copy took most of
    // a kit's disk time). A sync that fails is shown.
    static void syncCopies (const juce::Array<WriterContract*>& contracts);

    static void holdSaves (const juce::Array<WriterContract*>& contracts);
    static void commitSaves (const juce::Array<WriterContract*>& contracts);

    // commitSaves in two halves, for a run that goes on with its next kit while this one's
    // files reach the disk: beginCommit starts their sync on a thread of its own, and
    // finishCommit waits for it and does the rest. The writers log nothing in between.
    static void beginCommit (const juce::Array<WriterContract*>& contracts);
    static bool commitSynced (const juce::Array<WriterContract*>& contracts);
    static void finishCommit (const juce::Array<WriterContract*>& contracts);

    // Starts syncing what the kit's writers have copied and hold so far on a thread of its
    // own, for a save that mostly waits (Sitala's archive, for its samples' compression):
    // commitSaves then syncs only what came after. A sync started before is waited for by
    // the new one, which answers for both.
    static void syncAhead (const juce::Array<WriterContract*>& contracts);

private:
    // The folders the writers copied into and the presets they hold.
    struct KitFiles
    {
        juce::Array<juce::File> copyFolders, presets;
        std::vector<std::shared_ptr<WriterContract::HeldDocument>> documents; // written before the sync
    };

    static void endHolds (const juce::Array<WriterContract*>& contracts);

    // What the writers copied and hold that no sync has taken yet; it is taken.
    static KitFiles toSync (const juce::Array<WriterContract*>& contracts);
    static WriterContract::Synced sync (const KitFiles& files);

    // Syncs what the writers copied and hold, shows copies that could not be synced and
    // returns all that could not be.
    static juce::Array<juce::File> syncKit (const juce::Array<WriterContract*>& contracts);
};
