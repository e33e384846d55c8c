#pragma once

#include "app/DesktopOpener.h"
#include "app/HeaderLabel.h"

// A path label of the PROCESS page: hovering shows the whole path in the status line, and a
// right-click offers "FOLDER OPTIONS": copying the path or showing the folder.
class HeaderLabelMouse : public HeaderLabel
{
public:
    explicit HeaderLabelMouse (MasterLf& masterLf);
    ~HeaderLabelMouse() override;

    // A path too long for the label shows its end from a folder boundary on, after an ellipsis.
    juce::String shownText() const override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;

    void runFolderMenu();
    void folderMenuChosen (int id);

private:
    MasterLf& masterLf;
    DesktopOpener opener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderLabelMouse)
};
