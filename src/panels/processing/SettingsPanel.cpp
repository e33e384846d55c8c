/*
 * Builds the SETTINGS page from two children that share the app tree and look-and-feel, paints the
 * theme's background and border, and lays the children side by side at one fixed size.
 */
#include "panels/processing/SettingsPanel.h"

#include "app/MasterLf.h"

namespace
{
    constexpr int panelBackgroundSlot = 1;
    constexpr int borderSlot = 2;
}

SettingsPanel::SettingsPanel (juce::ValueTree appData, MasterLf& masterLf)
    : appTree (appData),
      lf (masterLf)
{
    exportFactors = std::make_unique<ExportFactors> (appTree, lf);
    templateImporter = std::make_unique<TemplateImporter> (appTree, lf);
    addAndMakeVisible (*exportFactors);
    addAndMakeVisible (*templateImporter);
}

SettingsPanel::~SettingsPanel()
{
    appTree = {};
    templateImporter.reset();
    exportFactors.reset();
}

void SettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (lf.getThemeColour (panelBackgroundSlot));
    g.setColour (lf.getThemeColour (borderSlot));
    g.drawRect (getLocalBounds(), lf.borderThickness);
}

void SettingsPanel::resized()
{
    // Any other size is forced to 1230 by 620, and the layout is left to the resized call that
    // setSize makes: 20 + 585 + 20 + 585 + 20 is 1230 wide, 20 + 580 + 20 is 620 high.
    if (getWidth() != 1230 || getHeight() != 620)
    {
        setSize (1230, 620);
        return;
    }

    templateImporter->setBounds (20, 20, 585, 580);
    exportFactors->setBounds (625, 20, 585, 580);
}
