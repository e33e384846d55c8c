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
    // background or a mouse button is held; gives none while tipsEnabled is off.
    juce::String getTipFor (juce::Component& component) override;

    bool tipsEnabled = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolTipControl)
};
