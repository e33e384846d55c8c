#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the main window opens. A stored place that cannot be read, or that would leave
// the title bar where the user cannot reach it, gives way to the default place.
class WindowPlacement
{
public:
    // Height of the title bar above the client area while the frame is not known yet.
    static constexpr int assumedTitleHeight = 24;

    // The default place, on the main screen.
    static juce::Rectangle<int> defaultBounds (juce::Rectangle<int> mainScreenArea, int width, int height);

    // Whether enough of the strip above the client area, where the title bar lies, is on
    // one of the screens for the user to take hold of it.
    static bool titleBarReachable (juce::Rectangle<int> clientBounds, int titleHeight,
                                   const juce::Array<juce::Rectangle<int>>& screenAreas);

    WindowPlacement() = delete;
};
