#include "writers/WriterContract.h"

#include "model/PathSafety.h"
#include "model/SafeXml.h"
#include "model/SerialTasks.h"
#include "writers/TemplateCache.h"
#include "model/SettingsValue.h"
#include "model/TemplateFormats.h"
#include "model/XmlText.h"
#include "model/staticIDs.h"
#include "model/utilities.h"
#include "writers/WavConversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>

WriterContract::WriterContract (juce::String ext, juce::Identifier outputs, juce::String format)
    : extension (std::move (ext)), outputsChild (std::move (outputs)), formatName (std::move (format))
{
}

void WriterContract::log (const juce::String& text, bool toDisplay) const
{
    if (holding)
        heldLines.emplace_back (text, toDisplay);
    else if (logger != nullptr)
        logger->write (text, toDisplay);
}

juce::ValueTree WriterContract::copySettings (const juce::ValueTree& appDataTree)
{
    // A node missing from the tree stays missing: its properties read as absent.
    juce::ValueTree preset (iPreset);
    preset.appendChild (appDataTree.getChildWithName (iPreset).getChildWithName (iOptions).createCopy(), nullptr);

    juce::ValueTree copy (iappData);
    copy.appendChild (preset, nullptr);
    copy.appendChild (appDataTree.getChildWithName (iOutputs).createCopy(), nullptr);
    return copy;
}

void WriterContract::useSettings (const juce::ValueTree& settings)
{
    appData = settings;
    options = settings.getChildWithName (iPreset).getChildWithName (iOptions);
}

std::unique_ptr<juce::XmlElement> WriterContract::loadXml (const juce::File& file,
                                                          std::function<juce::String (const juce::File&)> readText)
{
    const auto limits = TemplateFormats::limitsFor (extension);

    auto parse = [readText, limits] (const juce::File& f)
    {
        return readText ? SafeXml::parse (readText (f), limits) : SafeXml::parseFile (f, limits);
    };

    if (mode == createMode)
    {
        templateFile = file;
        return TemplateCache::load (file, parse);
    }

    return parse (file);
}

void WriterContract::giveBack (std::unique_ptr<juce::XmlElement> tree) const
{
    if (mode == createMode && tree != nullptr)
        TemplateCache::giveBack (templateFile, std::move (tree));
}

bool WriterContract::isOn (const juce::Identifier& option) const
{
    return SettingsValue::toFlag (options.getProperty (option));
}

bool WriterContract::samplePartEnabled() const
{
    return mode == createMode || isOn (iSamEnable);
}

double WriterContract::scaleFactor (const juce::Identifier& factor) const
{
    return SettingsValue::toDouble (appData.getChildWithName (iOutputs)
                                           .getChildWithName (outputsChild)
                                           .getProperty (factor));
}

juce::File WriterContract::kitFolder() const
{
    if (mode == editMode)
        return sourceFile == juce::File() ? juce::File() : sourceFile.getParentDirectory();

    if (exportFolder == juce::File())
        return {};

    return PathSafety::childOf (exportFolder, collection);
}

juce::String WriterContract::checksumOf (const juce::File& file) const
{
    if (params != nullptr && params->checksums != nullptr)
        return params->checksums->md5 (file);

    return SampleChecksums().md5 (file);
}

juce::String WriterContract::sampleMd5()
{
    if (params->md5.isEmpty())
        params->md5 = checksumOf (params->sampleFile);

    return params->md5;
}

bool WriterContract::sameContent (const juce::File& a, const juce::File& b) const
{
    if (params != nullptr && params->checksums != nullptr)
        return params->checksums->same (a, b);

    return SampleChecksums().same (a, b);
}

WriterContract::Kind WriterContract::kindOf (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Kind::missing;

    return S_ISDIR (info.st_mode) ? Kind::folder : Kind::file;
}

bool WriterContract::isFile (const juce::File& file)
{
    return kindOf (file) == Kind::file;
}

juce::File WriterContract::freeDestination (const juce::File& folder, const juce::String& fileName,
                                            const juce::File& content)
{
    // getChildFile reads a name that starts with '~' as a path in a home folder, which would
    // put the copy outside the kit; such a name loses its leading '~' instead.
    const auto name = PathSafety::safeComponent (fileName);
    auto& taken = takenNames (folder);

    // Two different samples must never end up as one file, also on a disk that ignores case:
    // a name that is taken by other content, in any case, moves on to "Name (2).ext", ...
    for (int n = 1;; ++n)
    {
        const auto candidateName = n == 1 ? name : PathSafety::numberedName (name, n);
        const auto key = PathSafety::caseFolded (candidateName);
        const auto candidate = folder.getChildFile (candidateName);
        auto found = taken.find (key);

        // The listing may be older than the folder: a file put there since by another program
        // takes its name too, and a name whose file was removed is free again.
        if (found == taken.end() && candidate.exists())
            found = taken.emplace (key, candidate).first;

        const auto kind = found != taken.end() ? kindOf (found->second) : Kind::missing;

        if (kind == Kind::file)
        {
            if (sameContent (found->second, content))
                return found->second;

            continue;
        }

        if (kind == Kind::folder)
            continue;

        taken.insert_or_assign (key, candidate);
        return candidate;
    }
}

FolderListings::Names& WriterContract::takenNames (const juce::File& folder)
{
    return (params->folderListings != nullptr ? *params->folderListings : ownListings).of (folder);
}

juce::String WriterContract::placedKey (const juce::File& destinationFolder) const
{
    return params->sampleFile.getFullPathName() + "\n" + destinationFolder.getFullPathName();
}

juce::File WriterContract::sampleDestination (const juce::File& destinationFolder)
{
    return destinationNamed (destinationFolder, params->sampleFileName);
}

juce::File WriterContract::destinationNamed (const juce::File& destinationFolder, const juce::String& fileName)
{
    const auto key = placedKey (destinationFolder);

    if (auto found = copiedThisKit.find (key); found != copiedThisKit.end())
        return found->second.file;

    const auto candidate = freeDestination (destinationFolder, fileName, params->sampleFile);
    copiedThisKit[key] = { candidate };
    return candidate;
}

bool WriterContract::copiesSample (const juce::Identifier& copyOption) const
{
    return isOn (copyOption) || ! XmlText::isValid (params->sampleFile.getFullPathName());
}

juce::File WriterContract::sampleFolderIn (const juce::File& base) const
{
    return PathSafety::childOf (base, XmlText::cleaned (params->sampleFile.getParentDirectory().getFileName()));
}

juce::File WriterContract::copySample (const juce::File& destinationFolder, const juce::String& copiedLine)
{
    const auto placed = placeSample (destinationFolder, copiedLine, params->sampleFileName);
    return placed != juce::File() ? placed : params->sampleFile;
}

juce::File WriterContract::placeSample (const juce::File& destinationFolder, const juce::String& copiedLine,
                                        const juce::String& fileName)
{
    destinationFolder.createDirectory();
    const auto destination = destinationNamed (destinationFolder, fileName);
    log ("Sample Destination path: " + destination.getFullPathName());

    if (isFile (destination))
    {
        log ("Sample already exists no need for copy");
        return destination;
    }

    if (! copySampleTo (destination))
        return {};

    if (copiedLine.isNotEmpty())
        log (copiedLine);

    return destination;
}

bool WriterContract::copySampleTo (const juce::File& destination)
{
    const auto sourceStamp = FileStamp::of (params->sampleFile);
    const auto copied = utilities::copyFileReplacing (params->sampleFile, destination, utilities::Sync::later);

    if (copied.wasOk())
    {
        copiedInto.addIfNotAlreadyThere (destination.getParentDirectory());

        // Later kits that find this name taken then compare without reading the copy.
        if (params->checksums != nullptr)
            params->checksums->copied (params->sampleFile, sourceStamp, destination);

        return true;
    }

    showCopyFailure (destination, copied.getErrorMessage());
    return false;
}

void WriterContract::syncCopies (const juce::Array<WriterContract*>& contracts)
{
    syncKit (contracts);
}

void WriterContract::holdSaves (const juce::Array<WriterContract*>& contracts)
{
    for (auto* contract : contracts)
        if (contract != nullptr)
            contract->holding = true;
}

void WriterContract::commitSaves (const juce::Array<WriterContract*>& contracts)
{
    endHolds (contracts);
    finishCommit (contracts);
}

void WriterContract::beginCommit (const juce::Array<WriterContract*>& contracts)
{
    endHolds (contracts);
    syncAhead (contracts);
}

void WriterContract::endHolds (const juce::Array<WriterContract*>& contracts)
{
    for (auto* contract : contracts)
        if (contract != nullptr)
            contract->holding = false;
}

bool WriterContract::commitSynced (const juce::Array<WriterContract*>& contracts)
{
    return std::all_of (contracts.begin(), contracts.end(), [] (const WriterContract* contract)
    {
        return contract == nullptr || ! contract->syncedAhead.valid()
            || contract->syncedAhead.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
    });
}

void WriterContract::finishCommit (const juce::Array<WriterContract*>& contracts)
{
    const auto unsynced = syncKit (contracts);

    for (auto* contract : contracts)
        if (contract != nullptr)
            contract->commit (unsynced);
}

void WriterContract::syncAhead (const juce::Array<WriterContract*>& contracts)
{
    std::shared_future<Synced> before;

    for (const auto* contract : contracts)
        if (contract != nullptr && contract->syncedAhead.valid())
            before = contract->syncedAhead;

    // The kits' syncs take turns on one thread: two syncs of one file system at once each
    // wait for the other's writes as well.
    static SerialTasks syncThread;

    auto task = std::make_shared<std::packaged_task<Synced()>> ([files = toSync (contracts), before]
    {
        auto result = sync (files);
        result.add (before);
        return result;
    });

    const auto synced = task->get_future().share();
    syncThread.add ([task] { (*task)(); });

    for (auto* contract : contracts)
    {
        if (contract == nullptr)
            continue;

        contract->syncedAhead = synced;
        contract->heldSyncedAhead = contract->heldFile != nullptr || contract->heldDocument != nullptr;
    }
}

WriterContract::KitFiles WriterContract::toSync (const juce::Array<WriterContract*>& contracts)
{
    KitFiles files;

    for (auto* contract : contracts)
    {
        if (contract == nullptr)
            continue;

        for (const auto& folder : contract->copiedInto)
            files.copyFolders.addIfNotAlreadyThere (folder);

        contract->copiedInto.clearQuick();

        if (contract->heldFile != nullptr && ! contract->heldSyncedAhead)
            files.presets.add (contract->heldFile->getFile());

        if (contract->heldDocument != nullptr && ! contract->heldSyncedAhead)
            files.documents.push_back (contract->heldDocument);
    }

    return files;
}

WriterContract::Synced WriterContract::sync (const KitFiles& files)
{
    auto places = files.copyFolders;
    places.addArray (files.presets);

    for (const auto& document : files.documents)
    {
        writeHeld (*document);

        if (document->written != nullptr)
            places.add (document->written->getFile());
    }

    return { files.copyFolders, utilities::syncFileSystemsOf (places) };
}

juce::Array<juce::File> WriterContract::syncKit (const juce::Array<WriterContract*>& contracts)
{
    auto synced = sync (toSync (contracts));
    const WriterContract* logging = nullptr;
    std::shared_future<Synced> ahead;

    for (auto* contract : contracts)
    {
        if (contract != nullptr)
        {
            logging = contract;
            ahead = contract->syncedAhead;
        }
    }

    synced.add (ahead);

    for (const auto& folder : synced.copyFolders)
        if (synced.unsynced.contains (folder))
            logging->log (">> Samples copied to " + folder.getFullPathName() + " may not have reached the disk", true);

    return synced.unsynced;
}

void WriterContract::commit (const juce::Array<juce::File>& unsynced)
{
    syncedAhead = {};
    heldSyncedAhead = false;

    for (const auto& [text, toDisplay] : heldLines)
        log (text, toDisplay);

    heldLines.clear();

    if (! heldExport.has_value())
        return;

    const auto [target, written, outputName] = *heldExport;
    heldExport.reset();
    auto held = std::move (heldFile);
    auto whole = written;

    if (heldDocument != nullptr)
    {
        held = std::move (heldDocument->written);
        whole = whole && held != nullptr;
        heldDocument.reset();
    }

    logExport (target, whole && (held == nullptr || (! unsynced.contains (held->getFile())
                                                      && utilities::putInPlace (*held))), outputName);
}

void WriterContract::showCopyFailure (const juce::File& destination, const juce::String& reason)
{
    const auto destinationFolder = destination.getParentDirectory();

    // The next pad with this sample tries the same name again rather than taking it as placed.
    copiedThisKit.erase (placedKey (destinationFolder));
    takenNames (destinationFolder).erase (PathSafety::caseFolded (destination.getFileName()));
    log ("Sample Copy Failed");
    log (">> Sample could not be copied to " + destinationFolder.getFullPathName() + " (" + reason + "): "
             + params->sampleFile.getFullPathName(), true);
}

WriterContract::PlacedSample WriterContract::copySampleAsWav (const juce::File& destinationFolder,
                                                              const juce::String& copiedLine)
{
    const auto& sample = params->sampleFile;

    // A WAV too goes by the sample's name, where a reader adding ".wav" to that finds it: ".wav"
    // itself, a name that is all extension, as ".wav.wav"; a name of which a file name keeps
    // nothing (control characters alone) or only white space, which an element's text loses when
    // read again, as "_.wav".
    const auto stem = PathSafety::safeComponent (params->sampleName);
    const auto wavName = (stem.trim().isEmpty() ? juce::String ("_") : stem) + ".wav";

    if (params->measuredSample == sample ? params->measuredWav : WavConversion::isWav (sample))
        return { placeSample (destinationFolder, copiedLine, wavName) };

    const auto key = placedKey (destinationFolder);
    const auto found = copiedThisKit.find (key);
    auto placed = found != copiedThisKit.end() ? found->second : PlacedSample();

    if (placed.file == juce::File())
    {
        destinationFolder.createDirectory();
        const auto wavTarget = destinationFolder.getChildFile (PathSafety::safeComponent (wavName));
        const juce::TemporaryFile converted (wavTarget, utilities::temporaryBeside (wavTarget));
        placed.frames = WavConversion::convert (sample, converted.getFile());

        if (placed.frames < 0)
        {
            log (">> Sample could not be converted to WAV, copied as it is: " + sample.getFullPathName());
            return { placeSample (destinationFolder, copiedLine, params->sampleFileName) };
        }

        placed.file = freeDestination (destinationFolder, wavName, converted.getFile());
        copiedThisKit[key] = placed;
        log ("Sample converted to WAV: " + sample.getFullPathName());
        log ("Sample Destination path: " + placed.file.getFullPathName());

        if (! isFile (placed.file))
        {
            if (! converted.getFile().moveFileTo (placed.file))
            {
                showCopyFailure (placed.file, "the converted WAV could not be put in place");
                return {};
            }

            copiedInto.addIfNotAlreadyThere (destinationFolder);

            if (copiedLine.isNotEmpty())
                log (copiedLine);

            return placed;
        }
    }
    else
    {
        log ("Sample Destination path: " + placed.file.getFullPathName());
    }

    log ("Sample already exists no need for copy");
    return placed;
}

juce::File WriterContract::prepareCreateTarget (const juce::String& savingLine)
{
    log (savingLine);

    auto folder = kitFolder();

    if (folder == juce::File())
    {
        failure = "no export folder is set";
        return {};
    }

    utilities::processFileName (folder, options, params, extension);
    const auto target = folder.getChildFile (params->outputName + "." + extension);

    if (folder.isDirectory())
    {
        log (folder.getFullPathName() + " Exists");
    }
    else
    {
        log (folder.getFullPathName() + " doesn't exist - attempting to create");
        folder.createDirectory();
    }

    return target;
}

void WriterContract::reportExport (const juce::File& target, bool written)
{
    if (holding)
        heldExport = HeldExport { target, written, params->outputName };
    else
        logExport (target, written, params->outputName);
}

juce::File WriterContract::heldTarget() const
{
    // A preset without a folder to go to cannot land.
    if (! heldExport.has_value() || ! heldExport->written || ! heldExport->target.getParentDirectory().isDirectory())
        return {};

    return heldExport->target;
}

void WriterContract::logExport (const juce::File& target, bool written, const juce::String& outputName)
{
    saved = written && target != juce::File() && target.existsAsFile();

    if (! saved)
    {
        if (target != juce::File())
            failure = whyNotWritten (target);

        log (">> " + formatName + ": " + (target == juce::File() ? juce::String ("the kit") : target.getFileName())
                 + " could not be written: " + failure, true);
        return;
    }

    log ("Exported: " + outputName + "." + extension, true);
    log ("Written Successfully");
}

juce::File WriterContract::editTarget()
{
    if (isOn (iOutputOverwrite))
        return sourceFile;

    const auto prefix = PathSafety::safeComponent (SettingsValue::toText (options.getProperty (iOutputPrepend)));

    if (prefix.isEmpty())
    {
        failure = "no name prefix is set";
        log (">> No name prefix set, copy of " + sourceFile.getFileName() + " skipped", true);
        return {};
    }

    return sourceFile.getSiblingFile (prefix + sourceFile.getFileName());
}

void WriterContract::reportEdit (const juce::File& target, bool written)
{
    saved = written;

    if (written)
    {
        log ("Edited " + target.getFileName(), true);
        return;
    }

    failure = whyNotWritten (target);
    log (">> " + formatName + ": " + target.getFileName() + " could not be written: " + failure, true);
}

juce::String WriterContract::whyNotWritten (const juce::File& target)
{
    // The folder the file should be in, or the nearest one above it that exists when that
    // could not be made: a file in the export folder's place, say.
    auto folder = target.getParentDirectory();

    while (! folder.exists() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return folder.getFullPathName() + " is not a writable folder";

    if (folder != target.getParentDirectory())
        return target.getParentDirectory().getFullPathName() + " could not be made";

    if (target.isDirectory())
        return target.getFullPathName() + " is a folder";

    // Trying the name alone gives the system's own word for a name it refuses.
    if (! target.exists())
    {
        const auto opened = juce::FileOutputStream (target).getStatus();
        target.deleteFile();

        if (opened.failed())
            return opened.getErrorMessage();
    }

    if (folder.getBytesFreeOnVolume() < (1 << 20))
        return "the disk is full";

    return "the file could not be written whole";
}

bool WriterContract::saveData (const juce::File& target, const void* data, size_t size)
{
    return saveWritten (utilities::writeBeside (target, data, size));
}

bool WriterContract::saveWritten (std::unique_ptr<juce::TemporaryFile> written)
{
    if (written == nullptr)
        return false;

    if (holding)
    {
        heldFile = std::move (written);
        return true;
    }

    return utilities::syncFile (written->getFile()) && utilities::putInPlace (*written);
}

bool WriterContract::writeXml (std::unique_ptr<juce::XmlElement> xml, const juce::File& target)
{
    return writeXml (std::move (xml), target, {}, Encoding::text);
}

bool WriterContract::writeTemplate (std::unique_ptr<juce::XmlElement> tree, const juce::File& target, Encoding encoding)
{
    return writeXml (std::move (tree), target, mode == createMode ? templateFile : juce::File(), encoding);
}

bool WriterContract::writeXml (std::unique_ptr<juce::XmlElement> xml, const juce::File& target,
                               const juce::File& givenBackTo, Encoding encoding)
{
    auto document = std::make_shared<HeldDocument>();
    document->xml = std::move (xml);
    document->target = target;
    document->templateFile = givenBackTo;
    document->encoding = encoding;

    // What it comes to is known once the kit is committed.
    if (holding && document->xml != nullptr && target != juce::File())
    {
        heldDocument = std::move (document);
        return true;
    }

    writeHeld (*document);
    return saveWritten (std::move (document->written));
}

void WriterContract::writeHeld (HeldDocument& document)
{
    if (document.xml == nullptr)
        return;

    if (const auto text = document.target != juce::File() ? XmlText::document (*document.xml) : std::nullopt)
    {
        if (document.encoding == Encoding::text)
        {
            document.written = utilities::writeBeside (document.target, text->data(), text->size());
        }
        else
        {
            juce::MemoryInputStream input (text->data(), text->size(), false);

            if (const auto compressed = utilities::gzipped (input))
                document.written = utilities::writeBeside (document.target, compressed->getData(), compressed->getSize());
        }
    }

    if (document.templateFile != juce::File())
        TemplateCache::giveBack (document.templateFile, std::move (document.xml));

    document.xml.reset();
}

void WriterContract::setElementText (juce::XmlElement* element, const juce::String& text,
                                     const juce::String& successLine, const juce::String& failureLine) const
{
    if (element == nullptr)
    {
        log (failureLine);
        return;
    }

    log (successLine);
    setText (element, text);
}

juce::XmlElement* WriterContract::findChild (const juce::XmlElement* parent, juce::StringRef tagName)
{
    if (parent == nullptr)
        return nullptr;

    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tagName))
            return child;

    return nullptr;
}

void WriterContract::setText (juce::XmlElement* element, const juce::String& text)
{
    element->deleteAllChildElements();
    element->addTextElement (text);
}

juce::String WriterContract::numberText (double value)
{
    // General notation with at most six significant digits: "0.5", "0.707946", whatever
    // the process locale says about decimal points (to_chars knows no locale).
    char text[32];
    const auto end = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6).ptr;
    return juce::String (text, (size_t) (end - text));
}

bool WriterContract::hasSixteenFrom (const juce::XmlElement* first)
{
    int count = 0;

    for (auto* e = first; e != nullptr && count < 16; e = e->getNextElement())
        ++count;

    return count == 16;
}
