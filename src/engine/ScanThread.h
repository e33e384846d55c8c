#pragma once

#include "engine/GenParams.h"
#include "engine/ParameterFunctions.h"
#include "engine/SettingsChanges.h"
#include "engine/TemplateParams.h"
#include "engine/WordList.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <deque>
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
    bool runTemplate (TemplateParams& params, const juce::Identifier& type,
                      juce::Identifier folder, juce::Identifier ext);
    // templates: the kit's copy of the TEMPLATES node.
    void setCurrentTemplate (TemplateParams& params, const juce::ValueTree& templates);
    enum class KitResult { saved, withoutSamples, abandoned };
    // Virtual so that a test can make one kit fail the way an exhausted machine would.
    virtual KitResult createPreset (int);
    int findNumberOfFiles (const juce::File& folder);
    void editLoop (juce::Array<juce::File>& files, int type);
    bool editLoop (juce::File file, int& type); // whether the preset was edited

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
    juce::ValueTree presetTree, paramsTree, panTree, volTree, relTree, optionsTree, foldersTree, templatesTree;
    std::shared_ptr<const WordList> wordList = std::make_shared<const WordList>();
    juce::File abletonInstrumentBase, abletonSampleBase, appDataFolder, wordListFile, logFile;
    juce::File abletonFullInstrumentBase, abletonFullSampleBase, templatesFolder;
    juce::Value mpcOutputPathValue, mpcEnableValue, speedrumOutputPathValue, speedrumEnableValue,
                talDrumOutputPathValue, talDrumEnableValue, sitalaOutputPathValue, sitalaEnableValue,
                exportTotalValue, collectionNameValue, liveEnableValue;
    std::unique_ptr<ParameterFunctions> paramFunctions;
    std::unique_ptr<SettingsChanges> settingsChanges; // of appDataTree, from associateVT
    std::shared_ptr<std::vector<juce::Array<juce::File>>> sampleLists;
    juce::Array<juce::File> folderPaths;
    int foldersUsedUp = 0;

    static juce::String headerTime (const juce::Time& time);

    // Where a format's kits go while its export folder is not set: the user's Documents,
    // "Beatloom Output", then the format's own folder. Invalid for another option.
    static juce::File defaultExportFolder (const juce::Identifier& exportOption);

    // Where Live's kits go: the drum-rack folder of the Live user library in the user's Music
    // folder; each run writes into its collection's folder there.
    static juce::File liveDrumRackFolder();

private:
    struct TemplateFormat
    {
        TemplateParams& params;
        const juce::Identifier& type;
        const juce::Identifier& folder;
        const juce::String& ext;
    };

    // What one kit reads of the settings tree, copied apart from it.
    struct KitSettings
    {
        juce::ValueTree writers;   // see WriterContract::copySettings
        juce::ValueTree templates;
        juce::int64 copiedAtChange = -1; // see SettingsChanges; -1 before the run's first kit
    };

    // The last kit's, kept for the next kit while the settings do not change.
    KitSettings kitSettings;
    const KitSettings& readKitSettings();

    std::vector<TemplateFormat> templateFormats();
    juce::var readValue (juce::Value& value);
    juce::var readOption (const juce::Identifier& option);
    bool stopTest();
    void runGuarded();
    void writeHeader();
    void setDefaultExportFolders();
    void scanFolders();
    void runCreateLoop();
    enum class RunEnd { byItself, byError };
    void closeRun (const juce::String& closingWord, RunEnd end = RunEnd::byItself);
    void kitEnded (KitResult result);
    void countKit (bool written, const juce::String& failure);
    juce::String formatName (const TemplateParams& params) const;
    KitResult abandonKit (const TemplateParams& params);
    juce::String templateDescription (const TemplateParams& params) const;
    juce::String drawKitName() const;
    int templateRetryLimit();
    void logPadValues();
    bool runEditBranch();
    static std::array<int, 5> countPresets (const juce::File& folder);
    int publishCounts (const std::array<int, 5>& counts);
    bool anyPadHasSample();
    template <typename Writer> bool editPreset (const juce::File& file);
    template <typename Writer> bool prepareWriter (std::unique_ptr<Writer>& writer, TemplateParams& params,
                                                   const KitSettings& kit,
                                                   const juce::Identifier& exportOption);

    // Why the kit in hand was not written.
    juce::String kitFailure;

    // The writers of one kit, one for each format that is on.
    struct KitWriters;

    // The last kits, oldest first, while their files reach the disk and the next kit begins.
    // A kit's lines and count come before any of the next kit's: the next kit's lines are held
    // meanwhile, and once that kit is saved too they are kept with the kit they follow. Two
    // kits at most are on their way, so that a kit is saved without waiting for the one before.
    struct PendingKit
    {
        std::unique_ptr<KitWriters> writers;
        NuLogger::Lines linesAfter; // the next kit's, up to its save, when it is pending too
    };

    static constexpr size_t mostPendingKits = 2;
    std::deque<PendingKit> pendingKits;
    void addPendingKit (std::unique_ptr<KitWriters> writers);
    void finishOldestPendingKit();
    void finishPendingKits();
    void finishPendingKitsIfSynced();
    juce::Array<juce::File> pendingPresets() const;

    // What this run did not make, counted per kind and reason in the order first met:
    // "2 kits not written: ...", "1 MPC kit not written: ...", "3 presets not edited: ...".
    struct Shortfall
    {
        juce::String what, outcome, reason;
        int count = 0;
    };

    std::vector<Shortfall> shortfalls;
    void addShortfall (const juce::String& what, const juce::String& outcome, const juce::String& reason);

    std::atomic<bool> runGoing { false };

    juce::CriticalSection kitFolderLock;
    juce::File mpcKitFolder, liveKitFolder, liveSampleFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanThread)
};
