/*
 * Gives each format writer its settings, log, pad values and run helpers (prepare), its template
 * trees (loadXml, through TemplateCache in create mode) and the whole save path.
 * prepareCreateTarget or editTarget chooses the file. writeXml or saveData writes it to a
 * temporary beside the target, which either waits in heldSave for the kit's commit or is synced
 * and handed to placePreset, which puts the sample copies in place before the preset. reportExport
 * or reportEdit then sets saved and, on failure, failure, built by whyNotWritten from the refusal
 * left by the steps before. While heldSave is set, log lines and saves both wait there instead of
 * going out.
 */
#include "writers/WriterContract.h"

#include "engine/MeasuredSample.h"
#include "engine/RunHelpers.h"
#include "model/PathSafety.h"
#include "model/SafeXml.h"
#include "writers/HeldSave.h"
#include "writers/TemplateCache.h"
#include "model/SettingsValue.h"
#include "model/TemplateFormats.h"
#include "model/XmlText.h"
#include "model/staticIDs.h"
#include "model/utilities.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

namespace
{
    // A link to nowhere is something under the name too: no folder is made in its place.
    bool holdsAName (const juce::File& file)
    {
        // lstat does not follow links, so a link whose target is gone still counts as a name;
        // whyNotWritten's walk up stops there.
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }
}

WriterContract::WriterContract (juce::String ext, juce::Identifier outputs, juce::String format)
    : extension (std::move (ext)), outputsChild (std::move (outputs)), formatName (std::move (format))
{
}

void WriterContract::log (const juce::String& text, bool toDisplay) const
{
    // Lines wait in the held save with their display flag, in order. With neither a held save nor
    // a logger, the line is dropped.
    if (heldSave != nullptr)
        heldSave->lines.emplace_back (text, toDisplay);
    else if (logger != nullptr)
        logger->write (text, toDisplay);
}

juce::ValueTree WriterContract::copySettings (const juce::ValueTree& appDataTree)
{
    // A node missing from the tree stays missing: its properties read as absent.
    juce::ValueTree preset (iPreset);
    // Only OPTIONS is copied out of PRESET, and createCopy makes it deep, so the user's later
    // edits to the original never reach the worker.
    preset.appendChild (appDataTree.getChildWithName (iPreset).getChildWithName (iOptions).createCopy(), nullptr);

    juce::ValueTree copy (iappData);
    copy.appendChild (preset, nullptr);
    copy.appendChild (appDataTree.getChildWithName (iOutputs).createCopy(), nullptr);
    return copy;
}

void WriterContract::useSettings (const juce::ValueTree& settings)
{
    appData = settings;
    // ValueTree shares its node, so options is a view into settings' own PRESET/OPTIONS, not a
    // second copy.
    options = settings.getChildWithName (iPreset).getChildWithName (iOptions);
}

void WriterContract::prepare (const juce::ValueTree& settings, std::shared_ptr<NuLogger> runLogger,
                              std::shared_ptr<GenParams> padParams, RunHelpers& runHelpers)
{
    useSettings (settings);
    logger = std::move (runLogger);
    params = std::move (padParams);
    helpers = &runHelpers;
}

std::unique_ptr<juce::XmlElement> WriterContract::loadXml (const juce::File& file,
                                                          std::function<juce::String (const juce::File&)> readText)
{
    const auto limits = TemplateFormats::limitsFor (extension);

    // The reader, when given, supplies the text and SafeXml parses it with the format's limits.
    // Otherwise SafeXml reads the file itself.
    auto parse = [readText, limits] (const juce::File& f)
    {
        return readText ? SafeXml::parse (readText (f), limits) : SafeXml::parseFile (f, limits);
    };

    // templateFile is remembered so that giveBack and writeTemplate return the tree to the same
    // cache entry it came from.
    if (mode == createMode)
    {
        templateFile = file;
        return TemplateCache::load (file, parse);
    }

    return parse (file);
}

void WriterContract::giveBack (std::unique_ptr<juce::XmlElement> tree) const
{
    // Trees from edit mode, and null trees, are not kept anywhere.
    if (mode == createMode && tree != nullptr)
        TemplateCache::giveBack (templateFile, std::move (tree));
}

bool WriterContract::isOn (const juce::Identifier& option) const
{
    return SettingsValue::toFlag (options.getProperty (option));
}

bool WriterContract::samplePartEnabled() const
{
    // A template is always given its sample part; an edited preset only when the iSamEnable option
    // is on.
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
    // An edit-mode kit with no source file has no folder.
    if (mode == editMode)
        return sourceFile == juce::File() ? juce::File() : sourceFile.getParentDirectory();

    if (exportFolder == juce::File())
        return {};

    return PathSafety::childOf (exportFolder, collection);
}

void WriterContract::confirmSample()
{
    if (params == nullptr)
        return;

    const auto sample = params->sampleFile.getFullPathName();

    switch (MeasuredSample::confirm (*params))
    {
        case MeasuredSample::Outcome::measuredAgain:
            log ("Sample changed since it was measured, measured again: " + sample);
            break;

        case MeasuredSample::Outcome::unreadable:
            log (">> Sample changed since it was measured and could not be read again: " + sample, true);
            break;

        case MeasuredSample::Outcome::unchanged:
            break;
    }
}

juce::File WriterContract::prepareCreateTarget (const juce::String& savingLine)
{
    log (savingLine);

    auto folder = kitFolder();

    // Only failure is set here; the caller's report says it.
    if (folder == juce::File())
    {
        failure = "no export folder is set";
        return {};
    }

    // Leftovers are removed before the namer runs, so it counts only live kits when choosing the
    // name.
    preparePresetFolder (folder);
    utilities::processFileName (folder, options, params, extension);
    // The namer has just set params->outputName; params must be set for this step.
    const auto target = folder.getChildFile (params->outputName + "." + extension);

    if (folder.isDirectory())
    {
        log (folder.getFullPathName() + " Exists");
    }
    else
    {
        log (folder.getFullPathName() + " doesn't exist - attempting to create");
        // Any error from making the folder is kept by samples and asked for through folderErrorFor
        // if the save later fails.
        samples.makeFolder (folder);
    }

    return target;
}

void WriterContract::preparePresetFolder (const juce::File& folder)
{
    if (helpers == nullptr)
        return;

    // The kits there are counted once what killed runs left beside them is gone.
    helpers->copyNames.removeLeftovers (folder);

    // Before the preset's temporary file: what a kill leaves there is swept by the next run.
    helpers->leftoverNotes->note (folder);
}

void WriterContract::reportExport (const juce::File& target, bool written)
{
    // A held save records the outcome, with the counted flag, for the commit to report. Otherwise
    // it is logged now.
    if (heldSave != nullptr)
        heldSave->exported = HeldSave::Export { target, written, params->outputName, params->outputNameCounted };
    else
        logExport (target, written, params->outputName);
}

void WriterContract::logExport (const juce::File& target, bool written, const juce::String& outputName)
{
    // A true written flag is not enough: the file must also exist on disk under a non-empty name.
    saved = written && target != juce::File() && target.existsAsFile();

    if (! saved)
    {
        // Why, before the copies waiting for it go: they may be what filled the disk.
        if (target != juce::File())
            failure = whyNotWritten (target, refusal, samples.folderErrorFor (target.getParentDirectory()));

        // What waits for this preset alone goes; copies already in place stay, as another
        // format, kit or run may name them.
        samples.removeNewCopies();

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

    // The prefix is cleaned to a safe name part first, so a prefix that cleans down to nothing
    // also skips the copy rather than writing over the original's own name.
    const auto prefix = PathSafety::safeComponent (SettingsValue::toText (options.getProperty (iOutputPrepend)));

    if (prefix.isEmpty())
    {
        failure = "no name prefix is set";
        log (">> No name prefix set, copy of " + sourceFile.getFileName() + " skipped", true);
        return {};
    }

    // With the prefix "new_", "Kit.xpm" is written as "new_Kit.xpm" in the same folder.
    return sourceFile.getSiblingFile (prefix + sourceFile.getFileName());
}

void WriterContract::reportEdit (const juce::File& target, bool written)
{
    // Unlike logExport, an edit trusts the written flag without looking at the disk.
    saved = written;

    if (written)
    {
        log ("Edited " + target.getFileName(), true);
        return;
    }

    failure = whyNotWritten (target, refusal, samples.folderErrorFor (target.getParentDirectory()));
    log (">> " + formatName + ": " + target.getFileName() + " could not be written: " + failure, true);
}

juce::String WriterContract::whyNotWritten (const juce::File& target, const juce::String& refusal, int folderError)
{
    // The folder the file should be in, or the nearest one above it that exists when that
    // could not be made: a file in the export folder's place, say.
    auto folder = target.getParentDirectory();

    // The walk stops at the first name that exists, or at the root, where the parent is the folder
    // itself. For /a/b/c/k.xpm where only /a/b exists, folder ends as /a/b.
    while (! holdsAName (folder) && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    // A file, or a link to nowhere, found where a folder should be is reported here.
    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return folder.getFullPathName() + " is not a writable folder";

    // Without the error of the try that failed, the folder was there once and removed since.
    if (folder != target.getParentDirectory())
        return target.getParentDirectory().getFullPathName() + " could not be made: "
               + (folderError != 0 ? utilities::errorText (folderError)
                                   : utilities::whyNotWrittenWhole (folder, "it was removed while the kit was made"));

    if (target.isDirectory())
        return target.getFullPathName() + " is a folder";

    // A folder that exists and is writable leaves the save's own reason, or else the disk, as the
    // cause.
    return refusal.isNotEmpty() ? refusal : utilities::whyNotWrittenWhole (folder);
}

bool WriterContract::saveData (const juce::File& target, const void* data, size_t size)
{
    juce::String whyNot;
    utilities::makeFolderOf (target);
    // Writes a temporary file beside the target. On failure it returns null and leaves the reason
    // in whyNot.
    auto written = utilities::writeBeside (target, data, size, &whyNot);

    if (written == nullptr)
        refusal = whyNot;

    return saveWritten (std::move (written));
}

bool WriterContract::saveWritten (std::unique_ptr<juce::TemporaryFile> written)
{
    if (written == nullptr)
        return false;

    if (heldSave != nullptr)
    {
        // A held save only accepts the file: true here means it waits for the commit, not that it
        // is in place.
        heldSave->file = std::move (written);
        return true;
    }

    // The contents are synced before the rename, so the name never points at data that has not
    // reached the disk.
    if (! utilities::syncFile (written->getFile()))
    {
        refusal = "it could not be synced to the disk";
        return false;
    }

    return placePreset (*written, Placement::replacing) != juce::File();
}

juce::File WriterContract::placePreset (const juce::TemporaryFile& written, Placement placement, bool counted)
{
    const auto target = written.getTargetFile();

    // Copies go in place only for a preset that is sure to follow them.
    if (target.isDirectory())
    {
        refusal = target.getFullPathName() + " is a folder";
        return {};
    }

    if (helpers != nullptr)
        helpers->aboutToWork (RunHelpers::Work::presetPlacement);

    // Without helpers there is no refusal hook; an empty Refusal refuses nothing.
    const auto refuses = helpers != nullptr ? helpers->refusesRename : PendingCopies::Refusal();

    // When the copies cannot be put in place, the preset is not renamed either.
    if (! samples.putCopiesInPlace (refuses))
        return {};

    // errno is cleared so that a failure that sets none gives the bare message, without a stale
    // error.
    errno = 0;
    juce::File placed;

    // A hook that refuses this target stands for a failed rename, reported as EIO.
    if (refuses != nullptr && refuses (target))
        errno = EIO;
    else if (placement == Placement::asNew)
        placed = utilities::putInPlaceAsNew (written, counted);
    else if (utilities::putInPlace (written))
        placed = target;

    if (placed == juce::File())
        refusal = "it could not be renamed into place" + (errno != 0 ? ": " + utilities::errorText (errno) : juce::String());

    return placed;
}

bool WriterContract::writeXml (std::unique_ptr<juce::XmlElement> xml, const juce::File& target)
{
    return writeXml (std::move (xml), target, {}, Encoding::text);
}

bool WriterContract::writeTemplate (std::unique_ptr<juce::XmlElement> tree, const juce::File& target, Encoding encoding)
{
    // In create mode the tree goes back to its template's cache entry after writing; in edit mode
    // it goes nowhere.
    return writeXml (std::move (tree), target, mode == createMode ? templateFile : juce::File(), encoding);
}

bool WriterContract::writeXml (std::unique_ptr<juce::XmlElement> xml, const juce::File& target,
                               const juce::File& givenBackTo, Encoding encoding)
{
    auto document = std::make_shared<HeldSave::Document>();
    document->xml = std::move (xml);
    document->target = target;
    document->templateFile = givenBackTo;
    document->encoding = encoding;

    // What it comes to is known once the kit is committed.
    if (heldSave != nullptr && document->xml != nullptr && target != juce::File())
    {
        heldSave->document = std::move (document);
        return true;
    }

    document->write();

    // The refusal is replaced only when the document gives a reason of its own.
    if (document->written == nullptr && document->failure.isNotEmpty())
        refusal = document->failure;

    return saveWritten (std::move (document->written));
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

    // The tag match ignores case, and only the first matching child is returned.
    for (auto* child : parent->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tagName))
            return child;

    return nullptr;
}

void WriterContract::setText (juce::XmlElement* element, const juce::String& text)
{
    // Text nodes are children too, so the element ends with exactly one text node and no elements
    // under it.
    element->deleteAllChildElements();
    element->addTextElement (text);
}

juce::String WriterContract::numberText (double value)
{
    // General notation with at most six significant digits: "0.5", "0.707946", whatever
    // the process locale says about decimal points (to_chars knows no locale).
    char text[32];
    // Six significant digits in general notation: 0.70794578 becomes "0.707946", 1e-7 becomes
    // "1e-07". Thirty-two characters hold any such result.
    const auto end = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 6).ptr;
    return juce::String (text, (size_t) (end - text));
}

bool WriterContract::hasSixteenFrom (const juce::XmlElement* first)
{
    int count = 0;

    // Counting stops at sixteen, so a long sibling list is not walked to its end. A null first
    // element gives false.
    for (auto* e = first; e != nullptr && count < 16; e = e->getNextElement())
        ++count;

    return count == 16;
}
