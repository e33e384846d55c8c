/*
 * Each input, saved as an .xpm file, loads into the MPC writer in both modes, then is initialised
 * and validated.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "WriterLoads.h"
#include "writers/MpcData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("kit.xpm", data, size);
    loadInBothModes<MpcData> (file, [] (MpcData& writer) { writer.init(); writer.isValid(); });
    return 0;
}
