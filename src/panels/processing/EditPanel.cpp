/*
 * Paints the shared page border around this empty panel, and on resize lets PageFrame restore its
 * size.
 */
#include "panels/processing/EditPanel.h"

#include "app/MasterLf.h"
#include "app/PageFrame.h"

EditPanel::EditPanel (juce::ValueTree appData, MasterLf& lf)
    : appTree (appData), masterLf (lf)
{
}

void EditPanel::paint (juce::Graphics& g)
{
    PageFrame::paintBorder (g, *this, masterLf);
}

void EditPanel::resized()
{
    PageFrame::restoreSize (*this);
}
