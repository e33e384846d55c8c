#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "WriterLoads.h"
#include "writers/SpeedrumData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    loadInBothModes<SpeedrumData> (FuzzFile::write ("kit.speedkit", data, size), [] (SpeedrumData& writer) { writer.isValid(); });
    return 0;
}
