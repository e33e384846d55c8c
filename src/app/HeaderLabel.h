#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MasterLf;

// The themed text label of every page: optional fill, border and top/bottom lines, and a
// text that lives in a juce::Value (so it can follow a settings-tree property).
class HeaderLabel : public juce::Component,
                    public juce::SettableTooltipClient,
                    public juce::Value::Listener
{
public:
    enum Border { noBorder = 0, withBorder = 1 };
    enum Background { noBackground = 0, withBackground = 1 };
    enum nuJustify { justifyLeft = 0, justifyCentre = 1, justifyRight = 2 };

    explicit HeaderLabel (MasterLf& masterLf);
    ~HeaderLabel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged (juce::Value& value) override;

    void createLabel (int style, juce::String labelText, juce::String toolTip,
                      Border borderMode, Background backgroundMode, nuJustify justification);

    // What paint draws: the text's last maxChars characters.
    virtual juce::String shownText() const;

    // Whether paint would draw this text whole: neither its front cut nor its end shortened
    // with an ellipsis, measured in the label's font against its current width.
    bool fits (const juce::String& candidate) const;

    MasterLf* lf;
    juce::Value text;
    bool fill = true;
    bool border = true;
    bool showText = true;
    bool bottomLine = false;
    bool topLine = false;
    int backgroundStyle = 0;
    int textStyle = 0;
    int maxChars = 300;
    float fontHeight = 14.0f;
    int justify = 1;
    juce::Array<int> justifications { juce::Justification::centredLeft,
                                      juce::Justification::centred,
                                      juce::Justification::centredRight };

private:
    juce::Rectangle<int> textBox() const { return getLocalBounds().reduced (5); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderLabel)
};
