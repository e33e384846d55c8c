/*
 * Reads a popup request from the event's modifiers and shows menus asynchronously through the
 * framework.
 */
#include "app/ContextMenu.h"

bool ContextMenu::isRequest (const juce::MouseEvent& event)
{
    return event.mods.isPopupMenu();
}

void ContextMenu::show (juce::PopupMenu menu, std::function<void (int)> handler)
{
    menu.showMenuAsync (juce::PopupMenu::Options(), std::move (handler));
}
