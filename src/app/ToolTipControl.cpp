#include "app/ToolTipControl.h"

// Without a display nothing can lie under the mouse, so the window's timer never asks to
// show a tip: building one headless is safe, only showing a tip needs a screen.
ToolTipControl::ToolTipControl()
    : juce::TooltipWindow (nullptr, 700)
{
}

ToolTipControl::~ToolTipControl() = default;

juce::String ToolTipControl::getTipFor (juce::Component& component)
{
    if (! tipsEnabled)
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        if (! component.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();

    return {};
}
