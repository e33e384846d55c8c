#include "engine/ScanThread.h"

#include "engine/TreeAccess.h"
#include "model/FileSearch.h"
#include "model/PathSafety.h"
#include "model/RegularFile.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "writers/LiveData.h"
#include "writers/MpcData.h"
#include "writers/SitalaData.h"
#include "writers/SpeedrumData.h"
#include "writers/TalDrumData.h"

#include <random>

namespace
{
    // A slot folder of such a path is walked by its bytes alone: its samples are counted as
    // names this system cannot read, and never listed (see FileSearch).
    juce::File slotFolderFromSetting (const juce::var& value)
    {
        const auto text = SettingsValue::toText (value);

        if (juce::File::isAbsolutePath (text) && ! PathSafety::isHeldAsText (text.toRawUTF8()))
            return juce::File::createFileWithoutCheckingPath (text);

        return SettingsValue::toFile (value);
    }

    void prepareContract (WriterContract& contract, const juce::ValueTree& settings,
                          const std::shared_ptr<NuLogger>& logger, const std::shared_ptr<GenParams>& params)
    {
        contract.useSettings (settings);
        contract.logger = logger;
        contract.params = params;
    }

    // Where the writers' interfaces differ; each is driven by its own type.
    void initWriter (MpcData& w)       { w.init(); }
    void initWriter (LiveData& w)      { w.init(); }
    void initWriter (SpeedrumData&)    {}
    void initWriter (TalDrumData& w)   { w.init(); }
    void initWriter (SitalaData& w)    { w.init(); }

    void writePad (MpcData& w, juce::ValueTree& options, int)       { w.setParameters (options); }
    void writePad (LiveData& w, juce::ValueTree&, int)              { w.setParameters(); }
    void writePad (SpeedrumData& w, juce::ValueTree& options, int pad) { w.setParameters (options, pad); }
    void writePad (TalDrumData& w, juce::ValueTree& options, int)   { w.setParameters (options); }

    void nextPad (MpcData& w)          { w.nextPad(); }
    void nextPad (LiveData& w)         { w.nextPad(); }
    void nextPad (SpeedrumData&)       {}
    void nextPad (TalDrumData& w)      { w.nextPad(); }

    void finish (MpcData& w)           { w.save(); }
    void finish (LiveData& w)          { w.removePads(); w.save (true); }
    void finish (SpeedrumData& w)      { w.save(); }
    void finish (TalDrumData& w)       { w.save(); }

    // Every writer of the kit takes the settings read with the pad in hand.
    template <typename... Writers>
    void useSettings (const juce::ValueTree& settings, Writers*... writers)
    {
        ((writers != nullptr ? writers->contract.useSettings (settings) : void()), ...);
    }

    void prepareCreate (WriterContract& contract, const juce::ValueTree& settings,
                        const std::shared_ptr<NuLogger>& logger, const std::shared_ptr<GenParams>& params,
                        const juce::Identifier& exportOption)
    {
        prepareContract (contract, settings, logger, params);
        contract.mode = WriterContract::createMode;
        contract.collection = SettingsValue::toText (contract.options.getProperty (iCollectionName));

        if (exportOption.isValid())
            contract.exportFolder = SettingsValue::toFile (contract.options.getProperty (exportOption));
    }
}

ScanThread::ScanThread()
    : juce::Thread ("Beatloom Process")
{
}

struct ScanThread::KitWriters
{
    // Declared in the order the formats save; they go in the reverse one.
    std::unique_ptr<MpcData> mpc;
    std::unique_ptr<LiveData> live;
    std::unique_ptr<SpeedrumData> speedrum;
    std::unique_ptr<TalDrumData> talDrum;
    std::unique_ptr<SitalaData> sitala;

    juce::Array<WriterContract*> contracts() const
    {
        return { mpc != nullptr ? &mpc->contract : nullptr,
                 live != nullptr ? &live->contract : nullptr,
                 speedrum != nullptr ? &speedrum->contract : nullptr,
                 talDrum != nullptr ? &talDrum->contract : nullptr,
                 sitala != nullptr ? &sitala->contract : nullptr };
    }
};

ScanThread::~ScanThread()
{
    stopAndWait();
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
    abletonFullInstrumentBase = liveDrumRackFolder();
    abletonFullSampleBase = music.getChildFile ("Ableton/User Library/Samples");

    {
        const juce::ScopedLock sl (kitFolderLock);
        liveKitFolder = abletonFullInstrumentBase;
        liveSampleFolder = abletonFullSampleBase;
    }

    appDataTree = tree;
    settingsChanges = std::make_unique<SettingsChanges> (appDataTree);
    presetTree = appDataTree.getChildWithName (iPreset);
    paramsTree = presetTree.getChildWithName (iParams);
    panTree = paramsTree.getChildWithName (iPan);
    volTree = paramsTree.getChildWithName (iVol);
    relTree = paramsTree.getChildWithName (iRel);
    optionsTree = presetTree.getChildWithName (iOptions);
    foldersTree = presetTree.getChildWithName (iFolders);
    templatesTree = presetTree.getChildWithName (iTemplates);

    appDataFolder = appDataFolderToUse != juce::File()
                        ? appDataFolderToUse
                        : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Fernhollow").getChildFile ("Beatloom");

    templatesFolder = appDataFolder.getChildFile ("Templates");

    if (! templatesFolder.exists())
        templatesFolder.createDirectory();

    logFile = appDataFolder.getChildFile ("log.txt");

    if (! logFile.existsAsFile())
        logFile.create();

    logger = std::make_shared<NuLogger> (logFile);

    wordListFile = appDataFolder.getChildFile ("wordList.txt");
    // Ten thousand times any real list; a longer one is read as missing.
    wordList = std::make_shared<const WordList> (WordList::parse (RegularFile::readText (wordListFile,
                                                                                         (juce::int64) 16 << 20)));

    mpcOutputPathValue.referTo (optionsTree.getPropertyAsValue (iMpcOutputPath, nullptr));
    speedrumOutputPathValue.referTo (optionsTree.getPropertyAsValue (iSpeedrumOutputPath, nullptr));
    talDrumOutputPathValue.referTo (optionsTree.getPropertyAsValue (iTalDrumOutputPath, nullptr));
    sitalaOutputPathValue.referTo (optionsTree.getPropertyAsValue (iSitalaOutputPath, nullptr));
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

juce::String ScanThread::headerTime (const juce::Time& time)
{
    return juce::String (time.getDayOfMonth()) + " " + time.getMonthName (true) + " " + juce::String (time.getYear())
         + " " + juce::String (time.getHoursInAmPmFormat()) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2)
         + ":" + juce::String (time.getSeconds()).paddedLeft ('0', 2) + (time.isAfternoon() ? "pm" : "am");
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
        createAllPresets();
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
        finishPendingKits();
        logger->write (">> The run was ended by an error: " + failure, true);
        closeRun (SettingsValue::toInt (readOption (iProcessingPanelID)) == 2 ? " PRESETS EDITED!"
                                                                              : " PRESETS CREATED!",
                  RunEnd::byError);
    }
    catch (...)
    {
        stopRequested = false;
        pendingKits.clear();
        logger->endHold();
        paramFunctions.reset();
    }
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

std::vector<ScanThread::TemplateFormat> ScanThread::templateFormats()
{
    return { { mpcParams, iMpc, iTemplateFolderMpc, iExtMpc },
             { liveParams, iLive, iTemplateFolderLive, iExtLive },
             { speedrumParams, iSpeedrum, iTemplateFolderSpeedrum, iExtSpeedrum },
             { talDrumParams, iTalDrum, iTemplateFolderTalDrum, iExtTalDrum },
             { sitalaParams, iSitala, iTemplateFolderSitala, iExtSitala } };
}

bool ScanThread::runTemplate (TemplateParams& params, const juce::Identifier& type,
                              juce::Identifier folder, juce::Identifier ext)
{
    params.index = 0;
    params.type = type;
    params.folder = folder;
    params.ext = ext;

    juce::String singleName;

    TreeAccess::run ([&]
    {
        const auto node = templatesTree.getChildWithName (type);
        params.mode = SettingsValue::toInt (node.getProperty (iMode));
        singleName = SettingsValue::toText (node.getProperty (iName));
    });

    params.templates.clearQuick();
    const auto formatFolder = templatesFolder.getChildFile (folder.toString());

    if (params.mode < 2)
    {
        // No name: the format's last template was deleted.
        if (singleName.isNotEmpty())
            params.templates.add (PathSafety::descendantOf (formatFolder, singleName));
    }
    else
    {
        params.templates = FileSearch::findFiles (formatFolder, { ext.toString() }, true);

        if (params.templates.size() < 2)
            params.mode = 1;
    }

    params.count = params.templates.size();

    if (params.count < 1)
    {
        logger->write (">> No Templates Found for " + folder.toString(), true);
        return false;
    }

    return true;
}

void ScanThread::setCurrentTemplate (TemplateParams& params, const juce::ValueTree& templates)
{
    if (params.mode == 3)
    {
        params.index = juce::Random::getSystemRandom().nextInt (params.count);
        params.current = params.templates[params.index];
    }
    else if (params.mode == 2)
    {
        params.current = params.templates[params.index];

        if (++params.index >= params.count)
            params.index = 0;
    }
    else
    {
        params.name = SettingsValue::toText (templates.getChildWithName (params.type).getProperty (iName));

        // A name can only pick a file inside the format's own template folder, in a sub-folder
        // by its path relative to that folder.
        params.current = PathSafety::descendantOf (templatesFolder.getChildFile (params.folder.toString()),
                                                   params.name);
    }
}

juce::String ScanThread::templateDescription (const TemplateParams& params) const
{
    if (! params.enabled)
        return {};

    if (params.mode == 2 || params.mode == 3)
        return juce::String (params.mode == 2 ? "cycle of " : "random of ") + juce::String (params.count)
             + " templates in " + params.folder.toString();

    return params.templates.isEmpty() ? juce::String() : params.templates.getFirst().getFileName();
}

void ScanThread::writeHeader()
{
    juce::String mpcPath, speedrumPath, talDrumPath, sitalaPath, collection, total;

    TreeAccess::run ([&]
    {
        mpcPath = SettingsValue::toText (mpcOutputPathValue.getValue());
        speedrumPath = SettingsValue::toText (speedrumOutputPathValue.getValue());
        talDrumPath = SettingsValue::toText (talDrumOutputPathValue.getValue());
        sitalaPath = SettingsValue::toText (sitalaOutputPathValue.getValue());
        collection = SettingsValue::toText (collectionNameValue.getValue());
        total = SettingsValue::toText (exportTotalValue.getValue());
    });

    logger->divider (true);
    logger->write (headerTime (juce::Time::getCurrentTime()), true);
    logger->divider (true);
    logger->write ("Ableton Instrument Base: " + abletonInstrumentBase.getFullPathName(), false);
    logger->write ("Ableton Sample Base: " + abletonSampleBase.getFullPathName(), false);
    logger->write ("Ableton Full Instrument Base: " + abletonFullInstrumentBase.getFullPathName(), true);
    logger->write ("Ableton Full Sample Base: " + abletonFullSampleBase.getFullPathName(), true);
    logger->write ("MPC Export Folder: " + mpcPath, true);
    logger->write ("Speedrum Export Folder: " + speedrumPath, true);
    logger->write ("TAL-Drum Export Folder: " + talDrumPath, true);
    logger->write ("Sitali Export Folder: " + sitalaPath, true);
    logger->divider (false);
    logger->write ("App Data Folder: " + appDataFolder.getFullPathName(), false);
    logger->write ("MPC Template: " + templateDescription (mpcParams), false);
    logger->write ("Speedrum Template: " + templateDescription (speedrumParams), false);
    logger->write ("TAL-Drum Template: " + templateDescription (talDrumParams), false);
    logger->write ("Sitali Template: " + templateDescription (sitalaParams), false);
    logger->write ("Live Template: " + templateDescription (liveParams), false);
    logger->write ("Collection Name: " + collection, false);
    logger->write ("Export Total: " + total, false);
    logger->write ("Words Path: " + wordListFile.getFullPathName(), false);
    logger->divider (false);
    logger->write ("Process Kits Started", false);
}

juce::File ScanThread::defaultExportFolder (const juce::Identifier& exportOption)
{
    const std::pair<const juce::Identifier&, const char*> folders[] = {
        { iMpcOutputPath, "MPC Programs" },
        { iSpeedrumOutputPath, "Speedrum Kits" },
        { iTalDrumOutputPath, "Tal-Drum Kits" },
        { iSitalaOutputPath, "Sitala Kits" },
    };

    for (const auto& [option, folder] : folders)
        if (option == exportOption)
            return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                       .getChildFile ("Beatloom Output").getChildFile (folder);

    return {};
}

juce::File ScanThread::liveDrumRackFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
               .getChildFile ("Ableton/User Library/Presets/Instruments/Drum Rack");
}

void ScanThread::setDefaultExportFolders()
{
    struct Format
    {
        const TemplateParams& params;
        const juce::Identifier& option;
    };

    const Format formats[] = {
        { mpcParams, iMpcOutputPath },
        { speedrumParams, iSpeedrumOutputPath },
        { talDrumParams, iTalDrumOutputPath },
        { sitalaParams, iSitalaOutputPath }
    };

    juce::StringArray lines;

    TreeAccess::run ([&]
    {
        for (const auto& format : formats)
        {
            if (! format.params.enabled)
                continue;

            const auto current = SettingsValue::toFile (optionsTree.getProperty (format.option));
            const auto fallback = defaultExportFolder (format.option);

            // The default folder is made by the first kit written into it, as the form shows.
            if (current != juce::File() && (current.exists() || current == fallback))
                continue;

            const auto used = fallback.getFullPathName();
            optionsTree.setProperty (format.option, used, nullptr);
            lines.add (formatName (format.params) + " Export Folder "
                       + (current == juce::File() ? "not set" : "not found") + " - kits go to " + used);
        }
    });

    // The header named the folder the user chose; the kits go elsewhere.
    for (const auto& line : lines)
        logger->write (line, true);
}

void ScanThread::scanFolders()
{
    folderPaths.clearQuick();

    TreeAccess::run ([&]
    {
        for (int slot = 0; slot < 16; ++slot)
            folderPaths.add (slotFolderFromSetting (foldersTree.getChild (slot).getProperty (iDirPath)));
    });

    while (folderPaths.size() < 16)
        folderPaths.add ({});

    sampleLists->clear();
    int found = 0, unreadableNames = 0;

    for (const auto& folder : folderPaths)
    {
        auto files = folder == juce::File() ? juce::Array<juce::File>()
                                            : FileSearch::findFiles (folder, { "wav", "aif", "aiff" }, true,
                                                                     unreadableNames);

        if (files.size() > 1)
        {
            std::random_device device ("/dev/urandom");
            std::mt19937 engine (device());
            std::shuffle (files.begin(), files.end(), engine);
        }

        found += files.size();
        sampleLists->push_back (std::move (files));
    }

    logger->write ("\nFolder Scan: " + juce::String (folderPaths.size()) + " Folders - found "
                       + juce::String (found) + " Audio Files\n", true);

    if (unreadableNames > 0)
        logger->write (unreadableNames == 1 ? juce::String ("1 file with a name this system cannot read was passed over")
                                            : juce::String (unreadableNames)
                                                  + " files with names this system cannot read were passed over", true);
}

bool ScanThread::anyPadHasSample()
{
    auto any = false;

    TreeAccess::run ([&]
    {
        for (int slot = 0; slot < 16 && ! any; ++slot)
        {
            if ((size_t) slot >= sampleLists->size() || (*sampleLists)[(size_t) slot].isEmpty())
                continue;

            const auto node = foldersTree.getChild (slot);

            for (int pad = 0; pad < 16 && ! any; ++pad)
                any = SettingsValue::toInt (node.getChild (pad).getProperty (iPadVal)) > 0;
        }
    });

    return any;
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
             && ! runTemplate (format.params, format.type, format.folder, juce::Identifier (format.ext)))
            return;

    logger->clear();
    writeHeader();
    setDefaultExportFolders();

    logger->write ("Folder Scans Start", false);

    if (sampleLists == nullptr)
        sampleLists = std::make_shared<std::vector<juce::Array<juce::File>>>();

    if (genParams == nullptr)
        genParams = std::make_shared<GenParams>();

    genParams->checksums = std::make_shared<SampleChecksums>();
    genParams->folderListings = std::make_shared<FolderListings>();
    genParams->deflater = std::make_shared<BackgroundDeflater>();
    scanFolders();

    nextSampleIndex.assign (sampleLists->size(), 0);
    folderUsedThrough.assign (sampleLists->size(), 0);
    foldersUsedUp = 0;

    paramFunctions.reset();
    paramFunctions = std::make_unique<ParameterFunctions> (appDataTree, logger, genParams, sampleLists,
                                                           wordList, folderUsedThrough, *settingsChanges);
    kitSettings = {};

    logger->write ("Used Counters Reset", false);
    logger->write ("Starting Export", false);
    logger->divider (false);
    kitCount = 0;
    kitsStarted = 0;
    shortfalls.clear();

    juce::String closingWord (" PRESETS EDITED!");
    const auto panelId = SettingsValue::toInt (readOption (iProcessingPanelID));

    // An edit run whose source folder is unusable or holds nothing to edit, and a create run
    // without samples, end without a closing line.
    if (panelId == 2 && ! runEditBranch())
        return;

    if (panelId == 1)
    {
        // Kits with sixteen empty pads are no kits.
        if (! anyPadHasSample())
        {
            logger->write ("No samples: load folders on the FOLDERS page and assign them to pads", true);
            return;
        }

        logger->write ("Create Mode", false);
        runCreateLoop();
        closingWord = " PRESETS CREATED!";
    }

    // Every kit is saved by now: the compression threads end with the run.
    genParams->deflater.reset();
    closeRun (closingWord);
}

void ScanThread::runCreateLoop()
{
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
            const auto result = createPreset (0);
            kitEnded (result);

            if (stopTest() || result == KitResult::withoutSamples)
                break;

            abandonedInARow = result == KitResult::abandoned ? abandonedInARow + 1 : 0;

            if (abandonedInARow >= abandonLimit)
                break;
        }

        finishPendingKits();
        return;
    }

    logger->write ("Running Fixed Mode", false);

    for (juce::int64 position = 0; ! stopTest() && position < SettingsValue::toInt64 (readValue (exportTotalValue)); ++position)
    {
        if (foldersUsedUp >= slots)
            break;

        const auto result = createPreset (0);
        kitEnded (result);

        // A kit without any sample: every sample its pads could take has been passed over.
        if (stopTest() || result == KitResult::withoutSamples)
            break;
    }

    finishPendingKits();
}

void ScanThread::kitEnded (KitResult result)
{
    // A saved kit is counted once it is finished.
    if (result == KitResult::saved)
        return;

    finishPendingKits();
    countKit (false, kitFailure);
}

void ScanThread::countKit (bool written, const juce::String& failure)
{
    if (written)
    {
        ++kitCount;
        return;
    }

    addShortfall ("kit", "not written", failure);
}

void ScanThread::addPendingKit (std::unique_ptr<KitWriters> writers)
{
    // The lines held since the kit before was saved come right after that kit's own.
    if (! pendingKits.empty())
        pendingKits.back().linesAfter = logger->endHold();

    pendingKits.push_back ({ std::move (writers), {} });
    logger->hold();
}

void ScanThread::finishOldestPendingKit()
{
    const auto kit = std::move (pendingKits.front());
    pendingKits.pop_front();
    auto laterLines = logger->endHold();
    const auto contracts = kit.writers->contracts();
    WriterContract::finishCommit (contracts);
    bool written = false;

    for (const auto* contract : contracts)
    {
        if (contract == nullptr)
            continue;

        if (contract->saved)
            written = true;
        else
            addShortfall (contract->formatName + " kit", "not written", contract->failure);
    }

    logger->write ("Kit Processed Succesfully", false);
    logger->divider (false);
    logger->divider (false);
    logger->write ({}, true);

    countKit (written, "no file of the kit could be saved");
    logger->writeLines (kit.linesAfter);

    // What came after the next kit's save still waits for that kit.
    if (pendingKits.empty())
        logger->writeLines (laterLines);
    else
        logger->hold (std::move (laterLines));
}

void ScanThread::finishPendingKits()
{
    while (! pendingKits.empty())
        finishOldestPendingKit();
}

void ScanThread::finishPendingKitsIfSynced()
{
    while (! pendingKits.empty() && WriterContract::commitSynced (pendingKits.front().writers->contracts()))
        finishOldestPendingKit();
}

juce::Array<juce::File> ScanThread::pendingPresets() const
{
    juce::Array<juce::File> presets;

    for (const auto& kit : pendingKits)
        for (const auto* contract : kit.writers->contracts())
            if (contract != nullptr && contract->heldTarget() != juce::File())
                presets.add (contract->heldTarget());

    return presets;
}

void ScanThread::addShortfall (const juce::String& what, const juce::String& outcome, const juce::String& reason)
{
    const auto known = std::find_if (shortfalls.begin(), shortfalls.end(), [&] (const Shortfall& s)
    {
        return s.what == what && s.outcome == outcome && s.reason == reason;
    });

    if (known != shortfalls.end())
        ++known->count;
    else
        shortfalls.push_back ({ what, outcome, reason, 1 });
}

void ScanThread::closeRun (const juce::String& closingWord, RunEnd end)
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

    // What counts toward the requested number but was not made is said so apart.
    for (const auto& s : shortfalls)
        logger->write ("\n" + juce::String (s.count) + " " + s.what + (s.count == 1 ? " " : "s ") + s.outcome + ": "
                           + s.reason, true);

    shortfalls.clear();

    if (const auto passedOver = paramFunctions == nullptr ? 0 : paramFunctions->passedOver; passedOver > 0)
        logger->write ("\n" + juce::String (passedOver) + (passedOver == 1 ? " file that could not be read was"
                                                                           : " files that could not be read were")
                           + " passed over", true);

    if (end == RunEnd::byError)
    {
        logger->write ("\nEnded by an error. " + juce::String (kitCount.load()) + closingWord, true);
        stopRequested = false;
    }
    else if (stopRequested)
    {
        logger->write ("\nManually Stopped. " + juce::String (kitCount.load()) + closingWord, true);
        stopRequested = false;
    }
    else
    {
        logger->write ("\n" + juce::String (kitCount.load()) + closingWord + "\n\n", true);
    }

    lastRunClosed = true;

    paramFunctions.reset();
}

juce::String ScanThread::drawKitName() const
{
    const auto& words = paramFunctions->wordList;
    const auto n = words->size();

    if (n == 0)
        return {};

    if (n == 1)
        return PathSafety::safeComponent ((*words)[0]).trim();

    auto& random = juce::Random::getSystemRandom();
    const auto i = random.nextInt (n);
    auto j = random.nextInt (n);

    while (j == i)
        j = random.nextInt (n);

    // An empty line of the list would leave a name ending in a space.
    return PathSafety::safeComponent ((*words)[i] + " " + (*words)[j]).trim();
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

template <typename Writer>
bool ScanThread::prepareWriter (std::unique_ptr<Writer>& writer, TemplateParams& params,
                                const KitSettings& kit, const juce::Identifier& exportOption)
{
    if (! params.enabled)
        return true;

    setCurrentTemplate (params, kit.templates);
    writer = std::make_unique<Writer>();
    prepareCreate (writer->contract, kit.writers, logger, genParams, exportOption);

    if constexpr (std::is_same_v<Writer, LiveData>)
    {
        writer->abletonFullInstrumentBase = abletonFullInstrumentBase;
        writer->abletonFullSampleBase = abletonFullSampleBase;
    }

    writer->load (params.current);
    initWriter (*writer);
    return writer->isValid();
}

juce::String ScanThread::formatName (const TemplateParams& params) const
{
    if (&params == &mpcParams)       return MpcData::formatName;
    if (&params == &liveParams)      return LiveData::formatName;
    if (&params == &speedrumParams)  return SpeedrumData::formatName;
    if (&params == &talDrumParams)   return TalDrumData::formatName;
    return SitalaData::formatName;
}

ScanThread::KitResult ScanThread::abandonKit (const TemplateParams& params)
{
    kitFailure = "the " + formatName (params) + " template " + (params.current.existsAsFile() ? "is invalid" : "is missing");
    return KitResult::abandoned;
}

const ScanThread::KitSettings& ScanThread::readKitSettings()
{
    if (settingsChanges->unchangedSince (kitSettings.copiedAtChange))
        return kitSettings;

    // What the kit reads of the settings, taken in one visit to the message thread.
    TreeAccess::run ([&]
    {
        kitSettings.copiedAtChange = settingsChanges->count();
        kitSettings.writers = WriterContract::copySettings (appDataTree);
        kitSettings.templates = templatesTree.createCopy();
    });

    return kitSettings;
}

ScanThread::KitResult ScanThread::createPreset (int)
{
    ++kitsStarted;

    // Each pad then brings the writers the settings read with it.
    const auto& kit = readKitSettings();
    const auto kitOptions = kit.writers.getChildWithName (iPreset).getChildWithName (iOptions);

    auto writers = std::make_unique<KitWriters>();
    auto& [mpc, live, speedrum, talDrum, sitala] = *writers;

    // A template that fails its check drops the whole kit; the formats after it are not
    // prepared, so their template choice does not move.
    if (! prepareWriter (mpc, mpcParams, kit, iMpcOutputPath))                  return abandonKit (mpcParams);
    if (! prepareWriter (live, liveParams, kit, {}))                            return abandonKit (liveParams);
    if (! prepareWriter (speedrum, speedrumParams, kit, iSpeedrumOutputPath))   return abandonKit (speedrumParams);
    if (! prepareWriter (talDrum, talDrumParams, kit, iTalDrumOutputPath))      return abandonKit (talDrumParams);
    if (! prepareWriter (sitala, sitalaParams, kit, iSitalaOutputPath))         return abandonKit (sitalaParams);

    bool anySample = false;
    paramFunctions->checksumsAhead = sitala != nullptr;

    // A stop request waits for the kit in hand: a kit that has begun gets all its pads.
    for (int pad = 0; pad < 16; ++pad)
    {
        finishPendingKitsIfSynced();
        const auto empty = paramFunctions->calculateParams (pad, candidateSlots, nextSampleIndex, foldersUsedUp);

        // Sitala names every sample by its checksum: the sample is read for it while the pad
        // goes through the other formats.
        if (! empty && sitala != nullptr && genParams->checksums != nullptr)
            genParams->checksums->readAhead (genParams->sampleFile);

        logPadValues();

        if (empty)
        {
            if (speedrum != nullptr)
                speedrum->clearPad (pad);

            if (live != nullptr)
                live->markEmptyPad (pad);
        }
        else
        {
            anySample = true;
            const auto& padSettings = paramFunctions->writerSettings();
            useSettings (padSettings, mpc.get(), live.get(), speedrum.get(), talDrum.get(), sitala.get());
            auto options = padSettings.getChildWithName (iPreset).getChildWithName (iOptions);

            if (mpc != nullptr)       mpc->setParameters (options);
            if (live != nullptr)      live->setParameters();
            if (speedrum != nullptr)  speedrum->setParameters (options, pad);
            if (talDrum != nullptr)   talDrum->setParameters (options);
            if (sitala != nullptr)    sitala->setParameters (options);

            logger->write ("Pad " + juce::String (pad) + " Loop Complete", false);
            logger->divider (false);
        }

        if (mpc != nullptr)       mpc->nextPad();
        if (live != nullptr)      live->nextPad();
        if (talDrum != nullptr)   talDrum->nextPad();
        if (sitala != nullptr)    sitala->nextPad();
    }

    if (live != nullptr)
        live->removePads();

    logger->write ("All Pads Processed", false);
    logger->stars (false);
    logger->divider (false);

    if (! anySample)
    {
        kitFailure = "none of its samples could be read";
        return KitResult::withoutSamples;
    }

    genParams->randomKitName = drawKitName();

    logger->write ("Numeric: " + SettingsValue::toText (kitOptions.getProperty (iNumeric)), false);
    logger->write ("Random: " + SettingsValue::toText (kitOptions.getProperty (iRandomName)), false);
    logger->write ("Filename " + genParams->outputName, false);

    // This kit is numbered as if the presets of the kits still on their way lay under their
    // names already.
    while (pendingKits.size() >= mostPendingKits)
        finishOldestPendingKit();

    genParams->presetsOnTheirWay = pendingPresets();

    const auto contracts = writers->contracts();
    WriterContract::holdSaves (contracts);

    if (mpc != nullptr)       mpc->save();
    if (live != nullptr)      live->save (true);
    if (speedrum != nullptr)  speedrum->save();
    if (talDrum != nullptr)   talDrum->save();

    // Sitala's archive mostly waits for its samples' compression: what the kit wrote before
    // reaches the disk meanwhile.
    if (sitala != nullptr)
    {
        WriterContract::syncAhead (contracts);
        sitala->save();
    }

    WriterContract::beginCommit (contracts);
    addPendingKit (std::move (writers));
    return KitResult::saved;
}

void ScanThread::logPadValues()
{
    const auto& p = *genParams;

    logger->write ("Generated Parameters", false);
    logger->write ("Name " + p.sampleName, false);
    logger->write ("Filename " + p.sampleFileName, false);
    logger->write ("Source Path " + p.sampleFile.getFullPathName(), false);
    logger->write ("Pan " + juce::String (p.pan, 6), false);
    logger->write ("Vol " + juce::String (p.vol, 6), false);
    logger->write ("Rel " + juce::String (p.rel, 6), false);
    logger->write ("Finished Parameter Calcs", false);
}

std::array<int, 5> ScanThread::countPresets (const juce::File& folder)
{
    std::array<int, 5> counts {};

    if (folder.isDirectory())
    {
        const juce::StringArray extensions { iExtMpc, iExtLive, iExtSpeedrum, iExtTalDrum, iExtSitala };

        for (const auto& file : FileSearch::findFiles (folder, extensions, false))
            ++counts[(size_t) FileSearch::indexOfExtension (file.getFileName(), extensions)];
    }

    return counts;
}

int ScanThread::findNumberOfFiles (const juce::File& folder)
{
    return publishCounts (countPresets (folder));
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

bool ScanThread::runEditBranch()
{
    const auto folder = SettingsValue::toFile (readOption (iSourceDirectory));

    if (! folder.isDirectory())
    {
        logger->write ("External path is not a Directory", true);
        return false;
    }

    logger->write ("External Path: " + folder.getFullPathName(), false);

    // The run decides on a count of its own: a count made by the processing page at the
    // same moment must not change which format or how many files it edits.
    const auto counts = countPresets (folder);
    editTotal = publishCounts (counts);

    if (editTotal == 0)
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

        auto files = FileSearch::findFiles (folder, { extensions[type] }, false);
        logger->write ("Found " + juce::String (files.size()) + " " + names[type] + " Files to edit\n", true);
        editLoop (files, type);
        return true;
    }

    logger->write ("Nothing to do", true);
    return true;
}

void ScanThread::editLoop (juce::Array<juce::File>& files, int type)
{
    for (int i = 0; i < files.size(); ++i)
    {
        if (editLoop (files.getReference (i), type))
            ++kitCount;

        if (stopTest())
            break;
    }
}

bool ScanThread::editLoop (juce::File file, int& type)
{
    switch (type)
    {
        case 0:  return editPreset<MpcData> (file);
        case 1:  return editPreset<LiveData> (file);
        case 2:  return editPreset<SpeedrumData> (file);
        case 3:  return editPreset<TalDrumData> (file);
        default: return false;
    }
}

template <typename Writer>
bool ScanThread::editPreset (const juce::File& file)
{
    ++kitsStarted;

    juce::ValueTree settings;
    TreeAccess::run ([&] { settings = WriterContract::copySettings (appDataTree); });

    Writer writer;
    prepareContract (writer.contract, settings, logger, genParams);
    writer.contract.mode = WriterContract::editMode;
    writer.contract.sourceFile = file;
    writer.load (file);
    initWriter (writer);

    if (! writer.isValid())
    {
        addShortfall ("preset", "not edited", "it is not a valid " + writer.contract.formatName + " preset");
        return false;
    }

    for (int pad = 0; pad < 16; ++pad)
    {
        if (! paramFunctions->calculateParams (pad, candidateSlots, nextSampleIndex, foldersUsedUp))
        {
            writer.contract.useSettings (paramFunctions->writerSettings());
            writePad (writer, writer.contract.options, pad);
            logger->write ("Pad " + juce::String (pad) + " Loop Complete", false);
            logger->divider (false);
        }

        nextPad (writer);
    }

    WriterContract::syncCopies ({ &writer.contract });
    finish (writer);

    logger->write ("Kit Processed Succesfully", false);
    logger->divider (false);
    logger->divider (false);
    logger->write ({}, false);

    if (! writer.contract.saved)
        addShortfall ("preset", "not edited", writer.contract.failure);

    return writer.contract.saved;
}
