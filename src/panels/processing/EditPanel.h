#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MasterLf;

// An empty bordered panel kept beside the options form for a later convert mode; the page
// never gives it bounds, so it never shows.
class EditPanel : public juce::Component
{
public:
    EditPanel (juce::ValueTree appData, MasterLf& lf);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::ValueTree appTree;
    MasterLf& masterLf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditPanel)
};
