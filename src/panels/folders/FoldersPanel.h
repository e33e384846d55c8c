#pragma once

#include "app/DesktopOpener.h"
#include "app/HeaderLabel.h"
#include "panels/folders/CountBytes.h"
#include "panels/folders/FolderOptions.h"
#include "panels/folders/SlotCounter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MasterLf;
class PadDisplay;

// The FOLDERS page: sixteen slot rows under a header with the totals of all slots, an "X"
// that empties every slot, and a drop target that spreads several folders over the empty
// slots. It is also the container the rows are dragged in to reorder the slots.
class FoldersPanel : public juce::Component,
                     public juce::Button::Listener,
                     public juce::FileDragAndDropTarget,
                     public juce::DragAndDropContainer,
                     private juce::ValueTree::Listener
{
public:
    FoldersPanel (juce::ValueTree appData, MasterLf& masterLf, std::shared_ptr<PadDisplay>& padDisplay);
    ~FoldersPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    void createLabel (HeaderLabel& label, const juce::String& text, const juce::String& tooltip);

    juce::ValueTree appTree;
    juce::ValueTree foldersTree;
    CountBytes countBytes;
    std::vector<std::unique_ptr<FolderOptions>> rows;
    juce::TextButton clearAllButton;
    std::unique_ptr<HeaderLabel> padsHeader;
    std::unique_ptr<HeaderLabel> foldersHeader;
    std::unique_ptr<HeaderLabel> totalLabel;
    std::unique_ptr<HeaderLabel> storageLabel;
    int numRows = 16;
    int rowHeight = 35;
    int rowX = 20;
    int rowY = 50;
    MasterLf& lf;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    // Kept for the window's life, so that counts left to it by any page reach their slots.
    juce::SharedResourcePointer<SlotCounter> slotCounter;

    // Shared by the rows' "Open in Finder/Explorer".
    DesktopOpener desktopOpener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FoldersPanel)
};
