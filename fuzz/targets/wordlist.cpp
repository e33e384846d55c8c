#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "engine/WordList.h"
#include "model/PathSafety.h"
#include "model/RegularFile.h"

// The word list as a run reads it, each word cleaned as a kit name.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzFile::write ("wordList.txt", data, size);
    const auto words = WordList::parse (RegularFile::readText (file, (juce::int64) 16 << 20));

    for (int i = 0; i < words.size(); ++i)
        PathSafety::safeComponent (words[i] + " " + words[(i + 1) % words.size()]);

    return 0;
}
