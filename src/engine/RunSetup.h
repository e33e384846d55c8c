#pragma once

#include "engine/TemplateParams.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

// What a run reads and does before its first kit: each format's templates, the log's header,
// the default export folders of formats whose folder is missing, and the scan of the sixteen
// slot folders. Also picks each kit's template. Works on the worker thread; the settings tree
// is read through TreeAccess.
class RunSetup
{
public:
    // presetTree: the settings tree's PRESET node.
    RunSetup (const juce::ValueTree& presetTree, juce::File templatesFolder, std::shared_ptr<NuLogger> logger);

    // One output format's template state and where its templates lie.
    struct Format
    {
        TemplateParams& params;
        const juce::Identifier& type;
        const juce::Identifier& folder;
        const juce::String& ext;
        const char* name; // as the run's lines name the format
    };

    // Reads the format's template mode and finds its templates; false, after a shown line,
    // when it has none.
    bool findTemplates (TemplateParams& params, const juce::Identifier& type,
                        const juce::Identifier& folder, const juce::Identifier& ext);

    // The kit's template of the format, by its mode. templates: the kit's copy of the TEMPLATES node.
    void pickTemplate (TemplateParams& params, const juce::ValueTree& templates) const;

    // Where the header's folders are.
    struct Places
    {
        juce::File instrumentBase, sampleBase, fullInstrumentBase, fullSampleBase, appDataFolder, wordListFile;
    };

    void writeHeader (const Places& places, const std::vector<Format>& formats);
    void setDefaultExportFolders (const std::vector<Format>& formats);

    // Lists and shuffles the samples of the sixteen slot folders.
    void scanFolders (juce::Array<juce::File>& folderPaths, std::vector<juce::Array<juce::File>>& sampleLists);

    // Whether some pad has a slot with samples among its candidates.
    bool anyPadHasSample (const std::vector<juce::Array<juce::File>>& sampleLists);

    static juce::String headerTime (const juce::Time& time);

    // Where a format's kits go while its export folder is not set: the user's Documents,
    // "Beatloom Output", then the format's own folder. Invalid for another option.
    static juce::File defaultExportFolder (const juce::Identifier& exportOption);

    // Where Live's kits go: the drum-rack folder of the Live user library in the user's Music
    // folder; each run writes into its collection's folder there.
    static juce::File liveDrumRackFolder();

private:
    static juce::String templateDescription (const TemplateParams& params);

    juce::ValueTree optionsTree, foldersTree, templatesTree;
    const juce::File templatesFolder;
    const std::shared_ptr<NuLogger> logger;
};
