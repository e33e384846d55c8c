/*
 * Collects a run's shortfalls as counts, one per identical what, outcome and reason, and writes
 * them with the made count as the run's closing lines. The made count is a shared atomic that the
 * report reads and resets.
 */
#include "engine/RunReport.h"

#include <algorithm>

RunReport::RunReport (std::atomic<int>& madeCount)
    : made (madeCount)
{
}

void RunReport::clear()
{
    made = 0;
    shortfalls.clear();
}

void RunReport::addShortfall (const juce::String& what, const juce::String& outcome, const juce::String& reason)
{
    // Identical entries only raise a count, so two matching shortfalls write a single line that
    // begins with 2.
    const auto known = std::find_if (shortfalls.begin(), shortfalls.end(), [&] (const Shortfall& s)
    {
        return s.what == what && s.outcome == outcome && s.reason == reason;
    });

    if (known != shortfalls.end())
        ++known->count;
    else
        shortfalls.push_back ({ what, outcome, reason, 1 });
}

void RunReport::writeClosingLines (NuLogger& logger, const juce::String& closingWord, int passedOver, RunEnd end)
{
    // What counts toward the requested number but was not made is said so apart.
    for (const auto& s : shortfalls)
        logger.write ("\n" + juce::String (s.count) + " " + s.what + (s.count == 1 ? " " : "s ") + s.outcome + ": "
                          + s.reason, true);

    // Cleared once written, so a later call does not repeat them.
    shortfalls.clear();

    if (passedOver > 0)
        logger.write ("\n" + juce::String (passedOver) + (passedOver == 1 ? " file that could not be read was"
                                                                          : " files that could not be read were")
                          + " passed over", true);

    // How the run ended picks the wording; only a run that ended normally leaves blank lines after
    // the count.
    if (end == RunEnd::byError)
        logger.write ("\nEnded by an error. " + juce::String (made.load()) + closingWord, true);
    else if (end == RunEnd::byStop)
        logger.write ("\nManually Stopped. " + juce::String (made.load()) + closingWord, true);
    else
        logger.write ("\n" + juce::String (made.load()) + closingWord + "\n\n", true);
}
