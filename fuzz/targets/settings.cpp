#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "model/SettingsFile.h"
#include "model/TreeValidate.h"

// "Settings.xml" as a start reads it: loaded, repaired and saved back.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("Settings.xml", data, size);
    auto tree = SettingsFile::load (file);
    TreeValidate::checkAndBuildConfig (tree, file);
    SettingsFile::save (tree, file);
    return 0;
}
