#include "app/WindowPlacement.h"

namespace
{
    constexpr int gripWidth = 64;
}

juce::Rectangle<int> WindowPlacement::defaultBounds (juce::Rectangle<int> mainScreenArea, int width, int height)
{
    // The position of the default "lastPosition", counted from the main screen's corner.
    return { mainScreenArea.getX() + 50, mainScreenArea.getY() + 50, width, height };
}

bool WindowPlacement::titleBarReachable (juce::Rectangle<int> clientBounds, int titleHeight,
                                         const juce::Array<juce::Rectangle<int>>& screenAreas)
{
    const auto titleBar = clientBounds.withHeight (titleHeight).translated (0, -titleHeight);

    for (const auto& area : screenAreas)
    {
        const auto visible = titleBar.getIntersection (area);

        if (visible.getWidth() >= gripWidth && visible.getHeight() * 2 >= titleHeight)
            return true;
    }

    return false;
}
