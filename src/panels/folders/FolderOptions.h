#pragma once

#include "app/HeaderLabel.h"
#include "panels/folders/CountBytes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DesktopOpener;
class MasterLf;
class PadDisplay;
class RefusedFolders;

// One row of the FOLDERS page, for one folder slot: its sixteen pad-candidate toggles, its
// path, file count and size, and a remove button. Hovering lights the slot's pads on the pad
// display; a right click opens the slot menu; a row dragged onto another moves its folder
// there; a folder dropped from the file browser loads into the slot. Everything shown lives
// in the slot's "FOLDER" node.
class FolderOptions : public juce::Component,
                      public juce::Button::Listener,
                      public juce::FileDragAndDropTarget,
                      public juce::ValueTree::Listener,
                      public juce::DragAndDropTarget
{
public:
    FolderOptions (juce::ValueTree appData, int slotIndex, std::shared_ptr<PadDisplay> display,
                   MasterLf& masterLf, DesktopOpener& opener);
    ~FolderOptions() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void buttonClicked (juce::Button* button) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    void setRefers();
    void setTooltips();
    void setToggleButton (int k);
    void doMpcpadDisplay();

    // A refusal goes to the collector when one is given (several folders dropped at once).
    bool addDirectory (juce::File folder, RefusedFolders* refusals = nullptr);
    void removeFolder();
    void removeFolder (int slotIndex);
    void reorderFolders (int source, int destination);

    void runFolderMenu();

    // The slot menu's result handler, with the chosen item id.
    void action (int id);

    static constexpr const char* dragDescription = "FolderOptions";

    juce::Array<bool> padStates;
    int toggleGap = 2;
    bool hovered = false;
    CountBytes countBytes;
    juce::ValueTree foldersTree;
    juce::ValueTree slotTree;
    juce::ValueTree appTree;
    std::vector<std::unique_ptr<juce::TextButton>> padToggles;
    std::unique_ptr<HeaderLabel> pathLabel;
    std::unique_ptr<HeaderLabel> totalLabel;
    std::unique_ptr<HeaderLabel> bytesLabel;
    juce::TextButton removeButton;
    juce::String dropTooltip;
    int slot;
    int numPads = 16;
    std::shared_ptr<PadDisplay> padDisplay;
    MasterLf& lf;

private:
    bool concernsSlot (const juce::ValueTree& tree) const;
    void setHovered (bool isHovered);

    DesktopOpener& desktopOpener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderOptions)
};
