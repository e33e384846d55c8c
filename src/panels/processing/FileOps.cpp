/*
 * Saves the preset, theme and pad-label nodes to files and merges such files back into the live
 * settings tree. Saving starts in openSaveDialog, whose asynchronous answer reaches
 * saveChosenFile; that fixes the extension and may ask through confirm before saveToFile calls
 * writeNode, and each successful write bumps the root's refresh counter. Loading parses a
 * size-capped file and checks its root tag against the mode's kind. It then hands the converted
 * tree to the preset, theme or pad-label merger, where each incoming value is checked or replaced
 * by a default before it reaches the live tree. setIfValid lets a node missing from either tree be
 * passed over rather than written to.
 */
#include "panels/processing/FileOps.h"

#include "app/MasterLf.h"
#include "model/NameRules.h"
#include "model/PathSafety.h"
#include "panels/folders/FolderSlots.h"
#include "model/SafeXml.h"
#include "model/SettingsValue.h"
#include "model/TreeValidate.h"
#include "model/XmlText.h"
#include "model/staticIDs.h"
#include "model/utilities.h"

#include <algorithm>

namespace
{
    // Pads per kit: the count of parameter children per type, of folder slots, of flags per slot
    // and the cap on pad labels copied.
    constexpr int numPads = 16;

    // Options that hold a path: a loaded value is kept only when it is empty or absolute.
    const juce::Identifier pathOptions[] = { iMpcOutputPath, iSourceDirectory, iSpeedrumOutputPath,
                                             iTalDrumOutputPath, iSitalaOutputPath };

    // Options that become a folder or file-name part; checkedOption runs them through NameRules
    // and PathSafety.
    const juce::Identifier nameOptions[] = { iCollectionName, iOutputPrepend };

    // One file kind: the tag its root node must carry and the word used in status messages.
    struct Kind
    {
        juce::Identifier root;
        const char* name;
    };

    // Indexed by loadPreset's mode, so the order (0 preset, 1 theme, 2 pad labels) must match it;
    // saveToFile also scans it to name what was saved.
    const Kind kinds[] = { { iPreset, "Preset" }, { iTheme, "Theme" }, { iPadLabels, "Pad Labels Preset" } };

    template <typename List>
    bool contains (const List& list, const juce::Identifier& name)
    {
        return std::find (std::begin (list), std::end (list), name) != std::end (list);
    }

    // Accepts one to eight hex digits in either case, e.g. "ff2040c0"; empty or longer text is
    // refused, so loadColour leaves the live colour as it was.
    bool isColourText (const juce::String& text)
    {
        return text.isNotEmpty() && text.length() <= 8 && text.containsOnly ("0123456789abcdefABCDEF");
    }

    // The option's value as the file holds it, or void when the file's value would not be sound
    // for this option.
    juce::var checkedOption (const juce::Identifier& option, const juce::var& value)
    {
        // Converted once for the checks; for an option in neither list the var itself is returned,
        // keeping its type.
        const auto text = value.toString();

        if (contains (pathOptions, option))
            return (text.isEmpty() || juce::File::isAbsolutePath (text)) ? value : juce::var();

        if (contains (nameOptions, option))
        {
            // Cleaned like any name, but a name that could still not be a kit's folder or part
            // of its file names (too long, hidden) is refused rather than cut to fit.
            const auto fault = option == iCollectionName ? NameRules::collectionFault : NameRules::prefixFault;

            if (fault (text) == NameRules::Fault::tooLong)
                return {};

            const auto safe = PathSafety::safeComponent (text);
            // The cleaned name must still be non-empty and pass the same rule, and it is the
            // cleaned text, not the file's, that gets stored.
            return safe.isEmpty() || fault (safe) != NameRules::Fault::none ? juce::var() : juce::var (safe);
        }

        return value;
    }

    // Skips a missing node, so gaps in either tree (an older preset, a shorter list) are passed
    // over instead of written to.
    void setIfValid (juce::ValueTree node, const juce::Identifier& name, const juce::var& value)
    {
        if (node.isValid())
            node.setProperty (name, value, nullptr);
    }

    // The live preset's OPTIONS child, where every loaded setting goes; it is invalid when either
    // level is missing, and setIfValid then skips the write.
    juce::ValueTree liveOptions (juce::ValueTree& live)
    {
        return live.getChildWithName (iPreset).getChildWithName (iOptions);
    }
}

// Children are looked up once; if the root lacks PRESET or THEME, the stored tree is invalid and
// writeNode refuses to save it.
FileOps::FileOps (juce::ValueTree& root, MasterLf& masterLf)
    : appTree (root),
      presetTree (root.getChildWithName (iPreset)),
      themeTree (root.getChildWithName (iTheme)),
      padLabelsTree (presetTree.getChildWithName (iPadLabels)),
      lf (masterLf)
{
    // All library folders sit under one folder in the user's documents directory.
    const auto appData = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                             .getChildFile ("Fernhollow").getChildFile ("Beatloom");

    presetFolder = appData.getChildFile ("Presets");
    themeFolder = appData.getChildFile ("Themes");
    // withFileExtension sets the name's extension, giving Default.blp beside the other folders.
    defaultPresetFile = appData.getChildFile ("Default").withFileExtension (".blp");
    padLabelFolder = appData.getChildFile ("Pad Labels");
    templatesFolder = appData.getChildFile ("Templates");

    // Created at each start so the file lists and dialogs have a folder to open.
    for (const auto& folder : { presetFolder, themeFolder, padLabelFolder })
        if (! folder.exists())
            folder.createDirectory();

    // Quietly: the user did not ask for it.
    if (! defaultPresetFile.exists())
        writeNode (defaultPresetFile, presetTree);

    // The default confirm: an asynchronous OK/Cancel alert whose answer arrives later in the modal
    // callback.
    confirm = [] (const juce::String& question, std::function<void()> onYes)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Beatloom", question,
                                            "Yes", "No", nullptr,
                                            juce::ModalCallbackFunction::create ([onYes] (int result)
                                            {
                                                // The box reports 1 for the first button (Yes) and 0
                                                // for No or a dismissed window.
                                                if (result != 0)
                                                    onYes();
                                            }));
    };
}

FileOps::~FileOps() = default;

// Writes the node and, for a node of a known kind, reports the saved file by name; a node of no
// listed kind is written without a message.
bool FileOps::saveToFile (juce::File file, juce::ValueTree& node)
{
    // writeNode has already shown the failure text.
    if (! writeNode (file, node))
        return false;

    // Also replaces a failure shown for an earlier try.
    for (const auto& kind : kinds)
        if (node.hasType (kind.root))
            lf.sendMessage (juce::String (kind.name) + " " + file.getFileName() + " saved");

    return true;
}

bool FileOps::writeNode (const juce::File& file, juce::ValueTree& node)
{
    if (! node.isValid())
        return false;

    // A failed conversion gives empty text, which counts as a failed write, so no empty file
    // replaces an existing one.
    const auto xml = XmlText::toXml (node);
    const auto text = xml != nullptr ? xml->toString() : juce::String();

    if (text.isEmpty() || ! utilities::replaceWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8()))
    {
        lf.sendMessage ("Could not save " + file.getFileName());
        return false;
    }

    // Incrementing rather than setting a flag changes the value on every save, so listeners get a
    // property change each time.
    appTree.setProperty (iPresetRefresh, SettingsValue::toInt (appTree.getProperty (iPresetRefresh)) + 1, nullptr);
    return true;
}

void FileOps::savePreset()
{
    openSaveDialog ("Save Preset", presetFolder, ".blp", presetTree);
}

void FileOps::saveTheme()
{
    openSaveDialog ("Save Preset", themeFolder, ".blt", themeTree);
}

void FileOps::savePadLabels()
{
    openSaveDialog ("Save Pad Labels Preset", padLabelFolder, ".bll", padLabelsTree);
}

void FileOps::openSaveDialog (const juce::String& title, const juce::File& folder, const juce::String& extension,
                              juce::ValueTree& node)
{
    // Kept as a member because launchAsync needs the chooser alive until the dialog answers; a new
    // dialog replaces the previous chooser.
    chooser = std::make_unique<juce::FileChooser> (title, folder, "*" + extension, true, false, nullptr);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    // node is captured by reference; it is one of this object's tree members, so it lives as long
    // as this FileOps does.
    chooser->launchAsync (flags, [this, &node, extension] (const juce::FileChooser& dialog)
    {
        saveChosenFile (dialog.getResult(), node, extension);
    });
}

void FileOps::saveChosenFile (juce::File chosen, juce::ValueTree& node, const juce::String& extension)
{
    // A cancelled dialog gives an empty File.
    if (chosen.getFullPathName().isEmpty())
        return;

    if (chosen.hasFileExtension (extension))
    {
        saveToFile (chosen, node);
        return;
    }

    // Appends rather than replaces: "Kit.v2" becomes "Kit.v2.blp", not "Kit.blp", and "Kit"
    // becomes "Kit.blp".
    const auto target = chosen.withFileExtension (chosen.getFileExtension() + extension);

    if (! target.exists())
    {
        saveToFile (target, node);
        return;
    }

    // The node is one of this object's members, so the question's answer may outlive the dialog.
    confirm ("'" + target.getFileName() + "' already exists. Do you want to replace it?",
             [this, target, &node] { saveToFile (target, node); });
}

//==============================================================================
void FileOps::loadPreset (juce::File file, int mode)
{
    // Guards the index into kinds.
    if (mode < 0 || mode > 2)
        return;

    const auto& kind = kinds[mode];

    // Only a regular file within the cap is read: a FIFO would block, a device never end.
    auto xml = SafeXml::parseFile (file, FileOps::maxFileBytes);

    // The root tag must match the mode, so a theme file opened as a preset is refused before any
    // value changes.
    if (xml == nullptr || ! xml->hasTagName (kind.root.toString()))
    {
        lf.sendMessage (juce::String (kind.name) + " " + file.getFileName() + " could not be loaded");
        return;
    }

    // The XML is released once converted; only the tree is used below.
    auto loaded = XmlText::fromXml (*xml);
    xml.reset();

    juce::String foldersNote;

    if (mode == 0)
        foldersNote = loadPresetValues (loaded);
    else if (mode == 1)
        loadThemeValues (loaded);
    else
        loadPadLabelValues (loaded);

    // Saved and reported for every kind; only a preset load with folders adds a note.
    lf.save();
    lf.sendMessage (juce::String (kind.name) + " " + file.getFileName() + " has been loaded!" + foldersNote);
}

juce::String FileOps::loadPresetValues (juce::ValueTree& loaded)
{
    // The page a preset was saved on is not a setting of the preset.
    for (const auto& [option, defaultText] : TreeValidate::optionDefaults())
        if (option != iCurrentpanel)
            loadSettingNew (loaded, appTree, option, defaultText);

    // Read after the options loop, so the LOAD FOLDERS value just taken from the preset decides
    // whether its folders are loaded.
    const auto loadFolders = SettingsValue::toInt (appTree.getProperty (iLoadPresetFolders)) > 0;
    const auto livePreset = appTree.getChildWithName (iPreset);
    const auto liveParams = livePreset.getChildWithName (iParams);
    const auto loadedParams = loaded.getChildWithName (iParams);
    const auto liveFolders = livePreset.getChildWithName (iFolders);
    const auto loadedFolders = loaded.getChildWithName (iFolders);

    for (int i = 0; i < numPads; ++i)
    {
        for (const auto& type : { iPan, iVol, iRel })
        {
            // getChild past the end gives an invalid tree, so pads missing from the live side are
            // skipped and pads missing from the file get checkedRange's open range.
            const auto from = loadedParams.getChildWithName (type).getChild (i);
            const auto to = liveParams.getChildWithName (type).getChild (i);

            // A missing bound opens the range fully, as a fresh tree has it.
            const auto [min, max] = TreeValidate::checkedRange (from);
            setIfValid (to, iMin, min);
            setIfValid (to, iMax, max);
        }

        const auto fromSlot = loadedFolders.getChild (i);
        const auto toSlot = liveFolders.getChild (i);

        for (int pad = 0; pad < numPads; ++pad)
        {
            const auto flag = fromSlot.getChild (pad);
            // All 16 flags are written and a flag the file lacks becomes "0", so no flag of the
            // previous preset survives the load.
            setIfValid (toSlot.getChild (pad), iPadVal, flag.hasProperty (iPadVal) ? flag[iPadVal] : juce::var ("0"));
        }

        if (loadFolders)
        {
            for (const auto& property : { iDirName, iDirPath, iWavTotal, iBytes, iBytesDisplay })
                loadFolderProperties (loaded, appTree, i, property);

            // The preset's counts may be of an older state of the library, or of folders that
            // are gone.
            const auto path = SettingsValue::toText (toSlot[iDirPath]);

            // measure recomputes the slot's counts from the folder on disk; a slot without a path
            // has its counts cleared instead.
            if (path.isNotEmpty())
                FolderSlots::measure (toSlot, SettingsValue::toFile (path));
            else
                for (const auto& count : { iWavTotal, iBytes, iBytesDisplay })
                    setIfValid (toSlot, count, juce::String());
        }
    }

    if (! loadFolders)
        return {};

    // Called once, after every slot has been filled.
    FolderSlots::recount (liveFolders);
    return foldersNote (liveFolders);
}

// Counts slots with a path and, of those, the ones that are not directories now; e.g. 5 named with
// 2 gone gives " 2 of its folders not found", none named gives the cleared note, and all present
// gives empty text. The leading space lets it follow the status sentence.
juce::String FileOps::foldersNote (const juce::ValueTree& folders)
{
    int named = 0, missing = 0;

    for (const auto& slotNode : folders)
    {
        const auto path = SettingsValue::toText (slotNode.getProperty (iDirPath));

        if (path.isNotEmpty())
        {
            ++named;
            missing += SettingsValue::toFile (path).isDirectory() ? 0 : 1;
        }
    }

    if (named == 0)
        return " Folder slots cleared";

    return missing == 0 ? juce::String() : " " + juce::String (missing) + " of its folders not found";
}

// Only identifiers in MasterLf's colour list are read, invalid entries are passed over, and
// setColours applies the result once at the end.
void FileOps::loadThemeValues (juce::ValueTree& loaded)
{
    for (const auto& colour : lf.colourIds)
        if (colour.isValid())
            loadColour (loaded, appTree, colour);

    lf.setColours();
}

void FileOps::loadPadLabelValues (juce::ValueTree& loaded)
{
    const auto labels = appTree.getChildWithName (iPreset).getChildWithName (iPadLabels);

    // At most 16 labels and never more than the live tree holds, so no label node is added.
    for (int i = 0; i < juce::jmin (numPads, labels.getNumChildren()); ++i)
        setIfValid (labels.getChild (i), iPadVal, loaded.getChild (i)[iPadVal]);
}

// Looks up the option's default and defers to loadSettingNew.
void FileOps::loadSetting (juce::ValueTree& loaded, juce::ValueTree& live, juce::Identifier option)
{
    loadSettingNew (loaded, live, option, TreeValidate::optionDefault (option));
}

void FileOps::loadSettingNew (juce::ValueTree& loaded, juce::ValueTree& live, juce::Identifier option,
                              juce::String defaultText)
{
    const auto from = loaded.getChildWithName (iOptions);
    // A present but unsound value becomes void too, so it falls back to the default just as an
    // absent one does.
    auto value = from.hasProperty (option) ? checkedOption (option, from[option]) : juce::var();

    setIfValid (liveOptions (live), option, value.isVoid() ? juce::var (defaultText) : value);
}

void FileOps::loadFolderProperties (juce::ValueTree& loaded, juce::ValueTree& live, int slot,
                                    juce::Identifier property)
{
    const auto from = loaded.getChildWithName (iFolders).getChild (slot);
    const auto to = live.getChildWithName (iPreset).getChildWithName (iFolders).getChild (slot);
    // An absent property becomes empty text, clearing whatever the slot held.
    auto value = from.hasProperty (property) ? from[property] : juce::var (juce::String());

    // Only an absolute path is kept; a relative one becomes empty.
    if (property == iDirPath && ! juce::File::isAbsolutePath (value.toString()))
        value = juce::String();

    setIfValid (to, property, value);
}

void FileOps::loadColour (juce::ValueTree& loaded, juce::ValueTree& live, juce::Identifier colour)
{
    const auto from = loaded.getChildWithName (iColours);

    // An absent or malformed colour leaves the live theme's value in place, unlike settings, which
    // fall back to defaults.
    if (! from.hasProperty (colour) || ! isColourText (from[colour].toString()))
        return;

    setIfValid (live.getChildWithName (iTheme).getChildWithName (iColours), colour, from[colour]);
}
