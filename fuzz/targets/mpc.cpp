#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "WriterLoads.h"
#include "writers/MpcData.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    loadInBothModes<MpcData> (FuzzFile::write ("kit.xpm", data, size), [] (MpcData& writer) { writer.init(); writer.isValid(); });
    return 0;
}
