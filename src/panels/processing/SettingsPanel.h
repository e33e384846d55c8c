#pragma once

#include "panels/processing/ExportFactors.h"
#include "panels/processing/TemplateImporter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MasterLf;

// The "SETTINGS" page: the template manager on the left, the scale factors on the right.
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel (juce::ValueTree appData, MasterLf& lf);
    ~SettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<ExportFactors> exportFactors;
    std::unique_ptr<TemplateImporter> templateImporter;
    juce::ValueTree appTree;
    MasterLf& lf;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
