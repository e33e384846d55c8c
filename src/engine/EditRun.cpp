/*
 * Edits in place the presets already in a folder. run counts the presets of each format and
 * publishes the counts, then edits only the files of the first format that has any, in the order
 * MPC, Live, Speedrum, TAL-Drum. Sitala presets are counted but never edited. Each file goes
 * through editPresetOfType, which picks the writer type, and then editPreset, which loads the
 * preset, redraws its sixteen pads, syncs its sample copies and saves it. The overloads below let
 * that one template drive writers whose per-pad and save calls differ.
 */
#include "engine/EditRun.h"

#include "engine/TreeAccess.h"
#include "model/FileSearch.h"
#include "model/TemporaryFiles.h"
#include "model/staticIDs.h"
#include "writers/KitCommit.h"
#include "writers/LiveData.h"
#include "writers/MpcData.h"
#include "writers/SitalaData.h"
#include "writers/SpeedrumData.h"
#include "writers/TalDrumData.h"

namespace
{
    // Where the writers' interfaces differ; each is driven by its own type.
    void writePad (MpcData& w, juce::ValueTree& options, int)       { w.setParameters (options); }
    void writePad (LiveData& w, juce::ValueTree&, int)              { w.setParameters(); }
    void writePad (SpeedrumData& w, juce::ValueTree& options, int pad) { w.setParameters (options, pad); }
    void writePad (TalDrumData& w, juce::ValueTree& options, int)   { w.setParameters (options); }

    void nextPad (MpcData& w)          { w.nextPad(); }
    void nextPad (LiveData& w)         { w.nextPad(); }
    // Speedrum's writer moves to no next pad: its setParameters is given the pad index instead.
    void nextPad (SpeedrumData&)       {}
    void nextPad (TalDrumData& w)      { w.nextPad(); }

    void finish (MpcData& w)           { w.save(); }
    // Live's pads are removed before the save, in the same order KitAssembly uses for a created
    // kit.
    void finish (LiveData& w)          { w.removePads(); w.save (true); }
    void finish (SpeedrumData& w)      { w.save(); }
    void finish (TalDrumData& w)       { w.save(); }
}

EditRun::EditRun (std::shared_ptr<NuLogger> log, juce::ValueTree appData, std::shared_ptr<GenParams> params,
                  ParameterFunctions& functions, std::function<bool (int)> draw, RunReport& runReport,
                  std::atomic<int>& begun, std::function<bool()> stop, RunHelpers& runHelpers)
    : logger (std::move (log)),
      appDataTree (appData),
      genParams (std::move (params)),
      paramFunctions (functions),
      drawPad (std::move (draw)),
      report (runReport),
      presetsBegun (begun),
      stopTest (std::move (stop)),
      helpers (runHelpers)
{
}

std::array<int, 5> EditRun::countPresets (const juce::File& folder)
{
    std::array<int, 5> counts {};

    if (folder.isDirectory())
    {
        const juce::StringArray extensions { iExtMpc, iExtLive, iExtSpeedrum, iExtTalDrum, iExtSitala };

        for (const auto& file : FileSearch::findPresets (folder, extensions))
            ++counts[(size_t) FileSearch::indexOfExtension (file.getFileName(), extensions)];
    }

    return counts;
}

bool EditRun::run (const juce::File& folder, const std::function<int (const std::array<int, 5>&)>& publishCounts)
{
    if (! folder.isDirectory())
    {
        logger->write ("External path is not a Directory", true);
        return false;
    }

    logger->write ("External Path: " + folder.getFullPathName(), false);
    TemporaryFiles::removeLeftovers (folder);

    // The run decides on a count of its own: a count made by the processing page at the
    // same moment must not change which format or how many files it edits.
    const auto counts = countPresets (folder);

    // The total includes Sitala, so a folder that holds only Sitala presets passes this check and
    // then ends at "Nothing to do" with true.
    if (publishCounts (counts) == 0)
    {
        logger->write ("External path contains no files to edit", true);
        return false;
    }

    static const char* const names[] = { "XPM", "ADG", "Speedkit", "Tal-Drum" };
    const juce::String extensions[] = { iExtMpc, iExtLive, iExtSpeedrum, iExtTalDrum };

    for (int type = 0; type < 4; ++type)
    {
        if (counts[(size_t) type] == 0)
            continue;

        // The folder is searched again for that one extension, so this list can differ from the
        // count if the folder changed in between.
        auto files = FileSearch::findPresets (folder, { extensions[type] });
        logger->write ("Found " + juce::String (files.size()) + " " + names[type] + " Files to edit\n", true);
        editPresets (files, type);
        // Only one format is edited per run. For counts {0, 3, 5, 0, 0}, the 3 Live presets are
        // edited and the 5 Speedkits are left as they are.
        return true;
    }

    logger->write ("Nothing to do", true);
    return true;
}

void EditRun::editPresets (const juce::Array<juce::File>& files, int type)
{
    for (const auto& file : files)
    {
        try
        {
            // Only presets whose save succeeded are counted. An invalid or unsaved preset is
            // reported as a shortfall inside editPreset.
            if (editPresetOfType (file, type))
                report.addMade();
        }
        catch (const StopCheck::Interrupted&)
        {
            logger->write (">> The preset in hand was abandoned by the stop and left as it was: "
                               + file.getFullPathName(), true);
            // An interrupted preset ends the whole loop, so the files after it stay untouched.
            // Other exceptions pass out of run.
            break;
        }

        // The stop is tested only between presets, so a preset that was not interrupted is
        // finished first.
        if (stopTest())
            break;
    }
}

bool EditRun::editPresetOfType (const juce::File& file, int type)
{
    switch (type)
    {
        case 0:  return editPreset<MpcData> (file);
        case 1:  return editPreset<LiveData> (file);
        case 2:  return editPreset<SpeedrumData> (file);
        case 3:  return editPreset<TalDrumData> (file);
        // Type 4 is never passed in by run; any other value returns false and nothing is counted.
        default: return false;
    }
}

template <typename Writer>
bool EditRun::editPreset (const juce::File& file)
{
    // Every preset that is begun is counted here, including the ones that turn out invalid.
    ++presetsBegun;

    // The edited preset, or its copy, is written beside it.
    helpers.leftoverNotes->note (file.getParentDirectory());

    juce::ValueTree settings;
    // Each preset works on its own copy of the settings, taken through TreeAccess::run when that
    // preset starts.
    TreeAccess::run ([&] { settings = WriterContract::copySettings (appDataTree); });

    Writer writer;
    writer.contract.prepare (settings, logger, genParams, helpers);
    writer.contract.mode = WriterContract::editMode;
    writer.contract.sourceFile = file;
    writer.load (file);
    writer.init();

    if (! writer.isValid())
    {
        report.addShortfall ("preset", "not edited", "it is not a valid " + writer.contract.formatName + " preset");
        return false;
    }

    // A preset given up half way leaves none of the copies made for it.
    try
    {
        for (int pad = 0; pad < 16; ++pad)
        {
            // drawPad returns true for a pad that stays empty. Such a pad is not written, but the
            // writer still moves past it.
            if (! drawPad (pad))
            {
                writer.contract.useSettings (paramFunctions.writerSettings());
                writePad (writer, writer.contract.options, pad);
                logger->write ("Pad " + juce::String (pad) + " Loop Complete", false);
                logger->divider (false);
            }

            nextPad (writer);
        }

        KitCommit::syncCopies ({ &writer.contract });
        finish (writer);
    }
    catch (...)
    {
        // The new sample copies are removed before the exception goes on, so a preset given up
        // half way adds no files. The preset itself is left as it was.
        writer.contract.samples.removeNewCopies();
        throw;
    }

    logger->write ("Kit Processed Succesfully", false);
    logger->divider (false);
    logger->divider (false);
    logger->write ({}, false);

    // A failed save is reported with the writer's own reason and returns false, so editPresets
    // does not count it.
    if (! writer.contract.saved)
        report.addShortfall ("preset", "not edited", writer.contract.failure);

    return writer.contract.saved;
}
