// The framework's X11 layer; only read on Linux and BSD.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/QueuedXEvents.h"

QueuedXEvents::QueuedXEvents (juce::Component& topLevel)
    : window (topLevel)
{
   #if JUCE_LINUX || JUCE_BSD
    // The wake timer runs every 50 ms. On other platforms it never starts, so timerCallback never
    // runs.
    startTimer (50);
   #endif
}

QueuedXEvents::~QueuedXEvents()
{
    // Stopping here means no callback can run while the object is being destroyed.
    stopTimer();
}

void QueuedXEvents::timerCallback()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();

    // Before the window has a peer, or while there is no X connection, there is nothing to wake.
    if (windowSystem == nullptr || peer == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto target = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

    // The Xlib calls below run under the framework's display lock.
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // QueuedAlready counts only events already in Xlib's queue, without reading the socket. Zero
    // means nothing is waiting.
    if (target == 0 || x11->xEventsQueued (display, QueuedAlready) == 0)
        return;

    // The atom is interned on first need and then reused.
    if (wakeAtom == 0)
        wakeAtom = x11->xInternAtom (display, "BEATLOOM_WAKE", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = (Atom) wakeAtom;
    event.xclient.format = 32;
    // The event is written to the connection and xFlush sends it at once, so the socket gets data
    // and the loop wakes.
    x11->xSendEvent (display, target, False, NoEventMask, &event);
    x11->xFlush (display);
   #endif
}
