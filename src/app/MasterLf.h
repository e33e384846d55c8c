#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <vector>

class HeaderLabel;

// The application's one look-and-feel. It also holds the colour theme (slots bound to the
// "THEME"/"COLOURS" properties, kept as text and parsed by each reader at paint time) and
// carries status texts and save requests through the root of the settings tree.
class MasterLf : public juce::LookAndFeel_V4,
                 public juce::Value::Listener
{
public:
    MasterLf();
    ~MasterLf() override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTickBox (juce::Graphics& g, juce::Component& component,
                      float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void valueChanged (juce::Value& value) override;

    // Binds the theme slots to the settings root's "THEME"/"COLOURS" node, resets the
    // save counter to "0" and applies the colours. Call once, after the tree is repaired.
    void init (juce::ValueTree appData);

    void linkColour (int index, juce::String property, juce::String label);

    // Pushes the theme into the framework colour ids of the standard widgets.
    void setColours();

    // Raises the root's save counter by one (the main component saves about 10 s later).
    void save();

    void sendMessage (juce::String text);
    void clearMessage();

    // The label that shows the messages, so that a message can be made to fit it.
    void setStatusLine (HeaderLabel* label);

    // Whether the status line shows the text whole; true while there is no status line.
    bool fitsStatusLine (const juce::String& text) const;

    // A message shortened to fit the status line: the line shows the text, its tooltip the
    // whole message. The next message of any kind takes the tooltip away.
    void sendShortened (juce::String text, juce::String whole);

    // A message the user must get to read (a rejected entry): shown until the next user action
    // calls releaseMessage; sendUnlessHeld does not replace it meanwhile.
    void holdMessage (juce::String text);
    void releaseMessage();
    void sendUnlessHeld (juce::String text);

    // A text that refreshMessage composes again for as long as no other text replaces it (a
    // folder's load message follows the counts that end after it). An empty composition
    // leaves the last text and ends the following.
    void sendFollowing (std::function<juce::String()> compose);
    void refreshMessage();

    // The current colour of a slot: its text parsed as ARGB hexadecimal.
    juce::Colour getThemeColour (int index) const;

    std::size_t colourCount = 30;
    std::vector<juce::String> colourLabels;
    std::vector<juce::Identifier> colourIds;
    std::vector<juce::Value> colourValues;
    int borderThickness = 1;
    int itemHeight = 24;
    int itemWidth = 24;
    juce::String blankMessage;

private:
    void showMessage (juce::String text, juce::String tip);

    juce::ValueTree appTree;
    juce::ValueTree themeTree;
    juce::ValueTree colourTree;
    bool messageHeld = false;
    std::function<juce::String()> following;
    juce::Component::SafePointer<HeaderLabel> statusLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterLf)
};
