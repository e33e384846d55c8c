#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// The words kits are named with, one a line of "wordList.txt", held in one block of text.
class WordList
{
public:
    // Lines end at CR, LF or CR LF. Blank lines are left out, and so are words that could not
    // be a file name on their own (longer than PathSafety::maxNameBytes).
    static WordList parse (const juce::String& text);

    int size() const noexcept { return (int) ends.size(); }
    juce::String operator[] (int index) const;

private:
    std::string bytes;
    std::vector<std::uint32_t> ends;
};
