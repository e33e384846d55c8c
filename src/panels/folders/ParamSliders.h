#pragma once

#include "app/HeaderLabel.h"
#include "panels/folders/SliderBank.h"

#include <memory>
#include <vector>

// The PARAMS page: per pad, the range inside which a run draws its volume, pan and release.
// Three columns of sixteen sliders under their headings, the pad numbers at the left edge,
// and above each column an "A" button that copies pad 16's range to every pad.
class ParamSliders : public juce::Component,
                     public juce::Button::Listener
{
public:
    ParamSliders (juce::ValueTree appData, std::shared_ptr<PadDisplay>& padDisplay, MasterLf& masterLf);
    ~ParamSliders() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Copies pad 16's stored min and max, in the form stored, to all pads of one parameter.
    // Asks for no save and sends no message: the copy reaches the file with the next save.
    void setAll (juce::Identifier parameter);

    void setUtilityButton (juce::TextButton& button, juce::String text);
    void createLabel (juce::String text);

    int buttonSize = 20;
    std::vector<std::unique_ptr<SliderBank>> banks;
    std::vector<std::unique_ptr<HeaderLabel>> headers;
    std::vector<std::unique_ptr<HeaderLabel>> padNumbers;
    juce::TextButton volAll;
    juce::TextButton panAll;
    juce::TextButton relAll;
    juce::ValueTree appData;
    MasterLf* masterLf;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamSliders)
};
