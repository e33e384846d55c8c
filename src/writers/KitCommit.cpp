/*
 * Holds each writer's create-mode save in a slot of saves while the kit is held, by pointing the
 * writer's heldSave at that slot. To commit, a sync writes the held trees, syncs copy folders and
 * presets through syncFileSystemsOf, and reports what could not be synced. placeSave then puts
 * each synced preset in place, and logSave replays the held lines in the writers' order. Syncs
 * started ahead are chained through syncedAhead, so each later sync waits for the ones before it
 * and answers for them too. When placing throws, the presets already placed are deleted again.
 */
#include "writers/KitCommit.h"

#include "engine/RunHelpers.h"
#include "model/utilities.h"

#include <algorithm>
#include <chrono>
#include <utility>

// saves gets one slot per contract, null ones included, so index i of contracts and of saves
// always match.
KitCommit::KitCommit (juce::Array<WriterContract*> kitContracts)
    : contracts (std::move (kitContracts)), saves ((size_t) contracts.size())
{
}

KitCommit::~KitCommit()
{
    endHolds();
}

// A throwaway commit holds no saves, so its sync covers only the folders the writers copied into.
void KitCommit::syncCopies (const juce::Array<WriterContract*>& contracts)
{
    KitCommit (contracts).syncKit();
}

void KitCommit::holdSaves()
{
    for (int i = 0; i < contracts.size(); ++i)
        if (auto* contract = contracts[i])
            contract->heldSave = &saves[(size_t) i];
}

void KitCommit::commitSaves()
{
    endHolds();
    finishCommit();
}

void KitCommit::beginCommit()
{
    endHolds();
    syncAhead();
}

// Only a hold that still points into this commit's own slots is cleared; a writer held since by
// another commit keeps that hold.
void KitCommit::endHolds()
{
    for (int i = 0; i < contracts.size(); ++i)
        if (auto* contract = contracts[i]; contract != nullptr && contract->heldSave == &saves[(size_t) i])
            contract->heldSave = nullptr;
}

bool KitCommit::commitSynced() const
{
    // A zero wait only polls: true when nothing was synced ahead or its result is already in.
    return ! syncedAhead.valid() || syncedAhead.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

void KitCommit::finishCommit()
{
    placePresets();
    logSaves();
}

void KitCommit::placePresets()
{
    const auto unsynced = syncKit();
    syncedAhead = {};
    outcomes.clear();
    outcomes.reserve ((size_t) contracts.size());
    placed.clear();

    // Room for every preset beforehand: one put in place is always known to be taken back.
    placed.reserve ((size_t) contracts.size());

    try
    {
        for (int i = 0; i < contracts.size(); ++i)
            outcomes.push_back (contracts[i] != nullptr ? placeSave (*contracts[i], saves[(size_t) i], unsynced)
                                                        : Outcome());
    }
    catch (...)
    {
        // Presets placed so far are removed before the failure goes on, so no line is ever logged
        // for them.
        takeBack();
        throw;
    }
}

void KitCommit::logSaves()
{
    for (int i = 0; i < contracts.size() && i < (int) outcomes.size(); ++i)
        if (auto* contract = contracts[i])
            logSave (*contract, saves[(size_t) i], outcomes[(size_t) i]);
}

KitCommit::Outcome KitCommit::placeSave (WriterContract& contract, HeldSave& save, const juce::Array<juce::File>& unsynced)
{
    save.syncStarted = false;

    if (! save.exported.has_value())
        return {};

    const auto [target, written, outputName, counted] = *save.exported;
    // The report is consumed, so placing the same save again gives an outcome with exported false.
    save.exported.reset();
    Outcome outcome { true, target, outputName, false };
    auto held = std::move (save.file);
    auto whole = written;

    // A tree's preset was written by a sync; if it could not be, the save is not whole and the
    // writer's refusal takes the write's failure text.
    if (save.document != nullptr)
    {
        held = std::move (save.document->written);
        whole = whole && held != nullptr;

        if (held == nullptr)
            contract.refusal = save.document->failure;

        save.document.reset();
    }

    if (! whole)
        return outcome;

    // Whole with nothing held: there is no temporary file to move, and the save counts as placed
    // as reported.
    if (held == nullptr)
    {
        outcome.placed = true;
        return outcome;
    }

    if (unsynced.contains (held->getFile()))
    {
        contract.refusal = "it could not be synced to the disk";
        return outcome;
    }

    const auto file = contract.placePreset (*held, WriterContract::Placement::asNew, counted);

    if (file == juce::File())
        return outcome;

    placed.push_back (file);
    outcome.placed = true;

    // The preset may have gone under another name than the one chosen, and the log then names the
    // file it went to.
    if (file != target)
    {
        outcome.target = file;
        outcome.name = file.getFileNameWithoutExtension();
    }

    return outcome;
}

void KitCommit::logSave (WriterContract& contract, HeldSave& save, const Outcome& outcome)
{
    for (const auto& [text, toDisplay] : save.lines)
        contract.log (text, toDisplay);

    save.lines.clear();

    if (outcome.exported)
        contract.logExport (outcome.target, outcome.placed, outcome.name);
}

void KitCommit::takeBack()
{
    // Each was put under a name nothing held, so it is this commit's own. One that cannot be
    // removed stays with its kit, which then stands.
    placed.erase (std::remove_if (placed.begin(), placed.end(), [] (const juce::File& file)
                                  {
                                      return file.deleteFile();
                                  }),
                  placed.end());
}

void KitCommit::syncAhead()
{
    RunHelpers* helpers = nullptr;

    // The helpers of the last non-null contract are used; with none, the sync runs inline below.
    for (const auto* contract : contracts)
        if (contract != nullptr)
            helpers = contract->helpers;

    // toSync runs here, on the calling thread, so the files are taken now; capturing the earlier
    // future makes Synced::add wait on that sync and merge its answer. The task sits in a
    // shared_ptr because the queued callable must be copyable.
    auto task = std::make_shared<std::packaged_task<Synced()>> ([files = toSync(), before = syncedAhead, helpers]
    {
        if (helpers != nullptr)
            helpers->aboutToWork (RunHelpers::Work::kitSync);

        auto result = sync (files);
        result.add (before);
        return result;
    });

    syncedAhead = task->get_future().share();

    // The kits' syncs take turns on the run's one sync thread: two syncs of one file system at
    // once each wait for the other's writes as well. Writers outside a run sync at once.
    if (helpers != nullptr)
        helpers->kitSyncs.add ([task] { (*task)(); });
    else
        (*task)();

    // Set only after toSync has read the old flags, so a later toSync skips what this sync already
    // owns.
    for (auto& save : saves)
        save.syncStarted = save.file != nullptr || save.document != nullptr;
}

KitCommit::KitFiles KitCommit::toSync()
{
    KitFiles files;

    for (int i = 0; i < contracts.size(); ++i)
    {
        auto* contract = contracts[i];

        if (contract == nullptr)
            continue;

        for (const auto& folder : contract->samples.copiedInto)
            files.copyFolders.addIfNotAlreadyThere (folder);

        // Cleared once taken, so each folder is synced by one sync only.
        contract->samples.copiedInto.clearQuick();
        const auto& save = saves[(size_t) i];

        if (save.file != nullptr && ! save.syncStarted)
            files.presets.add (save.file->getFile());

        if (save.document != nullptr && ! save.syncStarted)
            files.documents.push_back (save.document);
    }

    return files;
}

KitCommit::Synced KitCommit::sync (const KitFiles& files)
{
    auto places = files.copyFolders;
    places.addArray (files.presets);

    for (const auto& document : files.documents)
    {
        // Trees are written first so their temporary files are among the places synced.
        document->write();

        if (document->written != nullptr)
            places.add (document->written->getFile());
    }

    return { files.copyFolders, utilities::syncFileSystemsOf (places) };
}

void KitCommit::Synced::add (const std::shared_future<Synced>& before)
{
    if (! before.valid())
        return;

    for (const auto& folder : before.get().copyFolders)
        copyFolders.addIfNotAlreadyThere (folder);

    unsynced.addArray (before.get().unsynced);
}

juce::Array<juce::File> KitCommit::syncKit()
{
    auto synced = sync (toSync());
    // Waits for any sync started ahead and folds its folders and failures into this one.
    synced.add (syncedAhead);
    const WriterContract* logging = nullptr;

    for (const auto* contract : contracts)
        if (contract != nullptr)
            logging = contract;

    // Only copy folders are reported here; an unsynced preset is refused in placeSave instead.
    for (const auto& folder : synced.copyFolders)
        if (synced.unsynced.contains (folder))
            logging->log (">> Samples copied to " + folder.getFullPathName() + " may not have reached the disk", true);

    return synced.unsynced;
}

juce::Array<juce::File> KitCommit::heldTargets() const
{
    juce::Array<juce::File> targets;

    for (const auto& save : saves)
        if (const auto target = save.target(); target != juce::File())
            targets.add (target);

    return targets;
}
