#include "writers/KitCommit.h"

#include "engine/RunHelpers.h"
#include "model/utilities.h"

#include <chrono>
#include <utility>

KitCommit::KitCommit (juce::Array<WriterContract*> kitContracts)
    : contracts (std::move (kitContracts)), saves ((size_t) contracts.size())
{
}

KitCommit::~KitCommit()
{
    endHolds();
}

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

void KitCommit::endHolds()
{
    for (int i = 0; i < contracts.size(); ++i)
        if (auto* contract = contracts[i]; contract != nullptr && contract->heldSave == &saves[(size_t) i])
            contract->heldSave = nullptr;
}

bool KitCommit::commitSynced() const
{
    return ! syncedAhead.valid() || syncedAhead.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
}

void KitCommit::finishCommit()
{
    const auto unsynced = syncKit();
    syncedAhead = {};

    for (int i = 0; i < contracts.size(); ++i)
        if (auto* contract = contracts[i])
            commitSave (*contract, saves[(size_t) i], unsynced);
}

void KitCommit::commitSave (WriterContract& contract, HeldSave& save, const juce::Array<juce::File>& unsynced)
{
    save.syncStarted = false;

    for (const auto& [text, toDisplay] : save.lines)
        contract.log (text, toDisplay);

    save.lines.clear();

    if (! save.exported.has_value())
        return;

    const auto [target, written, outputName] = *save.exported;
    save.exported.reset();
    auto held = std::move (save.file);
    auto whole = written;

    if (save.document != nullptr)
    {
        held = std::move (save.document->written);
        whole = whole && held != nullptr;
        save.document.reset();
    }

    const auto placed = whole && (held == nullptr || (! unsynced.contains (held->getFile())
                                                      && contract.samples.placedSamplesExist()
                                                      && utilities::putInPlace (*held)));
    contract.logExport (target, placed, outputName);
}

void KitCommit::syncAhead()
{
    RunHelpers* helpers = nullptr;

    for (const auto* contract : contracts)
        if (contract != nullptr)
            helpers = contract->helpers;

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
    synced.add (syncedAhead);
    const WriterContract* logging = nullptr;

    for (const auto* contract : contracts)
        if (contract != nullptr)
            logging = contract;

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
