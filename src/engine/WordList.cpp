/*
 * Splits the word file's text into trimmed lines packed end to end in one string, keeping each
 * word's end offset so that a lookup can slice the word out.
 */
#include "engine/WordList.h"

#include "model/PathSafety.h"

#include <cstring>

WordList WordList::parse (const juce::String& text)
{
    WordList list;
    const auto* p = text.toRawUTF8();
    const auto* const end = p + std::strlen (p);

    while (p < end)
    {
        const auto* lineEnd = p;

        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;

        const auto* first = p;
        const auto* last = lineEnd;

        while (first < last && juce::CharacterFunctions::isWhitespace (*first))
            ++first;

        while (last > first && juce::CharacterFunctions::isWhitespace (last[-1]))
            --last;

        const auto length = (size_t) (last - first);

        // Words longer than the name limit are dropped rather than cut, so indices count only the
        // words kept.
        if (length > 0 && length <= (size_t) PathSafety::maxNameBytes)
        {
            list.bytes.append (first, length);
            list.ends.push_back ((std::uint32_t) list.bytes.size());
        }

        // Blank lines are left out, so a CR LF pair needs no case of its own.
        p = lineEnd + 1;
    }

    list.bytes.shrink_to_fit();
    list.ends.shrink_to_fit();
    return list;
}

juce::String WordList::operator[] (int index) const
{
    if (index < 0 || index >= size())
        return {};

    // Word i spans from the previous word's end to its own; for example, ends {3, 8} make word 1
    // the bytes 3 to 7.
    const auto begin = index == 0 ? 0u : ends[(size_t) index - 1];
    return juce::String::fromUTF8 (bytes.data() + begin, (int) (ends[(size_t) index] - begin));
}
