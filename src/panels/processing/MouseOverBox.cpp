/*
 * Entering and leaving the box set hover and ask for a repaint; paint fills the whole box with the
 * highlight slot colour only while hover is true.
 */
#include "panels/processing/MouseOverBox.h"

#include "app/MasterLf.h"

namespace
{
    constexpr int highlightFolderSlot = 5;
}

MouseOverBox::MouseOverBox (MasterLf& masterLf)
    : lf (masterLf)
{
}

void MouseOverBox::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void MouseOverBox::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void MouseOverBox::paint (juce::Graphics& g)
{
    if (hover)
        g.fillAll (lf.getThemeColour (highlightFolderSlot));
}
