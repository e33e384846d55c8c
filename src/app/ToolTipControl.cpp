/*
 * A tooltip window that filters tips through a global switch and a per-component dismissal, and
 * that repaints the windows where a tip has been. dismiss records the component under the main
 * mouse and hides the tip. getTipFor refuses that component until it is asked about another one,
 * which clears the record. Every move, resize or visibility change goes through redrawBeneath.
 */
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

    if (dismissedOn != nullptr)
    {
        if (dismissedOn == &component)
            return {};

        // Being asked about any other component means the mouse has left the dismissed one, so the
        // dismissal ends.
        dismissedOn = nullptr;
    }

    // Only TooltipClients give tips, and none while a modal component blocks them.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&component))
        if (! component.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();

    return {};
}

void ToolTipControl::dismiss()
{
    dismissedOn = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    hideTip();
}

void ToolTipControl::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}

void ToolTipControl::moved()
{
    redrawBeneath();
}

void ToolTipControl::resized()
{
    redrawBeneath();
}

void ToolTipControl::visibilityChanged()
{
    redrawBeneath();
}

void ToolTipControl::redrawBeneath()
{
    // A hidden window covers nothing, so its area counts as the empty rectangle.
    const auto area = isVisible() ? getScreenBounds() : juce::Rectangle<int>();

    // When the covered area has not changed, there is nothing to repaint.
    if (area == shownArea)
        return;

    if (! shownArea.isEmpty())
    {
        // Each other desktop window repaints the old area, converted from screen coordinates to
        // its own. The tip's own peer is skipped.
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        {
            if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && &peer->getComponent() != this)
            {
                auto& window = peer->getComponent();
                window.repaint (window.getLocalArea (nullptr, shownArea));
            }
        }
    }

    shownArea = area;
}
