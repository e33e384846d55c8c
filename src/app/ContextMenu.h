#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Right-click menus of every page. Whether a press asks for the menu is read from the
// event's own modifiers: the real-time mouse state may already have changed by the time a
// fast click is delivered, and a synthetic click never sets it.
class ContextMenu
{
public:
    static bool isRequest (const juce::MouseEvent& event);

    // Shows the menu at the mouse position and calls the handler with the chosen id (0 when
    // dismissed) once it closes.
    static void show (juce::PopupMenu menu, std::function<void (int)> handler);
};
