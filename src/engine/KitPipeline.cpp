#include "engine/KitPipeline.h"

#include <iterator>
#include <utility>

KitPipeline::KitPipeline (std::shared_ptr<NuLogger> log, RunReport& runReport)
    : logger (std::move (log)), report (runReport)
{
}

void KitPipeline::add (std::unique_ptr<KitWriters> writers, std::unique_ptr<KitCommit> commit)
{
    // The lines held since the kit before was saved come right after that kit's own.
    if (! pendingKits.empty())
        pendingKits.back().linesAfter = takeHeldLines();

    pendingKits.push_back ({ std::move (writers), std::move (commit), {} });
    logger->hold();
}

void KitPipeline::makeRoom()
{
    while (pendingKits.size() >= mostPendingKits)
        finishOldest();
}

void KitPipeline::finishOldest()
{
    auto kit = std::move (pendingKits.front());
    pendingKits.pop_front();
    auto laterLines = takeHeldLines();
    std::exception_ptr failure;

    try
    {
        commitKit (*kit.writers, *kit.commit);
    }
    catch (...)
    {
        failure = std::current_exception();

        // A kit whose presets went in place stands, and commitKit counted it as they did; any
        // other leaves nothing: its commit took back what it had placed, and its held files go
        // with it before the folders made for the kit are removed.
        if (kit.commit->placedPresets().empty())
        {
            kit.commit.reset();
            SampleCopies::removeNewCopies (kit.writers->contracts());
        }
    }

    // The later kits' lines go on whatever became of this one.
    logger->writeLines (kit.linesAfter);

    // What came after the next kit's save still waits for that kit.
    if (pendingKits.empty())
    {
        logger->writeLines (laterLines);
    }
    else
    {
        waiting = std::move (laterLines);
        logger->hold();
    }

    if (failure != nullptr)
        std::rethrow_exception (failure);
}

void KitPipeline::commitKit (const KitWriters& writers, KitCommit& commit)
{
    try
    {
        commit.placePresets();
    }
    catch (...)
    {
        // A preset that could not be taken back stands on the disk, so its kit is counted, before
        // a line that may fail in turn.
        if (! commit.placedPresets().empty())
            report.addMade();

        for (const auto& preset : commit.placedPresets())
            logger->write (">> " + preset.getFullPathName() + " stays: its kit failed and it could not be removed", true);

        throw;
    }

    const auto written = ! commit.placedPresets().empty();

    if (written)
        report.addMade();

    commit.logSaves();

    for (const auto* contract : writers.contracts())
        if (contract != nullptr && ! contract->saved)
            report.addShortfall (contract->formatName + " kit", "not written", contract->failure);

    logger->write ("Kit Processed Succesfully", false);
    logger->divider (false);
    logger->divider (false);
    logger->write ({}, true);

    if (! written)
        report.addShortfall ("kit", "not written", "no file of the kit could be saved");
}

void KitPipeline::finishAll()
{
    while (! pendingKits.empty())
        finishOldest();
}

void KitPipeline::finishRest()
{
    while (! pendingKits.empty())
    {
        try
        {
            finishOldest();
        }
        catch (...) {}
    }
}

void KitPipeline::finishSynced()
{
    while (! pendingKits.empty() && pendingKits.front().commit->commitSynced())
        finishOldest();
}

void KitPipeline::clear()
{
    pendingKits.clear();
    waiting.clear();
    logger->endHold();
}

NuLogger::Lines KitPipeline::takeHeldLines()
{
    auto lines = std::exchange (waiting, {});
    auto held = logger->endHold();
    lines.insert (lines.end(), std::make_move_iterator (held.begin()), std::make_move_iterator (held.end()));
    return lines;
}

juce::Array<juce::File> KitPipeline::presetsOnTheirWay() const
{
    juce::Array<juce::File> presets;

    for (const auto& kit : pendingKits)
        presets.addArray (kit.commit->heldTargets());

    return presets;
}
