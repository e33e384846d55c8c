/*
 * Builds the folder-slot popup menu and carries out the item chosen from it against the "FOLDERS"
 * node of the preset in the app tree. build lays out the item ids. perform receives one of those
 * ids later, reads the slot's path at that moment, and then either empties slots, copies or
 * reveals the path, or requests pad clearing through sendClear. Each item that changes the tree is
 * followed by lf.save().
 */
#include "panels/folders/FolderMenu.h"

#include "app/DesktopOpener.h"
#include "app/MasterLf.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/FolderSlots.h"

juce::PopupMenu FolderMenu::build (bool withPadItem)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("FOLDER OPTIONS");
    menu.addSeparator();
    menu.addItem (removeFolder, "Remove Folder");
    menu.addItem (removeAllFolders, "Remove All Folders");
    menu.addSeparator();
    addPathItems (menu);
    menu.addSeparator();
    menu.addSectionHeader ("PAD OPTIONS");
    menu.addSeparator();

    if (withPadItem)
        menu.addItem (clearPadAssignments, "Clear Pad Assignments");

    menu.addItem (clearAllPadAssignments, "Clear All Pad Assignments");
    return menu;
}

void FolderMenu::addPathItems (juce::PopupMenu& menu)
{
    menu.addItem (copyPath, "Copy Path to Clipboard");
    menu.addItem (openInBrowser, "Open in Finder/Explorer");
}

void FolderMenu::perform (int id, juce::ValueTree appTree, int slot, MasterLf& lf, DesktopOpener& opener)
{
    // A ValueTree is a shared handle, so the changes made below reach the app's own tree even
    // though appTree is passed by value.
    auto folders = appTree.getChildWithName (iPreset).getChildWithName (iFolders);

    // An out-of-range slot ends the call before any item runs, including the two pad-clearing
    // items that do not use the slot.
    if (! FolderSlots::isSlot (slot))
        return;

    // Read when chosen, not when the menu opened.
    const auto fullPath = SettingsValue::toFile (folders.getChild (slot).getProperty (iDirPath)).getFullPathName();

    switch (id)
    {
        case removeFolder:
            FolderSlots::clear (folders, slot);
            // Only the single-slot removal follows the clear with a recount of the folder totals.
            FolderSlots::recount (folders);
            lf.save();
            break;

        case removeAllFolders:
            FolderSlots::clearAll (folders);
            lf.save();
            break;

        case copyPath:
            // A slot with no path makes this item and the reveal item do nothing.
            if (fullPath.isNotEmpty())
                juce::SystemClipboard::copyTextToClipboard (fullPath);
            break;

        case openInBrowser:
            if (fullPath.isNotEmpty())
                opener.reveal (juce::File (fullPath));
            break;

        case clearPadAssignments:
        case clearAllPadAssignments:
            // clearPadAssignments sends code 1 and clearAllPadAssignments sends code 2.
            sendClear (appTree, id == clearPadAssignments ? 1 : 2);
            lf.save();
            break;

        default:
            break;
    }
}

void FolderMenu::sendClear (juce::ValueTree appTree, int code)
{
    if (! appTree.isValid())
        return;

    // JUCE sends no change callback when a property is set to the value it already holds. For
    // example, if the last request was 2 and 2 comes again, only the explicit message is sent, so
    // listeners still hear it. The values are compared as text because the stored value may be
    // held as a number or as a string.
    if (SettingsValue::toText (appTree.getProperty (iClear)) == juce::String (code))
        appTree.sendPropertyChangeMessage (iClear);
    else
        appTree.setProperty (iClear, code, nullptr);
}
