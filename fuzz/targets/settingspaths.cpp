#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "model/SettingsFile.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// A folder of any name a file system may hold (any bytes but NUL and '/') put into a slot,
// saved to "Settings.xml" and read back by two starts: the file is never refused and the
// slot keeps the folder's exact bytes.
namespace
{
    std::string rawOf (const juce::var& value)
    {
        return value.toString().toRawUTF8();
    }

    void check (bool condition, int line)
    {
        if (! condition)
        {
            std::fprintf (stderr, "settingspaths: the round trip failed at line %d\n", line);
            std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    std::string name;

    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != 0 && data[i] != '/')
            name += (char) data[i];

    const auto path = "/samples/" + name;

    juce::ValueTree tree;
    TreeValidate::checkAndBuildConfig (tree, {});
    auto slot = tree.getChildWithName (iPreset).getChildWithName (iFolders).getChild (0);
    // Removed first: the framework compares text by what it decodes, and takes a name that
    // starts with an overlong NUL for the empty text already there.
    slot.removeAllProperties (nullptr);
    slot.setProperty (iDirName, juce::String::fromUTF8 (name.data(), (int) name.size()), nullptr);
    slot.setProperty (iDirPath, juce::String::fromUTF8 (path.data(), (int) path.size()), nullptr);

    const auto file = FuzzFile::write ("Settings.xml", nullptr, 0);
    check (SettingsFile::save (tree, file), __LINE__);

    for (int start = 0; start < 2; ++start)
    {
        auto loaded = SettingsFile::load (file);
        check (loaded.isValid(), __LINE__);
        TreeValidate::checkAndBuildConfig (loaded, file);
        check (file.existsAsFile(), __LINE__);

        const auto loadedSlot = loaded.getChildWithName (iPreset).getChildWithName (iFolders).getChild (0);
        check (rawOf (loadedSlot[iDirName]) == name, __LINE__);
        check (rawOf (loadedSlot[iDirPath]) == path, __LINE__);
        check (SettingsFile::save (loaded, file), __LINE__);
    }

    return 0;
}
