#include "NameRules.h"

#include "PathSafety.h"

NameRules::Fault NameRules::collectionFault (const juce::String& name)
{
    return name.isEmpty() ? Fault::empty : partFault (name, PathSafety::maxNameBytes);
}

NameRules::Fault NameRules::prefixFault (const juce::String& prefix)
{
    return prefix.isEmpty() ? Fault::none : partFault (prefix, maxPrefixBytes);
}

NameRules::Fault NameRules::partFault (const juce::String& text, int maxBytes)
{
    // Measured before anything else: the checks below read the whole text.
    if ((int) text.getNumBytesAsUTF8() > maxBytes)
        return Fault::tooLong;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < 0x20 || c == 0x7f)
            return Fault::controlCharacter;
    }

    // A leading dot hides the folder or file.
    if (text.startsWithChar ('.'))
        return Fault::leadingDot;

    if (PathSafety::safeComponent (text) != text)
        return Fault::notSingleName;

    return Fault::none;
}
