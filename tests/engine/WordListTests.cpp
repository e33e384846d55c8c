/*
 * Tests that WordList::parse splits text at "\r\n", "\r" or "\n", trims each line, and drops lines
 * that are blank or longer than 255 characters. Inputs of several megabytes are included so that
 * size alone cannot make a case fail.
 */
#include "engine/WordList.h"

#include <gtest/gtest.h>

namespace
{
    // Copies the parsed list into a StringArray through size() and operator[], so each case can be
    // compared as one joined string.
    juce::StringArray wordsOf (const juce::String& text)
    {
        const auto list = WordList::parse (text);
        juce::StringArray words;

        for (int i = 0; i < list.size(); ++i)
            words.add (list[i]);

        return words;
    }
}

TEST (WordList, keepsEveryWordOnceAndLeavesOutBlankAndOverlongLines)
{
    // 255 characters is the longest line that is kept. In the fifth case the second line has one
    // more "w", which makes 256, so it is dropped.
    const auto longest = juce::String::repeatedString ("w", 255);

    const std::pair<juce::String, juce::StringArray> cases[] = {
        { "amber\r\nbrook\rcedar\ndune", { "amber", "brook", "cedar", "dune" } },
        { "amber\n\n\r\n \t \nbrook\n", { "amber", "brook" } },
        { "  deep space \n", { "deep space" } },
        { juce::CharPointer_UTF8 ("\xc3\x91" "and\xc3\xba\n"), juce::StringArray (juce::String (juce::CharPointer_UTF8 ("\xc3\x91" "and\xc3\xba"))) },
        { longest + "\n" + longest + "w\nend", { longest, "end" } },
        { "", {} },
        { juce::String::repeatedString ("\n", 16 << 20), {} },
        { juce::String::repeatedString ("x", 2 << 20) + "\nkit", { "kit" } },
    };

    // The failure message shows only the first 40 characters of the input, because some inputs are
    // megabytes long.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (wordsOf (text).joinIntoString ("|"), expected.joinIntoString ("|")) << text.substring (0, 40);
}
