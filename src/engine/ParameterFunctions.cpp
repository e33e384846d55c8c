/*
 * Chooses one pad's sample and values for a run. readPadSettings copies every pad's slot flags and
 * pan, volume and release ranges, along with the writers' settings, from the value tree only when
 * the settings count has moved. calculateParams picks a random marked slot that still has samples,
 * takes that slot's next sample and measures it, then advances the slot's index and draws the
 * three values. A sample that fails to read is removed and the draw retried. A slot read to its
 * end is marked used through and reshuffled, and the next few samples of the slot are handed to
 * the run's measuring and checksum threads.
 */
#include "engine/ParameterFunctions.h"

#include "engine/TreeAccess.h"
#include "model/SettingsValue.h"
#include "model/XmlText.h"
#include "model/staticIDs.h"
#include "writers/WriterContract.h"

#include <algorithm>
#include <cmath>
#include <random>

ParameterFunctions::ParameterFunctions (const juce::ValueTree& appDataTree,
                                        std::shared_ptr<NuLogger> logIn,
                                        std::shared_ptr<GenParams> paramsIn,
                                        std::shared_ptr<std::vector<juce::Array<juce::File>>> listsIn,
                                        std::shared_ptr<const WordList> words,
                                        const std::vector<int>& usedThrough,
                                        const SettingsChanges& changes,
                                        RunHelpers& runHelpers)
    : appData (appDataTree),
      logger (std::move (logIn)),
      genParams (std::move (paramsIn)),
      wordList (std::move (words)),
      sampleLists (std::move (listsIn)),
      folderUsedThrough (usedThrough),
      settingsChanges (changes),
      helpers (runHelpers),
      measurements (runHelpers.measurements)
{
    // Child trees are looked up once here, inside TreeAccess::run; a name the tree lacks gives an
    // invalid tree whose properties read as empty vars.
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
    // While no settings change has been counted since the last copy, the pad's cached flags and
    // ranges are returned without visiting the tree.
    if (settingsChanges.unchangedSince (copiedAtChange))
        return padSettings[(size_t) pad];

    TreeAccess::run ([&]
    {
        copiedAtChange = settingsChanges.count();
        padWriterSettings = WriterContract::copySettings (appData);

        const auto range = [] (const juce::ValueTree& child, double& min, double& max)
        {
            min = SettingsValue::toDouble (child.getProperty (iMin));
            max = SettingsValue::toDouble (child.getProperty (iMax));
        };

        // All 16 pads are copied in one visit, so later pads are served from the cache. The
        // folders tree holds one child per slot, each with one child per pad, and an iPadVal above
        // zero marks that slot for that pad.
        for (int p = 0; p < 16; ++p)
        {
            auto& settings = padSettings[(size_t) p];

            for (int slot = 0; slot < 16; ++slot)
                settings.slotMarked[slot] = SettingsValue::toInt (foldersTree.getChild (slot).getChild (p)
                                                                              .getProperty (iPadVal)) > 0;

            range (panTree.getChild (p), settings.panMin, settings.panMax);
            range (volTree.getChild (p), settings.volMin, settings.volMax);
            range (relTree.getChild (p), settings.relMin, settings.relMax);
        }
    });

    return padSettings[(size_t) pad];
}

bool ParameterFunctions::calculateParams (int pad, juce::Array<int>& candidateSlots,
                                          std::vector<int>& nextSampleIndex, int& foldersUsedUp)
{
    logger->stars (false);
    logger->write ("\nStarting Parameter Pad " + juce::String (pad), false);

    const auto settings = readPadSettings (pad);
    auto& lists = *sampleLists;

    juce::File sample;
    int slot = -1;

    // A sample no reader opens is passed over for the rest of the run: the pad takes the
    // slot's next one, and a slot left with nothing stops being a candidate.
    for (;;)
    {
        // Rebuilt on every pass, because a failed sample may just have emptied a slot's list;
        // slots beyond the lists or with empty lists are left out.
        candidateSlots.clearQuick();

        for (int s = 0; s < 16; ++s)
            if (settings.slotMarked[s] && s < (int) lists.size() && ! lists[(size_t) s].isEmpty())
                candidateSlots.add (s);

        logger->write (juce::String (candidateSlots.size()) + " Source folders", false);

        // True tells the caller this pad has nothing to draw from; its sample fields and ranges in
        // GenParams are not set.
        if (candidateSlots.isEmpty())
        {
            logger->divider (false);
            return true;
        }

        logger->write ("Has Folders", false);
        slot = candidateSlots.getFirst();
        logger->write ("first is ok", false);

        // With several candidates one is chosen uniformly: from slots {2, 5, 9}, nextInt(3)
        // returning 1 picks slot 5.
        if (candidateSlots.size() > 1)
            slot = candidateSlots[juce::Random::getSystemRandom().nextInt (candidateSlots.size())];

        logger->write ("Pad IDX: " + juce::String (slot), false);

        auto& list = lists[(size_t) slot];
        auto& next = nextSampleIndex[(size_t) slot];
        // next always lies inside a non-empty list here. It is reset to 0 whenever a list is read
        // through, and it is advanced only while it is below the last index.
        sample = list[next];

        if (measureSample (sample))
            break;

        logger->write (">> Passed over, could not be read: " + sample.getFullPathName(), true);
        ++passedOver;
        // Removing the file moves the following sample into the same index, so next is not
        // advanced. If the removed file was the last one, the slot counts as used through and
        // restarts at 0 on a reshuffled list.
        list.remove (next);

        if (next >= list.size())
            markUsedThrough (slot, nextSampleIndex, foldersUsedUp);
    }

    // Kits name the sample by these, and copies are made under them: both must be XML text.
    genParams->sampleName = XmlText::cleaned (sample.getFileNameWithoutExtension());
    genParams->sampleFileName = XmlText::cleaned (sample.getFileName());
    genParams->sampleFile = sample;

    // Cleared so that no checksum from the previous pad's sample stays with this one.
    genParams->md5 = {};

    logger->write ("source path: " + sample.getFullPathName(), false);
    logger->write ("folderCounters Total: " + juce::String ((int) nextSampleIndex.size())
                       + " IDX: " + juce::String (slot), false);

    auto& next = nextSampleIndex[(size_t) slot];

    // With 3 samples, next 0 and 1 advance to 1 and 2. At 2, the list is reshuffled and next
    // returns to 0, and measureAhead then starts from the new order.
    if (next < lists[(size_t) slot].size() - 1)
        ++next;
    else
        markUsedThrough (slot, nextSampleIndex, foldersUsedUp);

    logger->write ("Incremented: " + juce::String (next), false);
    measureAhead (slot, next);

    genParams->pan = randomDouble (settings.panMin, settings.panMax);
    genParams->vol = randomDouble (settings.volMin, settings.volMax);
    genParams->rel = randomDouble (settings.relMin, settings.relMax);
    genParams->triggerMode = 2;

    logger->divider (false);
    return false;
}

void ParameterFunctions::markUsedThrough (int slot, std::vector<int>& nextSampleIndex, int& foldersUsedUp)
{
    // foldersUsedUp is recounted from all the flags rather than incremented, so a slot read
    // through twice still counts once.
    folderUsedThrough[(size_t) slot] = 1;
    nextSampleIndex[(size_t) slot] = 0;
    reshuffle ((*sampleLists)[(size_t) slot]);
    foldersUsedUp = (int) std::count (folderUsedThrough.begin(), folderUsedThrough.end(), 1);
}

bool ParameterFunctions::measureSample (const juce::File& sample)
{
    auto measurement = measurements.measure (sample);

    // The hook is told only of samples that read, and before the stamp check below may replace the
    // measurement.
    if (measurement.readable && genParams->sampleMeasured != nullptr)
        genParams->sampleMeasured (sample);

    // Measured ahead, or a moment ago: what the kit says of the sample must be true of the
    // bytes it takes.
    if (measurement.readable && FileStamp::of (sample) != measurement.stamp)
        measurement = SampleMeasurements::measureNow (sample);

    // Cleared on every attempt, so after a failure GenParams names no measured sample and
    // MeasuredSample takes the pad's sample as it is.
    genParams->measuredSample = juce::File();
    logger->write ("Post Format Manager", false);

    if (! measurement.readable)
        return false;

    logger->write ("Reader init", false);
    genParams->useMeasurement (sample, measurement);
    logger->write ("Pre Reader delete", false);
    logger->write ("Post Reader delete", false);
    logger->write ("Number of Samples:" + juce::String (genParams->lengthInSamples), false);
    return true;
}

void ParameterFunctions::measureAhead (int slot, int next)
{
    // A pad drawing from the slot after this one finds its sample measured (and its checksum
    // read); several pads may draw from one slot in a row.
    constexpr int samplesAhead = 4;
    const auto& list = (*sampleLists)[(size_t) slot];
    // The window runs from next for up to four samples, cut at the list's end: with 10 samples and
    // next at 8, it covers 8 and 9.
    const auto end = juce::jmin (next + samplesAhead, list.size());

    const auto inHand = [&] (int i) { return i < end && measurements.isMeasuringAhead (list.getReference (i)); };

    // Asked for again once fewer than two are left in hand, so that the threads are woken
    // once for a few files rather than for each draw.
    if (inHand (next) && inHand (next + 1))
        return;

    juce::Array<juce::File> files;

    for (int i = next; i < end; ++i)
        files.add (list.getReference (i));

    measurements.measureAhead (files);

    // Checksums are read ahead only when checksumsAhead is set; the measurements are always
    // requested.
    if (checksumsAhead)
        helpers.checksums.readNextAhead (files);
}

void ParameterFunctions::reshuffle (juce::Array<juce::File>& list)
{
    // Fewer than two files need no shuffle, and no random device is opened for them.
    if (list.size() < 2)
        return;

    // Each shuffle is seeded fresh from the system's random device, so the order differs from run
    // to run.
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

    // Non-finite bounds fall back to the full unit range, and finite ones are clamped into 0 to 1:
    // min NaN and max 1.7 become 0 and 1.
    min = unit (min, 0.0);
    max = unit (max, 1.0);

    // The standard distribution is undefined for min > max; the pad's range is the same either way.
    if (min > max)
        std::swap (min, max);

    std::random_device device ("/dev/urandom");
    std::minstd_rand generator (device());
    std::uniform_real_distribution<double> distribution (min, max);
    // The clamp keeps the draw inside [min, max] whatever the distribution returns; with min equal
    // to max, the result is that value.
    return juce::jlimit (min, max, distribution (generator));
}
