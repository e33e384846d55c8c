#include "panels/processing/SettingsPanel.h"

#include "app/MasterLf.h"
#include "app/PageFrame.h"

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
    PageFrame::paint (g, *this, lf);
}

void SettingsPanel::resized()
{
    if (PageFrame::restoreSize (*this))
        return;

    templateImporter->setBounds (20, 20, 585, 580);
    exportFactors->setBounds (625, 20, 585, 580);
}
