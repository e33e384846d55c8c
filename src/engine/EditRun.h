#pragma once

#include "engine/GenParams.h"
#include "engine/ParameterFunctions.h"
#include "engine/RunHelpers.h"
#include "engine/RunReport.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

// The edit run: re-randomises the presets of the source folder of the first format that has
// any, one preset at a time, with the stop test after each. One object serves one run, on the
// worker thread.
class EditRun
{
public:
    // drawPad: fills the GenParams of the pad, or says that it stays empty.
    EditRun (std::shared_ptr<NuLogger> logger, juce::ValueTree appDataTree, std::shared_ptr<GenParams> genParams,
             ParameterFunctions& paramFunctions, std::function<bool (int pad)> drawPad, RunReport& report,
             std::atomic<int>& presetsBegun, std::function<bool()> stopTest, RunHelpers& helpers);

    // The presets of the folder per format, in the order MPC, Live, Speedrum, TAL-Drum, Sitala.
    static std::array<int, 5> countPresets (const juce::File& folder);

    // Edits the folder's presets; false when it is no folder or holds nothing to edit, which
    // ends the run without a closing line. publishCounts makes the counts known and returns
    // their total.
    bool run (const juce::File& folder, const std::function<int (const std::array<int, 5>&)>& publishCounts);

private:
    void editPresets (const juce::Array<juce::File>& files, int type);
    bool editPresetOfType (const juce::File& file, int type); // whether the preset was edited
    template <typename Writer> bool editPreset (const juce::File& file);

    const std::shared_ptr<NuLogger> logger;
    juce::ValueTree appDataTree;
    const std::shared_ptr<GenParams> genParams;
    ParameterFunctions& paramFunctions;
    const std::function<bool (int)> drawPad;
    RunReport& report;
    std::atomic<int>& presetsBegun;
    const std::function<bool()> stopTest;
    RunHelpers& helpers;
};
