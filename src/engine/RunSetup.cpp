/*
 * Gets a run ready before its first kit: each format's template mode and files, the kit-by-kit
 * template pick, the log header, fallback export folders, and the shuffled sample lists of the
 * sixteen slot folders. Each read or write of the settings tree happens inside TreeAccess::run.
 * The values are copied into locals there and logged after the call returns. findTemplates must
 * run before pickTemplate, since picking uses the list, count and mode it leaves in
 * TemplateParams. scanFolders fills the lists that anyPadHasSample then checks.
 */
#include "engine/RunSetup.h"

#include "engine/TreeAccess.h"
#include "model/FileSearch.h"
#include "model/PathSafety.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"

#include <algorithm>
#include <random>

namespace
{
    // A slot folder of such a path is walked by its bytes alone: its samples are counted as
    // names this system cannot read, and never listed (see FileSearch).
    juce::File slotFolderFromSetting (const juce::var& value)
    {
        const auto text = SettingsValue::toText (value);

        // An absolute path that PathSafety does not report as held as text becomes a File as it
        // stands, without JUCE's path checks. Anything else goes through SettingsValue::toFile.
        if (juce::File::isAbsolutePath (text) && ! PathSafety::isHeldAsText (text.toRawUTF8()))
            return juce::File::createFileWithoutCheckingPath (text);

        return SettingsValue::toFile (value);
    }
}

// Each child node is looked up once here. A missing child gives an invalid tree, and reading it
// yields void properties.
RunSetup::RunSetup (const juce::ValueTree& presetTree, juce::File templates, std::shared_ptr<NuLogger> log)
    : optionsTree (presetTree.getChildWithName (iOptions)),
      foldersTree (presetTree.getChildWithName (iFolders)),
      templatesTree (presetTree.getChildWithName (iTemplates)),
      templatesFolder (std::move (templates)),
      logger (std::move (log))
{
}

juce::String RunSetup::headerTime (const juce::Time& time)
{
    // Hours are in 12-hour form and unpadded, while minutes and seconds are padded to two digits:
    // 14:07:09 gives "2:07:09pm".
    return juce::String (time.getDayOfMonth()) + " " + time.getMonthName (true) + " " + juce::String (time.getYear())
         + " " + juce::String (time.getHoursInAmPmFormat()) + ":" + juce::String (time.getMinutes()).paddedLeft ('0', 2)
         + ":" + juce::String (time.getSeconds()).paddedLeft ('0', 2) + (time.isAfternoon() ? "pm" : "am");
}

bool RunSetup::findTemplates (TemplateParams& params, const juce::Identifier& type,
                              const juce::Identifier& folder, const juce::Identifier& ext)
{
    // Resetting the index makes a cycle start at the first template found.
    params.index = 0;
    params.type = type;
    params.folder = folder;
    params.ext = ext;

    juce::String singleName;

    TreeAccess::run ([&]
    {
        const auto node = templatesTree.getChildWithName (type);
        params.mode = SettingsValue::toInt (node.getProperty (iMode));
        singleName = SettingsValue::toText (node.getProperty (iName));
    });

    params.templates.clearQuick();
    const auto formatFolder = templatesFolder.getChildFile (folder.toString());

    // Modes below 2 use only the template named in the settings. Mode 2 and above list the format
    // folder's files with the extension.
    if (params.mode < 2)
    {
        // No name: the format's last template was deleted.
        if (singleName.isNotEmpty())
            params.templates.add (PathSafety::descendantOf (formatFolder, singleName));
    }
    else
    {
        params.templates = FileSearch::findFiles (formatFolder, { ext.toString() }, true);

        // With fewer than two files, the mode drops to 1. pickTemplate then uses the named
        // template rather than the lone file found.
        if (params.templates.size() < 2)
            params.mode = 1;
    }

    params.count = params.templates.size();

    // In single mode the count is 1 whenever a name is set, whether or not that file exists.
    if (params.count < 1)
    {
        logger->write (">> No Templates Found for " + folder.toString(), true);
        return false;
    }

    return true;
}

void RunSetup::pickTemplate (TemplateParams& params, const juce::ValueTree& templates) const
{
    if (params.mode == 3)
    {
        // Draws with replacement from 0 to count - 1. Mode 3 survives findTemplates only with at
        // least two templates.
        params.index = juce::Random::getSystemRandom().nextInt (params.count);
        params.current = params.templates[params.index];
    }
    else if (params.mode == 2)
    {
        // Takes the current template, then advances with wrap-around: with three templates the
        // index runs 0, 1, 2, 0.
        params.current = params.templates[params.index];

        if (++params.index >= params.count)
            params.index = 0;
    }
    else
    {
        // The name comes from the kit's own TEMPLATES copy, not from templatesTree, so it can
        // differ from the name findTemplates read.
        params.name = SettingsValue::toText (templates.getChildWithName (params.type).getProperty (iName));

        // A name can only pick a file inside the format's own template folder, in a sub-folder
        // by its path relative to that folder.
        params.current = PathSafety::descendantOf (templatesFolder.getChildFile (params.folder.toString()),
                                                   params.name);
    }
}

juce::String RunSetup::templateDescription (const TemplateParams& params)
{
    if (! params.enabled)
        return {};

    // Mode 2 with 4 templates in folder MPC gives "cycle of 4 templates in MPC". A disabled format
    // returns empty above.
    if (params.mode == 2 || params.mode == 3)
        return juce::String (params.mode == 2 ? "cycle of " : "random of ") + juce::String (params.count)
             + " templates in " + params.folder.toString();

    // Single mode shows the file name of the one template found, or nothing when none was found.
    return params.templates.isEmpty() ? juce::String() : params.templates.getFirst().getFileName();
}

void RunSetup::writeHeader (const Places& places, const std::vector<Format>& formats)
{
    juce::String mpcPath, speedrumPath, talDrumPath, sitalaPath, collection, total;

    TreeAccess::run ([&]
    {
        mpcPath = SettingsValue::toText (optionsTree.getProperty (iMpcOutputPath));
        speedrumPath = SettingsValue::toText (optionsTree.getProperty (iSpeedrumOutputPath));
        talDrumPath = SettingsValue::toText (optionsTree.getProperty (iTalDrumOutputPath));
        sitalaPath = SettingsValue::toText (optionsTree.getProperty (iSitalaOutputPath));
        collection = SettingsValue::toText (optionsTree.getProperty (iCollectionName));
        total = SettingsValue::toText (optionsTree.getProperty (iExportTotal));
    });

    // Uses the first format whose type matches. A type absent from formats gives an empty
    // description.
    const auto templateOf = [&] (const juce::Identifier& type)
    {
        for (const auto& format : formats)
            if (format.type == type)
                return templateDescription (format.params);

        return juce::String();
    };

    logger->divider (true);
    logger->write (headerTime (juce::Time::getCurrentTime()), true);
    logger->divider (true);
    logger->write ("Ableton Instrument Base: " + places.instrumentBase.getFullPathName(), false);
    logger->write ("Ableton Sample Base: " + places.sampleBase.getFullPathName(), false);
    logger->write ("Ableton Full Instrument Base: " + places.fullInstrumentBase.getFullPathName(), true);
    logger->write ("Ableton Full Sample Base: " + places.fullSampleBase.getFullPathName(), true);
    logger->write ("MPC Export Folder: " + mpcPath, true);
    logger->write ("Speedrum Export Folder: " + speedrumPath, true);
    logger->write ("TAL-Drum Export Folder: " + talDrumPath, true);
    logger->write ("Sitali Export Folder: " + sitalaPath, true);
    logger->divider (false);
    logger->write ("App Data Folder: " + places.appDataFolder.getFullPathName(), false);
    logger->write ("MPC Template: " + templateOf (iMpc), false);
    logger->write ("Speedrum Template: " + templateOf (iSpeedrum), false);
    logger->write ("TAL-Drum Template: " + templateOf (iTalDrum), false);
    logger->write ("Sitali Template: " + templateOf (iSitala), false);
    logger->write ("Live Template: " + templateOf (iLive), false);
    logger->write ("Collection Name: " + collection, false);
    logger->write ("Export Total: " + total, false);
    logger->write ("Words Path: " + places.wordListFile.getFullPathName(), false);
    logger->divider (false);
    logger->write ("Process Kits Started", false);
}

juce::File RunSetup::defaultExportFolder (const juce::Identifier& exportOption)
{
    // Maps each export option to its folder under Documents/Beatloom Output. For example,
    // iSpeedrumOutputPath gives Documents/Beatloom Output/Speedrum Kits.
    const std::pair<const juce::Identifier&, const char*> folders[] = {
        { iMpcOutputPath, "MPC Programs" },
        { iSpeedrumOutputPath, "Speedrum Kits" },
        { iTalDrumOutputPath, "Tal-Drum Kits" },
        { iSitalaOutputPath, "Sitala Kits" },
    };

    for (const auto& [option, folder] : folders)
        if (option == exportOption)
            return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                       .getChildFile ("Beatloom Output").getChildFile (folder);

    // Any other option, Live included, gets an empty File.
    return {};
}

juce::File RunSetup::liveDrumRackFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
               .getChildFile ("Ableton/User Library/Presets/Instruments/Drum Rack");
}

void RunSetup::setDefaultExportFolders (const std::vector<Format>& formats)
{
    // Live has no entry here, so it never gets a fallback folder from this method.
    const std::pair<const juce::Identifier&, const juce::Identifier&> exportOptions[] = {
        { iMpc, iMpcOutputPath },
        { iSpeedrum, iSpeedrumOutputPath },
        { iTalDrum, iTalDrumOutputPath },
        { iSitala, iSitalaOutputPath }
    };

    juce::StringArray lines;

    TreeAccess::run ([&]
    {
        for (const auto& [type, option] : exportOptions)
        {
            const auto format = std::find_if (formats.begin(), formats.end(), [&type = type] (const Format& f)
            {
                return f.type == type;
            });

            // Formats that were not passed in, or that are disabled, keep their setting untouched.
            if (format == formats.end() || ! format->params.enabled)
                continue;

            // A folder that is set is kept if it exists, or if it is already the fallback even
            // before that folder is made.
            const auto current = SettingsValue::toFile (optionsTree.getProperty (option));
            const auto fallback = defaultExportFolder (option);

            // The default folder is made by the first kit written into it, as the form shows.
            if (current != juce::File() && (current.exists() || current == fallback))
                continue;

            const auto used = fallback.getFullPathName();
            // The fallback is written into the options tree, so later reads of the option during
            // the run see the folder actually used.
            optionsTree.setProperty (option, used, nullptr);
            // For example, "Speedrum Export Folder not found - kits go to …" appears when a set
            // folder has gone. "not set" appears when the setting was empty.
            lines.add (juce::String (format->name) + " Export Folder "
                       + (current == juce::File() ? "not set" : "not found") + " - kits go to " + used);
        }
    });

    // The header named the folder the user chose; the kits go elsewhere.
    for (const auto& line : lines)
        logger->write (line, true);
}

void RunSetup::scanFolders (juce::Array<juce::File>& folderPaths, std::vector<juce::Array<juce::File>>& sampleLists)
{
    folderPaths.clearQuick();

    TreeAccess::run ([&]
    {
        // Children past the end of foldersTree are invalid trees, so their slots give an empty
        // File and no samples.
        for (int slot = 0; slot < 16; ++slot)
            folderPaths.add (slotFolderFromSetting (foldersTree.getChild (slot).getProperty (iDirPath)));
    });

    while (folderPaths.size() < 16)
        folderPaths.add ({});

    sampleLists.clear();
    int found = 0, unreadableNames = 0;

    for (const auto& folder : folderPaths)
    {
        // An empty slot yields an empty list. unreadableNames adds up across all sixteen folders.
        auto files = folder == juce::File() ? juce::Array<juce::File>()
                                            : FileSearch::findFiles (folder, { "wav", "aif", "aiff" }, true,
                                                                     unreadableNames);

        // Each folder's list is shuffled with its own freshly seeded engine. A list of zero or one
        // file is left as it is.
        if (files.size() > 1)
        {
            std::random_device device ("/dev/urandom");
            std::mt19937 engine (device());
            std::shuffle (files.begin(), files.end(), engine);
        }

        found += files.size();
        // Entry i of sampleLists belongs to slot i of folderPaths. anyPadHasSample relies on this
        // matching order.
        sampleLists.push_back (std::move (files));
    }

    logger->write ("\nFolder Scan: " + juce::String (folderPaths.size()) + " Folders - found "
                       + juce::String (found) + " Audio Files\n", true);

    // Picks singular or plural wording. A count of 0 writes no line.
    if (unreadableNames > 0)
        logger->write (unreadableNames == 1 ? juce::String ("1 file with a name this system cannot read was passed over")
                                            : juce::String (unreadableNames)
                                                  + " files with names this system cannot read were passed over", true);
}

bool RunSetup::anyPadHasSample (const std::vector<juce::Array<juce::File>>& sampleLists)
{
    auto any = false;

    TreeAccess::run ([&]
    {
        // Checks slots 0 to 15 in order and stops at the first match. For example, if slot 3 has
        // samples and its pad 5 has a value of 2, the result is true.
        for (int slot = 0; slot < 16 && ! any; ++slot)
        {
            // Slots without samples are skipped, since their pads have nothing to draw.
            if ((size_t) slot >= sampleLists.size() || sampleLists[(size_t) slot].isEmpty())
                continue;

            const auto node = foldersTree.getChild (slot);

            for (int pad = 0; pad < 16 && ! any; ++pad)
                any = SettingsValue::toInt (node.getChild (pad).getProperty (iPadVal)) > 0;
        }
    });

    return any;
}
