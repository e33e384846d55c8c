#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "engine/ScanThread.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    ScanThread::parseWordList (FuzzFile::write ("wordList.txt", data, size).loadFileAsString());
    return 0;
}
