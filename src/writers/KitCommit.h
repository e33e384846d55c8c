#pragma once

#include "writers/HeldSave.h"
#include "writers/WriterContract.h"

#include <future>
#include <vector>

// A kit's presets and copies reach the disk together. While held, each create-mode save
// writes its preset to a temporary file beside its target and keeps the lines it logs;
// commitSaves then syncs the kit's copies and presets, one sync per file system, puts the
// presets in place, never over a file, and in the writers' order logs each save's lines and
// outcome. So no preset lies under its name before it is whole on the disk, and the log reads
// as if each save had been done in turn. A preset whose file system could not be synced is not
// written.
//
// One object commits one kit and keeps its held saves; the kit's writers outlive it.
class KitCommit
{
public:
    explicit KitCommit (juce::Array<WriterContract*> kitContracts);
    ~KitCommit();

    // Copies are not synced one by one: before a preset is put in place, what its writers
    // copied reaches the disk together, one sync per file system (a sync per copy took most of
    // a kit's disk time). A sync that fails is shown.
    static void syncCopies (const juce::Array<WriterContract*>& contracts);

    void holdSaves();
    void commitSaves();

    // commitSaves in two halves, for a run that goes on with its next kit while this one's
    // files reach the disk: beginCommit starts their sync on a thread of its own, and
    // finishCommit waits for it and does the rest. The writers log nothing in between.
    void beginCommit();
    bool commitSynced() const;
    void finishCommit();

    // finishCommit in two steps. placePresets waits for the sync and puts every preset in place
    // before any line of the saves is logged: a kit is committed whole or not at all, so when it
    // fails half way it takes back the presets it placed, and no line ever names one of them.
    // logSaves then logs each save's lines and outcome, naming the file its preset went to.
    void placePresets();
    void logSaves();

    // The presets this commit put in place; none when it failed before all of them were, but
    // for one that could not be taken back. Once any is, the kit stands, whatever fails after.
    const std::vector<juce::File>& placedPresets() const { return placed; }

    // Starts syncing what the kit's writers have copied and hold so far on a thread of its
    // own, for a save that mostly waits (Sitala's archive, for its samples' compression):
    // commitSaves then syncs only what came after. A sync started before is waited for by
    // the new one, which answers for both.
    void syncAhead();

    // The files the held saves put in place once the kit has reached the disk.
    juce::Array<juce::File> heldTargets() const;

private:
    // The folders the writers copied into and the presets they hold.
    struct KitFiles
    {
        juce::Array<juce::File> copyFolders, presets;
        std::vector<std::shared_ptr<HeldSave::Document>> documents; // written before the sync
    };

    // What a kit's sync answered for: the folders copied into and the files not synced.
    struct Synced
    {
        juce::Array<juce::File> copyFolders, unsynced;

        // Takes in what a sync started before answered for, if one was.
        void add (const std::shared_future<Synced>& before);
    };

    void endHolds();

    // What the writers copied and hold that no sync has taken yet; it is taken.
    KitFiles toSync();
    static Synced sync (const KitFiles& files);

    // Syncs what the writers copied and hold, shows copies that could not be synced and
    // returns all that could not be.
    juce::Array<juce::File> syncKit();

    // What became of a held save's preset.
    struct Outcome
    {
        bool exported = false; // the writer reported its save
        juce::File target;     // where the preset went, or was to go
        juce::String name;     // the target's, without its extension
        bool placed = false;
    };

    // The held save's preset put in place unless it is unsynced or its samples are gone, under the
    // next free name when another program has taken its own since it was chosen.
    Outcome placeSave (WriterContract& contract, HeldSave& save, const juce::Array<juce::File>& unsynced);
    static void logSave (WriterContract& contract, HeldSave& save, const Outcome& outcome);
    void takeBack();

    const juce::Array<WriterContract*> contracts;
    std::vector<HeldSave> saves; // one for each of the contracts
    std::vector<Outcome> outcomes; // likewise, once placed
    std::vector<juce::File> placed;
    std::shared_future<Synced> syncedAhead;

    JUCE_DECLARE_NON_COPYABLE (KitCommit)
};
