/*
 * Each input, saved as an .adg file, loads into the Live writer in both modes, then is initialised
 * and validated.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "WriterLoads.h"
#include "writers/LiveData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("kit.adg", data, size);
    loadInBothModes<LiveData> (file, [] (LiveData& writer) { writer.init(); writer.isValid(); });
    return 0;
}
