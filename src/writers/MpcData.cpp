/*
 * Fills an MPC program template pad by pad. load checks the root and init finds the Program's
 * Instruments, its ProgramName and the first Instrument. Each setParameters writes pan, volume,
 * release and, when enabled, the sample part into the current Instrument, and nextPad then steps
 * to the following element. The contract does the file, log and option handling. save moves the
 * template into a write, either to the edit target or to a newly prepared created target.
 */
#include "writers/MpcData.h"

#include "model/staticIDs.h"

MpcData::MpcData() = default;

MpcData::~MpcData()
{
    instruments = nullptr;
    programName = nullptr;
    currentInstrument = nullptr;
    // The raw pointers above point into program's tree, so they are cleared before the tree is
    // passed to giveBack.
    contract.giveBack (std::move (program));
}

bool MpcData::load (const juce::File& file)
{
    program = contract.loadXml (file);

    // A parsed file with another root is dropped, so load returns false and init then does
    // nothing.
    if (program != nullptr && ! program->getTagName().equalsIgnoreCase ("MPCVObject"))
        program.reset();

    return program != nullptr;
}

void MpcData::init()
{
    if (program == nullptr)
        return;

    contract.valid = true;
    contract.log ("MPC Template is valid xml");

    auto* programElement = WriterContract::findChild (program.get(), "Program");
    instruments = WriterContract::findChild (programElement, "Instruments");
    programName = WriterContract::findChild (programElement, "ProgramName");
    currentInstrument = WriterContract::findChild (instruments, "Instrument");

    // When hasSixteenFrom rejects the first Instrument the template is marked invalid, though the
    // element pointers found above stay set.
    if (! WriterContract::hasSixteenFrom (currentInstrument))
        contract.valid = false;
}

bool MpcData::isValid() const
{
    contract.log (contract.valid ? "MPC XML VALID" : "INVALID MPC DATA");
    return contract.valid;
}

void MpcData::nextPad()
{
    // getNextElement gives null after the last Instrument, so any later pad finds no elements to
    // write.
    if (currentInstrument != nullptr)
        currentInstrument = currentInstrument->getNextElement();
}

void MpcData::setParameters (juce::ValueTree& optionsTree)
{
    contract.options = optionsTree;
    contract.logger->divider (false);
    contract.log ("Processing MPC");
    contract.confirmSample();

    auto* instrument = currentInstrument;
    const auto& params = *contract.params;

    auto* pan = WriterContract::findChild (instrument, "Pan");
    auto* volume = WriterContract::findChild (instrument, "Volume");
    auto* release = WriterContract::findChild (instrument, "VolumeRelease");
    auto* triggerMode = WriterContract::findChild (instrument, "TriggerMode");
    // Only the Instrument's first Layer is written.
    auto* layer = WriterContract::findChild (WriterContract::findChild (instrument, "Layers"), "Layer");
    auto* sampleName = WriterContract::findChild (layer, "SampleName");
    auto* sliceEnd = WriterContract::findChild (layer, "SliceEnd");

    if (contract.isOn (iPanEnable))
        contract.setElementText (pan, WriterContract::numberText (params.pan), "Pan Success", ">> Pan Failed");

    if (contract.isOn (iVolEnable))
        contract.setElementText (volume, WriterContract::numberText (contract.scaleFactor (iScaleVol) * params.vol),
                                 "Vol Success", ">> Vol Failed");

    if (contract.isOn (iRelEnable))
        contract.setElementText (release, WriterContract::numberText (contract.scaleFactor (iScaleRel) * params.rel),
                                 "Rel Success", ">> Rel Failed");

    // Pan, volume and release above are written even when the sample part is off.
    if (! contract.samplePartEnabled())
    {
        contract.log ("Sample Processing Disabled");
        return;
    }

    contract.log ("Sample Processing Enabled");
    writeSamplePart (triggerMode, sliceEnd, sampleName);
}

void MpcData::writeSamplePart (juce::XmlElement* triggerMode, juce::XmlElement* sliceEnd, juce::XmlElement* sampleName)
{
    const auto& params = *contract.params;

    contract.setElementText (triggerMode, juce::String (params.triggerMode), "Trigger Mode Success", ">> Trigger Mode Failed");
    contract.setElementText (sliceEnd, juce::String (params.lengthInSamples), "Sample Length Success", ">> Sample length Failed");

    if (sampleName == nullptr)
        contract.log (">> Sample Name 1 Failed");
    else
        contract.log ("Sample Name Success");

    // The MPC finds a sample as "<SampleName>.wav" beside the program, so the name must be
    // that of the copy; it is always replaced so name, length and file describe one sample.
    auto setName = [sampleName] (const juce::String& name)
    {
        if (sampleName != nullptr)
            WriterContract::setText (sampleName, name);
    };

    // With no regular file to copy, the pad keeps the sample's own name. The missing sample is
    // recorded, and SampleCopies then refuses to put the kit's copies in place.
    if (! SampleCopies::isFile (params.sampleFile))
    {
        setName (params.sampleName);
        contract.log ("No file to copy");
        contract.samples.lacksSample ("it is not there");
        return;
    }

    const auto kitFolder = contract.kitFolder();

    // No kit folder means nothing is copied, and SliceEnd keeps the length written above.
    if (kitFolder == juce::File())
    {
        setName (params.sampleName);
        contract.log ("Sample Copy Failed");
        return;
    }

    const auto placed = contract.samples.copySampleAsWav (kitFolder, "Sample doesn't exist - Copied Succesfully for MPC");
    // The name is the copy's stem, so a placed Kick.wav gives Kick. A failed placement returns an
    // empty File, whose stem is empty.
    setName (placed.file.getFileNameWithoutExtension());

    // A pad whose sample could not be placed beside the program holds no sample.
    if (placed.file == juce::File() && sliceEnd != nullptr)
        WriterContract::setText (sliceEnd, "0");
    else if (placed.frames >= 0 && sliceEnd != nullptr)
        WriterContract::setText (sliceEnd, juce::String (placed.frames));

    contract.log ("\nMPC Complete");
}

void MpcData::save()
{
    if (contract.mode == WriterContract::editMode)
    {
        const auto target = contract.editTarget();

        // A copy carries its own name, as a created program does; an edit in place keeps it.
        if (target != juce::File() && target != contract.sourceFile && programName != nullptr)
            WriterContract::setText (programName, target.getFileNameWithoutExtension());

        if (target != juce::File())
            contract.reportEdit (target, contract.writeTemplate (std::move (program), target));

        return;
    }

    const auto target = contract.prepareCreateTarget ("Saving MPC Program");
    auto written = false;

    if (target != juce::File())
    {
        if (programName != nullptr)
            WriterContract::setText (programName, contract.params->outputName);

        contract.log ("writing " + target.getFullPathName());
        // program is moved into the write, so after save it is null and a second save would have
        // no tree to write.
        written = contract.writeTemplate (std::move (program), target);
    }

    // savedName and the report are set even when no target was found; written then stays false.
    savedName = contract.params->outputName + "." + contract.extension;
    contract.reportExport (target, written);
}
