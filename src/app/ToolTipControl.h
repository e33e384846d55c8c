#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's tooltip window (a desktop window of its own, 700 ms delay) with a
// switch that turns every tooltip off.
class ToolTipControl : public juce::TooltipWindow
{
public:
    ToolTipControl();
    ~ToolTipControl() override;

    // Unlike the framework's window, also gives tips while the application is in the
    // background or a mouse button is held; gives none while tipsEnabled is off, and none for
    // the component a tip was dismissed on until the mouse has left it.
    juce::String getTipFor (juce::Component& component) override;

    // A page change, a menu or a click leave the tip nothing to explain: it goes at once.
    void dismiss();

    bool tipsEnabled = true;

private:
    // Every press in the application reaches the window as a global mouse listener.
    void mouseDown (const juce::MouseEvent& event) override;
    void moved() override;
    void resized() override;
    void visibilityChanged() override;

    // The windows beneath are not always told to redraw where the tip lay, so they are asked.
    void redrawBeneath();

    juce::Rectangle<int> shownArea;
    juce::Component::SafePointer<juce::Component> dismissedOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolTipControl)
};
