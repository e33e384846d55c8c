#include "engine/ScanThread.h"

#include "engine/EditRun.h"
#include "engine/TreeAccess.h"
#include "model/PathSafety.h"
#include "model/RegularFile.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"

ScanThread::ScanThread()
    : juce::Thread ("Beatloom Process")
{
}

ScanThread::~ScanThread()
{
    stopAndWait();
    kitAssembly.reset();
    paramFunctions.reset();
}

void ScanThread::stopAndWait()
{
    signalThreadShouldExit();

    // The kit in hand is finished first, which can take a while with large samples; killing
    // the thread mid-write would corrupt the file it is writing. Nothing is dispatched while
    // waiting, so the settings tree holds still for the run's last reads (see TreeAccess).
    waitForThreadToExit (-1);
}

void ScanThread::associateVT (juce::ValueTree& tree, const juce::File& appDataFolderToUse)
{
    abletonInstrumentBase = juce::File ("/").getChildFile ("Ableton/User Library/Presets/Instruments/Drum Rack");
    abletonSampleBase = juce::File ("/").getChildFile ("Ableton/User Library/Samples");

    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    abletonFullInstrumentBase = RunSetup::liveDrumRackFolder();
    abletonFullSampleBase = music.getChildFile ("Ableton/User Library/Samples");

    {
        const juce::ScopedLock sl (kitFolderLock);
        liveKitFolder = abletonFullInstrumentBase;
        liveSampleFolder = abletonFullSampleBase;
    }

    appDataTree = tree;
    settingsChanges = std::make_unique<SettingsChanges> (appDataTree);
    presetTree = appDataTree.getChildWithName (iPreset);
    optionsTree = presetTree.getChildWithName (iOptions);

    appDataFolder = appDataFolderToUse != juce::File()
                        ? appDataFolderToUse
                        : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Fernhollow").getChildFile ("Beatloom");

    leftoverNotes = std::make_shared<LeftoverNotes> (appDataFolder);
    templatesFolder = appDataFolder.getChildFile ("Templates");

    if (! templatesFolder.exists())
        templatesFolder.createDirectory();

    logFile = appDataFolder.getChildFile ("log.txt");

    if (! logFile.existsAsFile())
        logFile.create();

    logger = std::make_shared<NuLogger> (logFile);
    setup = std::make_unique<RunSetup> (presetTree, templatesFolder, logger);
    pipeline = std::make_unique<KitPipeline> (logger, report);

    wordListFile = appDataFolder.getChildFile ("wordList.txt");
    // Ten thousand times any real list; a longer one is read as missing.
    wordList = std::make_shared<const WordList> (WordList::parse (RegularFile::readText (wordListFile,
                                                                                         (juce::int64) 16 << 20)));

    mpcOutputPathValue.referTo (optionsTree.getPropertyAsValue (iMpcOutputPath, nullptr));
    collectionNameValue.referTo (optionsTree.getPropertyAsValue (iCollectionName, nullptr));
    mpcEnableValue.referTo (optionsTree.getPropertyAsValue (iMpcEnable, nullptr));
    speedrumEnableValue.referTo (optionsTree.getPropertyAsValue (iSpeedrumEnable, nullptr));
    talDrumEnableValue.referTo (optionsTree.getPropertyAsValue (iTalDrumEnable, nullptr));
    sitalaEnableValue.referTo (optionsTree.getPropertyAsValue (iSitalaEnable, nullptr));
    liveEnableValue.referTo (optionsTree.getPropertyAsValue (iLiveEnable, nullptr));
    exportTotalValue.referTo (optionsTree.getPropertyAsValue (iExportTotal, nullptr));

    const juce::ScopedLock sl (kitFolderLock);
    mpcKitFolder = SettingsValue::toFile (mpcOutputPathValue.getValue());
}

void ScanThread::run()
{
    while (! threadShouldExit())
    {
        if (startRequested.load())
        {
            // Going before the request is taken, so that no moment reads as idle; a stop
            // made while idle never stops this run, one made from here on does.
            runGoing = true;
            stopRequested = false;

            if (startRequested.exchange (false))
            {
                lastRunClosed = false;
                runGuarded();
                ++runsFinished;
            }

            runGoing = false;
        }

        wait (10);
    }
}

bool ScanThread::requestStart()
{
    if (isRunGoing())
        return false;

    startRequested = true;
    return true;
}

void ScanThread::requestStop()
{
    if (startRequested.exchange (false))
        return;

    if (runGoing.load())
        stopRequested = true;
}

void ScanThread::runGuarded()
{
    // juce::Thread swallows what escapes run(): the worker would end silently and no
    // start request would ever be served again.
    juce::String failure;

    try
    {
        helpers = std::make_unique<RunHelpers> (StopCheck ([this] { return stopRequested.load() || threadShouldExit(); }),
                                                beforeHelperWork, leftoverNotes);

        // Whatever this run's settings: a killed run's temporaries lie where its own settings put them.
        leftoverNotes->sweepEnded();
        createAllPresets();
        endRunHelpers();
        return;
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    catch (...)
    {
        failure = "unknown error";
    }

    try
    {
        pipeline->finishRest();
        logger->write (">> The run was ended by an error: " + failure, true);
        closeRun (SettingsValue::toInt (readOption (iProcessingPanelID)) == 2 ? " PRESETS EDITED!"
                                                                              : " PRESETS CREATED!",
                  RunReport::RunEnd::byError);
    }
    catch (...)
    {
        stopRequested = false;
    }

    endRunHelpers();
}

void ScanThread::endRunHelpers()
{
    // Whatever holds on to the helpers goes first.
    pipeline->clear();
    kitAssembly.reset();
    paramFunctions.reset();
    helpers.reset();
}

juce::var ScanThread::readValue (juce::Value& value)
{
    juce::var result;
    TreeAccess::run ([&] { result = value.getValue(); });
    return result;
}

juce::var ScanThread::readOption (const juce::Identifier& option)
{
    juce::var result;
    TreeAccess::run ([&] { result = optionsTree.getProperty (option); });
    return result;
}

bool ScanThread::stopTest()
{
    if (threadShouldExit())
        stopRequested = true;

    return stopRequested;
}

juce::File ScanThread::getMpcKitFolder() const
{
    const juce::ScopedLock sl (kitFolderLock);
    return mpcKitFolder;
}

juce::File ScanThread::getLiveKitFolder() const
{
    const juce::ScopedLock sl (kitFolderLock);
    return liveKitFolder;
}

juce::File ScanThread::getLiveSampleFolder() const
{
    const juce::ScopedLock sl (kitFolderLock);
    return liveSampleFolder;
}

std::vector<RunSetup::Format> ScanThread::templateFormats()
{
    return { { mpcParams, iMpc, iTemplateFolderMpc, iExtMpc, MpcData::formatName },
             { liveParams, iLive, iTemplateFolderLive, iExtLive, LiveData::formatName },
             { speedrumParams, iSpeedrum, iTemplateFolderSpeedrum, iExtSpeedrum, SpeedrumData::formatName },
             { talDrumParams, iTalDrum, iTemplateFolderTalDrum, iExtTalDrum, TalDrumData::formatName },
             { sitalaParams, iSitala, iTemplateFolderSitala, iExtSitala, SitalaData::formatName } };
}

void ScanThread::createAllPresets()
{
    // Read once for both the check and the run.
    bool flags[5] {};

    TreeAccess::run ([&]
    {
        flags[0] = SettingsValue::toFlag (mpcEnableValue.getValue());
        flags[1] = SettingsValue::toFlag (liveEnableValue.getValue());
        flags[2] = SettingsValue::toFlag (speedrumEnableValue.getValue());
        flags[3] = SettingsValue::toFlag (talDrumEnableValue.getValue());
        flags[4] = SettingsValue::toFlag (sitalaEnableValue.getValue());
    });

    auto formats = templateFormats();

    for (size_t i = 0; i < formats.size(); ++i)
        formats[i].params.enabled = flags[i];

    if (std::none_of (std::begin (flags), std::end (flags), [] (bool f) { return f; }))
    {
        logger->write ("No Output Files Selected", true);
        return;
    }

    for (auto& format : formats)
        if (format.params.enabled
             && ! setup->findTemplates (format.params, format.type, format.folder, juce::Identifier (format.ext)))
            return;

    logger->clear();
    setup->writeHeader ({ abletonInstrumentBase, abletonSampleBase, abletonFullInstrumentBase, abletonFullSampleBase,
                          appDataFolder, wordListFile },
                        formats);
    setup->setDefaultExportFolders (formats);

    logger->write ("Folder Scans Start", false);

    if (sampleLists == nullptr)
        sampleLists = std::make_shared<std::vector<juce::Array<juce::File>>>();

    if (genParams == nullptr)
        genParams = std::make_shared<GenParams>();

    setup->scanFolders (folderPaths, *sampleLists);

    nextSampleIndex.assign (sampleLists->size(), 0);
    folderUsedThrough.assign (sampleLists->size(), 0);
    foldersUsedUp = 0;

    kitAssembly.reset();
    paramFunctions.reset();
    paramFunctions = std::make_unique<ParameterFunctions> (appDataTree, logger, genParams, sampleLists,
                                                           wordList, folderUsedThrough, *settingsChanges, *helpers);

    logger->write ("Used Counters Reset", false);
    logger->write ("Starting Export", false);
    logger->divider (false);
    kitsStarted = 0;
    report.clear();

    juce::String closingWord (" PRESETS EDITED!");
    const auto panelId = SettingsValue::toInt (readOption (iProcessingPanelID));

    // An edit run whose source folder is unusable or holds nothing to edit, and a create run
    // without samples, end without a closing line.
    if (panelId == 2)
    {
        EditRun editRun (logger, appDataTree, genParams, *paramFunctions, [this] (int pad) { return drawPad (pad); },
                         report, kitsStarted, [this] { return stopTest(); }, *helpers);

        if (! editRun.run (SettingsValue::toFile (readOption (iSourceDirectory)),
                           [this] (const std::array<int, 5>& counts) { return editTotal = publishCounts (counts); }))
            return;
    }

    if (panelId == 1)
    {
        // Kits with sixteen empty pads are no kits.
        if (! setup->anyPadHasSample (*sampleLists))
        {
            logger->write ("No samples: load folders on the FOLDERS page and assign them to pads", true);
            return;
        }

        logger->write ("Create Mode", false);
        runCreateLoop();
        closingWord = " PRESETS CREATED!";
    }

    closeRun (closingWord);
}

bool ScanThread::drawPad (int pad)
{
    return paramFunctions->calculateParams (pad, candidateSlots, nextSampleIndex, foldersUsedUp);
}

ScanThread::KitResult ScanThread::makeKit()
{
    ++kitsStarted;
    return kitAssembly->makeKit();
}

ScanThread::KitResult ScanThread::makeKitUnlessInterrupted()
{
    try
    {
        return makeKit();
    }
    catch (const StopCheck::Interrupted&)
    {
        pipeline->finishAll();
        logger->write (">> The kit in hand was abandoned by the stop: none of its files were kept", true);
        return KitResult::interrupted;
    }
}

void ScanThread::runCreateLoop()
{
    // The kit-level "Filename " line holds the name of the kit saved before: a run's first kit,
    // in a collection of its own, is not to be named after an earlier run's last.
    genParams->outputName = {};

    kitAssembly = std::make_unique<KitAssembly> (*setup,
                                                 KitAssembly::Formats { mpcParams, liveParams, speedrumParams,
                                                                        talDrumParams, sitalaParams },
                                                 KitAssembly::LiveBases { abletonFullInstrumentBase,
                                                                          abletonFullSampleBase },
                                                 logger, genParams, *paramFunctions,
                                                 [this] (int pad) { return drawPad (pad); },
                                                 appDataTree, *settingsChanges, *pipeline, *helpers);

    const auto slots = (int) sampleLists->size();

    if (SettingsValue::toInt64 (readValue (exportTotalValue)) < 0)
    {
        logger->write ("Running All Mode", false);

        // An open-ended run also ends once it can make no further progress: after a kit
        // that got no sample at all, or when the templates keep failing their checks.
        int abandonedInARow = 0;
        const auto abandonLimit = templateRetryLimit();

        while (foldersUsedUp < slots)
        {
            const auto result = makeKitUnlessInterrupted();
            countUnsavedKit (result);

            if (stopTest() || result == KitResult::withoutSamples)
                break;

            abandonedInARow = result == KitResult::abandoned ? abandonedInARow + 1 : 0;

            if (abandonedInARow >= abandonLimit)
                break;
        }

        pipeline->finishAll();
        return;
    }

    logger->write ("Running Fixed Mode", false);

    for (juce::int64 position = 0; ! stopTest() && position < SettingsValue::toInt64 (readValue (exportTotalValue)); ++position)
    {
        if (foldersUsedUp >= slots)
            break;

        const auto result = makeKitUnlessInterrupted();
        countUnsavedKit (result);

        // A kit without any sample: every sample its pads could take has been passed over.
        if (stopTest() || result == KitResult::withoutSamples)
            break;
    }

    pipeline->finishAll();
}

void ScanThread::countUnsavedKit (KitResult result)
{
    // A saved kit is counted once it is finished; one the stop interrupted is no shortfall.
    if (result == KitResult::saved || result == KitResult::interrupted)
        return;

    pipeline->finishAll();
    report.addShortfall ("kit", "not written", kitAssembly->failure());
}

int ScanThread::templateRetryLimit()
{
    // Enough kits for every cycle to come round once; a random draw gets several tries
    // per template before the run gives up on it.
    int limit = 1;

    for (const auto& format : templateFormats())
        if (format.params.enabled && format.params.mode >= 2)
            limit += format.params.mode == 3 ? 8 * format.params.count : format.params.count;

    return limit;
}

int ScanThread::findNumberOfFiles (const juce::File& folder)
{
    return publishCounts (EditRun::countPresets (folder));
}

int ScanThread::publishCounts (const std::array<int, 5>& counts)
{
    auto formats = templateFormats();
    int total = 0;

    for (size_t i = 0; i < formats.size(); ++i)
    {
        formats[i].params.editCount = counts[i];
        total += counts[i];
    }

    return total;
}

void ScanThread::closeRun (const juce::String& closingWord, RunReport::RunEnd end)
{
    juce::String mpcPath, collection;
    bool copyLive = false;

    TreeAccess::run ([&]
    {
        mpcPath = SettingsValue::toText (mpcOutputPathValue.getValue());
        collection = SettingsValue::toText (collectionNameValue.getValue());
        copyLive = SettingsValue::toFlag (optionsTree.getProperty (iCopyLiveSamples));
    });

    {
        const juce::ScopedLock sl (kitFolderLock);
        const auto mpcFolder = SettingsValue::toFile (mpcPath);
        mpcKitFolder = mpcFolder == juce::File() ? juce::File() : PathSafety::childOf (mpcFolder, collection);
        liveKitFolder = PathSafety::childOf (abletonFullInstrumentBase, collection);
        liveSampleFolder = copyLive ? PathSafety::childOf (abletonFullSampleBase, collection) : abletonFullSampleBase;
    }

    if (end == RunReport::RunEnd::byItself && stopRequested)
        end = RunReport::RunEnd::byStop;

    const auto passedOver = paramFunctions == nullptr ? 0 : paramFunctions->passedOver;

    // The run's threads have ended when it says it has.
    endRunHelpers();
    report.writeClosingLines (*logger, closingWord, passedOver, end);
    stopRequested = false;
    lastRunClosed = true;
}
