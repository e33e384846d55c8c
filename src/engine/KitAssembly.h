#pragma once

#include "engine/GenParams.h"
#include "engine/KitPipeline.h"
#include "engine/ParameterFunctions.h"
#include "engine/RunHelpers.h"
#include "engine/RunSetup.h"
#include "engine/SettingsChanges.h"
#include "engine/TemplateParams.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// Makes the kits of a create run, one at a time: picks each format's template, runs the
// sixteen pads through the writers of the formats that are on, and saves the kit, which the
// pipeline then finishes. One object serves one run, on the worker thread.
class KitAssembly
{
public:
    struct Formats
    {
        TemplateParams& mpc;
        TemplateParams& live;
        TemplateParams& speedrum;
        TemplateParams& talDrum;
        TemplateParams& sitala;
    };

    // Where Live's kits and their samples go.
    struct LiveBases
    {
        juce::File instruments, samples;
    };

    // drawPad: fills the GenParams of the pad, or says that it stays empty.
    KitAssembly (const RunSetup& setup, Formats formats, LiveBases liveBases, std::shared_ptr<NuLogger> logger,
                 std::shared_ptr<GenParams> genParams, ParameterFunctions& paramFunctions,
                 std::function<bool (int pad)> drawPad, juce::ValueTree appDataTree,
                 const SettingsChanges& settingsChanges, KitPipeline& pipeline, RunHelpers& helpers);

    enum class KitResult { saved, withoutSamples, abandoned, interrupted };

    // Makes one kit; a saved kit is on its way in the pipeline. What ends a kit half way
    // (StopCheck::Interrupted, an error) is thrown once the kit has left nothing behind.
    KitResult makeKit();

    // Why the last kit was not saved.
    const juce::String& failure() const  { return kitFailure; }

private:
    // What one kit reads of the settings tree, copied apart from it.
    struct KitSettings
    {
        juce::ValueTree writers;   // see WriterContract::copySettings
        juce::ValueTree templates;
        juce::int64 copiedAtChange = -1; // see SettingsChanges; -1 before the run's first kit
    };

    const KitSettings& readKitSettings();

    // The pads and the save of a kit whose writers are prepared; a saved kit's writers go to
    // the pipeline.
    KitResult assembleKit (std::unique_ptr<KitWriters>& writers, const juce::ValueTree& kitOptions);

    template <typename Writer> bool prepareWriter (std::unique_ptr<Writer>& writer, TemplateParams& params,
                                                   const KitSettings& kit, const juce::Identifier& exportOption);
    KitResult abandonKit (const TemplateParams& params, const juce::String& formatName);
    juce::String drawKitName() const;
    void logPadValues();

    const RunSetup& setup;
    const Formats formats;
    const LiveBases liveBases;
    const std::shared_ptr<NuLogger> logger;
    const std::shared_ptr<GenParams> genParams;
    ParameterFunctions& paramFunctions;
    const std::function<bool (int)> drawPad;
    juce::ValueTree appDataTree, templatesTree;
    const SettingsChanges& settingsChanges;
    KitPipeline& pipeline;
    RunHelpers& helpers;

    // The last kit's, kept for the next kit while the settings do not change.
    KitSettings kitSettings;

    juce::String kitFailure;
};
