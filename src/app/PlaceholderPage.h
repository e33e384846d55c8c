#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MasterLf;

// Stands in for a page (or the pad display) that is not built yet: it paints itself the
// way every page does, panel background with a border, and keeps its fixed size wherever
// its owner places it, so the main window's layout and page switching already hold.
class PlaceholderPage : public juce::Component
{
public:
    PlaceholderPage (MasterLf& masterLf, const juce::String& pageName, int fixedWidth, int fixedHeight);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    MasterLf& lf;
    int width, height;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderPage)
};
