// beatloom-bench-setup: prepares the same run for the headless runner and for the window.
//
//   beatloom-bench-setup library
//       makes the benchmark library (BEATLOOM_BENCH_SCALE as for beatloom-bench) and prints
//       its folder; the caller deletes it.
//   beatloom-bench-setup home <home> <library> <kits> <mpc|all>
//       lays out <home>/Documents/Fernhollow/Beatloom with the default templates, the word list
//       and a Settings.xml that assigns slot N of the library to pad N, makes <kits> kits (-1 for
//       ALL) of MPC programs only or of all five formats into <home>/out, and opens on PROCESS.

#include "BenchLibrary.h"

#include "model/SettingsFile.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"

#include <iostream>

namespace
{
    int usage()
    {
        std::cerr << "usage: beatloom-bench-setup library\n"
                     "       beatloom-bench-setup home <home> <library> <kits> <mpc|all>\n";
        return 2;
    }

    int makeHome (const juce::File& home, const juce::File& library, int kits, bool allFormats)
    {
        const auto appData = home.getChildFile ("Documents/Fernhollow/Beatloom");
        const juce::File resources (BEATLOOM_RESOURCES_DIR);

        if (! appData.createDirectory()
            || ! resources.getChildFile ("Templates").copyDirectoryTo (appData.getChildFile ("Templates"))
            || ! resources.getChildFile ("wordList.txt").copyFileTo (appData.getChildFile ("wordList.txt")))
            return 1;

        const auto settingsFile = appData.getChildFile ("Settings.xml");
        juce::ValueTree settings;
        TreeValidate::checkAndBuildConfig (settings, settingsFile);
        settings.setProperty (iCurrentpanel, 3, nullptr);

        auto preset = settings.getChildWithName (iPreset);
        auto options = preset.getChildWithName (iOptions);
        auto folders = preset.getChildWithName (iFolders);
        const auto out = home.getChildFile ("out");

        for (int slot = 0; slot < 16; ++slot)
        {
            const auto folder = library.getChildFile ("Slot " + juce::String (slot + 1));
            auto node = folders.getChild (slot);
            node.setProperty (iDirPath, folder.getFullPathName(), nullptr);
            node.setProperty (iDirName, folder.getFileName(), nullptr);
            node.getChild (slot).setProperty (iPadVal, "1", nullptr);
        }

        options.setProperty (iExportTotal, kits, nullptr);
        options.setProperty (iMpcOutputPath, out.getChildFile ("mpc").getFullPathName(), nullptr);
        options.setProperty (iLiveEnable, allFormats ? "1" : "0", nullptr);

        for (const auto& [enable, path, copy, name] : { std::tuple { iSpeedrumEnable, iSpeedrumOutputPath, iCopySpeedrumSamples, "speedrum" },
                                                        std::tuple { iTalDrumEnable, iTalDrumOutputPath, iCopyTalDrumSamples, "taldrum" },
                                                        std::tuple { iSitalaEnable, iSitalaOutputPath, iEmbedSitalaSamples, "sitala" } })
        {
            out.getChildFile (name).createDirectory();
            options.setProperty (enable, allFormats ? "1" : "0", nullptr);
            options.setProperty (path, out.getChildFile (name).getFullPathName(), nullptr);
            options.setProperty (copy, allFormats ? "1" : "0", nullptr);
        }

        options.setProperty (iCopyLiveSamples, allFormats ? "1" : "0", nullptr);
        out.getChildFile ("mpc").createDirectory();

        return SettingsFile::save (settings, settingsFile) ? 0 : 1;
    }
}

int main (int argc, char* argv[])
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args[0] == "library" && args.size() == 1)
    {
        std::cout << BenchLibrary::get().root.getFullPathName() << std::endl;
        return 0;
    }

    if (args[0] == "home" && args.size() == 5 && (args[4] == "mpc" || args[4] == "all"))
        return makeHome (juce::File (args[1]), juce::File (args[2]), args[3].getIntValue(), args[4] == "all");

    return usage();
}
