/*
 * Each input, saved as a .speedkit file, is loaded by the Speedrum writer in both modes; only its
 * validity is then checked.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "WriterLoads.h"
#include "writers/SpeedrumData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("kit.speedkit", data, size);
    loadInBothModes<SpeedrumData> (file, [] (SpeedrumData& writer) { writer.isValid(); });
    return 0;
}
