/*
 * Loads a Speedrum kit as a property tree, rewrites one pad's values per call from the run's
 * parameters, and writes the tree back as XML. load converts the XML into a ValueTree and sets
 * contract.valid, which isValid reports. setParameters picks the pad by its index under the Pads
 * child, and writeSamplePart fills the sample fields of that pad's Layer. The replace helper
 * changes only properties the template already has and logs a failure line otherwise, so the kit
 * keeps its shape. save writes either to the edit target or to a newly prepared file, reporting
 * the result through the contract.
 */
#include "writers/SpeedrumData.h"

#include "model/PathSafety.h"
#include "model/staticIDs.h"

#include <cmath>

namespace
{
    // Attributes become text properties exactly as read: ValueTree::fromXml would decode
    // attributes named "base64:..." and asserts on text content.
    juce::ValueTree treeFromXml (const juce::XmlElement& element)
    {
        juce::ValueTree tree (element.getTagName());

        for (int i = 0; i < element.getNumAttributes(); ++i)
            tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);

        // Text children are skipped, so an element with mixed content keeps only its attributes
        // and element children.
        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                tree.appendChild (treeFromXml (*child), nullptr);

        return tree;
    }

    // Returns the first child whose type matches in any case, or an invalid tree; getChild on an
    // invalid tree gives another invalid tree, so the pad and layer lookups chain without checks
    // and replace then logs its failure line.
    juce::ValueTree childIgnoringCase (const juce::ValueTree& parent, juce::StringRef type)
    {
        for (const auto& child : parent)
            if (child.getType().toString().equalsIgnoreCase (type))
                return child;

        return {};
    }

    double decibels (double gain)
    {
        constexpr double floor = -100.0;

        // The negated test also sends NaN to the floor. For example, a gain of 0.5 gives
        // 20·log10(0.5) ≈ -6.02 dB, and a gain of 1e-6 gives -120, which is raised to -100.
        if (! (gain > 0.0))
            return floor;

        return juce::jmax (floor, 20.0 * std::log10 (gain));
    }

    // Only values the kit already has are replaced: the writer never adds a property.
    void replace (const WriterContract& contract, juce::ValueTree& node, const juce::Identifier& name,
                  const juce::var& value, const juce::String& successLine, const juce::String& failureLine)
    {
        if (! node.hasProperty (name))
        {
            contract.log (failureLine);
            return;
        }

        contract.log (successLine);
        node.setProperty (name, value, nullptr);
    }
}

SpeedrumData::SpeedrumData() = default;
SpeedrumData::~SpeedrumData() = default;

bool SpeedrumData::load (const juce::File& file)
{
    if (auto xml = contract.loadXml (file))
    {
        // The XML is needed only for the conversion, so it is handed back to the contract at once.
        root = treeFromXml (*xml);
        contract.giveBack (std::move (xml));
    }

    // The only root test of the writers that counts letter case.
    contract.valid = root.isValid() && root.getType().toString() == "Speedrum";

    if (contract.valid)
        contract.log ("Speedrum Template is valid xml");
    else
        contract.log ("Speedrum Template is not Valid", true);

    return contract.valid;
}

bool SpeedrumData::isValid() const
{
    return contract.valid;
}

// pad is a child index under Pads; an index past the last pad gives an invalid tree, and every
// replace on it fails.
juce::ValueTree SpeedrumData::padNode (int pad) const
{
    return childIgnoringCase (root, "Pads").getChild (pad);
}

void SpeedrumData::setParameters (juce::ValueTree& optionsTree, int pad)
{
    contract.options = optionsTree;
    contract.confirmSample();
    currentPad = padNode (pad);
    auto layer = childIgnoringCase (currentPad, "Layer");
    const auto& params = *contract.params;

    contract.logger->divider (false);
    contract.log ("Processing Speedrum");

    // Maps the run's pan onto the kit's scale: a pan of 0.75 becomes 0.5, and 0.5 becomes 0.
    if (contract.isOn (iPanEnable))
        replace (contract, layer, "Pan", 2.0 * params.pan - 1.0, "Pan Success", ">> Pan Failed");

    // The kit takes decibels: with a scale factor of 1 and a volume of 0.5, the value written is
    // about -6.02.
    if (contract.isOn (iVolEnable))
        replace (contract, layer, "Volume", decibels (contract.scaleFactor (iScaleVol) * params.vol),
                 "Vol Success", ">> Vol Failed");

    if (contract.isOn (iRelEnable))
        replace (contract, currentPad, "AmpRelease", contract.scaleFactor (iScaleRel) * params.rel,
                 "Rel Success", ">> Rel Failed");

    if (! contract.samplePartEnabled())
    {
        contract.log ("Sample Processing Disabled");
        return;
    }

    contract.log ("Sample Processing Enabled");
    writeSamplePart (layer);
}

void SpeedrumData::writeSamplePart (juce::ValueTree& layer)
{
    const auto& params = *contract.params;

    replace (contract, currentPad, "PlayMode", 1, "Play Mode Success", ">> Play Mode Failed");
    replace (contract, currentPad, "AmpEnvIsOn", 1.0, "ENV On Success", ">> ENV On Failed");
    replace (contract, layer, "SampleEndMarker", params.seconds, "Sample Length Success", ">> Sample length Failed");
    replace (contract, currentPad, "PadName", params.sampleName, "Sample Name Success", ">> Sample Name Failed");

    auto sample = params.sampleFile;
    const auto kitFolder = contract.kitFolder();

    // When copying is chosen but there is no kit folder, sample stays the original file, and the
    // paths below point at it.
    if (contract.samples.copiesSample (iCopySpeedrumSamples))
    {
        if (kitFolder == juce::File())
        {
            contract.log ("Sample Copy Failed");
        }
        else
        {
            const auto destinationFolder = contract.samples.sampleFolderIn (kitFolder.getChildFile ("Samples"));
            sample = contract.samples.copySample (destinationFolder, "Sample doesn't exist - Copied Succesfully for Speedrum");
        }

        contract.log ("\nSpeedrum Complete");
    }
    else
    {
        contract.log ("No file to copy");
    }

    // Without a kit folder there is nothing to be relative to, so SampleFile gets the absolute
    // path as well.
    const auto relativePath = kitFolder == juce::File() ? sample.getFullPathName()
                                                        : sample.getRelativePathFrom (kitFolder);

    const juce::String pathFailed (">> Relative Sample Path Failed");
    // The template's checksum described the sample it held before; it is emptied rather than left
    // beside a different file.
    replace (contract, layer, "Checksum", juce::String(), "Checksum Cleared", pathFailed);
    replace (contract, layer, "SampleFile", relativePath, "Sample Relative success", pathFailed);
    replace (contract, layer, "SampleFileAbsolute", sample.getFullPathName(), "Sample Relative success", pathFailed);
}

void SpeedrumData::clearPad (int pad)
{
    contract.log ("CLEARING EMPTY PAD");
    currentPad = padNode (pad);
    // Only the pad's children, such as its layers, go; its own properties stay. An invalid pad is
    // left untouched.
    currentPad.removeAllChildren (nullptr);
}

void SpeedrumData::save()
{
    if (contract.mode == WriterContract::editMode)
    {
        // editTarget is asked only when there is a tree to write; otherwise nothing is written or
        // reported.
        const auto target = root.isValid() ? contract.editTarget() : juce::File();

        if (target != juce::File())
            contract.reportEdit (target, contract.writeXml (root.createXml(), target));

        return;
    }

    const auto target = contract.prepareCreateTarget ("Saving Speedrum Kit");
    auto written = false;

    if (target != juce::File())
    {
        contract.log ("writing " + target.getFullPathName());

        if (root.isValid())
            written = contract.writeXml (root.createXml(), target);
    }

    // savedName is set even when no target was prepared or the write failed.
    savedName = contract.params->outputName + "." + contract.extension;
    contract.reportExport (target, written);
}
