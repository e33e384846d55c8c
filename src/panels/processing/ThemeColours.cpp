/*
 * Edits the theme's colour slots. One radio button per slot picks the slot; the colour selector
 * shows that slot's colour, and each change the selector announces is written as a string property
 * of the colours tree, after which the look-and-feel rereads all colours and saves. Changes made
 * to the colours tree from elsewhere update the selector and the dummy widgets, which only show
 * how the theme looks.
 */
#include "panels/processing/ThemeColours.h"

#include "app/HeaderLabel.h"
#include "app/MasterLf.h"
#include "model/staticIDs.h"

namespace
{
    constexpr int labelTextSlot = 8;
    constexpr int labelText2Slot = 9;
    // Every section of the selector is shown, alpha and editable hex value included.
    constexpr int allSelectorSections = juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
                                        | juce::ColourSelector::editableColour | juce::ColourSelector::showSliders
                                        | juce::ColourSelector::showColourspace;
}

ThemeColours::ThemeColours (juce::ValueTree themeTree, MasterLf& masterLf)
    : coloursTree (themeTree.getChildWithName (iColours)),
      lf (masterLf)
{
    coloursTree.addListener (this);

    colourSelector = std::make_unique<juce::ColourSelector> (allSelectorSections, 4, 7);
    addAndMakeVisible (*colourSelector);
    colourSelector->addChangeListener (this);

    // The page shows through, so the selector's captions take the theme's caption colour.
    colourSelector->setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    colourSelector->setColour (juce::ColourSelector::labelTextColourId, lf.getThemeColour (labelText2Slot));

    // Each button's name holds its slot index as text, read back in buttonClicked; the texts come
    // from lf.colourLabels at the same index.
    for (int i = 0; i < numSlots; ++i)
    {
        auto& button = *colourButtons.emplace_back (std::make_unique<juce::TextButton>());
        addAndMakeVisible (button);
        button.setButtonText (lf.colourLabels[(size_t) i]);
        button.addListener (this);
        button.setClickingTogglesState (true);
        button.setRadioGroupId (1);
        button.setName (juce::String (i));
    }

    // Shown before slot 0 is picked, so that opening the page writes nothing back and asks no save.
    colourSelector->setCurrentColour (lf.getThemeColour (0), juce::dontSendNotification);
    // Synchronous, so buttonClicked runs now with slot 0 and shows the colour already set above.
    colourButtons.front()->setToggleState (true, juce::sendNotificationSync);

    dummySlider.setRange (0.0, 1.0, 0.001);
    dummySlider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    addAndMakeVisible (dummySlider);
    dummySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 30, 20);
    dummySlider.setTooltip ("Dummy Slider for Theming!");

    addAndMakeVisible (dummyToggle);
    dummyToggle.setToggleState (true, juce::dontSendNotification);

    dummyFolderCell = std::make_unique<HeaderLabel> (lf);
    addAndMakeVisible (*dummyFolderCell);
    dummyFolderCell->backgroundStyle = 1;
    dummyFolderCell->textStyle = 1;
    dummyFolderCell->text = "Dummy Folder Cell";
    dummyFolderCell->justify = HeaderLabel::justifyLeft;

    addAndMakeVisible (dummyEditor);
    dummyEditor.setJustification (juce::Justification::centredLeft);
    dummyEditor.setTooltip ("Dummy Text Editor for Theming");
    dummyEditor.setText ("Dummy Text Editor", true);

    mouseOverBox = std::make_unique<MouseOverBox> (lf);
    addAndMakeVisible (*mouseOverBox);

    // Sets the two-value slider's thumbs a quarter from each end.
    dummySlider.setMinAndMaxValues (0.25, 0.75, juce::sendNotificationAsync);
}

ThemeColours::~ThemeColours()
{
    // Listeners are removed before the members go, so no callback reaches a half-destroyed page.
    colourSelector->removeChangeListener (this);
    coloursTree.removeListener (this);

    for (auto& button : colourButtons)
        button->removeListener (this);
}

void ThemeColours::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The selector is a square as wide as the page; the slot buttons begin 20 pixels below it.
    colourSelector->setBounds (5, 5, w - 5, w);

    for (int i = 0; i < numSlots; ++i)
        colourButtons[(size_t) i]->setBounds (8 + 101 * (i % 3), w + 20 + 25 * (i / 3), 90, 20);

    mouseOverBox->setBounds (6, h - 62, 134, 26);
    dummyFolderCell->setBounds (8, h - 62, 130, 22);
    dummySlider.setBounds (143, h - 62, 164, 22);
    dummyEditor.setBounds (8, h - 32, 130, 22);
    dummyToggle.setBounds (148, h - 32, 22, 22);
}

void ThemeColours::buttonClicked (juce::Button* button)
{
    // A name that is not a number reads as 0, and any value is clamped to the slot range.
    currentIndex = juce::jlimit (0, numSlots - 1, button->getName().getIntValue());

    // The selector announces a change only when the colour differs from the one it shows.
    colourSelector->setCurrentColour (lf.getThemeColour (currentIndex), juce::sendNotification);
}

void ThemeColours::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Writing the property calls valueTreePropertyChanged, which puts back the same colour without
    // notification, so it does not loop back here.
    if (coloursTree.isValid())
        coloursTree.setProperty (lf.colourIds[(size_t) currentIndex],
                                 colourSelector->getCurrentColour().toString(), nullptr);

    lf.setColours();
    lf.save();
}

void ThemeColours::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Changes in child nodes also arrive here and are ignored.
    if (tree != coloursTree)
        return;

    // A theme loaded from the list changes the chosen slot under the selector: show it,
    // without writing it back.
    if (property == lf.colourIds[(size_t) currentIndex])
        colourSelector->setCurrentColour (lf.getThemeColour (currentIndex), juce::dontSendNotification);

    // Text already in an editor keeps the colour it was typed in.
    dummyEditor.applyColourToAllText (lf.getThemeColour (labelTextSlot));
    colourSelector->setColour (juce::ColourSelector::labelTextColourId, lf.getThemeColour (labelText2Slot));
}
