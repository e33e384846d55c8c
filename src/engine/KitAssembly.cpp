#include "engine/KitAssembly.h"

#include "engine/TreeAccess.h"
#include "model/PathSafety.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "writers/KitCommit.h"

namespace
{
    // Every writer of the kit takes the settings read with the pad in hand.
    template <typename... Writers>
    void useSettings (const juce::ValueTree& settings, Writers*... writers)
    {
        ((writers != nullptr ? writers->contract.useSettings (settings) : void()), ...);
    }

    void prepareCreate (WriterContract& contract, const juce::ValueTree& settings,
                        const std::shared_ptr<NuLogger>& logger, const std::shared_ptr<GenParams>& params,
                        RunHelpers& helpers, const juce::Identifier& exportOption)
    {
        contract.prepare (settings, logger, params, helpers);
        contract.mode = WriterContract::createMode;
        contract.collection = SettingsValue::toText (contract.options.getProperty (iCollectionName));

        if (exportOption.isValid())
            contract.exportFolder = SettingsValue::toFile (contract.options.getProperty (exportOption));
    }
}

KitAssembly::KitAssembly (const RunSetup& runSetup, Formats kitFormats, LiveBases bases,
                          std::shared_ptr<NuLogger> log, std::shared_ptr<GenParams> params,
                          ParameterFunctions& functions, std::function<bool (int)> draw,
                          juce::ValueTree appData, const SettingsChanges& changes, KitPipeline& kitPipeline,
                          RunHelpers& runHelpers)
    : setup (runSetup),
      formats (kitFormats),
      liveBases (std::move (bases)),
      logger (std::move (log)),
      genParams (std::move (params)),
      paramFunctions (functions),
      drawPad (std::move (draw)),
      appDataTree (appData),
      templatesTree (appData.getChildWithName (iPreset).getChildWithName (iTemplates)),
      settingsChanges (changes),
      pipeline (kitPipeline),
      helpers (runHelpers)
{
}

juce::String KitAssembly::drawKitName() const
{
    const auto& words = paramFunctions.wordList;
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

template <typename Writer>
bool KitAssembly::prepareWriter (std::unique_ptr<Writer>& writer, TemplateParams& params,
                                 const KitSettings& kit, const juce::Identifier& exportOption)
{
    if (! params.enabled)
        return true;

    setup.pickTemplate (params, kit.templates);
    writer = std::make_unique<Writer>();
    prepareCreate (writer->contract, kit.writers, logger, genParams, helpers, exportOption);

    if constexpr (std::is_same_v<Writer, LiveData>)
    {
        writer->abletonFullInstrumentBase = liveBases.instruments;
        writer->abletonFullSampleBase = liveBases.samples;
    }

    writer->load (params.current);
    writer->init();
    return writer->isValid();
}

KitAssembly::KitResult KitAssembly::abandonKit (const TemplateParams& params, const juce::String& formatName)
{
    kitFailure = "the " + formatName + " template " + (params.current.existsAsFile() ? "is invalid" : "is missing");
    return KitResult::abandoned;
}

const KitAssembly::KitSettings& KitAssembly::readKitSettings()
{
    if (settingsChanges.unchangedSince (kitSettings.copiedAtChange))
        return kitSettings;

    // What the kit reads of the settings, taken in one visit to the message thread.
    TreeAccess::run ([&]
    {
        kitSettings.copiedAtChange = settingsChanges.count();
        kitSettings.writers = WriterContract::copySettings (appDataTree);
        kitSettings.templates = templatesTree.createCopy();
    });

    return kitSettings;
}

KitAssembly::KitResult KitAssembly::makeKit()
{
    // Each pad then brings the writers the settings read with it.
    const auto& kit = readKitSettings();
    const auto kitOptions = kit.writers.getChildWithName (iPreset).getChildWithName (iOptions);

    auto writers = std::make_unique<KitWriters>();
    auto& [mpc, live, speedrum, talDrum, sitala] = *writers;

    // A template that fails its check drops the whole kit; the formats after it are not
    // prepared, so their template choice does not move.
    if (! prepareWriter (mpc, formats.mpc, kit, iMpcOutputPath))                  return abandonKit (formats.mpc, MpcData::formatName);
    if (! prepareWriter (live, formats.live, kit, {}))                            return abandonKit (formats.live, LiveData::formatName);
    if (! prepareWriter (speedrum, formats.speedrum, kit, iSpeedrumOutputPath))   return abandonKit (formats.speedrum, SpeedrumData::formatName);
    if (! prepareWriter (talDrum, formats.talDrum, kit, iTalDrumOutputPath))      return abandonKit (formats.talDrum, TalDrumData::formatName);
    if (! prepareWriter (sitala, formats.sitala, kit, iSitalaOutputPath))         return abandonKit (formats.sitala, SitalaData::formatName);

    // A kit given up half way, by an error or a long file operation the stop ended, leaves
    // none of its files under any name: its writers' temporary files go with them.
    try
    {
        return assembleKit (writers, kitOptions);
    }
    catch (...)
    {
        if (writers != nullptr)
            SampleCopies::removeNewCopies (writers->contracts());

        throw;
    }
}

KitAssembly::KitResult KitAssembly::assembleKit (std::unique_ptr<KitWriters>& writers, const juce::ValueTree& kitOptions)
{
    auto& [mpc, live, speedrum, talDrum, sitala] = *writers;
    bool anySample = false;
    paramFunctions.checksumsAhead = sitala != nullptr;

    // A stop request waits for the kit in hand: a kit that has begun gets all its pads.
    for (int pad = 0; pad < 16; ++pad)
    {
        pipeline.finishSynced();
        const auto empty = drawPad (pad);

        // Sitala names every sample by its checksum: the sample is read for it while the pad
        // goes through the other formats.
        if (! empty && sitala != nullptr)
            helpers.checksums.readAhead (genParams->sampleFile);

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
            const auto& padSettings = paramFunctions.writerSettings();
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
    pipeline.makeRoom();
    genParams->presetsOnTheirWay = pipeline.presetsOnTheirWay();

    auto commit = std::make_unique<KitCommit> (writers->contracts());
    commit->holdSaves();

    if (mpc != nullptr)       mpc->save();
    if (live != nullptr)      live->save (true);
    if (speedrum != nullptr)  speedrum->save();
    if (talDrum != nullptr)   talDrum->save();

    // Sitala's archive mostly waits for its samples' compression: what the kit wrote before
    // reaches the disk meanwhile.
    if (sitala != nullptr)
    {
        commit->syncAhead();
        sitala->save();
    }

    commit->beginCommit();
    pipeline.add (std::move (writers), std::move (commit));
    return KitResult::saved;
}

void KitAssembly::logPadValues()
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
