#include "writers/KitCommit.h"

#include "engine/RunHelpers.h"
#include "model/utilities.h"

#include <algorithm>
#include <chrono>

void KitCommit::syncCopies (const juce::Array<WriterContract*>& contracts)
{
    syncKit (contracts);
}

void KitCommit::holdSaves (const juce::Array<WriterContract*>& contracts)
{
    for (auto* contract : contracts)
        if (contract != nullptr)
            contract->holding = true;
}

void KitCommit::commitSaves (const juce::Array<WriterContract*>& contracts)
{
    endHolds (contracts);
    finishCommit (contracts);
}

void KitCommit::beginCommit (const juce::Array<WriterContract*>& contracts)
{
    endHolds (contracts);
    syncAhead (contracts);
}

void KitCommit::endHolds (const juce::Array<WriterContract*>& contracts)
{
    for (auto* contract : contracts)
        if (contract != nullptr)
            contract->holding = false;
}

bool KitCommit::commitSynced (const juce::Array<WriterContract*>& contracts)
{
    return std::all_of (contracts.begin(), contracts.end(), [] (const WriterContract* contract)
    {
        return contract == nullptr || ! contract->syncedAhead.valid()
            || contract->syncedAhead.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
    });
}

void KitCommit::finishCommit (const juce::Array<WriterContract*>& contracts)
{
    const auto unsynced = syncKit (contracts);

    for (auto* contract : contracts)
        if (contract != nullptr)
            contract->commit (unsynced);
}

void KitCommit::syncAhead (const juce::Array<WriterContract*>& contracts)
{
    std::shared_future<WriterContract::Synced> before;
    RunHelpers* helpers = nullptr;

    for (const auto* contract : contracts)
    {
        if (contract != nullptr && contract->syncedAhead.valid())
            before = contract->syncedAhead;

        if (contract != nullptr)
            helpers = contract->helpers;
    }

    auto task = std::make_shared<std::packaged_task<WriterContract::Synced()>> ([files = toSync (contracts), before, helpers]
    {
        if (helpers != nullptr)
            helpers->aboutToWork (RunHelpers::Work::kitSync);

        auto result = sync (files);
        result.add (before);
        return result;
    });

    const auto synced = task->get_future().share();

    // The kits' syncs take turns on the run's one sync thread: two syncs of one file system at
    // once each wait for the other's writes as well. Writers outside a run sync at once.
    if (helpers != nullptr)
        helpers->kitSyncs.add ([task] { (*task)(); });
    else
        (*task)();

    for (auto* contract : contracts)
    {
        if (contract == nullptr)
            continue;

        contract->syncedAhead = synced;
        contract->heldSyncedAhead = contract->heldFile != nullptr || contract->heldDocument != nullptr;
    }
}

KitCommit::KitFiles KitCommit::toSync (const juce::Array<WriterContract*>& contracts)
{
    KitFiles files;

    for (auto* contract : contracts)
    {
        if (contract == nullptr)
            continue;

        for (const auto& folder : contract->samples.copiedInto)
            files.copyFolders.addIfNotAlreadyThere (folder);

        contract->samples.copiedInto.clearQuick();

        if (contract->heldFile != nullptr && ! contract->heldSyncedAhead)
            files.presets.add (contract->heldFile->getFile());

        if (contract->heldDocument != nullptr && ! contract->heldSyncedAhead)
            files.documents.push_back (contract->heldDocument);
    }

    return files;
}

WriterContract::Synced KitCommit::sync (const KitFiles& files)
{
    auto places = files.copyFolders;
    places.addArray (files.presets);

    for (const auto& document : files.documents)
    {
        WriterContract::writeHeld (*document);

        if (document->written != nullptr)
            places.add (document->written->getFile());
    }

    return { files.copyFolders, utilities::syncFileSystemsOf (places) };
}

juce::Array<juce::File> KitCommit::syncKit (const juce::Array<WriterContract*>& contracts)
{
    auto synced = sync (toSync (contracts));
    const WriterContract* logging = nullptr;
    std::shared_future<WriterContract::Synced> ahead;

    for (auto* contract : contracts)
    {
        if (contract != nullptr)
        {
            logging = contract;
            ahead = contract->syncedAhead;
        }
    }

    synced.add (ahead);

    for (const auto& folder : synced.copyFolders)
        if (synced.unsynced.contains (folder))
            logging->log (">> Samples copied to " + folder.getFullPathName() + " may not have reached the disk", true);

    return synced.unsynced;
}
