/*
 * Brings a settings tree read from file into the shape the rest of the program reads.
 * checkAndBuildConfig is the entry: it replaces a tree of the wrong type or without a preset
 * child, then fills root properties, theme colours, options, parameter ranges, folder slots, pad
 * labels, output scale factors and template choices, in that order. Stored values are mostly kept,
 * and only missing ones are added. Lists of the wrong length are rebuilt whole, and invalid names,
 * factors and ranges fall back to defaults. Pad labels are always reset.
 */
#include "TreeValidate.h"

#include "NameRules.h"
#include "SettingsValue.h"
#include "staticIDs.h"

#include <cstdio>

namespace
{
    // The length every pad list must have: pads per folder, ranges per parameter and pad labels.
    constexpr int numPads = 16;
    constexpr int numFolders = 16;

    // Returns the first child of that type, appending an empty one when there is none; the
    // returned tree refers to the same node, so changes made through it land in the parent's tree.
    juce::ValueTree getOrCreate (juce::ValueTree& parent, const juce::Identifier& type)
    {
        auto child = parent.getChildWithName (type);

        if (! child.isValid())
        {
            child = juce::ValueTree (type);
            parent.appendChild (child, nullptr);
        }

        return child;
    }

    // A property that is present is kept whatever it holds, even empty text.
    void setIfMissing (juce::ValueTree& node, const juce::Identifier& name, const juce::var& value)
    {
        if (! node.hasProperty (name))
            node.setProperty (name, value, nullptr);
    }

    // A value that is not a factor is replaced by the default written with one decimal: 1.4 gives
    // "1.4", 2000.0 gives "2000.0". A stored "-1", "+2" or "abc" is replaced, while "0.5" stays as
    // it was.
    void setUnlessFactor (juce::ValueTree& node, const juce::Identifier& name, double factor)
    {
        if (! SettingsValue::isFactor (node.getProperty (name)))
            node.setProperty (name, juce::String (factor, 1), nullptr);
    }

    // A failed rename is ignored and leaves the file where it is.
    void backUpSettingsFile (const juce::File& settingsFile)
    {
        // A rename alone: the framework's move deletes an older backup first, and copies where
        // the rename is refused.
        if (settingsFile.existsAsFile())
            ::rename (settingsFile.getFullPathName().toRawUTF8(),
                      settingsFile.getSiblingFile (settingsFile.getFileName() + ".bak").getFullPathName().toRawUTF8());
    }

    // Drops layout properties no longer read, then adds the root's defaults as text, the form a
    // value read from file has.
    void checkRoot (juce::ValueTree& root)
    {
        static const char* const obsolete[] = { "globalWidth", "globalHeight", "panelWidth", "panelHeight",
                                                "subPanelHeight", "subPanelWidth", "sliderWidth", "sliderHeight" };

        for (auto* name : obsolete)
            root.removeProperty (name, nullptr);

        // These are root properties, apart from the options node's same-named ones below, so
        // iCurrentpanel here ("4") and there ("0") do not clash.
        const std::pair<juce::Identifier, const char*> defaults[] =
        {
            { iName,              "Beatloom" },
            { iLastPosition,      "50 50 1250 765" },
            { iToolTipEnable,     "1" },
            { iLoadPresetFolders, "0" },
            { iPresetRefresh,     "0" },
            { iProcessingPanelID, "1" },
            { iBlankMessage,      "Ready" },
            { iSave,              "1" },
            { iRefreshFileCount,  "0" },
            { iCurrentpanel,      "4" }
        };

        for (const auto& [name, value] : defaults)
            setIfMissing (root, name, juce::String (value));
    }

    // Each colour is stored as the hex text of its ARGB value, under its own name, only where that
    // name is missing.
    void checkTheme (juce::ValueTree& root)
    {
        auto theme = getOrCreate (root, iTheme);
        auto colours = getOrCreate (theme, iColours);

        const std::pair<const char*, juce::uint32> defaults[] =
        {
            { "c_mainBackground",   0xff42464b },
            { "c_panelBackground",  0xff485360 },
            { "c_folderBackground", 0x0038383a },
            { "c_folderText",       0xfffffdfd },
            { "c_labelBackground",  0xff2f2b2b },
            { "c_labelText",        0xffffffff },
            { "c_labelText2",       0xffffffff },
            { "c_border",           0xb8a19999 },
            { "c_sliderThumb",      0xffc6c6c6 },
            { "c_sliderBack",       0xff121111 },
            { "c_sliderTrack",      0xffb9b9b9 },
            { "c_sliderScale",      0xffd2d2d2 },
            { "c_buttonOff",        0xff323232 },
            { "c_buttonOn",         0xfffffbfb },
            { "c_buttonTextOff",    0xfff8fbff },
            { "c_buttonTextOn",     0xff000000 },
            { "c_tableBack",        0xff393c41 },
            { "c_tableSelBack",     0xffededed },
            { "c_tableSelected",    0xff000000 },
            { "c_tableText",        0xffffffff },
            { "c_headerBackground", 0xff313336 },
            { "c_headerText",       0xffdbdbdb },
            { "c_highlightFolder",  0x1bffffff },
            { "c_folderBorder",     0x1bffffff }
        };

        for (const auto& [name, argb] : defaults)
            TreeValidate::colourCheck (colours, name, argb);
    }

    // Fills the missing options from optionDefaults, then checks the two stored names that end up
    // in folder and file names.
    void checkOptions (juce::ValueTree& preset)
    {
        auto options = getOrCreate (preset, iOptions);

        for (const auto& [name, value] : TreeValidate::optionDefaults())
            setIfMissing (options, name, value);

        // A stored name that cannot be a kit's folder or part of its file names takes its default.
        const auto collection = SettingsValue::toText (options[iCollectionName]);
        // Both names are read as text, so a number set at run time is checked as its digits.
        const auto prefix = SettingsValue::toText (options[iOutputPrepend]);

        // An empty collection name is kept as it is; only a non-empty one is checked.
        if (collection.isNotEmpty() && NameRules::collectionFault (collection) != NameRules::Fault::none)
            options.setProperty (iCollectionName, TreeValidate::optionDefault (iCollectionName), nullptr);

        if (NameRules::prefixFault (prefix) != NameRules::Fault::none)
            options.setProperty (iOutputPrepend, TreeValidate::optionDefault (iOutputPrepend), nullptr);
    }

    // Exactly sixteen folders are kept untouched, including their contents. Any other count gives
    // sixteen empty slots, each with empty text properties and sixteen pads of "0", and also
    // clears the list's own byte and sample totals.
    void checkFolders (juce::ValueTree& preset)
    {
        auto folders = getOrCreate (preset, iFolders);

        // A list of another length cannot be mapped onto the slots, so it is dropped whole.
        if (folders.getNumChildren() == numFolders)
            return;

        folders.removeAllChildren (nullptr);
        folders.setProperty (iBytesDisplay, juce::String(), nullptr);
        folders.setProperty (iWavTotal, juce::String(), nullptr);

        for (int i = 0; i < numFolders; ++i)
        {
            juce::ValueTree folder (iFolder);

            for (const auto& name : { iDirName, iDirPath, iWavTotal, iBytes, iBytesDisplay })
                folder.setProperty (name, juce::String(), nullptr);

            for (int pad = 0; pad < numPads; ++pad)
                folder.appendChild (juce::ValueTree (iPad, { { iPadVal, "0" } }), nullptr);

            folders.appendChild (folder, nullptr);
        }
    }

    // Ensures sixteen label children, rebuilding the list when the count differs, then writes the
    // default label into each.
    void checkPadLabels (juce::ValueTree& preset)
    {
        static const char* const labels[numPads] = { "KICK", "SNARE", "HH CLOSED", "HH OPEN",
                                                     "KICK", "CLAP", "RIM", "CYMBAL",
                                                     "TOM 1", "TOM 2", "TOM 3", "COW BELL",
                                                     "PERC 1", "PERC 2", "FX 1", "FX 2" };

        auto padLabels = getOrCreate (preset, iPadLabels);

        if (padLabels.getNumChildren() != numPads)
        {
            padLabels.removeAllChildren (nullptr);

            for (int i = 0; i < numPads; ++i)
                padLabels.appendChild (juce::ValueTree (iPad), nullptr);
        }

        // User labels live in pad-label files; every start begins from the defaults.
        for (int i = 0; i < numPads; ++i)
            padLabels.getChild (i).setProperty (iPadVal, juce::String (labels[i]), nullptr);
    }
}

void TreeValidate::checkAndBuildConfig (juce::ValueTree& tree, const juce::File& settingsFile)
{
    // A tree of the right type with a preset is repaired in place. Anything else becomes an empty
    // appData node, which the checks below fill completely.
    if (! tree.hasType (iappData) || ! tree.getChildWithName (iPreset).isValid())
    {
        // Kept rather than deleted: the caller is about to overwrite it with defaults.
        backUpSettingsFile (settingsFile);
        tree = juce::ValueTree (iappData);
    }

    checkRoot (tree);
    checkTheme (tree);

    // The preset is looked up only after the replacement above, so it refers to the tree being
    // returned.
    auto preset = getOrCreate (tree, iPreset);
    checkOptions (preset);

    auto params = getOrCreate (preset, iParams);
    paramChildCheck (params, iPan, "PAN");
    paramChildCheck (params, iVol, "VOL");
    paramChildCheck (params, iRel, "REL");

    checkFolders (preset);
    checkPadLabels (preset);

    auto outputs = getOrCreate (tree, iOutputs);
    // Factors are given as volume, pan and release, the order checkOutput reads them in; Live's
    // release defaults to 2000.
    checkOutput (outputs, { 1.0, 1.0, 1.0 },    iOutputMpc);
    checkOutput (outputs, { 1.0, 1.0, 2000.0 }, iOutputLive);
    checkOutput (outputs, { 1.4, 1.0, 2.0 },    iOutputSpeedrum);
    checkOutput (outputs, { 1.0, 1.0, 1.0 },    iOutputTalDrum);
    checkOutput (outputs, { 1.0, 1.0, 1.0 },    iOutputSitala);

    auto templates = getOrCreate (preset, iTemplates);
    // Each template starts as the format's default template name with mode 1, stored as the text
    // "1".
    checkTemplate (templates, { defaultTemplateMpc, 1 },      iMpc);
    checkTemplate (templates, { defaultTemplateLive, 1 },     iLive);
    checkTemplate (templates, { defaultTemplateSpeedrum, 1 }, iSpeedrum);
    checkTemplate (templates, { defaultTemplateTalDrum, 1 },  iTalDrum);
    checkTemplate (templates, { defaultTemplateSitala, 1 },   iSitala);
}

// Built once, on the first call. checkOptions adds the options in this order, and optionDefault
// looks them up here.
const std::vector<std::pair<juce::Identifier, juce::String>>& TreeValidate::optionDefaults()
{
    static const std::vector<std::pair<juce::Identifier, juce::String>> defaults
    {
        { iCurrentpanel,        "0" },
        { iMpcOutputPath,       "" },
        { iCollectionName,      "Beatloom" },
        { iPadsTotal,           "16" },
        { iExportTotal,         "5" },
        { iMpcEnable,           "1" },
        { iLiveEnable,          "1" },
        { iVolEnable,           "1" },
        { iPanEnable,           "1" },
        { iRelEnable,           "1" },
        { iCopyLiveSamples,     "0" },
        { iCopySpeedrumSamples, "0" },
        { iNumeric,             "1" },
        { iRandomName,          "1" },
        { iSourceDirectory,     "" },
        { iSamEnable,           "1" },
        { iProcessingPanelID,   "1" },
        { iOutputOverwrite,     "0" },
        { iOutputPrepend,       "_bl " },
        { iSpeedrumEnable,      "0" },
        { iSpeedrumOutputPath,  "" },
        { iTalDrumEnable,       "0" },
        { iTalDrumOutputPath,   "" },
        { iCopyTalDrumSamples,  "0" },
        { iSitalaEnable,        "0" },
        { iSitalaOutputPath,    "" },
        { iCopySitalaSamples,   "0" },
        { iEmbedSitalaSamples,  "0" }
    };

    return defaults;
}

// An option that is not in the list gives empty text.
juce::String TreeValidate::optionDefault (const juce::Identifier& option)
{
    for (const auto& [name, value] : optionDefaults())
        if (name == option)
            return value;

    return {};
}

// The tree is taken by value, but the copy refers to the same node, so the property lands in the
// caller's tree.
void TreeValidate::colourCheck (juce::ValueTree colours, const juce::String& name, juce::uint32 argb)
{
    setIfMissing (colours, name, juce::String::toHexString (argb));
}

// With sixteen children, each range is clamped by checkRange, though its type name is not checked.
// Any other count rebuilds the list as prefix plus index (PAN0 to PAN15) with numeric min 0.0 and
// max 1.0.
void TreeValidate::paramChildCheck (juce::ValueTree& params, const juce::Identifier& type, const juce::String& prefix)
{
    auto ranges = getOrCreate (params, type);

    if (ranges.getNumChildren() == numPads)
    {
        for (auto range : ranges)
            checkRange (range);

        return;
    }

    // Ranges of a list with the wrong length cannot be matched to pads, so all start full.
    ranges.removeAllChildren (nullptr);

    for (int i = 0; i < numPads; ++i)
        ranges.appendChild (juce::ValueTree (prefix + juce::String (i), { { iMin, 0.0 }, { iMax, 1.0 } }), nullptr);
}

void TreeValidate::checkOutput (juce::ValueTree& outputs, const outputFactors& factors, const juce::Identifier& type)
{
    auto output = getOrCreate (outputs, type);

    setUnlessFactor (output, iScaleVol, factors.volume);
    setUnlessFactor (output, iScalePan, factors.pan);
    setUnlessFactor (output, iScaleRel, factors.release);
}

// Clamps both ends to 0 to 1, with a missing or non-finite end taking 0 or 1. An end left
// unchanged keeps its stored var, so text "0.2" stays text. For example, min "0.2" and max "1.5"
// give "0.2" and 1.0, and min "x" gives 0.0.
std::pair<juce::var, juce::var> TreeValidate::checkedRange (const juce::ValueTree& range)
{
    auto min = range.getProperty (iMin);
    auto max = range.getProperty (iMax);
    const auto minNumber = SettingsValue::toFinite (min);
    const auto maxNumber = SettingsValue::toFinite (max);

    auto low = minNumber.has_value() ? juce::jlimit (0.0, 1.0, *minNumber) : 0.0;
    auto high = maxNumber.has_value() ? juce::jlimit (0.0, 1.0, *maxNumber) : 1.0;

    // Reversed ends are returned swapped and as plain numbers, both replaced: min 0.8 and max 0.3
    // give 0.3 and 0.8.
    if (low > high)
    {
        std::swap (low, high);
        return { low, high };
    }

    if (! minNumber.has_value() || low != *minNumber)
        min = low;

    if (! maxNumber.has_value() || high != *maxNumber)
        max = high;

    return { min, max };
}

// Writes both ends back, unchanged ones included, through a copy that refers to the same node.
void TreeValidate::checkRange (juce::ValueTree range)
{
    const auto [min, max] = checkedRange (range);
    range.setProperty (iMin, min, nullptr);
    range.setProperty (iMax, max, nullptr);
}

// Only fills what is missing; a stored template name or mode is not checked here.
void TreeValidate::checkTemplate (juce::ValueTree& templates, const templateParams& defaults, const juce::Identifier& type)
{
    auto templ = getOrCreate (templates, type);

    setIfMissing (templ, iName, defaults.name);
    setIfMissing (templ, iMode, juce::String (defaults.mode));
}
