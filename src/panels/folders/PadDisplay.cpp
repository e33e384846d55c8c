/*
 * A fixed-size grid of sixteen toggle pads inside a themed border that only shows pad states. It
 * lets mouse clicks pass through to what lies beneath, and resetDisplay turns every pad off
 * without notifications.
 */
#include "panels/folders/PadDisplay.h"

#include "app/MasterLf.h"
#include "model/staticIDs.h"

PadDisplay::PadDisplay (MasterLf& lf)
    : masterLf (&lf)
{
    setInterceptsMouseClicks (false, false);

    for (int k = 0; k < 16; ++k)
    {
        auto& pad = padButtons.emplace_back (std::make_unique<juce::TextButton>());
        pad->setToggleable (true);
        pad->setClickingTogglesState (true);
        pad->getProperties().set (iButtonId, k);
        addAndMakeVisible (*pad);
    }

    // Only the size is fixed here; the owner sets the position.
    setBounds (getX(), getY(), displayWidth, displayHeight);
}

PadDisplay::~PadDisplay()
{
    masterLf = nullptr;
}

void PadDisplay::resetDisplay()
{
    for (auto& pad : padButtons)
        pad->setToggleState (false, juce::dontSendNotification);
}

void PadDisplay::paint (juce::Graphics& g)
{
    g.setColour (masterLf->getThemeColour (2));
    g.drawRect (getLocalBounds().toFloat(), (float) masterLf->borderThickness);
}

void PadDisplay::resized()
{
    // Keeps its size wherever its owner places it (the setBounds reenters once, unchanged).
    if (getWidth() != displayWidth || getHeight() != displayHeight)
    {
        setBounds (getX(), getY(), displayWidth, displayHeight);
        return;
    }

    // Pads fill a four-by-four grid from the bottom row up: pad 0 sits bottom left, pad 5 is in
    // column 1 of row 3 - 1 = 2 from the top, and pad 15 sits top right.
    for (int k = 0; k < 16; ++k)
        padButtons[(size_t) k]->setBounds (gridX + margin + (k % 4) * columnStep,
                                           margin + (3 - k / 4) * rowStep,
                                           padWidth, padHeight);
}
