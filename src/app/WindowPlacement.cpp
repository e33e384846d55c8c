/*
 * Picks the main window's opening bounds and watches them while the window manager frames the
 * window. check is called once per tickMs and returns the bounds to reapply. finished tells when
 * the watch may end. The static helpers parse a stored window state, give a default place and test
 * whether the title bar can be grabbed.
 */
#include "app/WindowPlacement.h"

namespace
{
    constexpr int gripWidth = 64;
    // With tickMs at 20, holding needs 25 framed ticks in a row, and giving up comes after 250
    // ticks.
    constexpr int holdMs = 500, giveUpMs = 5000;
}

WindowPlacement::WindowPlacement (juce::Rectangle<int> wantedBounds) : wanted (wantedBounds)
{
}

std::optional<juce::Rectangle<int>> WindowPlacement::check (juce::Rectangle<int> current, bool framed, bool mouseButtonDown)
{
    ++ticks;
    // Once a mouse button has been down, this stays true for the rest of the watch.
    movedByUser = movedByUser || mouseButtonDown;

    // The user's position becomes the wanted position. Only the size is still enforced.
    if (movedByUser)
        wanted.setPosition (current.getPosition());

    if (current != wanted)
    {
        // Any mismatch restarts the count of held ticks.
        heldTicks = 0;
        return wanted;
    }

    // Before the window is framed, bounds just set hold trivially.
    if (framed)
        ++heldTicks;

    return std::nullopt;
}

bool WindowPlacement::finished() const noexcept
{
    return heldTicks * tickMs >= holdMs || ticks * tickMs >= giveUpMs;
}

std::optional<juce::Rectangle<int>> WindowPlacement::storedBounds (const juce::String& windowState)
{
    auto tokens = juce::StringArray::fromTokens (windowState, false);
    tokens.removeEmptyStrings();

    // A leading full-screen marker such as "fs" is dropped. On an empty list tokens[0] is an empty
    // string, so blank text falls through to the size check.
    if (tokens[0].startsWithIgnoreCase ("fs"))
        tokens.remove (0);

    if (tokens.size() < 4)
        return std::nullopt;

    int numbers[4];

    for (int i = 0; i < 4; ++i)
    {
        const auto& token = tokens[i];
        const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;

        // A token may have an optional minus sign and then 1 to 6 digits. "-20" passes, while
        // "1e3" and "1234567" fail.
        if (digits.isEmpty() || digits.length() > 6 || ! digits.containsOnly ("0123456789"))
            return std::nullopt;

        numbers[i] = token.getIntValue();
    }

    const juce::Rectangle<int> bounds { numbers[0], numbers[1], numbers[2], numbers[3] };

    // A width or height of zero or less is rejected.
    if (bounds.isEmpty())
        return std::nullopt;

    return bounds;
}

juce::Rectangle<int> WindowPlacement::defaultBounds (juce::Rectangle<int> mainScreenArea, int width, int height)
{
    // The position of the default "lastPosition", counted from the main screen's corner.
    return { mainScreenArea.getX() + 50, mainScreenArea.getY() + 50, width, height };
}

bool WindowPlacement::titleBarReachable (juce::Rectangle<int> clientBounds, int titleHeight,
                                         const juce::Array<juce::Rectangle<int>>& screenAreas)
{
    // This is the strip directly above the client area. Client (100, 100, 800, 600) with
    // titleHeight 24 gives (100, 76, 800, 24).
    const auto titleBar = clientBounds.withHeight (titleHeight).translated (0, -titleHeight);

    for (const auto& area : screenAreas)
    {
        const auto visible = titleBar.getIntersection (area);

        // The strip counts as reachable when one screen shows at least 64 px of its width and at
        // least half its height, for example 12 of 24.
        if (visible.getWidth() >= gripWidth && visible.getHeight() * 2 >= titleHeight)
            return true;
    }

    return false;
}
