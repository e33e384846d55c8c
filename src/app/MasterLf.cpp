/*
 * Implements the look-and-feel: a table of 24 named theme slots bound to properties of the
 * settings tree's THEME/COLOURS node, a table that copies those slots into framework widget colour
 * ids, status messages written into the root's message property, and custom drawing of toggle
 * buttons and horizontal sliders. init must run first: it binds each slot's Value, in table order,
 * to the tree property named in the table. After that, getThemeColour reads the slot text at paint
 * time and setColours copies it into the colour ids. The message methods share the hold flag and
 * the following composer, and every plain send resets both.
 */
#include "app/MasterLf.h"

#include "app/HeaderLabel.h"

#include "model/SettingsValue.h"
#include "model/staticIDs.h"

namespace
{
    struct ThemeSlot
    {
        // Name of the property in the COLOURS node that stores this slot's colour text.
        const char* property;
        // Caption shown for the slot in the theme editor.
        const char* label;
    };

    // Slot order is the theme editor's button order; themes and presets store the names.
    const ThemeSlot themeSlots[] =
    {
        { "c_mainBackground",   "MAIN BACK" },
        { "c_panelBackground",  "PANEL BACK" },
        { "c_border",           "BORDER MAIN" },
        { "c_folderBackground", "FOLDER BACK" },
        { "c_folderBorder",     "FOLDER BORDER" },
        { "c_highlightFolder",  "FOLDER HOVER" },
        { "c_folderText",       "FOLDER TEXT" },
        { "c_labelBackground",  "LABEL BACK" },
        { "c_labelText",        "LABEL TEXT" },
        { "c_labelText2",       "LABEL TEXT 2" },
        { "c_sliderThumb",      "SLIDER THUMB" },
        { "c_sliderBack",       "SLIDER BACK" },
        { "c_sliderTrack",      "SLIDER TRACK" },
        { "c_sliderScale",      "SLIDER SCALE" },
        { "c_buttonOff",        "BUTTON OFF" },
        { "c_buttonOn",         "BUTTON ON" },
        { "c_buttonTextOff",    "BUTTON TEXT OFF" },
        { "c_buttonTextOn",     "BUTTON TEXT ON" },
        { "c_tableBack",        "TABLE BACK" },
        { "c_tableSelBack",     "TABLE SEL BACK" },
        { "c_tableSelected",    "TABLE SEL TEXT" },
        { "c_tableText",        "TABLE TEXT" },
        { "c_headerBackground", "HEADER BACK" },
        { "c_headerText",       "HEADER TEXT" },
    };

    struct WidgetColour
    {
        // Index into themeSlots; the index comes from the slot's position in that table.
        int slot;
        // The framework colour id that receives the slot's colour.
        int colourId;
    };

    // The table-header highlight is set apart: it is a lightened slot 22.
    const WidgetColour widgetColours[] =
    {
        { 0,  juce::ResizableWindow::backgroundColourId },
        { 1,  juce::PopupMenu::backgroundColourId },
        { 1,  juce::AlertWindow::backgroundColourId },
        { 9,  juce::AlertWindow::textColourId },
        { 2,  juce::AlertWindow::outlineColourId },
        { 2,  juce::ComboBox::outlineColourId },
        { 2,  juce::Label::outlineColourId },
        { 2,  juce::ListBox::outlineColourId },
        { 2,  juce::ToggleButton::textColourId },
        { 2,  juce::ToggleButton::tickDisabledColourId },
        { 2,  juce::TextEditor::outlineColourId },
        { 7,  juce::Label::backgroundColourId },
        { 7,  juce::TextEditor::backgroundColourId },
        { 8,  juce::TextEditor::textColourId },
        { 9,  juce::PopupMenu::textColourId },
        { 9,  juce::PopupMenu::headerTextColourId },
        { 10, juce::Slider::thumbColourId },
        { 11, juce::Slider::backgroundColourId },
        { 12, juce::Slider::trackColourId },
        { 7,  juce::Slider::textBoxBackgroundColourId },
        { 8,  juce::Slider::textBoxTextColourId },
        { 2,  juce::Slider::textBoxOutlineColourId },
        { 14, juce::TextButton::buttonColourId },
        { 15, juce::TextButton::buttonOnColourId },
        { 16, juce::TextButton::textColourOffId },
        { 16, juce::ToggleButton::tickColourId },
        { 17, juce::TextButton::textColourOnId },
        { 18, juce::ListBox::backgroundColourId },
        { 21, juce::Label::textColourId },
        { 21, juce::ListBox::textColourId },
        { 22, juce::TableHeaderComponent::backgroundColourId },
        { 22, juce::PopupMenu::highlightedBackgroundColourId },
        { 23, juce::TableHeaderComponent::textColourId },
        { 23, juce::PopupMenu::highlightedTextColourId },
    };

    // Slot 22 is "c_headerBackground", 13 is "c_sliderScale" and 14 is "c_buttonOff" in
    // themeSlots; changing that table's order means changing these.
    constexpr int headerSlot = 22;
    constexpr int sliderScaleSlot = 13;
    constexpr int tickFillSlot = 14;
}

// colourCount is declared before the three vectors in the class, so it already holds 30 when they
// are sized; declaring it after them would size them from an uninitialised value.
MasterLf::MasterLf()
    : colourLabels (colourCount),
      colourIds (colourCount),
      colourValues (colourCount)
{
}

MasterLf::~MasterLf()
{
    // Every Value gets this listener removed, bound or not.
    for (auto& value : colourValues)
        value.removeListener (this);
}

void MasterLf::init (juce::ValueTree appData)
{
    appTree = appData;
    themeTree = appTree.getChildWithName (iTheme);
    colourTree = themeTree.getChildWithName (iColours);

    // The save counter starts from text "0" on each init; an invalid tree is left untouched.
    if (appTree.isValid())
        appTree.setProperty (iSave, "0", nullptr);

    int index = 0;

    // Table position becomes the slot index, so widgetColours and the slot constants stay in step
    // with this table.
    for (const auto& slot : themeSlots)
        linkColour (index++, slot.property, slot.label);

    setColours();
}

void MasterLf::linkColour (int index, juce::String property, juce::String label)
{
    // The index is not range-checked here; callers must keep it below colourCount.
    auto& value = colourValues[(std::size_t) index];
    // The Value refers to the tree property itself, so theme edits in the tree reach
    // getThemeColour with no copy step; false asks for asynchronous change callbacks.
    value.referTo (colourTree.getPropertyAsValue (property, nullptr, false));
    value.addListener (this);

    colourIds[(std::size_t) index] = property;
    colourLabels[(std::size_t) index] = label;
}

void MasterLf::setColours()
{
    for (const auto& widgetColour : widgetColours)
        setColour (widgetColour.colourId, getThemeColour (widgetColour.slot));

    // Lightness above 1 on purpose: the framework takes it as it is.
    setColour (juce::TableHeaderComponent::highlightColourId,
               getThemeColour (headerSlot).withLightness (1.15f));
}

void MasterLf::save()
{
    if (! appTree.isValid())
        return;

    // Storing the old count plus one changes the property on every call, so a listener on it sees
    // each request, even repeated ones.
    const auto count = SettingsValue::toInt (appTree.getProperty (iSave));
    appTree.setProperty (iSave, count + 1, nullptr);
}

void MasterLf::sendMessage (juce::String text)
{
    showMessage (std::move (text), {});
}

void MasterLf::sendShortened (juce::String text, juce::String whole)
{
    showMessage (std::move (text), std::move (whole));
}

void MasterLf::showMessage (juce::String text, juce::String tip)
{
    // Any new message ends a hold and a following composer; holdMessage and sendFollowing depend
    // on this and set their state only after sending.
    messageHeld = false;
    following = nullptr;

    // Plain messages pass an empty tip, which removes a tooltip left by sendShortened.
    if (statusLine != nullptr)
        statusLine->setTooltip (tip);

    if (appTree.isValid())
        appTree.setProperty (iMessage, text, nullptr);
}

void MasterLf::setStatusLine (HeaderLabel* label)
{
    statusLine = label;
}

bool MasterLf::fitsStatusLine (const juce::String& text) const
{
    return statusLine == nullptr || statusLine->fits (text);
}

void MasterLf::sendFollowing (std::function<juce::String()> compose)
{
    // Sending first matters: sendMessage clears following, so storing compose before it would lose
    // it at once.
    sendMessage (compose());
    following = std::move (compose);
}

void MasterLf::refreshMessage()
{
    if (following == nullptr)
        return;

    // Writes the tree directly instead of through showMessage so that the composer and the hold
    // flag survive the refresh.
    if (const auto text = following(); text.isNotEmpty())
    {
        if (appTree.isValid())
            appTree.setProperty (iMessage, text, nullptr);
    }
    else
    {
        // An empty composition leaves the last shown text in place and stops further refreshes.
        following = nullptr;
    }
}

void MasterLf::holdMessage (juce::String text)
{
    // sendMessage clears the flag, so it is set afterwards.
    sendMessage (std::move (text));
    messageHeld = true;
}

void MasterLf::releaseMessage()
{
    messageHeld = false;
}

void MasterLf::sendUnlessHeld (juce::String text)
{
    if (! messageHeld)
        sendMessage (std::move (text));
}

void MasterLf::clearMessage()
{
    sendMessage (blankMessage);
}

void MasterLf::valueChanged (juce::Value&)
{
    // Theme changes reach the widget colour ids through setColours only.
}

juce::Colour MasterLf::getThemeColour (int index) const
{
    jassert (index >= 0 && (std::size_t) index < colourValues.size());
    // Slot text is parsed as ARGB hexadecimal; the assert checks the index in debug builds only.
    return juce::Colour::fromString (colourValues[(std::size_t) index].toString());
}

//==============================================================================
void MasterLf::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto height = button.getHeight();
    // Font size is three quarters of the height, capped at 15; e.g. height 16 gives 12, a tick box
    // 13.2 wide at y 1.4, and text starting at x 23.
    const auto fontSize = juce::jmin (15.0f, (float) height * 0.75f);
    const auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) height - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(),
                 shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // Dims the text only; the tick box is already drawn.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text begins 10 px right of the tick box; jmax keeps the width from going negative on
    // narrow buttons.
    const auto textLeft = juce::roundToInt (tickWidth) + 10;
    const juce::Rectangle<int> textArea (textLeft, 0, juce::jmax (0, button.getWidth() - textLeft - 2), height);

    // Allows up to 10 lines when the text does not fit on one.
    g.drawFittedText (button.getButtonText(), textArea, juce::Justification::centredLeft, 10);
}

void MasterLf::drawTickBox (juce::Graphics& g, juce::Component& component,
                            float x, float y, float w, float h,
                            bool ticked, bool, bool, bool)
{
    const juce::Rectangle<float> box (x, y, w, h);

    // The fill always comes from slot 14 and the enabled and highlight flags are ignored, so the
    // box looks the same in every state.
    g.setColour (getThemeColour (tickFillSlot));
    g.fillRoundedRectangle (box, 4.0f);

    // Through widgetColours this id holds slot 2, the main border colour, unless a component
    // overrides it.
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    if (ticked)
    {
        const auto tick = getTickShape (0.75f);
        // The tick is inset 4 px at the sides and 5 px at top and bottom; jmax keeps the area
        // non-negative for boxes smaller than that.
        const juce::Rectangle<float> tickArea (x + 4.0f, y + 5.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 10.0f));

        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, false));
    }
}

void MasterLf::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                 float sliderPos, float minSliderPos, float maxSliderPos,
                                 juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto mid = 0.5f * (float) height;

    // Ruler: every mark ends at mid, its top measured from the component's top edge.
    {
        // Integer quarters, eighths and sixteenths of the width; e.g. width 100 gives 25, 12 and
        // 6, so the last mark lands at x + 100.
        const int q = width / 4;
        const int e = width / 8;
        const int s = width / 16;

        // Each pair is an x position and a top; ends reach from 2, quarters from 5, eighths from
        // 10, sixteenths from 12.
        const int marks[][2] =
        {
            { x, 2 },
            { x + s, 12 }, { x + e, 10 }, { x + e + s, 12 },
            { x + q, 10 }, { x + q, 5 },
            { x + q + s, 12 }, { x + q + e, 10 }, { x + q + e + s, 12 },
            { x + 2 * q, 10 }, { x + 2 * q, 5 },
            { x + 2 * q + s, 12 }, { x + 2 * q + e, 10 }, { x + 2 * q + e + s, 12 },
            { x + 3 * q, 10 }, { x + 3 * q, 5 },
            { x + 3 * q + s, 12 }, { x + 3 * q + e, 10 }, { x + 3 * q + e + s, 12 },
            { x + 4 * q, 2 },
        };

        g.setColour (getThemeColour (sliderScaleSlot));

        for (const auto& mark : marks)
        {
            const auto top = (float) mark[1];

            // Marks whose top lies at or below mid are skipped; e.g. height 20 gives mid 10, so
            // only the end marks (8 px) and quarter marks (5 px) show.
            if (mid > top)
                g.fillRect (juce::Rectangle<float> ((float) mark[0], top, 1.0f, mid - top));
        }
    }

    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));

        // Bar styles fill from the left edge to sliderPos, or in the vertical bar from sliderPos
        // down to the bottom, and draw no thumb.
        if (style == juce::Slider::LinearBar)
            g.fillRect (juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f));
        else
            g.fillRect (juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) y + (float) height - sliderPos));

        return;
    }

    if (! slider.isHorizontal())
    {
        // No vertical slider is used in the program: the framework's own drawing will do.
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto isTwoValue = style == juce::Slider::TwoValueHorizontal;
    const auto isThreeValue = style == juce::Slider::ThreeValueHorizontal;

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath ((float) x + 3.0f, (float) y + mid);
    backgroundTrack.lineTo ((float) (x + width) - 3.0f, (float) y + mid);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    // The background stroke is inset 3 px at each end and at most 8 px thick.
    g.strokePath (backgroundTrack, { juce::jmin (8.0f, (float) height), juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    const auto trackWidth = juce::jmin (6.0f, (float) height);

    juce::Point<float> trackStart, trackEnd;

    // Two-value sliders colour the span between the two ends, three-value ones from the minimum to
    // the current value, and others from the left inset to the value.
    if (isTwoValue)
    {
        trackStart = { minSliderPos, mid };
        trackEnd = { maxSliderPos, mid };
    }
    else if (isThreeValue)
    {
        trackStart = { minSliderPos, mid };
        trackEnd = { sliderPos, mid };
    }
    else
    {
        trackStart = { (float) x + 3.0f, (float) y + mid };
        trackEnd = { sliderPos, (float) y + mid };
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath (trackStart);
    valueTrack.lineTo (trackEnd);

    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (valueTrack, { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);

    // Two-value sliders show only the two pointers, others a round thumb centred on the track end.
    if (! isTwoValue)
    {
        const auto thumbSize = (float) getSliderThumbRadius (slider);

        g.setColour (thumbColour);
        g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (trackEnd));
    }

    if (isTwoValue || isThreeValue)
    {
        const auto radius = juce::jmin (0.4f * (float) height, trackWidth);
        // Pointers sit above the track, clamped so they never start above the component's top.
        const auto pointerY = juce::jmax (0.0f, (float) y + 0.4f * (float) height - 2.0f * trackWidth);

        drawPointer (g, minSliderPos - radius + 4.0f, pointerY, trackWidth, thumbColour, 2);
        drawPointer (g, maxSliderPos - trackWidth + 1.0f, pointerY, trackWidth, thumbColour, 2);
    }
}
