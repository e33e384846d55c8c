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

TEST (WindowPlacement, StoredBoundsAreReadOnlyFromAWholeState)
{
    using R = juce::Rectangle<int>;
    const std::pair<const char*, std::optional<R>> cases[] =
    {
        { "50 50 1250 765", R (50, 50, 1250, 765) },
        { "250 170 1250 725 frame 20 1 1 1", R (250, 170, 1250, 725) },
        { "fs 10 -20 1250 725", R (10, -20, 1250, 725) },
        { "", std::nullopt },
        { "not a place", std::nullopt },
        { "50 50 1250", std::nullopt },
        { "50 50 0 725", std::nullopt },
        { "50px 50 1250 725", std::nullopt },
        { "50 50 1250 99999999999", std::nullopt },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (WindowPlacement::storedBounds (text), expected) << '"' << text << '"';
}

namespace
{
    const juce::Rectangle<int> wanted { 50, 50, 1250, 725 };

    // Ticks until the check is finished; the count guards against a check that never ends.
    int ticksUntilFinished (WindowPlacement& placement, juce::Rectangle<int> current, bool framed = true)
    {
        int ticks = 0;

        for (; ! placement.finished() && ticks < 1000; ++ticks)
            if (const auto set = placement.check (current, framed, false))
                current = *set;

        return ticks;
    }
}

TEST (WindowPlacement, WhatTheWindowManagerDidIsMended)
{
    const juce::Rectangle<int> wrong[] = { { 50, 50, 128, 128 }, { 50, 50, 1250, 765 }, { 0, 0, 1250, 725 } };

    for (const auto& bounds : wrong)
    {
        WindowPlacement placement (wanted);
        EXPECT_EQ (placement.check (bounds, true, false), std::optional (wanted)) << bounds.toString();
    }

    // Held for half a second once framed; given up after five seconds when never framed.
    WindowPlacement framed (wanted);
    EXPECT_EQ (ticksUntilFinished (framed, wanted), 500 / WindowPlacement::tickMs);

    WindowPlacement neverFramed (wanted);
    EXPECT_EQ (ticksUntilFinished (neverFramed, wanted, false), 5000 / WindowPlacement::tickMs);
}

TEST (WindowPlacement, AMoveByTheUserIsKept)
{
    WindowPlacement placement (wanted);
    EXPECT_FALSE (placement.check (wanted, true, false));

    // The title bar is dragged while the check still runs.
    const auto dragged = wanted.translated (200, 120);
    EXPECT_FALSE (placement.check (wanted.translated (20, 12), true, true));
    EXPECT_FALSE (placement.check (dragged, true, true));
    EXPECT_FALSE (placement.check (dragged, true, false));
    EXPECT_EQ (placement.getWanted(), dragged);

    // The size is still the window manager's to get wrong.
    EXPECT_EQ (placement.check (dragged.withSize (128, 128), true, false), std::optional (dragged));
    EXPECT_FALSE (placement.finished());
}
