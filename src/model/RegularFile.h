#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Outside files are opened only when they are regular files (or links to one): opening a
// FIFO blocks until a writer comes, and a device or socket can deliver without end.
// Anything else is treated as missing.
class RegularFile
{
public:
    static bool exists (const juce::File& file);

    // The whole content, or nothing when the file is missing, not regular, unreadable or
    // larger than maxBytes. The file is opened without blocking and checked after opening,
    // so that a FIFO put in its place meanwhile cannot block the reader.
    static std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maxBytes);

    // The content as text (byte order marks honoured, as File::loadFileAsString does), or an
    // empty string under the conditions above.
    static juce::String readText (const juce::File& file, juce::int64 maxBytes);

    RegularFile() = delete;
};
