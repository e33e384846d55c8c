#include "writers/SitalaData.h"

#include "engine/RunHelpers.h"
#include "engine/SampleMeasurements.h"
#include "model/PathSafety.h"
#include "model/RegularFile.h"
#include "model/SafeXml.h"
#include "model/TemporaryFiles.h"
#include "model/XmlText.h"
#include "model/staticIDs.h"
#include "model/utilities.h"
#include "writers/ZipStreamWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

namespace
{
    constexpr const char* kitEntryName = "kit1.xml";
    constexpr double decibelFloor = -100.0;
    constexpr juce::int64 endRecordBytes = 22;

    // ZIP times run from 1980 to 2107.
    juce::Time entryTime (const juce::Time& time)
    {
        const auto year = time.getYear();

        if (year < 1980)
            return juce::Time (1980, 0, 1, 0, 0, 0, 0, true);

        if (year > 2107)
            return juce::Time (2107, 11, 31, 23, 59, 58, 0, true);

        return time;
    }

    juce::String joinPath (const juce::String& folder, const juce::String& path)
    {
        return folder.endsWithChar ('/') ? folder + path : folder + "/" + path;
    }

    bool isAbsent (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
    }

    bool isSameFile (const juce::String& path, const juce::File& file)
    {
        struct stat opened {}, wanted {};

        return ::stat (path.toRawUTF8(), &opened) == 0 && ::stat (file.getFullPathName().toRawUTF8(), &wanted) == 0
               && opened.st_dev == wanted.st_dev && opened.st_ino == wanted.st_ino;
    }

    // A kit's folder is made when its kit is saved: until then its real path is that of the
    // nearest folder above it, with the names still to be made below.
    struct RealFolder
    {
        juce::String path;    // empty when it cannot be had
        juce::File existing;  // the folder, or the nearest one above it that exists
        int namesToMake = 0;  // between existing and the folder
    };

    RealFolder realFolderOf (const juce::File& folder)
    {
        RealFolder real;
        real.existing = folder;
        juce::StringArray toMake;

        while ((real.path = PathSafety::realPathOf (real.existing.getFullPathName())).isEmpty())
        {
            if (! isAbsent (real.existing) || real.existing.getParentDirectory() == real.existing)
                return {};

            toMake.insert (0, real.existing.getFileName());
            real.existing = real.existing.getParentDirectory();
        }

        if (! toMake.isEmpty())
            real.path = joinPath (real.path, toMake.joinIntoString ("/"));

        real.namesToMake = toMake.size();
        return real;
    }

    // The reference's folder part: what leads from the kit's folder to the sample's.
    juce::String folderPartOf (const juce::String& reference)
    {
        return reference.containsChar ('/') ? reference.upToLastOccurrenceOf ("/", false, false) : juce::String();
    }

    // As the system opens the kit's folder + "/" + reference, ".." following a link first.
    // The folders still to be made are left again by as many "..", from the nearest that exists.
    bool opensAsSample (const RealFolder& folder, const juce::String& reference, const juce::File& sample)
    {
        auto fromExisting = folderPartOf (reference);

        for (int i = 0; i < folder.namesToMake; ++i)
        {
            if (fromExisting != ".." && ! fromExisting.startsWith ("../"))
                return false;

            fromExisting = fromExisting.substring (3);
        }

        return isSameFile (joinPath (folder.existing.getFullPathName(), fromExisting), sample.getParentDirectory());
    }

    // As a sampler joins the reference to the path the kit was opened from, as text: ".." drops
    // the name before it, whatever that name links to.
    bool readsAsSample (const juce::File& kitFolder, const juce::String& reference, const juce::File& sample)
    {
        return isSameFile (kitFolder.getChildFile (folderPartOf (reference)).getFullPathName(), sample.getParentDirectory());
    }

    // Sitala resolves "external" from the kit file's folder, with forward slashes. The path
    // between the folders as given and the one between their real paths differ where a link
    // lies between them; the first that leads to the sample both as the system opens it and as
    // text is taken, else the sample is named by its absolute path.
    juce::String referenceFrom (const juce::File& kitFolder, const juce::File& sample)
    {
        if (kitFolder == juce::File())
            return sample.getFullPathName();

        const auto folder = realFolderOf (kitFolder);
        const auto sampleFolder = PathSafety::realPathOf (sample.getParentDirectory().getFullPathName());

        if (folder.path.isEmpty() || sampleFolder.isEmpty())
            return sample.getFullPathName();

        const juce::String candidates[] = {
            sample.getRelativePathFrom (kitFolder),
            juce::File (joinPath (sampleFolder, sample.getFileName())).getRelativePathFrom (juce::File (folder.path)),
        };

        for (auto path : candidates)
        {
            if (juce::File::getSeparatorChar() == '\\')
                path = path.replaceCharacter ('\\', '/');

            if (! juce::File::isAbsolutePath (path) && opensAsSample (folder, path, sample)
                && readsAsSample (kitFolder, path, sample))
                return path;
        }

        return sample.getFullPathName();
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
    contract.giveBack (std::move (root));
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
    contract.confirmSample();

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
    const auto kitFolder = contract.kitFolder();

    // An embedded sample is named after its entry, which differs from the file's own name
    // when another sample of that name is already stored. One the archive cannot hold is
    // referenced instead.
    const auto entryName = contract.isOn (iEmbedSitalaSamples) ? embedCurrentSample() : juce::String();
    const auto embed = entryName.isNotEmpty();

    sound->setAttribute ("sampleEnd", juce::String (params.lengthInSamples));
    const auto md5 = contract.samples.sampleMd5();
    sound->setAttribute ("md5", md5.isNotEmpty() ? md5 : juce::String::repeatedString ("0", 32));

    auto sample = params.sampleFile;

    if (contract.samples.copiesSample (iCopySitalaSamples) && ! embed)
    {
        if (kitFolder == juce::File())
        {
            contract.log ("Sample Copy Failed");
        }
        else
        {
            const auto folder = contract.samples.sampleFolderIn (kitFolder.getChildFile ("Samples"));
            sample = contract.samples.copySample (folder, {});
        }

        contract.log ("\n" + displayName + " Complete");
    }

    sound->setAttribute ("name", embed ? entryName : sample.getFileName());
    // An embedded sample is not copied, so its path may be no XML text; the origin is not
    // used to find it.
    sound->setAttribute ("origin", "file://" + XmlText::cleaned (sample.getFullPathName()).replace (" ", "%20"));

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
    const auto fileName = PathSafety::safeComponent (params.sampleFileName);

    // One sample on several pads is stored once; so is an identical copy under the same name.
    for (int i = 0; i < embeddedSamples.size(); ++i)
    {
        const auto& stored = embeddedSamples.getReference (i);

        if (stored == sample
            || (stored.getFileName() == sample.getFileName() && stored.getSize() == sample.getSize()
                && contract.samples.sampleMd5().isNotEmpty() && contract.samples.checksumOf (stored) == contract.samples.sampleMd5()))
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

    if (! SampleCopies::isFile (sample))
        contract.log ("No file to embed");

    // Room is kept for the kit's own entry, which is at most a document's size.
    const auto bound = ZipStreamWriter::entryBound (sample.getSize(), samplesPrefix + entryName);
    const auto reserved = ZipStreamWriter::entryBound (SafeXml::maxDocumentBytes, kitEntryName) + endRecordBytes;

    if (embeddedBytes + bound + reserved > ZipStreamWriter::maxArchiveBytes)
    {
        contract.log (">> Sample too large to embed in the " + displayName + " kit, referenced instead: "
                          + sample.getFullPathName(), true);
        return {};
    }

    embeddedBytes += bound;
    embeddedSamples.add (sample);
    embeddedNames.add (entryName);
    embeddedStamps.push_back (params.measuredSample == sample ? params.measuredStamp : FileStamp::of (sample));
    deflater().add (sample);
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

    // The kit's compression ends with its save: the run's threads go on to the next kit's
    // samples, and a deflater of the kit's own ends its threads now rather than once the kit
    // has reached the disk.
    deflater().clear();
    ownDeflater.reset();
    contract.reportExport (target, written);
}

BackgroundDeflater& SitalaData::deflater()
{
    if (contract.helpers != nullptr)
        return contract.helpers->deflater;

    if (ownDeflater == nullptr)
        ownDeflater = std::make_unique<BackgroundDeflater>();

    return *ownDeflater;
}

bool SitalaData::writeArchive (const juce::File& target)
{
    if (! describeChangedSamples())
        return false;

    const auto kitText = XmlText::document (*root);

    if (! kitText.has_value())
        return false;

    utilities::makeFolderOf (target);
    auto temporary = std::make_unique<juce::TemporaryFile> (target, TemporaryFiles::beside (target));
    juce::int64 written = 0;

    // Told while the partial archive still takes its room.
    const auto notWritten = [this, &target] (const juce::String& error)
    {
        contract.refusal = utilities::whyNotWrittenWhole (target.getParentDirectory(), error);
        return false;
    };

    {
        // Unbuffered, as utilities::writeBeside writes: the samples go in blocks.
        juce::FileOutputStream out (temporary->getFile(), 0);

        if (out.failedToOpen())
            return notWritten (out.getStatus().getErrorMessage());

        ZipStreamWriter archive (out);
        juce::MemoryInputStream kit (kitText->data(), kitText->size(), false);

        if (! archive.addEntry (kit, kitEntryName, entryTime (juce::Time::getCurrentTime())))
            return notWritten (out.getStatus().getErrorMessage());

        for (int i = 0; i < embeddedSamples.size(); ++i)
            if (! addSample (archive, i))
                return contract.refusal.isNotEmpty() ? false : notWritten (out.getStatus().getErrorMessage());

        if (! archive.finish())
            return notWritten (out.getStatus().getErrorMessage());

        written = out.getPosition();
    }

    // Closing the stream writes its last block; a short write (a full disk, a file-size limit)
    // reports no error of its own.
    if (temporary->getFile().getSize() != written)
        return notWritten ({});

    return contract.saveWritten (std::move (temporary));
}

bool SitalaData::describeChangedSamples()
{
    for (int i = 0; i < embeddedSamples.size(); ++i)
    {
        const auto& sample = embeddedSamples.getReference (i);
        auto& stamp = embeddedStamps[(size_t) i];

        if (FileStamp::of (sample) == stamp)
            continue;

        const auto measurement = SampleMeasurements::measureNow (sample);
        const auto md5 = measurement.readable ? contract.samples.checksumOf (sample) : juce::String();

        if (md5.isEmpty() || measurement.stamp.size < 0 || FileStamp::of (sample) != measurement.stamp)
        {
            contract.refusal = sample.getFullPathName() + " changed while the kit was made and could not be read again";
            return false;
        }

        contract.log ("Sample changed since it was measured, measured again: " + sample.getFullPathName());
        stamp = measurement.stamp;
        const auto internal = samplesPrefix + embeddedNames[i];

        for (auto* sound : sounds->getChildIterator())
        {
            if (sound->getStringAttribute ("internal") == internal)
            {
                sound->setAttribute ("sampleEnd", juce::String (measurement.lengthInSamples));
                sound->setAttribute ("md5", md5);
            }
        }
    }

    return true;
}

bool SitalaData::addSample (ZipStreamWriter& archive, int index)
{
    const auto& sample = embeddedSamples.getReference (index);
    const auto& stamp = embeddedStamps[(size_t) index];
    const auto name = samplesPrefix + embeddedNames[index];
    const auto unchanged = [&] { return FileStamp::of (sample) == stamp; };

    // What was compressed ahead holds the file as it was when read, which is as it is now.
    if (const auto deflated = deflater().take (sample); deflated != nullptr && unchanged())
        return archive.addDeflated (*deflated, name, entryTime (sample.getLastModificationTime()));

    if (unchanged())
    {
        // Samples are read through as files: a symbolic link goes in as the sample it names.
        if (! RegularFile::exists (sample))
            return false;

        juce::FileInputStream in (sample);

        if (in.failedToOpen()
            || ! archive.addEntry (in, name, entryTime (sample.getLastModificationTime()),
                                   contract.helpers != nullptr ? contract.helpers->stop : StopCheck()))
            return false;

        if (unchanged())
            return true;
    }

    contract.refusal = sample.getFullPathName() + " changed while it was stored in the kit";
    return false;
}
