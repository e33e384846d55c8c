#pragma once

#include "engine/GenParams.h"
#include "engine/RunHelpers.h"
#include "engine/SettingsChanges.h"
#include "engine/WordList.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>
#include <vector>

// Produces the values of one pad: a candidate slot, that slot's next sample with its
// measurements, and pan, volume and release drawn inside the pad's ranges.
// One object serves one run, on the worker thread only, with the run's helpers.
class ParameterFunctions
{
public:
    ParameterFunctions (const juce::ValueTree& appDataTree,
                        std::shared_ptr<NuLogger> logger,
                        std::shared_ptr<GenParams> genParams,
                        std::shared_ptr<std::vector<juce::Array<juce::File>>> sampleLists,
                        std::shared_ptr<const WordList> wordList,
                        const std::vector<int>& folderUsedThrough,
                        const SettingsChanges& settingsChanges,
                        RunHelpers& helpers);

    ~ParameterFunctions();

    // Returns true for a pad that has no candidate slot holding a readable sample; otherwise
    // fills GenParams.
    bool calculateParams (int pad, juce::Array<int>& candidateSlots,
                          std::vector<int>& nextSampleIndex, int& foldersUsedUp);

    static double randomDouble (double min, double max);

    // What the writers read for the pad last asked for, copied in the same visit to the
    // message thread as its ranges (see WriterContract::copySettings): the same tree for
    // every pad while the settings do not change.
    const juce::ValueTree& writerSettings() const;

    juce::ValueTree appData, presetTree, paramsTree, panTree, volTree, relTree, optionsTree, foldersTree;
    std::shared_ptr<NuLogger> logger;
    std::shared_ptr<GenParams> genParams;
    std::shared_ptr<const WordList> wordList;
    std::shared_ptr<std::vector<juce::Array<juce::File>>> sampleLists;
    std::vector<int> folderUsedThrough;
    int passedOver = 0; // samples no reader opened, dropped from their lists

    // Set while the kit embeds its samples and so needs the checksum of every one drawn: then
    // they are read ahead too. Otherwise reading every drawn sample whole costs more than the
    // comparisons of same-named samples it would spare.
    bool checksumsAhead = false;

private:
    struct PadSettings
    {
        bool slotMarked[16] {};
        double panMin = 0, panMax = 0, volMin = 0, volMax = 0, relMin = 0, relMax = 0;
    };

    // The pad's flags and ranges as the tree holds them now. All pads' are copied, with the
    // writers' settings, in one visit to the message thread whenever the tree has changed
    // since the last.
    PadSettings readPadSettings (int pad);
    // Fills the sample's length into GenParams; false when no reader opens it.
    bool measureSample (const juce::File& sample);
    void markUsedThrough (int slot, std::vector<int>& nextSampleIndex, int& foldersUsedUp);
    static void reshuffle (juce::Array<juce::File>& list);

    // Has the slot's next few samples measured, and their checksums read when they are wanted,
    // while the kit goes on.
    void measureAhead (int slot, int next);

    const SettingsChanges& settingsChanges;
    RunHelpers& helpers;
    SampleMeasurements& measurements;
    juce::int64 copiedAtChange = -1; // the count the copies below were made at; -1: none
    juce::ValueTree padWriterSettings;
    std::array<PadSettings, 16> padSettings;

    JUCE_DECLARE_NON_COPYABLE (ParameterFunctions)
};
