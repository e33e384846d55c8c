#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MasterLf;
class PadDisplay;

// One pad's range of one parameter on the PARAMS page: a two-value slider that writes
// PRESET/PARAMS/<parameter>/child index when the user moves it and follows the tree when
// anything else changes it (a preset load, the "A" buttons), without a message or a save.
class dualSlider : public juce::Component,
                   public juce::Slider::Listener,
                   public juce::ValueTree::Listener,
                   private juce::AsyncUpdater
{
public:
    dualSlider (juce::ValueTree appData, juce::Identifier parameter, int i,
                std::shared_ptr<PadDisplay>& padDisplay, MasterLf& masterLf);
    ~dualSlider() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void sliderValueChanged (juce::Slider* changed) override;

    // "VOLUME : 3 - Minimum: 0.250 - Maximum 1.000", read from the tree.
    juce::String statusText() const;

    int index;
    juce::Slider slider;
    juce::ValueTree node;
    juce::ValueTree preset;
    juce::Value minValue;
    juce::Value maxValue;
    juce::String displayName;
    std::shared_ptr<PadDisplay> padDisplay;
    MasterLf* masterLf;

private:
    void handleAsyncUpdate() override;

    // False off the message thread, where the change is left to handleAsyncUpdate.
    bool onMessageThread();
    void showTree();
    void findNode();

    juce::Identifier parameterId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (dualSlider)
};
