/*
 * Shared painting and sizing for the window's pages. paint fills the page with theme slot 1 and
 * then adds the border, paintBorder draws only the slot 2 outline, and restoreSize puts a page
 * back to 1230 by 620.
 */
#include "app/PageFrame.h"

#include "app/MasterLf.h"

void PageFrame::paint (juce::Graphics& g, const juce::Component& page, const MasterLf& lf)
{
    g.fillAll (lf.getThemeColour (1));
    paintBorder (g, page, lf);
}

void PageFrame::paintBorder (juce::Graphics& g, const juce::Component& page, const MasterLf& lf)
{
    g.setColour (lf.getThemeColour (2));
    g.drawRect (page.getLocalBounds(), lf.borderThickness);
}

bool PageFrame::restoreSize (juce::Component& page)
{
    // A page already at the fixed size is left alone, so false is returned and no further resize
    // follows.
    if (page.getWidth() == width && page.getHeight() == height)
        return false;

    page.setSize (width, height);
    return true;
}
