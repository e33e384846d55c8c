#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Where a desktop window's client area is, asked of the window system itself.
//
// The framework learns of a move made by the window manager (the user dragging the title
// bar) only from the notice the window manager sends afterwards; when that notice never
// comes, the framework's bounds stay where the window was before the drag.
class NativeWindowBounds
{
public:
    // The client area on screen, in the framework's logical coordinates; nothing when the
    // window system cannot tell.
    static std::optional<juce::Rectangle<int>> of (const juce::ComponentPeer& peer);
};
