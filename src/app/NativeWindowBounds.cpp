// The framework's X11 layer; only read on Linux and BSD.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/NativeWindowBounds.h"

std::optional<juce::Rectangle<int>> NativeWindowBounds::of (const juce::ComponentPeer& peer)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (window == 0 || windowSystem == nullptr)
        return std::nullopt;

    // Without a parent window the position comes back counted from the screen's corner.
    const auto physical = windowSystem->getWindowBounds (window, 0);

    if (physical.isEmpty())
        return std::nullopt;

    return juce::Desktop::getInstance().getDisplays().physicalToLogical (physical);
   #else
    return peer.getBounds();
   #endif
}
