#include "app/HeaderLabel.h"

#include "app/MasterLf.h"

namespace
{
    // Theme slots per style: background, text, border.
    constexpr int backgroundSlots[] = { 7, 3, 22, 18, 7 };
    constexpr int textSlots[]       = { 8, 6, 23, 21, 9 };
    constexpr int borderSlot = 2;
    constexpr int folderBorderSlot = 4;

    bool isStyle (int style)
    {
        return style >= 0 && style <= 4;
    }
}

HeaderLabel::HeaderLabel (MasterLf& masterLf)
    : lf (&masterLf)
{
    text.addListener (this);
}

HeaderLabel::~HeaderLabel()
{
    text.removeListener (this);
}

void HeaderLabel::createLabel (int style, juce::String labelText, juce::String toolTip,
                               Border borderMode, Background backgroundMode, nuJustify justification)
{
    text.setValue (labelText);
    setTooltip (toolTip);
    backgroundStyle = style;
    textStyle = style;
    border = borderMode != 0;
    fill = backgroundMode != 0;
    justify = justification;
}

void HeaderLabel::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (fill && isStyle (backgroundStyle))
        g.fillAll (lf->getThemeColour (backgroundSlots[backgroundStyle]));

    if (border)
    {
        g.setColour (lf->getThemeColour (backgroundStyle == 1 ? folderBorderSlot : borderSlot));
        g.drawRect (getLocalBounds().toFloat(), (float) lf->borderThickness);
    }

    if (topLine)
    {
        g.setColour (lf->getThemeColour (borderSlot));
        g.drawLine (0.0f, 0.0f, width, 0.0f, 2.0f);
    }

    if (bottomLine)
    {
        g.setColour (lf->getThemeColour (borderSlot));
        g.drawLine (0.0f, height - 1.0f, width, height - 1.0f, 2.0f);
    }

    if (! showText)
        return;

    // Without a style the text takes whatever colour the context holds.
    if (isStyle (textStyle))
        g.setColour (lf->getThemeColour (textSlots[textStyle]));

    const auto shown = shownText();
    g.setFont (juce::Font (fontHeight));

    // An index outside the table means top left. The framework reads "no flags" as
    // vertically centred, so top left is asked for explicitly.
    const auto justification = (justify >= 0 && justify <= 2) ? justifications[justify]
                                                               : (int) juce::Justification::topLeft;
    g.drawText (shown, textBox(), juce::Justification (justification), true);
}

bool HeaderLabel::fits (const juce::String& candidate) const
{
    if (candidate.length() > maxChars)
        return false;

    if (candidate.isEmpty())
        return true;

    // The framework's own test for shortening a line: the last glyph may end up to one pixel
    // past the box.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    juce::Font (fontHeight).getGlyphPositions (candidate, glyphs, offsets);

    return offsets.getLast() <= (float) textBox().getWidth() + 1.0f;
}

juce::String HeaderLabel::shownText() const
{
    const auto whole = text.toString();

    if (maxChars <= 0)
        return {};

    return whole.length() > maxChars ? whole.substring (whole.length() - maxChars) : whole;
}

void HeaderLabel::resized()
{
}

void HeaderLabel::valueChanged (juce::Value&)
{
    repaint();
}
