#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

TEST (WindowPlacement, TitleBarMustBeWithinReachOnSomeScreen)
{
    const juce::Array<juce::Rectangle<int>> screens { juce::Rectangle<int> (0, 0, 1600, 1000),
                                                      juce::Rectangle<int> (1600, 0, 1280, 800) };

    const std::pair<juce::Rectangle<int>, bool> cases[] =
    {
        { { 50, 50, 1250, 725 }, true },
        { { 50, 12, 1250, 725 }, true },      // title bar half on screen
        { { 50, 0, 1250, 725 }, false },      // title bar above the top
        { { 50, -300, 1250, 725 }, false },
        { { 2000, 700, 1250, 725 }, true },   // on the second screen
        { { 2000, 900, 1250, 725 }, false },  // below the second screen's bottom
        { { -1200, 50, 1250, 725 }, false },  // only 50 pixels left of the title bar
        { { -1150, 50, 1250, 725 }, true },
        { { 5000, 5000, 1250, 725 }, false },
    };

    for (const auto& [client, reachable] : cases)
        EXPECT_EQ (WindowPlacement::titleBarReachable (client, 24, screens), reachable) << client.toString();

    EXPECT_FALSE (WindowPlacement::titleBarReachable ({ 50, 50, 1250, 725 }, 24, {}));
}

TEST (WindowPlacement, DefaultPlaceIsOnTheMainScreen)
{
    EXPECT_EQ (WindowPlacement::defaultBounds ({ 0, 0, 1600, 1000 }, 1250, 725), juce::Rectangle<int> (50, 50, 1250, 725));
    EXPECT_EQ (WindowPlacement::defaultBounds ({ -1920, 30, 1920, 1050 }, 1250, 725), juce::Rectangle<int> (-1870, 80, 1250, 725));
}
