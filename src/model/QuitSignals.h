#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>

// Ctrl+C (SIGINT), kill (SIGTERM) and the end of a terminal or desktop session (SIGHUP)
// ask the program to quit instead of ending it on the spot, so a run is stopped and the
// settings are saved as after the close button. The handler only writes a byte into a
// pipe; the message thread reads it and calls the given function. One at a time; the
// destructor puts the previous handlers back.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);
    ~QuitSignals();

private:
    static void handle (int);

    std::function<void()> onQuit;
    int readEnd = -1, writeEnd = -1;
    struct sigaction previous[3] {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
