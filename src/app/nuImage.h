#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MasterLf;

// A vector picture read from an SVG file in the application data's "Resources" folder,
// whose black parts follow one theme colour. A missing or unreadable file gives no picture.
class nuImage : public juce::Component,
                public juce::ValueTree::Listener
{
public:
    nuImage (MasterLf& masterLf, juce::ValueTree appTree,
             const juce::String& applicationName, const juce::String& fileName,
             int colourIndexToUse = 9);
    ~nuImage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // Recolours the picture from the last colour to the current theme colour and shows it.
    void setDrawable();

    // For the owner and tests: the picture (null when the file gave none) and its colour.
    juce::Drawable* getDrawable() const noexcept    { return drawable.get(); }
    juce::Colour getLastColour() const noexcept     { return lastColour; }

private:
    MasterLf& lf;
    std::unique_ptr<juce::Drawable> drawable;
    juce::File resourcesFolder;
    juce::ValueTree themeTree;
    int colourIndex = 9;
    juce::Colour lastColour { juce::Colours::black };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (nuImage)
};
