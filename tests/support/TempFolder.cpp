/*
 * Makes a unique folder by giving mkdtemp a prefix-XXXXXX pattern below the temporary directory,
 * in a writable UTF-8 copy; an empty File means mkdtemp failed.
 */
#include "support/TempFolder.h"

#include <cstdlib>

juce::File TempFolder::create (const juce::String& prefix)
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile (prefix + "-XXXXXX").getFullPathName();

    juce::HeapBlock<char> buffer (pattern.getNumBytesAsUTF8() + 1, true);
    pattern.copyToUTF8 (buffer, pattern.getNumBytesAsUTF8() + 1);

    if (::mkdtemp (buffer) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (buffer));
}
