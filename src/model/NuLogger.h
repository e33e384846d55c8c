#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <utility>
#include <vector>
#include <juce_data_structures/juce_data_structures.h>

// The process log: every step of a run is appended to "log.txt"; writes marked for display
// also become the value of displayText, which the create page follows.
class NuLogger
{
public:
    // Empties the file, creating it when missing.
    explicit NuLogger (juce::File file);
    ~NuLogger();

    // Appends the text as it is. Every write waits for the message thread, where a display
    // write sets displayText. Once the writing thread has been asked to exit, the write no
    // longer waits and skips the display update; the text still reaches the file.
    void writeOutput (const juce::String& text, bool toDisplay);

    // The text and a line end, as two writes.
    void write (const juce::String& text, bool toDisplay);

    // A line end, 24 hyphens and a line end.
    void divider (bool toDisplay);

    // Three lines of 24 asterisks between line ends; file only, whatever the flag.
    void stars (bool toDisplay);

    // Deletes the log and creates it again empty.
    void clear();

    // A write and its display flag.
    using Lines = std::vector<std::pair<juce::String, bool>>;

    // From hold on, the writing thread's writes are kept, in order, instead of written;
    // endHold stops that and hands them over, for writeLines to write once whatever must come
    // before them is written (see KitPipeline).
    void hold();
    Lines endHold();
    void writeLines (const Lines& lines);

    const juce::File logFile;
    juce::Value displayText;

    // How many writes reached writeOutput; the benchmark replays the same number.
    std::atomic<juce::int64> writeCount { 0 };

private:
    void appendToFile (const juce::String& text) const;

    std::atomic<bool> holding { false };
    Lines held;

    // The log's folder, held open so that each of a run's hundreds of thousands of writes opens
    // the file by its name alone: walking a path as deep as the log's adds a tenth to opening,
    // appending and closing. -1 when the folder could not be opened.
    const int folder;
    const juce::String fileName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuLogger)
};
