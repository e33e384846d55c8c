#pragma once

#include "support/RunFixture.h"

#include <array>

// Two programs started at once, each paused once its output holds a text until the other's
// holds it too, then both let go together. Both paused before either printed its closing text
// means both were mid-run at one moment: what a test of runs at once needs, and what a busy
// machine may not give by itself (one run may well end before the other starts).
class MeetingRuns
{
public:
    struct Outcome
    {
        std::array<RunFixture::Result, 2> results;
        bool met = false;
    };

    // A run that has not reached the meeting text when the other has waited this long for it
    // lets the other go, and the runs have not met.
    static constexpr int meetingTimeoutMilliseconds = 60000;

    static Outcome run (const std::array<juce::StringArray, 2>& args, const juce::String& meetingText,
                        const juce::String& closingText);
};
