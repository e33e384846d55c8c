#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Wakes the framework's event loop for X events that already wait in Xlib's own queue.
//
// The loop reads X events only when its connection's socket has data. A request that waits
// for its reply (where the pointer is, a property, a sync) reads every event that came
// meanwhile into Xlib's queue, and there they wait until the socket has data again: a drop,
// key or click that came at that moment waits for the next event of any kind, for ever when
// nothing else comes (a drag source waiting for its answer). So the queue is looked at every
// few milliseconds, and when it holds events one event of no meaning is sent to the window:
// the loop wakes for it and takes them all.
class QueuedXEvents : private juce::Timer
{
public:
    explicit QueuedXEvents (juce::Component& window);
    ~QueuedXEvents() override;

private:
    void timerCallback() override;

    juce::Component& window;
    unsigned long wakeAtom = 0;
};
