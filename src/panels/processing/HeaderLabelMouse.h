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

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;

    void runFolderMenu();
    void folderMenuChosen (int id);

private:
    int charactersThatFit() const;

    MasterLf& masterLf;
    DesktopOpener opener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderLabelMouse)
};
