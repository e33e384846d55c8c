/*
 * Each input, written as a kit file, is unpacked from gzip to text and discarded.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "model/utilities.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    utilities::ungzipToString (FuzzFile::write ("kit.adg", data, size));
    return 0;
}
