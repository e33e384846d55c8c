#include "engine/ParameterFunctions.h"

#include "engine/SampleFormats.h"
#include "engine/TreeAccess.h"
#include "model/RegularFile.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "writers/WriterContract.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cmath>
#include <random>

ParameterFunctions::ParameterFunctions (const juce::ValueTree& appDataTree,
                                        std::shared_ptr<NuLogger> logIn,
                                        std::shared_ptr<GenParams> paramsIn,
                                        std::shared_ptr<std::vector<juce::Array<juce::File>>> listsIn,
                                        std::shared_ptr<const WordList> words,
                                        const std::vector<int>& usedThrough)
    : appData (appDataTree),
      logger (std::move (logIn)),
      genParams (std::move (paramsIn)),
      wordList (std::move (words)),
      sampleLists (std::move (listsIn)),
      folderUsedThrough (usedThrough)
{
    TreeAccess::run ([this]
    {
        presetTree = appData.getChildWithName (iPreset);
        paramsTree = presetTree.getChildWithName (iParams);
        panTree = paramsTree.getChildWithName (iPan);
        volTree = paramsTree.getChildWithName (iVol);
        relTree = paramsTree.getChildWithName (iRel);
        optionsTree = presetTree.getChildWithName (iOptions);
        foldersTree = presetTree.getChildWithName (iFolders);
    });
}

ParameterFunctions::~ParameterFunctions() = default;

const juce::ValueTree& ParameterFunctions::writerSettings() const
{
    return padWriterSettings;
}

ParameterFunctions::PadSettings ParameterFunctions::readPadSettings (int pad)
{
    PadSettings settings;

    TreeAccess::run ([&]
    {
        padWriterSettings = WriterContract::copySettings (appData);

        for (int slot = 0; slot < 16; ++slot)
            settings.slotMarked[slot] = SettingsValue::toInt (foldersTree.getChild (slot).getChild (pad)
                                                                          .getProperty (iPadVal)) > 0;

        const auto range = [pad] (const juce::ValueTree& node, double& min, double& max)
        {
            const auto child = node.getChild (pad);
            min = SettingsValue::toDouble (child.getProperty (iMin));
            max = SettingsValue::toDouble (child.getProperty (iMax));
        };

        range (panTree, settings.panMin, settings.panMax);
        range (volTree, settings.volMin, settings.volMax);
        range (relTree, settings.relMin, settings.relMax);
    });

    return settings;
}

bool ParameterFunctions::calculateParams (int pad, juce::Array<int>& candidateSlots,
                                          std::vector<int>& nextSampleIndex, int& foldersUsedUp)
{
    logger->stars (false);
    logger->write ("\nStarting Parameter Pad " + juce::String (pad), false);

    const auto settings = readPadSettings (pad);
    auto& lists = *sampleLists;

    candidateSlots.clearQuick();

    for (int slot = 0; slot < 16; ++slot)
        if (settings.slotMarked[slot] && slot < (int) lists.size() && ! lists[(size_t) slot].isEmpty())
            candidateSlots.add (slot);

    logger->write (juce::String (candidateSlots.size()) + " Source folders", false);

    if (candidateSlots.isEmpty())
    {
        logger->divider (false);
        return true;
    }

    logger->write ("Has Folders", false);
    auto slot = candidateSlots.getFirst();
    logger->write ("first is ok", false);

    if (candidateSlots.size() > 1)
        slot = candidateSlots[juce::Random::getSystemRandom().nextInt (candidateSlots.size())];

    logger->write ("Pad IDX: " + juce::String (slot), false);

    auto& list = lists[(size_t) slot];
    auto& next = nextSampleIndex[(size_t) slot];
    const auto sample = list[next];

    genParams->sampleName = sample.getFileNameWithoutExtension();
    genParams->sampleFileName = sample.getFileName();
    genParams->sampleFile = sample;

    genParams->md5 = juce::String::repeatedString ("0", 32);

    // A FIFO put in the sample's place since the scan would block the open.
    if (RegularFile::exists (sample))
        if (juce::FileInputStream in (sample); in.openedOk())
            genParams->md5 = juce::MD5 (in).toHexString();

    logger->write ("source path: " + sample.getFullPathName(), false);
    logger->write ("folderCounters Total: " + juce::String ((int) nextSampleIndex.size())
                       + " IDX: " + juce::String (slot), false);

    if (next < list.size() - 1)
    {
        ++next;
    }
    else
    {
        folderUsedThrough[(size_t) slot] = 1;
        next = 0;
        reshuffle (list);
        foldersUsedUp = (int) std::count (folderUsedThrough.begin(), folderUsedThrough.end(), 1);
    }

    logger->write ("Incremented: " + juce::String (next), false);

    genParams->pan = randomDouble (settings.panMin, settings.panMax);
    genParams->vol = randomDouble (settings.volMin, settings.volMax);
    genParams->rel = randomDouble (settings.relMin, settings.relMax);
    genParams->triggerMode = 2;

    measureSample (sample);

    logger->divider (false);
    return false;
}

void ParameterFunctions::measureSample (const juce::File& sample)
{
    SampleFormats formats;
    logger->write ("Post Format Manager", false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (sample));

    if (reader == nullptr)
    {
        // A damaged file, a resource-fork companion or one deleted since the scan:
        // the pad keeps the sample with no length rather than failing the kit.
        genParams->lengthInSamples = 0;
        genParams->seconds = 0.0;
        logger->write (">> Sample could not be read: " + sample.getFullPathName(), false);
    }
    else
    {
        logger->write ("Reader init", false);
        genParams->lengthInSamples = reader->lengthInSamples;
        genParams->seconds = reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate
                                                      : 0.0;
        logger->write ("Pre Reader delete", false);
        reader.reset();
        logger->write ("Post Reader delete", false);
    }

    logger->write ("Number of Samples:" + juce::String (genParams->lengthInSamples), false);
}

void ParameterFunctions::reshuffle (juce::Array<juce::File>& list)
{
    if (list.size() < 2)
        return;

    std::random_device device ("/dev/urandom");
    std::mt19937 engine (device());
    std::shuffle (list.begin(), list.end(), engine);
}

double ParameterFunctions::randomDouble (double min, double max)
{
    // Every way into the tree checks ranges; this guards the draw against one that did not.
    const auto unit = [] (double value, double fallback)
    {
        return std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : fallback;
    };

    min = unit (min, 0.0);
    max = unit (max, 1.0);

    // The standard distribution is undefined for min > max; the pad's range is the same either way.
    if (min > max)
        std::swap (min, max);

    std::random_device device ("/dev/urandom");
    std::minstd_rand generator (device());
    std::uniform_real_distribution<double> distribution (min, max);
    return juce::jlimit (min, max, distribution (generator));
}
