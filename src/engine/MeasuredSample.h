#pragma once

#include "engine/GenParams.h"

// What a kit says of a pad's sample (its length, its checksum) is true of the bytes the kit
// holds or names: a sample measured a moment or a kit ago may since have been cut short by a
// download, replaced by a sync client or tidied away. These look at the file again at the
// moments it is used. A sample the engine did not measure (a writer driven alone) is taken as
// it is.
class MeasuredSample
{
public:
    enum class Outcome { unchanged, measuredAgain, unreadable };

    // Measures the pad's sample again when its file changed since it was measured, before a
    // writer writes the pad's values; its checksum is then read again when asked for. When it
    // no longer reads the values stay as they were.
    static Outcome confirm (GenParams& params);

    // Whether the file is a whole copy of the sample as measured: the sample unchanged since it
    // was measured and the copy of its size.
    static bool isWholeCopy (const GenParams& params, const juce::File& copy);

    MeasuredSample() = delete;
};
