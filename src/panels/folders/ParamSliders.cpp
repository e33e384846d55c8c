/*
 * Builds the PARAMS page: one SliderBank per parameter (iVol, iPan, iRel), each given the pad
 * display, plus sixteen pad-number labels, three headings and three "A" buttons. The banks,
 * headings and buttons are created in the same parameter order, so index i in each vector belongs
 * to the same column in resized. An "A" click reaches setAll, which copies pad 16's range, read
 * from the preset's params tree, to all pads of that parameter.
 */
#include "panels/folders/ParamSliders.h"

#include "app/MasterLf.h"
#include "app/PageFrame.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"

namespace
{
    // Column i starts at 66 + 410 * i, giving x = 66, 476 and 886.
    constexpr int columnX = 66;
    constexpr int columnStep = 410;
    constexpr int columnWidth = 310;
}

ParamSliders::ParamSliders (juce::ValueTree tree, std::shared_ptr<PadDisplay>& padDisplay, MasterLf& lf)
    : appData (tree), masterLf (&lf)
{
    setUtilityButton (volAll, "A");
    setUtilityButton (panAll, "A");
    setUtilityButton (relAll, "A");

    // The order here fixes which bank sits in which column and must match the order of the
    // headings and buttons.
    for (const auto& parameter : { iVol, iPan, iRel })
        banks.push_back (std::make_unique<SliderBank> (appData, parameter, padDisplay, lf));

    for (int k = 0; k < 16; ++k)
    {
        auto& number = padNumbers.emplace_back (std::make_unique<HeaderLabel> (lf));
        // Label k shows k + 1; resized places pad 1 at the bottom and pad 16 at the top.
        number->text = juce::String (k + 1);
        number->justify = HeaderLabel::justifyCentre;
        number->fill = false;
        number->border = false;
        number->backgroundStyle = 4;
        number->textStyle = 4;
        addAndMakeVisible (*number);
    }

    for (auto& bank : banks)
        addAndMakeVisible (*bank);

    createLabel ("VOLUME");
    createLabel ("PAN");
    createLabel ("RELEASE");

    setSize (PageFrame::width, PageFrame::height);
}

ParamSliders::~ParamSliders()
{
    for (auto* button : { &volAll, &panAll, &relAll })
        button->removeListener (this);

    masterLf = nullptr;
}

void ParamSliders::setUtilityButton (juce::TextButton& button, juce::String text)
{
    addAndMakeVisible (button);
    button.addListener (this);
    button.setButtonText (text);
    button.toFront (false);
    button.setTooltip ("Sets all Slider Min/Max Values to the top Slider Values as quick way of making them all the same");
}

void ParamSliders::createLabel (juce::String text)
{
    auto& label = headers.emplace_back (std::make_unique<HeaderLabel> (*masterLf));
    label->createLabel (2, text, "", HeaderLabel::withBorder, HeaderLabel::withBackground, HeaderLabel::justifyCentre);
    addAndMakeVisible (*label);
}

void ParamSliders::setAll (juce::Identifier parameter)
{
    auto list = appData.getChildWithName (iPreset).getChildWithName (iParams).getChildWithName (parameter);
    // Child 15 is pad 16, the top row of each column.
    const auto top = list.getChild (15);

    // Without pad 16 there is nothing to copy; void values would wipe every range.
    if (! top.isValid())
        return;

    const auto [minimum, maximum] = TreeValidate::checkedRange (top);

    // Pad 16 is rewritten with its own values too; each changed property notifies whatever listens
    // to the tree.
    for (int i = 0; i < 16; ++i)
    {
        auto child = list.getChild (i);
        child.setProperty (iMin, minimum, nullptr);
        child.setProperty (iMax, maximum, nullptr);
    }
}

void ParamSliders::buttonClicked (juce::Button* button)
{
    if (button == &volAll)
        setAll (iVol);
    else if (button == &panAll)
        setAll (iPan);
    else if (button == &relAll)
        setAll (iRel);
}

void ParamSliders::paint (juce::Graphics& g)
{
    PageFrame::paint (g, *this, *masterLf);
}

void ParamSliders::resized()
{
    if (PageFrame::restoreSize (*this))
        return;

    juce::TextButton* allButtons[] = { &volAll, &panAll, &relAll };

    for (int i = 0; i < 3; ++i)
    {
        const auto x = columnX + columnStep * i;
        // For column 0 the right edge is 66 + 310 + 16 = 392, so the 20-pixel button starts at x
        // 372.
        const auto end = x + columnWidth + 16;

        headers[(size_t) i]->setBounds (x + 11, 16, 288, 26);
        allButtons[i]->setBounds (end - buttonSize, 20, buttonSize, buttonSize - 2);
        banks[(size_t) i]->setBounds (x, 50, columnWidth, 560);
    }

    for (int k = 0; k < 16; ++k)
        padNumbers[(size_t) k]->setBounds (10, 575 - 35 * k, 25, 22);
}
