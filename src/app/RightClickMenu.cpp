/*
 * Opens context menus and delivers the chosen item id later, but only while the owning component
 * still exists.
 */
#include "app/RightClickMenu.h"

bool RightClickMenu::isMenuClick (const juce::MouseEvent& event)
{
    return event.mods.isPopupMenu();
}

void RightClickMenu::show (juce::PopupMenu menu, juce::Component& owner, std::function<void (int)> handler)
{
    // The SafePointer becomes null if the owner is deleted before the menu answers, so the handler
    // is then skipped.
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);

    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [safeOwner, handler = std::move (handler)] (int id)
                        {
                            // An empty handler is skipped as well.
                            if (safeOwner != nullptr && handler)
                                handler (id);
                        });
}
