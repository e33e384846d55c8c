/*
 * Fills an Ableton Live drum rack preset one pad at a time and saves it gzipped; the preset is
 * read as gzipped XML whose root must be Ableton. init checks the template and sets currentBranch
 * to the first element under BranchPresets. Each setParameters writes pan, volume, release and the
 * sample reference into the branch under that cursor, and nextPad moves the cursor to the next
 * element. Pads without a sample are marked, and in create mode only removePads drops their
 * branches before save. branchPresets and currentBranch point into the preset tree, so they are
 * cleared before the tree is handed back.
 */
#include "writers/LiveData.h"

#include "model/PathSafety.h"
#include "model/staticIDs.h"
#include "model/utilities.h"

#include <cmath>

namespace
{
    // Follows one child per tag in order; callers check the result against null before writing to
    // it.
    juce::XmlElement* descend (juce::XmlElement* from, std::initializer_list<const char*> tags)
    {
        for (auto* tag : tags)
            from = WriterContract::findChild (from, tag);

        return from;
    }

    // Pads are counted over elements only: text between branches is no branch.
    juce::XmlElement* elementFrom (juce::XmlElement* element)
    {
        while (element != nullptr && element->isTextElement())
            element = element->getNextElement();

        return element;
    }

    juce::XmlElement* firstElementOf (juce::XmlElement* parent)
    {
        return parent == nullptr ? nullptr : elementFrom (parent->getFirstChildElement());
    }

    juce::XmlElement* nextElementAfter (juce::XmlElement* element)
    {
        return element == nullptr ? nullptr : elementFrom (element->getNextElement());
    }

    // Counts the way the pad cursor steps, so counts and pad positions agree.
    int countElements (juce::XmlElement* parent)
    {
        int count = 0;

        for (auto* e = firstElementOf (parent); e != nullptr; e = nextElementAfter (e))
            ++count;

        return count;
    }

    void setValue (juce::XmlElement* element, const juce::String& text)
    {
        element->setAttribute ("Value", text);
    }

    void setNumber (juce::XmlElement* element, double number)
    {
        element->setAttribute ("Value", number);
    }

    // Start of the relative path written into the rack's own preset reference.
    const juce::String drumRackReference { "Presets/Instruments/Drum Rack/" };
}

LiveData::LiveData() = default;

LiveData::~LiveData()
{
    // The raw pointers into the tree go first, so none points into a tree that giveBack has passed
    // on.
    branchPresets = nullptr;
    currentBranch = nullptr;
    contract.giveBack (std::move (preset));
}

bool LiveData::load (const juce::File& file)
{
    // The file is ungzipped to text before parsing; a root other than Ableton, in any case, is
    // dropped, so load then returns false.
    preset = contract.loadXml (file, [] (const juce::File& f) { return utilities::ungzipToString (f); });

    if (preset != nullptr && ! preset->getTagName().equalsIgnoreCase ("Ableton"))
        preset.reset();

    return preset != nullptr;
}

void LiveData::init()
{
    if (preset == nullptr)
    {
        contract.valid = false;
        contract.log (">> Live Template is NOT Valid XML");
        return;
    }

    // Set first and cleared by the checks below; a wrong tag on the first branch is logged but
    // leaves the flag set.
    contract.valid = true;
    contract.log ("Live Template is Valid XML");

    branchPresets = WriterContract::findChild (WriterContract::findChild (preset.get(), "GroupDevicePreset"),
                                               "BranchPresets");

    if (branchPresets == nullptr)
    {
        contract.log (">> Branch Presets NOT Valid");
        contract.valid = false;
        return;
    }

    contract.log (branchPresets->getTagName() == "BranchPresets" ? "Branch Presets is Valid"
                                                                 : ">> Branch Presets NOT Valid");

    // The pad cursor starts at the first branch element, which the first setParameters writes to.
    currentBranch = firstElementOf (branchPresets);

    if (currentBranch == nullptr)
    {
        contract.log (">> DrumBranchPreset Preset NOT Valid", true);
        contract.valid = false;
        return;
    }

    if (currentBranch->getTagName() == "DrumBranchPreset")
        contract.log ("DrumBranchPreset Preset is Valid");
    else
        contract.log (">> DrumBranchPreset Preset NOT Valid", true);

    // At least 16 branch elements are needed; a template with 15 is marked invalid.
    if (countElements (branchPresets) >= 16)
    {
        contract.log ("Live template has 16 or more Instruments");
    }
    else
    {
        contract.log (">> Live Template doesnt have 16 pre-defined instruments");
        contract.valid = false;
    }
}

bool LiveData::isValid() const
{
    contract.log (contract.valid ? "LIVE XML VALID" : "INVALID LIVE DATA");
    return contract.valid;
}

void LiveData::nextPad()
{
    // Null once past the last branch element.
    currentBranch = nextElementAfter (currentBranch);
}

void LiveData::markEmptyPad (int pad)
{
    // An edited rack keeps every branch; only a new kit drops the pads that got no sample.
    if (contract.mode == WriterContract::createMode)
        padsToRemove.add (pad);
}

void LiveData::setParameters()
{
    // Starts each pad's section of the log with a divider.
    if (contract.logger != nullptr)
        contract.logger->divider (false);

    contract.log ("Processing Ableton Live");
    contract.confirmSample();

    // Every node is looked up first; each one missing is logged as a fail, and its parameter is
    // left as the template had it.
    const auto& params = *contract.params;
    // The Simpler device sits four levels below a branch, while the mixer's pan lies outside the
    // device.
    auto* simpler = descend (currentBranch, { "DevicePresets", "AbletonDevicePreset", "Device", "OriginalSimpler" });
    auto* simplerPan = descend (simpler, { "VolumeAndPan", "Panorama", "Manual" });
    auto* mixerPan = descend (currentBranch, { "MixerPreset", "AbletonDevicePreset", "Device",
                                               "AudioBranchMixerDevice", "Panorama", "Manual" });
    auto* volume = descend (simpler, { "VolumeAndPan", "Volume", "Manual" });
    auto* release = descend (simpler, { "VolumeAndPan", "Envelope", "ReleaseTime", "Manual" });

    if (contract.isOn (iPanEnable))
    {
        // Live holds its parameters as floats: the written digits are those of the float.
        const auto pan = (double) (float) (2.0 * (params.pan - 0.5));

        // E.g. a pan of 0.75 becomes 0.5, 0 becomes -1 and 1 becomes 1; the Simpler's and the
        // branch mixer's pan get the same value.
        if (simplerPan != nullptr)
        {
            contract.log ("Pan 1 Success");
            setNumber (simplerPan, pan);
        }
        else
        {
            contract.log (">> Pan 1 Fail");
        }

        if (mixerPan != nullptr)
        {
            contract.log ("Pan 2 Success");
            setNumber (mixerPan, pan);
        }
        else
        {
            contract.log (">> Pan 2 Fail");
        }
    }

    if (contract.isOn (iVolEnable))
    {
        if (volume == nullptr)
        {
            contract.log ("Vol Failed");
        }
        else
        {
            contract.log ("Vol Success");
            // E.g. a level of 0.5 gives about -6.02 dB; zero, a negative level or one below
            // 0.00001 gives the floor of -100 dB.
            const auto level = contract.scaleFactor (iScaleVol) * params.vol;
            const auto decibels = level > 0.0 ? juce::jmax (20.0 * std::log10 (level), -100.0) : -100.0;
            setNumber (volume, decibels);
        }
    }

    if (contract.isOn (iRelEnable))
    {
        if (release != nullptr)
        {
            contract.log ("Rel Success");
            // Release is written as scaled, with no unit conversion.
            setNumber (release, contract.scaleFactor (iScaleRel) * params.rel);
        }
        else
        {
            contract.log (">> Rel Fail");
        }
    }

    processSampleParams (simpler);
    contract.log ("\nAbleton Complete");
}

juce::File LiveData::userLibrary() const
{
    // The user library is taken as the folder above the sample base; with no base set, there is
    // none.
    return abletonFullSampleBase == juce::File() ? juce::File() : abletonFullSampleBase.getParentDirectory();
}

juce::String LiveData::libraryRelativePath (const juce::File& file) const
{
    const auto library = userLibrary();

    // With no library known, the relative path written into the rack is empty.
    if (library == juce::File())
        return {};

    // Separators as Live writes them; where a backslash is none, it is part of a name.
    const auto path = file.getRelativePathFrom (library);
    return juce::File::getSeparatorChar() == '\\' ? path.replaceCharacter ('\\', '/') : path;
}

void LiveData::processSampleParams (juce::XmlElement* simpler)
{
    // Live racks keep their samples when edited, whatever the sample option says.
    if (contract.mode == WriterContract::editMode)
    {
        contract.log ("Sample Processing Disabled");
        return;
    }

    contract.log ("Sample Processing Enabled");

    const auto& params = *contract.params;
    auto* part = descend (simpler, { "Player", "MultiSampleMap", "SampleParts", "MultiSamplePart" });
    auto* sampleRef = WriterContract::findChild (part, "SampleRef");
    auto* fileRef = WriterContract::findChild (sampleRef, "FileRef");

    if (auto* sampleEnd = WriterContract::findChild (part, "SampleEnd"))
    {
        contract.log ("Sample Size Success");
        setValue (sampleEnd, juce::String (params.lengthInSamples));
    }
    else
    {
        contract.log ("Sample Size Fail");
    }

    if (auto* playbackMode = descend (simpler, { "Globals", "PlaybackMode" }))
    {
        contract.log ("Play Mode Success");
        // Set to 0 for every created pad.
        setValue (playbackMode, "0");
    }
    else
    {
        contract.log ("Play Mode Fail");
    }

    // Copying needs both the option and a sample base; without either, the rack refers to the
    // sample where it is.
    const auto copy = contract.samples.copiesSample (iCopyLiveSamples) && abletonFullSampleBase != juce::File();
    contract.log (copy ? "Copy Samples Enabled" : "Don't Copy Samples");

    // The parent folder's name is only logged.
    const auto parent = params.sampleFile.getParentDirectory().getFileName();
    auto absolute = params.sampleFile;

    // The copy's destination is in the sample folder under the sample base's child for the
    // collection.
    if (copy)
        absolute = contract.samples.sampleDestination (contract.samples.sampleFolderIn (PathSafety::childOf (abletonFullSampleBase,
                                                                                             contract.collection)));

    auto relative = libraryRelativePath (absolute);

    contract.log ("Sample Folder Name: " + parent);
    contract.log ("Absolute Sample path: " + absolute.getFullPathName());
    contract.log ("Relative Sample path: /" + relative);

    // Copies only when no copy of this sample is at the destination yet; a copy already there is
    // used as it stands.
    if (copy && ! contract.samples.copyExists (absolute, params.sampleFile))
    {
        contract.log ("Copy Sample enabled");
        contract.log ("Sample destination not found - Attempting to copy sample");
        contract.samples.makeFolder (absolute.getParentDirectory());

        if (const auto copied = contract.samples.copySampleTo (absolute); copied != juce::File())
        {
            // The paths follow the file that copySampleTo returns.
            absolute = copied;
            relative = libraryRelativePath (absolute);
            contract.log ("Success");
        }
        else
        {
            // The rack refers to the sample where it is rather than to a missing copy.
            absolute = params.sampleFile;
            relative = libraryRelativePath (absolute);
        }
    }
    else
    {
        contract.log ("Destination already Exists or Copy Samples is disabled");
    }

    if (auto* name = WriterContract::findChild (part, "Name"))
    {
        contract.log ("Sample Name success");
        setValue (name, params.sampleName);
    }
    else
    {
        contract.log (">> Sample Name Failed");
    }

    if (auto* relativePath = WriterContract::findChild (fileRef, "RelativePath"))
    {
        contract.log ("Sample Relative Path success");
        setValue (relativePath, relative);
    }
    else
    {
        contract.log (">> Sample Relative Path Failed");
    }

    if (auto* path = WriterContract::findChild (fileRef, "Path"))
    {
        contract.log ("Sample Absolute Path success");
        setValue (path, absolute.getFullPathName());
    }
    else
    {
        contract.log (">> Sample Absolute Path Failed");
    }

    // What Live remembers of the file: left from the template it would describe another
    // sample, and Live reads the duration before the file itself.
    const auto copied = contract.samples.contentOf (absolute);
    // When contentOf gives a file, its size and date are written; otherwise those of the source
    // sample are written.
    const auto& described = SampleCopies::isFile (copied) ? copied : params.sampleFile;

    if (SampleCopies::isFile (described))
    {
        if (auto* size = WriterContract::findChild (fileRef, "OriginalFileSize"))
            setValue (size, juce::String (described.getSize()));

        if (auto* modified = WriterContract::findChild (sampleRef, "LastModDate"))
            setValue (modified, juce::String (described.getLastModificationTime().toMilliseconds() / 1000));
    }

    if (auto* duration = WriterContract::findChild (sampleRef, "DefaultDuration"))
        setValue (duration, juce::String (params.lengthInSamples));

    // E.g. 88,200 samples over 2.0 seconds give 44100; with no duration known, the template's rate
    // stays.
    if (params.seconds > 0.0)
        if (auto* rate = WriterContract::findChild (sampleRef, "DefaultSampleRate"))
            setValue (rate, juce::String (juce::roundToInt ((double) params.lengthInSamples / params.seconds)));
}

void LiveData::removePads()
{
    if (padsToRemove.isEmpty() || branchPresets == nullptr)
        return;

    contract.log ("Removing unused Pads");

    // The pad loop is over; the cursor may point at a branch about to go.
    currentBranch = nullptr;

    // Walks the marked pads from the last one marked back; when they were marked in rising order,
    // each removal leaves the positions of those still to go unchanged.
    for (int i = padsToRemove.size(); --i >= 0;)
    {
        // A negative pad is taken as the first branch; a position past the last branch removes
        // nothing.
        const auto position = juce::jmax (0, padsToRemove.getUnchecked (i));
        contract.log ("Removing Pad " + juce::String (padsToRemove.getUnchecked (i)));

        auto* branch = firstElementOf (branchPresets);

        for (int n = 0; n < position && branch != nullptr; ++n)
            branch = nextElementAfter (branch);

        // Passing true deletes the removed branch.
        if (branch != nullptr)
            branchPresets->removeChildElement (branch, true);
    }

    contract.log ("Unused Live Pads Removed. Preset now  has " + juce::String (countElements (branchPresets))
                  + " Pads");
}

void LiveData::save (bool)
{
    // A second save does nothing, because the first one moves the tree into writeTemplate.
    if (preset == nullptr)
        return;

    if (contract.mode == WriterContract::editMode)
        saveEdited();
    else
        saveCreated();
}

void LiveData::saveCreated()
{
    contract.log ("Saving Live Program");

    if (abletonFullInstrumentBase == juce::File())
    {
        // With no export folder, the save is reported as failed with no target.
        contract.failure = "no export folder is set";
        contract.reportExport ({}, false);
        return;
    }

    const auto kitFolder = PathSafety::childOf (abletonFullInstrumentBase, contract.collection);
    contract.preparePresetFolder (kitFolder);
    auto& params = *contract.params;

    // The file name is read from params.outputName after processFileName has been given the kit
    // folder and the params.
    utilities::processFileName (kitFolder, contract.options, contract.params, contract.extension);
    const auto& name = params.outputName;

    // getChildFile, not withFileExtension: a kit called "007 Mr. Big" must not lose ". Big".
    const auto target = kitFolder.getChildFile (name + "." + contract.extension);

    const auto collection = PathSafety::safeComponent (contract.collection);
    // E.g. collection Kits and name Snare give Presets/Instruments/Drum Rack/Kits/Snare; an empty
    // safe collection leaves its folder out.
    const auto reference = drumRackReference + (collection.isEmpty() ? juce::String() : collection + "/") + name;
    contract.log ("Relative path: /" + reference);

    auto* presetFileRef = descend (preset.get(), { "GroupDevicePreset", "Device", "DrumGroupDevice", "LastPresetRef",
                                                   "Value", "FilePresetRef", "FileRef" });

    if (auto* relativePath = WriterContract::findChild (presetFileRef, "RelativePath"))
    {
        setValue (relativePath, reference);
        contract.log ("Preset Relative Path written succesfully /" + reference);
    }

    if (auto* path = WriterContract::findChild (presetFileRef, "Path"))
    {
        // Unlike target, this absolute path names the kit folder's child without the extension.
        const auto absolute = kitFolder.getChildFile (name).getFullPathName();
        setValue (path, absolute);
        contract.log ("Preset Absolute Path written succesfully " + absolute);
    }

    if (kitFolder.isDirectory())
    {
        contract.log (kitFolder.getFullPathName() + " Exists");
    }
    else
    {
        contract.log (kitFolder.getFullPathName() + " Collection folder doesn't exist - attempting to create");
        contract.log (contract.samples.makeFolder (kitFolder) ? "Success" : ">> Failed");
    }

    // The tree is moved into writeTemplate to be gzipped, and the save is reported with target and
    // what the write returned.
    contract.reportExport (target, contract.writeTemplate (std::move (preset), target, WriterContract::Encoding::gzip));
}

void LiveData::saveEdited()
{
    contract.log ("Saving Live Program");

    const auto target = contract.editTarget();

    // With no edit target, nothing is written or reported.
    if (target != juce::File())
        contract.reportEdit (target, contract.writeTemplate (std::move (preset), target, WriterContract::Encoding::gzip));
}
