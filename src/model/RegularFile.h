#pragma once

#include "model/StopCheck.h"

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

    // Copies the file's content into a new file at `copy`, which must not exist yet. The
    // source is checked as read() does; the copy holds exactly the source's bytes or the call
    // fails (a short write, a full disk and a file-size limit included), and a failure leaves
    // no file at `copy`. With `sync` the copy is on the disk when the call returns. A long copy
    // the stop check ends throws StopCheck::Interrupted, leaving no file at `copy` either.
    static juce::Result copy (const juce::File& source, const juce::File& copy, bool sync,
                              const StopCheck& stop = {});

    RegularFile() = delete;
};
