#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Tells the window manager that a desktop window has one size only.
//
// The framework gives the window manager the size of a window that cannot be resized as its
// minimum and maximum, but each move or resize it makes afterwards replaces those hints with
// ones that hold only the place and size: a tiling window manager, or a resize asked for by
// another program, could then squeeze the window and lay its parts over each other.
class FixedSizeHints
{
public:
    // Declares the size as the window's minimum and maximum, its place and size as asked for
    // by the program, as the framework's own hints say them.
    static void declare (const juce::ComponentPeer& peer, int width, int height);
};
