#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MasterLf;

// What the pages of the window share: their fixed size and their frame in the theme colours
// (bordered panels inside a page use the frame too).
class PageFrame
{
public:
    static constexpr int width = 1230;
    static constexpr int height = 620;

    // The panel background (slot 1) inside the border (slot 2).
    static void paint (juce::Graphics& g, const juce::Component& page, const MasterLf& lf);
    static void paintBorder (juce::Graphics& g, const juce::Component& page, const MasterLf& lf);

    // The owner offers its own size; the page keeps its position and takes back its size.
    // True when it did, so that resized() returns and lays out on the re-entry.
    static bool restoreSize (juce::Component& page);
};
