// The framework's X11 layer; only read on Linux and BSD.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/FixedSizeHints.h"

void FixedSizeHints::declare (const juce::ComponentPeer& peer, int width, int height)
{
   #if JUCE_LINUX || JUCE_BSD
    // The cast turns the peer's native handle back into the X window id the hint calls need.
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (window == 0 || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    // The window manager works in physical pixels, so the logical place and size are scaled by the
    // display's factor before they are sent.
    const auto physical = juce::Desktop::getInstance().getDisplays()
                              .logicalToPhysical (peer.getBounds().withSize (width, height));
    auto* x11 = juce::X11Symbols::getInstance();

    // The X lock is held from allocation to free, so no other thread uses the display in between.
    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (auto* hints = x11->xAllocSizeHints())
    {
        // Giving the same value as minimum and maximum leaves the window manager no other size,
        // and the place and size flags keep the position asked for.
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = physical.getX();
        hints->y = physical.getY();
        hints->width = hints->min_width = hints->max_width = physical.getWidth();
        hints->height = hints->min_height = hints->max_height = physical.getHeight();
        x11->xSetWMNormalHints (windowSystem->getDisplay(), window, hints);
        x11->xFree (hints);
    }
   #else
    juce::ignoreUnused (peer, width, height);
   #endif
}
