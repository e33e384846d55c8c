/*
 * Each input, saved as a .taldrum file, is loaded by the TAL-Drum writer in both modes, then
 * initialised and validated.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "WriterLoads.h"
#include "writers/TalDrumData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("kit.taldrum", data, size);
    loadInBothModes<TalDrumData> (file, [] (TalDrumData& writer) { writer.init(); writer.isValid(); });
    return 0;
}
