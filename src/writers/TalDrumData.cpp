/*
 * Loads a TAL-Drum kit as XML and walks its pad elements in document order, writing the run's
 * values into each pad's first mapping. load keeps the parsed kit only when its root tag matches.
 * init then sets contract.valid and points currentPad at the first pad under pads, and nextPad
 * moves to the next sibling element, so pads are filled by calling setParameters and nextPad in
 * turn. save moves the kit element into the contract's writer; the destructor hands it back to the
 * contract if it is still held.
 */
#include "writers/TalDrumData.h"

#include "model/PathSafety.h"
#include "model/staticIDs.h"

TalDrumData::TalDrumData() = default;

TalDrumData::~TalDrumData()
{
    // Both pointers lead into kit, so they are cleared before kit is handed away. When save has
    // already moved kit out, it is null here.
    pads = nullptr;
    currentPad = nullptr;
    contract.giveBack (std::move (kit));
}

bool TalDrumData::load (const juce::File& file)
{
    kit = contract.loadXml (file);

    // The tag is compared in any case; a kit with any other root is dropped, and load reports
    // false.
    if (kit != nullptr && ! kit->getTagName().equalsIgnoreCase (rootTag))
        kit.reset();

    return kit != nullptr;
}

void TalDrumData::init()
{
    // Without a kit, contract.valid is left as it was.
    if (kit == nullptr)
        return;

    contract.valid = true;
    contract.log (displayName + " Template is valid xml");

    pads = WriterContract::findChild (kit.get(), "pads");
    currentPad = WriterContract::findChild (pads, "pad");

    // valid is withdrawn when hasSixteenFrom rejects the first pad.
    if (! WriterContract::hasSixteenFrom (currentPad))
        contract.valid = false;
}

bool TalDrumData::isValid() const
{
    // Logs on every call, not only the first.
    contract.log (contract.valid ? displayName + " XML VALID" : "INVALID " + displayName + " DATA");
    return contract.valid;
}

void TalDrumData::nextPad()
{
    // After the last pad, currentPad becomes null, and later setParameters calls return before
    // writing.
    if (currentPad != nullptr)
        currentPad = currentPad->getNextElement();
}

void TalDrumData::setParameters (juce::ValueTree& optionsTree)
{
    contract.options = optionsTree;
    contract.logger->divider (false);
    contract.log ("Processing " + displayName);
    contract.confirmSample();

    auto* pad = currentPad;

    if (pad == nullptr)
        return;

    const auto& params = *contract.params;
    auto* mappings = WriterContract::findChild (pad, "mappings");
    auto* mapping = mappings != nullptr ? mappings->getFirstChildElement() : nullptr;

    // Set before any check, so the pad is marked even when it has no mapping to write.
    pad->setAttribute ("activemappings", "1");

    // Pan is written unscaled, unlike Speedrum's.
    if (contract.isOn (iPanEnable) && mapping != nullptr)
    {
        contract.log ("Pan Success");
        mapping->setAttribute ("pan", params.pan);
    }

    if (contract.isOn (iVolEnable))
    {
        // Logged even when there is no mapping to take the value.
        contract.log ("Vol Success");

        if (mapping != nullptr)
            mapping->setAttribute ("volume", contract.scaleFactor (iScaleVol) * params.vol * 0.5);
    }

    if (contract.isOn (iRelEnable))
    {
        // A one-shot pad plays past the release, so the release only counts once it is off.
        pad->setAttribute ("oneshot", "0.0");
        contract.log ("Rel Success");

        if (mapping != nullptr)
            mapping->setAttribute ("amprelease", contract.scaleFactor (iScaleRel) * params.rel);
    }

    if (! contract.samplePartEnabled())
    {
        contract.log ("Sample Processing Disabled");
        return;
    }

    contract.log ("Sample Processing Enabled");
    writeSamplePart (mapping);
}

void TalDrumData::writeSamplePart (juce::XmlElement* mapping)
{
    // The mapping's end is reset to 1.0, so the new sample plays to its end.
    if (mapping != nullptr)
        mapping->setAttribute ("end", "1.0");

    const auto kitFolder = contract.kitFolder();
    auto used = contract.params->sampleFile;

    // When copying is not chosen, used stays the run's original sample file.
    if (contract.samples.copiesSample (iCopyTalDrumSamples))
    {
        if (kitFolder == juce::File())
        {
            contract.log ("Sample Copy Failed");
        }
        else
        {
            const auto destinationFolder = contract.samples.sampleFolderIn (kitFolder.getChildFile ("Samples"));
            used = contract.samples.copySample (destinationFolder, {});
        }

        contract.log ("\n" + displayName + " Complete");
    }

    // The sample may already be copied, but with no mapping there is nowhere to record its path.
    if (mapping == nullptr)
        return;

    mapping->setAttribute ("path", used.getFullPathName());

    // Without a kit folder there is nothing to be relative to; the kit cannot be saved then anyway.
    if (kitFolder != juce::File())
        mapping->setAttribute ("pathrelative", used.getRelativePathFrom (kitFolder));
}

void TalDrumData::save()
{
    if (contract.mode == WriterContract::editMode)
    {
        // The kit is moved into the writer below, so the writer then holds no kit; a new load is
        // needed before another save.
        const auto target = contract.editTarget();

        // A copy carries its own name and path, as a created kit does; an edit in place keeps them.
        if (target != juce::File() && target != contract.sourceFile)
        {
            kit->setAttribute ("path", target.getFullPathName());
            kit->setAttribute ("name", target.getFileNameWithoutExtension());
        }

        if (target != juce::File())
            contract.reportEdit (target, contract.writeTemplate (std::move (kit), target));

        return;
    }

    const auto target = contract.prepareCreateTarget ("Saving " + displayName + " Program");
    auto written = false;

    // With no target, the kit stays with the writer, and the export is reported as not written.
    if (target != juce::File())
    {
        kit->setAttribute ("path", target.getFullPathName());
        // A created kit takes the run's output name, whereas an edited copy takes its file name.
        kit->setAttribute ("name", contract.params->outputName);

        contract.log ("writing " + target.getFullPathName());
        written = contract.writeTemplate (std::move (kit), target);
    }

    contract.reportExport (target, written);
}
