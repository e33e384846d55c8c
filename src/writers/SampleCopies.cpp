#include "writers/SampleCopies.h"

#include "engine/MeasuredSample.h"
#include "engine/RunHelpers.h"
#include "model/PathSafety.h"
#include "model/RegularFile.h"
#include "model/TemporaryFiles.h"
#include "model/XmlText.h"
#include "model/utilities.h"
#include "writers/MadeFolders.h"
#include "writers/WavConversion.h"
#include "writers/WriterContract.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

SampleCopies::SampleCopies (WriterContract& owner)
    : contract (owner)
{
}

SampleCopies::~SampleCopies()
{
    if (pending != nullptr)
        pending->release (this);
}

PendingCopies& SampleCopies::pendingCopies()
{
    if (pending == nullptr)
        pending = contract.helpers != nullptr ? contract.helpers->pendingCopies : std::make_shared<PendingCopies>();

    return *pending;
}

bool SampleCopies::makeFolder (const juce::File& folder)
{
    juce::Array<juce::File> missing;

    for (auto f = folder; HeldName::kindOf (f) == HeldName::Kind::missing && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.insert (0, f);

    // Made one by one: a folder that another program makes meanwhile is not this kit's. Each
    // one made is noted, whatever memory is left.
    foldersMadeThisKit.reserve (foldersMadeThisKit.size() + (size_t) missing.size());

    for (const auto& f : missing)
    {
        if (::mkdir (f.getFullPathName().toRawUTF8(), 0777) == 0)
        {
            foldersMadeThisKit.push_back (f);

            if (contract.helpers != nullptr)
                contract.helpers->madeFolders.add (f);
        }
        else if (errno != EEXIST)
        {
            // Kept for the reason a preset then gives: its missing folder alone tells no cause.
            unmadeFolder = f;
            unmadeFolderError = errno;
            break;
        }
    }

    return folder.isDirectory();
}

bool SampleCopies::madeAgain (const juce::File& folder)
{
    return ! folder.isDirectory() && makeFolder (folder);
}

int SampleCopies::folderErrorFor (const juce::File& folder) const
{
    if (unmadeFolderError != 0 && (folder == unmadeFolder || folder.isAChildOf (unmadeFolder)))
        return unmadeFolderError;

    return 0;
}

void SampleCopies::removeNewCopies()
{
    removeNewCopies ({ &contract });
}

void SampleCopies::removeNewCopies (const juce::Array<WriterContract*>& contracts)
{
    for (auto* contract : contracts)
        if (contract != nullptr && contract->samples.pending != nullptr)
            contract->samples.pending->release (&contract->samples);

    // An empty folder left behind is better than the failure that gave the kit up being lost
    // to one here, a memory failure say.
    try
    {
        removeNewFolders (contracts);
    }
    catch (const std::exception&) {}
}

void SampleCopies::removeNewFolders (const juce::Array<WriterContract*>& contracts)
{
    std::vector<juce::File> folders;
    RunHelpers* helpers = nullptr;

    for (auto* contract : contracts)
    {
        if (contract == nullptr)
            continue;

        helpers = contract->helpers != nullptr ? contract->helpers : helpers;
        auto& made = contract->samples.foldersMadeThisKit;
        folders.insert (folders.end(), made.begin(), made.end());
        made.clear();
    }

    // The kit's presets may still be being written on the sync thread, to temporary files in
    // those folders: once the syncs queued so far are through, the files are gone.
    if (helpers != nullptr && ! folders.empty())
        helpers->kitSyncs.add ([] {}).wait();

    // A folder that holds anything stays: what another kit or another program put there since.
    if (helpers != nullptr)
        helpers->madeFolders.removeEmptyNow (std::move (folders));
    else
        MadeFolders::removeEmpty (std::move (folders));
}

juce::String SampleCopies::checksumOf (const juce::File& file) const
{
    if (contract.helpers != nullptr)
        return contract.helpers->checksums.md5 (file);

    return SampleChecksums().md5 (file);
}

juce::String SampleCopies::sampleMd5()
{
    if (contract.params->md5.isEmpty())
        contract.params->md5 = checksumOf (contract.params->sampleFile);

    return contract.params->md5;
}

bool SampleCopies::sameContent (const juce::File& a, const juce::File& b) const
{
    if (contract.helpers != nullptr)
        return contract.helpers->checksums.same (a, b);

    return SampleChecksums().same (a, b);
}

bool SampleCopies::isFile (const juce::File& file)
{
    return HeldName::kindOf (file) == HeldName::Kind::file;
}

juce::File SampleCopies::freeDestination (const juce::File& folder, const juce::String& fileName,
                                          const juce::File& content)
{
    const auto converted = content != contract.params->sampleFile;
    CopyNames::Wanted wanted;

    wanted.waiting = [this, converted] (const juce::File& name) -> std::optional<bool>
    {
        if (const auto waiting = pendingCopies().find (name))
            return waiting->source == contract.params->sampleFile && waiting->converted == converted;

        return {};
    };

    wanted.sameContent = [this, &content] (const juce::File& there) { return sameContent (there, content); };
    return copyNames().choose (folder, fileName, wanted);
}

CopyNames& SampleCopies::copyNames()
{
    return contract.helpers != nullptr ? contract.helpers->copyNames : ownNames;
}

juce::String SampleCopies::placedKey (const juce::File& destinationFolder) const
{
    return contract.params->sampleFile.getFullPathName() + "\n" + destinationFolder.getFullPathName();
}

juce::File SampleCopies::sampleDestination (const juce::File& destinationFolder)
{
    return destinationNamed (destinationFolder, contract.params->sampleFileName);
}

juce::File SampleCopies::destinationNamed (const juce::File& destinationFolder, const juce::String& fileName)
{
    const auto key = placedKey (destinationFolder);

    if (auto found = copiedThisKit.find (key); found != copiedThisKit.end())
        return found->second.file;

    const auto candidate = freeDestination (destinationFolder, fileName, contract.params->sampleFile);
    copiedThisKit[key] = { candidate, -1, {} };
    return candidate;
}

bool SampleCopies::copiesSample (const juce::Identifier& copyOption) const
{
    return contract.isOn (copyOption) || ! XmlText::isValid (contract.params->sampleFile.getFullPathName());
}

juce::File SampleCopies::sampleFolderIn (const juce::File& base)
{
    const auto wanted = PathSafety::childOf (base, XmlText::cleaned (contract.params->sampleFile.getParentDirectory().getFileName()));

    // A folder whose name keeps nothing as a file name's copies go into base itself.
    if (wanted == base)
        return base;

    if (const auto found = copyNames().folderIn (base, wanted.getFileName()))
        return *found;

    // Two runs may make the folder at once, each in the case of its own samples' folder: one
    // gives way, and its folder, still empty, goes.
    auto folder = wanted;

    for (int tries = 0; tries < 3; ++tries)
    {
        if (! makeFolder (folder))
            break;

        const auto twin = copyNames().givesWayTo (folder);

        if (! twin.has_value() || ::rmdir (folder.getFullPathName().toRawUTF8()) != 0)
            break;

        folder = *twin;

        // Unless that run gave way too at the same moment.
        if (HeldName::kindOf (folder) != HeldName::Kind::missing)
            break;
    }

    return folder;
}

juce::File SampleCopies::copySample (const juce::File& destinationFolder, const juce::String& copiedLine)
{
    const auto placed = placeSample (destinationFolder, copiedLine, contract.params->sampleFileName);
    return placed != juce::File() ? placed : contract.params->sampleFile;
}

juce::File SampleCopies::placeSample (const juce::File& destinationFolder, const juce::String& copiedLine,
                                      const juce::String& fileName)
{
    makeFolder (destinationFolder);
    const auto destination = destinationNamed (destinationFolder, fileName);
    contract.log ("Sample Destination path: " + destination.getFullPathName());

    if (copyExists (destination, contract.params->sampleFile))
    {
        contract.log ("Sample already exists no need for copy");
        return destination;
    }

    const auto copy = copySampleTo (destination, fileName);

    if (copy != juce::File() && copiedLine.isNotEmpty())
        contract.log (copiedLine);

    return copy;
}

bool SampleCopies::copyExists (const juce::File& destination, const juce::File& content)
{
    // A copy of this run's waiting there holds the name with a link or a placeholder.
    if (const auto temporary = pendingCopies().claim (destination, this))
    {
        noteCopy (destination, *temporary);
        return true;
    }

    // Another run may have put a file under the name since it was found free: it is the copy
    // only when it holds the same.
    if (! isFile (destination) || ! sameContent (destination, content))
        return false;

    noteCopy (destination, {});
    return true;
}

void SampleCopies::noteCopy (const juce::File& destination, const juce::File& temporary)
{
    auto& placed = copiedThisKit[placedKey (destination.getParentDirectory())];
    placed.file = destination;
    placed.waiting = temporary;
}

juce::File SampleCopies::contentOf (const juce::File& destination)
{
    const auto waiting = pendingCopies().find (destination);
    return waiting.has_value() ? waiting->temporary : destination;
}

juce::File SampleCopies::copySampleTo (const juce::File& destination)
{
    return copySampleTo (destination, contract.params->sampleFileName);
}

juce::File SampleCopies::copySampleTo (const juce::File& destination, const juce::String& fileName)
{
    const auto& sample = contract.params->sampleFile;
    const auto sourceStamp = FileStamp::of (sample);
    noteTemporariesIn (destination.getParentDirectory());
    const auto temporary = TemporaryFiles::beside (destination);
    const auto stop = contract.helpers != nullptr ? contract.helpers->stop : StopCheck();
    auto copied = RegularFile::copy (sample, temporary, false, stop);

    for (int tries = 0; copied.failed() && tries < 3 && madeAgain (destination.getParentDirectory()); ++tries)
        copied = RegularFile::copy (sample, temporary, false, stop);

    if (copied.failed())
    {
        showCopyFailure (destination, copied.getErrorMessage());
        return {};
    }

    if (! MeasuredSample::isWholeCopy (*contract.params, temporary))
    {
        temporary.deleteFile();
        showCopyFailure (destination, "the sample changed while it was copied");
        return {};
    }

    return wait (destination, temporary, false, sourceStamp, fileName);
}

juce::File SampleCopies::wait (juce::File destination, const juce::File& temporary, bool converted,
                               const FileStamp& sourceStamp, const juce::String& fileName)
{
    const auto content = converted ? temporary : contract.params->sampleFile;
    HeldName held;

    try
    {
        // Bounded: a file system that answers every name with "taken" must not hold the run.
        for (int tries = 0; tries < 1000; ++tries)
        {
            held = copyNames().hold (destination, temporary);

            if (held.way() != HeldName::Way::taken)
                break;

            // Another run took the name, or a twin of it, since it was chosen: the next free
            // one, or the same sample that run put there.
            destination = freeDestination (destination.getParentDirectory(), fileName, content);
            contract.log ("Sample Destination path: " + destination.getFullPathName());

            if (copyExists (destination, content))
            {
                temporary.deleteFile();
                return destination;
            }
        }

        // Never put in place where nothing it checked is sure to leave it alone.
        if (held.way() == HeldName::Way::taken)
        {
            temporary.deleteFile();
            showCopyFailure (destination, "no free name was found for it");
            return {};
        }

        copiedInto.addIfNotAlreadyThere (destination.getParentDirectory());
        pendingCopies().add (destination, { contract.params->sampleFile, temporary, converted, sourceStamp, held }, this);
        noteCopy (destination, temporary);
        return destination;
    }
    catch (...)
    {
        held.giveUp();
        temporary.deleteFile();
        throw;
    }
}

bool SampleCopies::putCopiesInPlace (const PendingCopies::Refusal& refuses)
{
    if (lacking.isNotEmpty())
    {
        contract.refusal = lacking;
        return false;
    }

    const auto same = [this] (const juce::File& there, const juce::File& waiting)
    {
        return sameContent (there, waiting);
    };

    // Every copy is looked at before any moves: a preset refused for one leaves no other
    // under its name.
    for (const auto& [key, placed] : copiedThisKit)
        if (placed.file != juce::File() && ! refuseUnless (placed.file, pendingCopies().check (placed.file, placed.waiting, same)))
            return false;

    for (const auto& [key, placed] : copiedThisKit)
    {
        if (placed.file == juce::File())
            continue;

        const auto waiting = pendingCopies().find (placed.file);
        const auto state = pendingCopies().putInPlace (placed.file, placed.waiting, same, refuses);

        if (! refuseUnless (placed.file, state, errno))
            return false;

        // Later kits that find this name taken then compare without reading the copy.
        if (waiting.has_value() && waiting->temporary == placed.waiting && ! waiting->converted && contract.helpers != nullptr)
            contract.helpers->checksums.copied (waiting->source, waiting->sourceStamp, placed.file);
    }

    return true;
}

bool SampleCopies::refuseUnless (const juce::File& copy, PendingCopies::State state, int error)
{
    const auto sample = "its sample " + copy.getFullPathName();

    switch (state)
    {
        case PendingCopies::State::ready:
        case PendingCopies::State::placed:
            return true;

        case PendingCopies::State::gone:
            contract.refusal = sample + " is gone";
            break;

        case PendingCopies::State::taken:
            contract.refusal = sample + " could not be put in place: another file took its name";
            break;

        case PendingCopies::State::failed:
            contract.refusal = sample + " could not be put in place" + (error != 0 ? ": " + utilities::errorText (error)
                                                                                   : juce::String());
            break;
    }

    return false;
}

void SampleCopies::noteTemporariesIn (const juce::File& folder) const
{
    // What a kill leaves there is then swept by the next run, wherever that one writes.
    if (contract.helpers != nullptr)
        contract.helpers->leftoverNotes->note (folder);
}

void SampleCopies::showCopyFailure (const juce::File& destination, const juce::String& reason)
{
    const auto destinationFolder = destination.getParentDirectory();
    lastCopyFailure = reason;

    // The next pad with this sample tries the same name again rather than taking it as placed.
    copiedThisKit.erase (placedKey (destinationFolder));
    copyNames().forget (destination);
    contract.log ("Sample Copy Failed");
    contract.log (">> Sample could not be copied to " + destinationFolder.getFullPathName() + " (" + reason + "): "
             + contract.params->sampleFile.getFullPathName(), true);
}

SampleCopies::PlacedSample SampleCopies::copySampleAsWav (const juce::File& destinationFolder,
                                                          const juce::String& copiedLine)
{
    const auto& sample = contract.params->sampleFile;

    // A WAV too goes by the sample's name, where a reader adding ".wav" to that finds it: ".wav"
    // itself, a name that is all extension, as ".wav.wav"; a name of which a file name keeps
    // nothing (control characters alone) or only white space, which an element's text loses when
    // read again, as "_.wav".
    const auto stem = PathSafety::safeComponent (contract.params->sampleName);
    const auto wavName = (stem.trim().isEmpty() ? juce::String ("_") : stem) + ".wav";

    if (contract.params->measuredSample == sample ? contract.params->measuredWav : WavConversion::isWav (sample))
        return { placeWav (destinationFolder, copiedLine, wavName), -1, {} };

    const auto key = placedKey (destinationFolder);
    const auto found = copiedThisKit.find (key);

    if (found != copiedThisKit.end() && found->second.file != juce::File())
    {
        contract.log ("Sample Destination path: " + found->second.file.getFullPathName());
        contract.log ("Sample already exists no need for copy");
        return found->second;
    }

    makeFolder (destinationFolder);
    const auto sourceStamp = FileStamp::of (sample);
    noteTemporariesIn (destinationFolder);
    const auto converted = TemporaryFiles::beside (destinationFolder.getChildFile (PathSafety::safeComponent (wavName)));

    // Until it waits for its kit, the converted file is nobody's but this call's.
    try
    {
        PlacedSample placed;
        auto conversion = WavConversion::convert (sample, converted);

        for (int tries = 0; conversion.failure.isNotEmpty() && tries < 3 && madeAgain (destinationFolder); ++tries)
            conversion = WavConversion::convert (sample, converted);

        placed.frames = conversion.frames;

        if (conversion.failure.isNotEmpty())
        {
            converted.deleteFile();
            showCopyFailure (destinationFolder.getChildFile (PathSafety::safeComponent (wavName)), conversion.failure);
            lacksSample (conversion.failure);
            return {};
        }

        if (placed.frames < 0)
        {
            converted.deleteFile();
            contract.log (">> Sample could not be converted to WAV, copied as it is: " + sample.getFullPathName());
            return { placeWav (destinationFolder, copiedLine, contract.params->sampleFileName), -1, {} };
        }

        placed.file = freeDestination (destinationFolder, wavName, converted);
        copiedThisKit[key] = placed;
        contract.log ("Sample converted to WAV: " + sample.getFullPathName());
        contract.log ("Sample Destination path: " + placed.file.getFullPathName());

        if (copyExists (placed.file, converted))
        {
            converted.deleteFile();
            contract.log ("Sample already exists no need for copy");
            return copiedThisKit[key];
        }

        if (wait (placed.file, converted, true, sourceStamp, wavName) == juce::File())
        {
            lacksSample (lastCopyFailure);
            return {};
        }
    }
    catch (...)
    {
        converted.deleteFile();
        throw;
    }

    if (copiedLine.isNotEmpty())
        contract.log (copiedLine);

    return copiedThisKit[key];
}

juce::File SampleCopies::placeWav (const juce::File& destinationFolder, const juce::String& copiedLine,
                                   const juce::String& fileName)
{
    const auto placed = placeSample (destinationFolder, copiedLine, fileName);

    // The reader finds the sample only beside the preset: without the copy the pad is empty.
    if (placed == juce::File())
        lacksSample (lastCopyFailure);

    return placed;
}

void SampleCopies::lacksSample (const juce::String& why)
{
    if (lacking.isEmpty())
        lacking = "its sample " + contract.params->sampleFile.getFullPathName() + " could not be copied beside it"
                + (why.isNotEmpty() ? ": " + why : juce::String());
}
