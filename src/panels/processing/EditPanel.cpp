#include "panels/processing/EditPanel.h"

#include "app/MasterLf.h"

EditPanel::EditPanel (juce::ValueTree appData, MasterLf& lf)
    : appTree (appData), masterLf (lf)
{
}

void EditPanel::paint (juce::Graphics& g)
{
    g.setColour (masterLf.getThemeColour (2));
    g.drawRect (getLocalBounds(), masterLf.borderThickness);
}

void EditPanel::resized()
{
    if (getWidth() != 1230 || getHeight() != 620)
        setBounds (getX(), getY(), 1230, 620);
}
