#include "writers/SitalaData.h"

#include "model/PathSafety.h"
#include "model/staticIDs.h"
#include "model/utilities.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>

namespace
{
    constexpr const char* kitEntryName = "kit1.xml";
    constexpr int compressionLevel = 9;
    constexpr double decibelFloor = -100.0;

    // An entry's time in the form JUCE's builder stores correctly: it puts the seconds into
    // the two-second field of a ZIP time without halving them (hh:mm:45 would read back as
    // hh:mm+1:26), so they are halved here. ZIP times run from 1980 to 2107.
    juce::Time entryTime (const juce::Time& time)
    {
        const auto year = time.getYear();

        if (year < 1980)
            return juce::Time (1980, 0, 1, 0, 0, 0, 0, true);

        if (year > 2107)
            return juce::Time (2107, 11, 31, 23, 59, 29, 0, true);

        return juce::Time (year, time.getMonth(), time.getDayOfMonth(), time.getHours(), time.getMinutes(),
                           time.getSeconds() / 2, 0, true);
    }

    // Sitala resolves "external" from the kit file's folder, with forward slashes.
    juce::String referenceFrom (const juce::File& kitFolder, const juce::File& sample)
    {
        if (kitFolder == juce::File())
            return sample.getFullPathName();

        auto path = sample.getRelativePathFrom (kitFolder);

        if (juce::File::getSeparatorChar() == '\\')
            path = path.replaceCharacter ('\\', '/');

        return path;
    }

    juce::String panText (double pan)
    {
        auto x = pan * 100.0 - 50.0;

        // Rounding noise around the centre must not print as "1e-14L".
        if (std::abs (x) < 1.0e-9)
            x = 0.0;

        return x < 0.0 ? juce::String (-x) + "L" : juce::String (x) + "R";
    }
}

SitalaData::SitalaData() = default;

SitalaData::~SitalaData()
{
    currentSound = nullptr;
    sounds = nullptr;
}

bool SitalaData::load (const juce::File& file)
{
    root = contract.loadXml (file, [] (const juce::File& f) { return utilities::getXmlStringFromZip (f, kitEntryName); });

    if (root != nullptr && ! root->getTagName().equalsIgnoreCase (rootTag))
        root.reset();

    return root != nullptr;
}

void SitalaData::init()
{
    if (root == nullptr)
    {
        contract.valid = false;
        return;
    }

    contract.valid = true;
    contract.log (displayName + " Template is valid xml");

    sounds = WriterContract::findChild (WriterContract::findChild (root.get(), "kit"), "sounds");
    currentSound = WriterContract::findChild (sounds, "sound");

    if (! WriterContract::hasSixteenFrom (currentSound))
        contract.valid = false;
}

bool SitalaData::isValid() const
{
    contract.log (contract.valid ? displayName + " XML VALID" : "INVALID " + displayName + " DATA");
    return contract.valid;
}

void SitalaData::nextPad()
{
    if (currentSound != nullptr)
        currentSound = currentSound->getNextElement();
}

void SitalaData::setParameters (juce::ValueTree& optionsTree)
{
    contract.options = optionsTree;
    contract.logger->divider (false);
    contract.log ("Processing " + displayName);

    auto* sound = currentSound;

    if (sound == nullptr)
        return;

    sound->setAttribute ("activemappings", "1");
    writeLevels (WriterContract::findChild (sound, "parameters"));

    // Sitala kits are only ever created, so the sample part is always written.
    contract.log ("Sample Processing Enabled");
    writeSamplePart (sound);
}

void SitalaData::writeLevels (juce::XmlElement* parameters)
{
    const auto& params = *contract.params;

    if (contract.isOn (iPanEnable))
    {
        if (auto* pan = WriterContract::findChild (parameters, "pan"))
        {
            contract.log ("Pan Success");
            pan->setAttribute ("position", panText (params.pan));
        }
        else
        {
            contract.log (">> Pan Failed");
        }
    }

    if (contract.isOn (iVolEnable))
    {
        if (auto* volume = WriterContract::findChild (parameters, "volume"))
        {
            contract.log ("Vol Success");
            const auto v = contract.scaleFactor (iScaleVol) * params.vol;
            const auto db = v > 0.0 ? juce::jmax (decibelFloor, 20.0 * std::log10 (v)) : decibelFloor;
            volume->setAttribute ("db", db);
        }
        else
        {
            contract.log (">> Vol Failed");
        }
    }

    if (contract.isOn (iRelEnable))
    {
        if (auto* shape = WriterContract::findChild (parameters, "shape"))
        {
            contract.log ("Rel Success");
            shape->setAttribute ("macro", contract.scaleFactor (iScaleRel) * params.rel * 0.5);
        }
        else
        {
            contract.log (">> Rel Failed");
        }
    }
}

void SitalaData::writeSamplePart (juce::XmlElement* sound)
{
    const auto& params = *contract.params;
    const auto embed = contract.isOn (iEmbedSitalaSamples);
    const auto kitFolder = contract.kitFolder();

    sound->setAttribute ("sampleEnd", juce::String (params.lengthInSamples));
    sound->setAttribute ("md5", params.md5);

    auto sample = params.sampleFile;

    if (contract.isOn (iCopySitalaSamples) && ! embed)
    {
        if (kitFolder == juce::File())
        {
            contract.log ("Sample Copy Failed");
        }
        else
        {
            const auto folder = PathSafety::childOf (kitFolder.getChildFile ("Samples"),
                                                     sample.getParentDirectory().getFileName());
            sample = contract.copySample (folder, {});
        }

        contract.log ("\n" + displayName + " Complete");
    }

    // An embedded sample is named after its entry, which differs from the file's own name
    // when another sample of that name is already stored.
    const auto entryName = embed ? embedCurrentSample() : juce::String();

    sound->setAttribute ("name", embed ? entryName : sample.getFileName());
    sound->setAttribute ("origin", "file://" + sample.getFullPathName().replace (" ", "%20"));

    // A sound names its sample by exactly one of the two references.
    if (embed)
    {
        sound->setAttribute ("internal", samplesPrefix + entryName);
        sound->removeAttribute ("external");
    }
    else
    {
        sound->removeAttribute ("internal");
        sound->setAttribute ("external", referenceFrom (kitFolder, sample));
    }
}

juce::String SitalaData::embedCurrentSample()
{
    const auto& params = *contract.params;
    const auto& sample = params.sampleFile;
    const auto fileName = PathSafety::safeComponent (sample.getFileName());

    // One sample on several pads is stored once; so is an identical copy under the same name.
    for (int i = 0; i < embeddedSamples.size(); ++i)
    {
        const auto& stored = embeddedSamples.getReference (i);

        if (stored == sample
            || (stored.getFileName() == sample.getFileName() && params.md5.isNotEmpty()
                && juce::MD5 (stored).toHexString() == params.md5))
            return embeddedNames[i];
    }

    // A different sample of a taken name gets "Name (2).ext": two samples must never share
    // an entry. Case is ignored because archives are unpacked on case-insensitive disks too.
    const auto isTaken = [this] (const juce::String& name)
    {
        const auto folded = PathSafety::caseFolded (name);

        for (const auto& stored : embeddedNames)
            if (PathSafety::caseFolded (stored) == folded)
                return true;

        return false;
    };

    auto entryName = fileName;

    for (int n = 2; isTaken (entryName); ++n)
        entryName = PathSafety::numberedName (fileName, n);

    if (! sample.existsAsFile())
        contract.log ("No file to embed");

    embeddedSamples.add (sample);
    embeddedNames.add (entryName);
    return entryName;
}

void SitalaData::save()
{
    const auto target = contract.prepareCreateTarget ("Saving " + displayName + " Program");
    auto written = false;

    if (target != juce::File())
    {
        root->setAttribute ("creator", "Beatloom");

        if (auto* kit = WriterContract::findChild (root.get(), "kit"))
            kit->setAttribute ("label", contract.params->outputName);

        written = writeArchive (target);
    }

    contract.reportExport (written ? target : juce::File());
}

bool SitalaData::writeArchive (const juce::File& target) const
{
    juce::ZipFile::Builder builder;

    const auto kitText = root->toString();
    builder.addEntry (new juce::MemoryInputStream (kitText.toRawUTF8(), kitText.getNumBytesAsUTF8(), true),
                      compressionLevel, kitEntryName, entryTime (juce::Time::getCurrentTime()));

    // Samples go in as streams: the builder would store a symbolic link as the link itself.
    for (int i = 0; i < embeddedSamples.size(); ++i)
    {
        const auto& sample = embeddedSamples.getReference (i);
        auto stream = sample.createInputStream();

        if (stream == nullptr)
            return false;

        builder.addEntry (stream.release(), compressionLevel, samplesPrefix + embeddedNames[i],
                          entryTime (sample.getLastModificationTime()));
    }

    juce::TemporaryFile temporary (target);

    juce::int64 written = 0;

    {
        auto out = temporary.getFile().createOutputStream();

        if (out == nullptr || ! builder.writeToStream (*out, nullptr))
            return false;

        out->flush();

        if (out->getStatus().failed())
            return false;

        written = out->getPosition();
    }

    // A short write (a full disk, a file-size limit) reports no error of its own.
    if (temporary.getFile().getSize() != written)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
