/*
 * Writes each fuzz input to a file and reads an XML entry from it as a zip archive.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "model/utilities.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    utilities::getXmlStringFromZip (FuzzFile::write ("kit.sitala", data, size), "kit1.xml");
    return 0;
}
