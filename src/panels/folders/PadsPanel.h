#pragma once

#include "app/DesktopOpener.h"
#include "app/HeaderLabel.h"
#include "panels/folders/PadIndicator.h"
#include "panels/folders/PadOverlay.h"
#include "panels/processing/FileOps.h"
#include "panels/processing/NuFileBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MasterLf;

// The PADS page: pick the current pad on a 4 x 4 grid (pad 1 bottom left), label each pad,
// switch each folder slot on or off as a candidate for the current pad, see which pads a
// hovered slot serves, clear assignments, and load or save pad-label sets.
class PadsPanel : public juce::Component,
                  public juce::Button::Listener,
                  private juce::TextEditor::Listener,
                  public juce::ValueTree::Listener,
                  public juce::Value::Listener,
                  public juce::DragAndDropContainer
{
public:
    PadsPanel (juce::ValueTree appDataTree, MasterLf& lf);
    ~PadsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged (juce::Value& value) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void buttonClicked (juce::Button* button) override;

    void updateEditorColours();
    void clearPads (bool all);
    void setEnables();
    void setupHeader (std::unique_ptr<HeaderLabel>& header, juce::String text, juce::String tooltip);

    std::vector<std::unique_ptr<juce::TextButton>> padButtons;
    std::vector<std::unique_ptr<juce::TextEditor>> labelEditors;
    std::vector<std::unique_ptr<PadOverlay>> nameCells;
    std::vector<std::unique_ptr<juce::ToggleButton>> enableToggles;
    std::vector<std::unique_ptr<PadOverlay>> countCells;
    std::vector<std::unique_ptr<PadIndicator>> padIndicators;
    std::vector<std::unique_ptr<PadOverlay>> sizeCells;
    std::shared_ptr<std::vector<bool>> indicatorFlags;
    std::unique_ptr<HeaderLabel> foldersHeader, filesHeader, sizeHeader;
    std::unique_ptr<NuFileBox> fileBox;
    std::shared_ptr<FileOps> fileOps;
    juce::File padLabelsFolder;
    juce::ValueTree appData;
    juce::ValueTree padLabels;
    juce::ValueTree folders;
    juce::ValueTree theme;
    juce::TextButton clearPadButton;
    juce::TextButton clearAllButton;
    juce::TextButton saveAsButton;
    juce::Value updateValue;
    juce::Value clearValue;
    MasterLf& masterLf;
    int currentPad = 0;

private:
    // The pad (0 to 15) a widget stands for, read back from its component property; -1 when
    // it carries none or one out of range.
    static int indexOf (const juce::Component& widget, const juce::Identifier& property);

    void bindCells();
    void showLabel (int pad);
    void commitLabel (int pad);


    // Shared by the cells' "Open in Finder/Explorer".
    DesktopOpener desktopOpener;
    bool clearing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsPanel)
};
