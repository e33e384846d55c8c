#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// Where the main window opens, and keeping it there while the window manager frames it.
//
// A window manager that is short of CPU while it frames the new window can leave it at the
// framework's minimum size or at another place, so the place is looked at for a short while
// after start and made again where it did not hold. Only what the window manager did is
// mended: once a mouse button has been down (the user drags the title bar, which the window
// manager handles) the position is the user's, and only the size is still mended.
class WindowPlacement
{
public:
    static constexpr int tickMs = 20;

    explicit WindowPlacement (juce::Rectangle<int> wanted);

    // One look at the window, every tickMs: the bounds to set it to when it is not where it
    // belongs. Bounds only count as held once the window manager has framed the window.
    std::optional<juce::Rectangle<int>> check (juce::Rectangle<int> current, bool framed, bool mouseButtonDown);

    // Held for half a second, or given up after five.
    bool finished() const noexcept;

    juce::Rectangle<int> getWanted() const noexcept { return wanted; }

    // Height of the title bar above the client area while the frame is not known yet.
    static constexpr int assumedTitleHeight = 24;

    // The client area held by a window-state text ("x y width height", as the framework
    // writes it, maybe with its full-screen marker before and the frame after); nothing
    // when the text does not hold one.
    static std::optional<juce::Rectangle<int>> storedBounds (const juce::String& windowState);

    // The default place, on the main screen.
    static juce::Rectangle<int> defaultBounds (juce::Rectangle<int> mainScreenArea, int width, int height);

    // Whether enough of the strip above the client area, where the title bar lies, is on
    // one of the screens for the user to take hold of it.
    static bool titleBarReachable (juce::Rectangle<int> clientBounds, int titleHeight,
                                   const juce::Array<juce::Rectangle<int>>& screenAreas);

private:
    juce::Rectangle<int> wanted;
    int ticks = 0, heldTicks = 0;
    bool movedByUser = false;
};
