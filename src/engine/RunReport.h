#pragma once

#include "model/NuLogger.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

// What a run made and what it did not, and the lines that close it. What counts toward the
// requested number but was not made is counted per kind and reason, in the order first met:
// "2 kits not written: ...", "1 MPC kit not written: ...", "3 presets not edited: ...".
class RunReport
{
public:
    // made: the worker's count of kits written (create) or presets edited (edit).
    explicit RunReport (std::atomic<int>& made);

    // A new run: nothing made or missed yet.
    void clear();

    void addMade()  { ++made; }
    void addShortfall (const juce::String& what, const juce::String& outcome, const juce::String& reason);

    enum class RunEnd { byItself, byStop, byError };

    // The shortfalls, the files passed over and the closing count with the closing word.
    void writeClosingLines (NuLogger& logger, const juce::String& closingWord, int passedOver, RunEnd end);

private:
    struct Shortfall
    {
        juce::String what, outcome, reason;
        int count = 0;
    };

    std::atomic<int>& made;
    std::vector<Shortfall> shortfalls;
};
