#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "engine/ScanThread.h"
#include "model/RegularFile.h"

// The word list as a run reads it.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("wordList.txt", data, size);
    ScanThread::parseWordList (RegularFile::readText (file, (juce::int64) 16 << 20));
    return 0;
}
