#include "app/PlaceholderPage.h"

#include "app/MasterLf.h"

PlaceholderPage::PlaceholderPage (MasterLf& masterLf, const juce::String& pageName, int fixedWidth, int fixedHeight)
    : juce::Component (pageName), lf (masterLf), width (fixedWidth), height (fixedHeight)
{
    setSize (width, height);
}

void PlaceholderPage::paint (juce::Graphics& g)
{
    g.fillAll (lf.getThemeColour (1));
    g.setColour (lf.getThemeColour (2));
    g.drawRect (getLocalBounds().toFloat(), (float) lf.borderThickness);
}

void PlaceholderPage::resized()
{
    // The owner offers its own size; a page keeps its position and takes back its size.
    if (getWidth() != width || getHeight() != height)
        setBounds (getX(), getY(), width, height);
}
