#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DesktopOpener;
class MasterLf;

// The folder slot menu of the folders page's rows and of the pads page's slot cells; the
// cells' menu has the extra "Clear Pad Assignments".
class FolderMenu
{
public:
    enum ItemId
    {
        removeFolder = 10,
        copyPath = 20,
        openInBrowser = 30,
        removeAllFolders = 40,
        clearPadAssignments = 50,
        clearAllPadAssignments = 60
    };

    static juce::PopupMenu build (bool withPadItem);

    // Carries out a chosen item for the slot; 0 (dismissed) and other ids do nothing.
    static void perform (int id, juce::ValueTree appTree, int slot, MasterLf& lf, DesktopOpener& opener);

    // Asks the pads page to clear the current pad's candidate flags (1) or all of them (2).
    // A request that repeats the value written last is announced all the same.
    static void sendClear (juce::ValueTree appTree, int code);
};
