/*
 * Each input, saved as a .sitala file, is loaded by the Sitala writer in both modes, then
 * initialised and validated.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "WriterLoads.h"
#include "writers/SitalaData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("kit.sitala", data, size);
    loadInBothModes<SitalaData> (file, [] (SitalaData& writer) { writer.init(); writer.isValid(); });
    return 0;
}
