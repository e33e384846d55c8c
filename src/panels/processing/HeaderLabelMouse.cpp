#include "panels/processing/HeaderLabelMouse.h"

#include "app/MasterLf.h"
#include "app/RightClickMenu.h"

HeaderLabelMouse::HeaderLabelMouse (MasterLf& lfToUse)
    : HeaderLabel (lfToUse), masterLf (lfToUse)
{
}

HeaderLabelMouse::~HeaderLabelMouse() = default;

void HeaderLabelMouse::mouseEnter (const juce::MouseEvent&)
{
    masterLf.sendMessage (text.toString());
}

void HeaderLabelMouse::mouseExit (const juce::MouseEvent&)
{
    masterLf.clearMessage();
}

void HeaderLabelMouse::mouseDown (const juce::MouseEvent& event)
{
    if (RightClickMenu::isMenuClick (event))
        runFolderMenu();
}

void HeaderLabelMouse::runFolderMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("FOLDER OPTIONS");
    menu.addSeparator();
    menu.addItem (copyPathItem, "Copy Path to Clipboard");
    menu.addItem (showFolderItem, "Open in Finder/Explorer");
    menu.addSeparator();

    RightClickMenu::show (menu, *this, [this] (int id) { folderMenuChosen (id); });
}

void HeaderLabelMouse::folderMenuChosen (int id)
{
    const auto path = text.toString();

    // A relative or empty text names nothing; juce::File would read it against "/".
    if (id <= 0 || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File folder (path);

    if (id == copyPathItem && folder.exists())
        juce::SystemClipboard::copyTextToClipboard (folder.getFullPathName());
    else if (id == showFolderItem)
        opener.showFolder (folder);
}
