#include "PathSafety.h"

juce::String PathSafety::safeComponent (const juce::String& name)
{
    juce::String result;
    result.preallocateBytes (name.getNumBytesAsUTF8());

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < 0x20 || c == 0x7f)
            continue;

        result += (c == '/' || c == '\\') ? juce::juce_wchar ('-') : c;
    }

    // A leading '~' would make JUCE read the name as a path in the home folder.
    result = result.trimCharactersAtStart ("~");

    if (result == "." || result == "..")
        return {};

    return result;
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
