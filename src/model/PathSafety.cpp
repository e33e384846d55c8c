#include "PathSafety.h"

#include <unicode/unistr.h>

#include <cstdlib>
#include <cstring>
#include <string>

juce::String PathSafety::safeComponent (const juce::String& name)
{
    // One pass into a byte buffer: appending to a juce::String measures it again each time.
    std::string result;
    result.reserve ((size_t) juce::jmin ((int) name.getNumBytesAsUTF8(), maxNameBytes));

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();

        if (c < 0x20 || c == 0x7f)
            continue;

        // A leading '~' would make JUCE read the name as a path in the home folder.
        if (c == '~' && result.empty())
            continue;

        if (c == '/' || c == '\\')
            c = '-';

        char bytes[8];
        juce::CharPointer_UTF8 out (bytes);
        out.write (c);
        const auto size = (size_t) (out.getAddress() - bytes);

        if (result.size() + size > (size_t) maxNameBytes)
            break;

        result.append (bytes, size);
    }

    if (result == "." || result == "..")
        return {};

    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

juce::File PathSafety::childOf (const juce::File& folder, const juce::String& name)
{
    const auto safeName = safeComponent (name);

    if (safeName.isEmpty() || folder == juce::File())
        return folder;

    return folder.getChildFile (safeName);
}

juce::File PathSafety::descendantOf (const juce::File& folder, const juce::String& relativePath)
{
    if (relativePath.isEmpty() || folder == juce::File())
        return folder;

    auto result = folder;

    for (const auto& part : juce::StringArray::fromTokens (relativePath, "/", {}))
    {
        if (part.isEmpty() || safeComponent (part) != part)
            return folder;

        result = result.getChildFile (part);
    }

    return result;
}

juce::String PathSafety::caseFolded (const juce::String& name)
{
    // Of ASCII, folding changes only the capitals; most names are ASCII, and a run folds every
    // name in its kit folders once per kit.
    const auto* raw = name.toRawUTF8();
    auto ascii = true;

    for (auto* p = raw; *p != 0 && ascii; ++p)
        ascii = (unsigned char) *p < 0x80;

    if (ascii)
    {
        std::string lower (raw);

        for (auto& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c - 'A' + 'a');

        return juce::String (lower.data(), lower.size());
    }

    std::string folded;
    icu::UnicodeString::fromUTF8 (name.toRawUTF8()).foldCase().toUTF8String (folded);
    return juce::String::fromUTF8 (folded.data(), (int) folded.size());
}

juce::String PathSafety::numberedName (const juce::String& name, int n)
{
    const auto dot = name.lastIndexOfChar ('.');
    auto stem = dot >= 0 ? name.substring (0, dot) : name;
    auto tail = " (" + juce::String (n) + ")" + (dot >= 0 ? name.substring (dot) : juce::String());

    // An extension that leaves no room for the number is taken as part of the name.
    if ((int) tail.getNumBytesAsUTF8() > maxNameBytes / 2)
    {
        stem = name;
        tail = " (" + juce::String (n) + ")";
    }

    return clippedToBytes (stem, maxNameBytes - (int) tail.getNumBytesAsUTF8()) + tail;
}

juce::String PathSafety::clippedToBytes (const juce::String& text, int maxBytes)
{
    if ((int) text.getNumBytesAsUTF8() <= maxBytes)
        return text;

    auto end = text.getCharPointer();

    for (auto p = end; ! p.isEmpty();)
    {
        p.getAndAdvance();

        if (p.getAddress() - text.getCharPointer().getAddress() > maxBytes)
            break;

        end = p;
    }

    return juce::String (text.getCharPointer(), end);
}

bool PathSafety::isHeldAsText (const char* bytes)
{
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes)))
        return false;

    for (auto* p = reinterpret_cast<const unsigned char*> (bytes); *p != 0; ++p)
        if (*p == 0xc0 || *p == 0xc1 || (*p == 0xe0 && p[1] < 0xa0) || (*p == 0xf0 && p[1] < 0x90))
            return false;

    return true;
}

juce::String PathSafety::realPathOf (const juce::String& path)
{
    juce::String result;

    // Made with its length, the text holds the bytes as they are.
    if (auto* resolved = ::realpath (path.toRawUTF8(), nullptr))
    {
        result = juce::String::fromUTF8 (resolved, (int) std::strlen (resolved));
        ::free (resolved);
    }

    return result;
}
