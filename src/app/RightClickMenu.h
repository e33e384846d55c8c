#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The one road for context menus: a press opens one when its own modifiers say so (the right
// button; on macOS also a control-click), and the menu answers asynchronously, only while
// the component that opened it still exists. Tests drive the handler with an item id.
class RightClickMenu
{
public:
    static bool isMenuClick (const juce::MouseEvent& event);

    // Shows the menu at the mouse; the handler gets the chosen item id, 0 when dismissed.
    static void show (juce::PopupMenu menu, juce::Component& owner, std::function<void (int)> handler);
};
