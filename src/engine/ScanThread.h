#pragma once

#include "engine/GenParams.h"
#include "engine/KitAssembly.h"
#include "engine/KitPipeline.h"
#include "engine/ParameterFunctions.h"
#include "engine/RunReport.h"
#include "engine/RunSetup.h"
#include "engine/SettingsChanges.h"
#include "engine/TemplateParams.h"
#include "engine/WordList.h"
#include "model/LeftoverNotes.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The one worker: waits for start requests and performs one processing run per request,
// creating kits from the folder slots or re-randomising existing presets.
class ScanThread : public juce::Thread
{
public:
    ScanThread();
    ~ScanThread() override;

    // Binds the worker to the settings tree and the application-data folder (by default
    // <Documents>/Fernhollow/Beatloom). Call once on the message thread before starting.
    void associateVT (juce::ValueTree& tree, const juce::File& appDataFolderToUse = {});

    void run() override;

    // Asks the thread to exit and waits for it to end, however long the kit in hand takes;
    // a run treats the request as a stop request. The thread is never killed. Called by the
    // owner on the message thread, which dispatches nothing meanwhile.
    void stopAndWait();

    // START!: asks for a run unless one is asked for or going; false when refused.
    bool requestStart();

    // STOP!: cancels a start the thread has not taken yet, else stops the run going.
    void requestStop();

    // From an accepted start request until its run has returned.
    bool isRunGoing() const { return startRequested.load() || runGoing.load(); }

    void createAllPresets();

    using KitResult = KitAssembly::KitResult;

    // One kit of a create run. Virtual so that a test can make one kit fail the way an
    // exhausted machine would.
    virtual KitResult makeKit();

    // Counts the presets of the folder per format for the processing page; their total.
    int findNumberOfFiles (const juce::File& folder);

    juce::File getMpcKitFolder() const;
    juce::File getLiveKitFolder() const;
    juce::File getLiveSampleFolder() const;

    std::shared_ptr<NuLogger> logger;
    int editTotal = 0;
    TemplateParams mpcParams, liveParams, speedrumParams, talDrumParams, sitalaParams;
    juce::ValueTree appDataTree;
    std::atomic<bool> startRequested { false };
    std::atomic<bool> stopRequested { false };
    std::atomic<int> kitCount { 0 };       // kits written (create) or presets edited (edit)
    std::atomic<int> kitsStarted { 0 };     // kits or presets begun in the current run
    std::atomic<int> runsFinished { 0 };   // runs that have returned, however they ended
    std::atomic<bool> lastRunClosed { false }; // the latest run reached its closing line
    std::vector<int> nextSampleIndex;
    std::vector<int> folderUsedThrough;
    juce::Array<int> candidateSlots;
    std::shared_ptr<GenParams> genParams;
    juce::ValueTree presetTree, optionsTree;
    std::shared_ptr<const WordList> wordList = std::make_shared<const WordList>();
    juce::File abletonInstrumentBase, abletonSampleBase, appDataFolder, wordListFile, logFile;
    juce::File abletonFullInstrumentBase, abletonFullSampleBase, templatesFolder;
    juce::Value mpcOutputPathValue, mpcEnableValue, speedrumEnableValue, talDrumEnableValue, sitalaEnableValue,
                exportTotalValue, collectionNameValue, liveEnableValue;
    std::unique_ptr<ParameterFunctions> paramFunctions;
    std::unique_ptr<SettingsChanges> settingsChanges; // of appDataTree, from associateVT
    std::shared_ptr<std::vector<juce::Array<juce::File>>> sampleLists;
    juce::Array<juce::File> folderPaths;
    int foldersUsedUp = 0;

    // Runs before every job of a run's helper threads; a test makes one throw here.
    RunHelpers::BeforeWork beforeHelperWork;

private:
    std::vector<RunSetup::Format> templateFormats();
    juce::var readValue (juce::Value& value);
    juce::var readOption (const juce::Identifier& option);
    bool stopTest();
    void runGuarded();
    void runCreateLoop();
    KitResult makeKitUnlessInterrupted();
    void endRunHelpers();
    bool drawPad (int pad); // whether the pad stays empty
    void closeRun (const juce::String& closingWord, RunReport::RunEnd end = RunReport::RunEnd::byItself);

    // Counts a kit that was not saved, after the kits before it.
    void countUnsavedKit (KitResult result);
    int templateRetryLimit();
    int publishCounts (const std::array<int, 5>& counts);

    std::unique_ptr<RunSetup> setup;          // from associateVT
    RunReport report { kitCount };
    std::unique_ptr<KitPipeline> pipeline;    // from associateVT
    std::unique_ptr<KitAssembly> kitAssembly; // of a create run
    std::unique_ptr<RunHelpers> helpers;      // of the run going
    std::shared_ptr<LeftoverNotes> leftoverNotes = std::make_shared<LeftoverNotes>(); // from associateVT

    std::atomic<bool> runGoing { false };

    juce::CriticalSection kitFolderLock;
    juce::File mpcKitFolder, liveKitFolder, liveSampleFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanThread)
};
