#pragma once

#include "app/HeaderLabel.h"
#include "panels/folders/CountBytes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DesktopOpener;
class MasterLf;

// One cell of a folder slot on the PADS page (its name, count or size). Hovering marks the
// slot's candidate pads on the page; a cell dragged onto another slot's cell moves its
// folder there; folders dropped from the file browser load into this slot and the slots
// after it; a right click opens the slot menu with "Clear Pad Assignments" added.
class PadOverlay : public juce::Component,
                   public juce::FileDragAndDropTarget,
                   public juce::DragAndDropTarget
{
public:
    PadOverlay (juce::ValueTree appData, MasterLf& lf, int slotIndex,
                std::shared_ptr<std::vector<bool>>& sharedFlags, int& currentPadIndex, DesktopOpener& opener);
    ~PadOverlay() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    void reorderFolders (int source, int destination);
    void removeFolder (int slotIndex);
    void runFolderMenu();

    // The slot menu's result handler, with the chosen item id.
    void action (int id);

    // Full for a slot that is a candidate for the current pad, half otherwise.
    static float alphaFor (bool candidate) { return candidate ? 1.0f : 0.5f; }
    void applyAlphaRule();

    static constexpr const char* dragDescription = "PadOverlay";

    std::unique_ptr<HeaderLabel> label;
    std::shared_ptr<std::vector<bool>> indicatorFlags;
    MasterLf& masterLf;
    juce::ValueTree appData;
    juce::ValueTree folders;
    int slot;
    int& currentPad;
    CountBytes countBytes;

private:
    void bumpUpdate();

    DesktopOpener& desktopOpener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadOverlay)
};
