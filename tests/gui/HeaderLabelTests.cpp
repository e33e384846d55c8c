/*
 * Tests HeaderLabel painting and text handling against a MasterLf theme in which each of the 24
 * colour properties gets its own opaque colour, so the colour of a pixel tells which theme slot
 * painted it. The fixture builds the config tree, overwrites the colours and initialises lf from
 * that tree. snapshot() then sizes a label and renders it at scale 1, so pixel coordinates match
 * component coordinates. Other tests cover which characters are shown, fits(), justification, the
 * constructor defaults, createLabel, and binding the text to a tree property. HeaderLabelText
 * reuses the same fixture.
 */
#include "app/HeaderLabel.h"
#include "app/MasterLf.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

namespace
{
    // The position in this array is the slot number used by the tests. For example, slot 2 is
    // c_border, 3 is c_folderBackground, 4 is c_folderBorder, 7 is c_labelBackground and 22 is
    // c_headerBackground.
    const char* const themeProperties[] =
    {
        "c_mainBackground", "c_panelBackground", "c_border", "c_folderBackground", "c_folderBorder",
        "c_highlightFolder", "c_folderText", "c_labelBackground", "c_labelText", "c_labelText2",
        "c_sliderThumb", "c_sliderBack", "c_sliderTrack", "c_sliderScale", "c_buttonOff", "c_buttonOn",
        "c_buttonTextOff", "c_buttonTextOn", "c_tableBack", "c_tableSelBack", "c_tableSelected",
        "c_tableText", "c_headerBackground", "c_headerText",
    };

    // Opaque and different for every slot, so the pixel tells which slot painted it.
    juce::Colour slotColour (int slot)
    {
        // For example, slot 0 gives (30, 220, 40) and slot 23 gives (237, 36, 155). For slots 0 to
        // 23 every channel stays within 0 to 255, and no two slots share a colour.
        return juce::Colour ((juce::uint8) (30 + slot * 9), (juce::uint8) (220 - slot * 8), (juce::uint8) (40 + slot * 5));
    }

    // True only when every pixel in the area is fully transparent.
    bool isEmpty (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    // Requires equal bounds and exact equality of every pixel.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // Rows holding any pixel that is neither transparent nor the given background.
    juce::Range<int> inkRows (const juce::Image& image, juce::Colour background)
    {
        // The value -1 marks that no ink has been found yet. With no ink the result is an empty
        // range. Otherwise the end is one past the last row.
        int first = -1, last = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() != 0 && c != background)
                {
                    if (first < 0)
                        first = y;

                    last = y;
                }

        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    }
}

class HeaderLabelPainting : public ::testing::Test
{
protected:
    HeaderLabelPainting()
    {
        // The colours are written after the tree has been built and before lf.init reads it.
        TreeValidate::checkAndBuildConfig (tree, {});
        auto colours = tree.getChildWithName (iTheme).getChildWithName (iColours);

        for (int slot = 0; slot < 24; ++slot)
            colours.setProperty (themeProperties[slot], slotColour (slot).toString(), nullptr);

        lf.init (tree);
    }

    juce::Image snapshot (HeaderLabel& label, int width = 200, int height = 40)
    {
        label.setSize (width, height);
        // Passing true clears the image first, so any area the label does not paint stays
        // transparent.
        return label.createComponentSnapshot (label.getLocalBounds(), true, 1.0f);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree;
    MasterLf lf;
};

TEST_F (HeaderLabelPainting, StylesPickBackgroundAndBorderColours)
{
    struct Row { int style; int background; int border; };

    // Background and border slots for each style. Style 0 and style 4 use label background 7.
    // Style 1 uses folder background 3 with folder border 4. Style 2 uses header background 22,
    // and style 3 uses table background 18. Every style except 1 uses border 2.
    for (const auto& row : { Row { 0, 7, 2 }, Row { 1, 3, 4 }, Row { 2, 22, 2 }, Row { 3, 18, 2 }, Row { 4, 7, 2 } })
    {
        SCOPED_TRACE (row.style);
        HeaderLabel label (lf);
        label.createLabel (row.style, "Folder 1", "", HeaderLabel::withBorder, HeaderLabel::withBackground,
                           HeaderLabel::justifyLeft);

        const auto image = snapshot (label);

        EXPECT_EQ (image.getPixelAt (190, 20), slotColour (row.background));
        EXPECT_EQ (image.getPixelAt (100, 2), slotColour (row.background));
        // Columns 0 and 199 and rows 0 and 39 hold the border, while column 1 is already
        // background, so the border is one pixel wide.
        EXPECT_EQ (image.getPixelAt (0, 20), slotColour (row.border));
        EXPECT_EQ (image.getPixelAt (199, 20), slotColour (row.border));
        EXPECT_EQ (image.getPixelAt (100, 0), slotColour (row.border));
        EXPECT_EQ (image.getPixelAt (100, 39), slotColour (row.border));
        EXPECT_EQ (image.getPixelAt (1, 20), slotColour (row.background));
    }
}

TEST_F (HeaderLabelPainting, StylesPickTheTextColour)
{
    struct Row { int style; int text; };

    // Text slots for each style: 0 uses 8, 1 uses 6, 2 uses 23, 3 uses 21 and 4 uses 9.
    for (const auto& row : { Row { 0, 8 }, Row { 1, 6 }, Row { 2, 23 }, Row { 3, 21 }, Row { 4, 9 } })
    {
        SCOPED_TRACE (row.style);
        HeaderLabel label (lf);
        label.createLabel (row.style, "IIII", "", HeaderLabel::noBorder, HeaderLabel::noBackground,
                           HeaderLabel::justifyCentre);
        label.fontHeight = 60.0f;

        const auto image = snapshot (label, 200, 80);

        // Glyph stems at this size hold fully covered pixels; nothing else is painted.
        bool found = false;
        bool foreign = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);

                // With no fill and no border, anti-aliased edges are partly transparent. Any other
                // fully opaque pixel therefore means a colour besides the text colour was painted.
                if (c == slotColour (row.text))
                    found = true;
                else if (c.getAlpha() == 0xff)
                    foreign = true;
            }

        EXPECT_TRUE (found);
        EXPECT_FALSE (foreign);
    }
}

// The border colour depends only on backgroundStyle: style 1 gives the folder border (4), and text
// style 1 with background style 0 still gives 2.
TEST_F (HeaderLabelPainting, FolderStyleBorderFollowsTheBackgroundStyleOnly)
{
    HeaderLabel label (lf);
    label.backgroundStyle = 1;
    label.textStyle = 0;
    EXPECT_EQ (snapshot (label).getPixelAt (0, 20), slotColour (4));

    label.backgroundStyle = 0;
    label.textStyle = 1;
    EXPECT_EQ (snapshot (label).getPixelAt (0, 20), slotColour (2));
}

TEST_F (HeaderLabelPainting, WithoutFillOrBorderNothingIsPaintedThere)
{
    HeaderLabel label (lf);
    label.createLabel (0, "", "", HeaderLabel::noBorder, HeaderLabel::noBackground, HeaderLabel::justifyLeft);
    EXPECT_TRUE (isEmpty (snapshot (label), { 0, 0, 200, 40 }));

    // With no border, the fill reaches the edge pixel.
    label.fill = true;
    EXPECT_EQ (snapshot (label).getPixelAt (0, 20), slotColour (7));

    // A background style outside 0 to 4 paints no fill, but the border is still drawn in slot 2.
    label.backgroundStyle = 5;
    label.border = true;
    const auto outOfRange = snapshot (label);
    EXPECT_EQ (outOfRange.getPixelAt (100, 20).getAlpha(), 0);
    EXPECT_EQ (outOfRange.getPixelAt (0, 20), slotColour (2));
}

TEST_F (HeaderLabelPainting, TopAndBottomLinesAreTwoPixelsOfTheBorderColour)
{
    HeaderLabel label (lf);
    label.border = false;
    label.topLine = true;
    label.bottomLine = true;

    const auto image = snapshot (label);

    // Expected: the top line covers row 0 only, and the bottom line covers rows 38 and 39. Rows 1
    // and 37 show the fill.
    EXPECT_EQ (image.getPixelAt (100, 0), slotColour (2));
    EXPECT_EQ (image.getPixelAt (100, 1), slotColour (7));
    EXPECT_EQ (image.getPixelAt (100, 38), slotColour (2));
    EXPECT_EQ (image.getPixelAt (100, 39), slotColour (2));
    EXPECT_EQ (image.getPixelAt (100, 37), slotColour (7));

    label.backgroundStyle = 1;
    // The lines keep border colour 2 with background style 1, unlike the box border, which would
    // turn to 4.
    EXPECT_EQ (snapshot (label).getPixelAt (100, 0), slotColour (2));
}

TEST_F (HeaderLabelPainting, ThemeChangesShowAtTheNextPaint)
{
    HeaderLabel label (lf);
    // The first paint happens before the change, so the test shows that colours are read again at
    // each paint rather than kept from the first one.
    snapshot (label);

    tree.getChildWithName (iTheme).getChildWithName (iColours).setProperty ("c_labelBackground", "ff010203", nullptr);

    EXPECT_EQ (snapshot (label).getPixelAt (100, 20), juce::Colour (0xff010203));
}

//==============================================================================
TEST_F (HeaderLabelPainting, LongTextShowsOnlyItsEnd)
{
    HeaderLabel longLabel (lf);
    longLabel.text = juce::String::repeatedString ("W", 20) + "end";
    // maxChars 3 keeps the last three characters, so the label paints exactly like one whose text
    // is just "end".
    longLabel.maxChars = 3;

    HeaderLabel tail (lf);
    tail.text = "end";

    EXPECT_TRUE (sameImage (snapshot (longLabel), snapshot (tail)));

    HeaderLabel defaultLimit (lf);
    defaultLimit.text = juce::String::repeatedString ("x", 500) + "abc";

    HeaderLabel lastThreeHundred (lf);
    lastThreeHundred.text = juce::String::repeatedString ("x", 297) + "abc";

    // The default limit is 300 characters. Of the 503 characters, the last 300 are 297 "x"
    // followed by "abc". The labels are 2000 wide so that more of the text is actually drawn and
    // compared.
    EXPECT_TRUE (sameImage (snapshot (defaultLimit, 2000, 40), snapshot (lastThreeHundred, 2000, 40)));
}

TEST_F (HeaderLabelPainting, NoCharactersOrNoRoomMeansNoText)
{
    HeaderLabel blank (lf);

    HeaderLabel zeroChars (lf);
    zeroChars.text = "Settings Saved";
    zeroChars.maxChars = 0;
    // maxChars 0 paints the same as empty text.
    EXPECT_TRUE (sameImage (snapshot (zeroChars), snapshot (blank)));

    // A label 10 high or 10 wide leaves no room for text, yet the top line is still drawn at (5,
    // 0).
    for (const auto size : { juce::Point<int> (200, 10), juce::Point<int> (10, 40) })
    {
        HeaderLabel small (lf);
        small.text = "Settings Saved";
        small.topLine = true;

        HeaderLabel smallBlank (lf);
        smallBlank.topLine = true;

        const auto image = snapshot (small, size.x, size.y);
        EXPECT_TRUE (sameImage (image, snapshot (smallBlank, size.x, size.y)));
        EXPECT_EQ (image.getPixelAt (5, 0), slotColour (2));
    }
}

TEST_F (HeaderLabelPainting, TextIsDrawnAtTheLastCharactersNotBytes)
{
    HeaderLabel accented (lf);
    accented.text = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9" "ab"));
    // maxChars counts characters, so two keeps "ab" even though the text before it takes more
    // bytes than characters.
    accented.maxChars = 2;

    HeaderLabel plain (lf);
    plain.text = "ab";

    EXPECT_TRUE (sameImage (snapshot (accented), snapshot (plain)));
}

TEST_F (HeaderLabelPainting, FitsJustTheTextsThatAreDrawnWhole)
{
    // Drawn from the left, a text drawn whole looks the same in a wider label; a text the
    // framework shortens ends in an ellipsis there instead.
    const auto drawnWhole = [this] (const juce::String& text, int width)
    {
        HeaderLabel narrow (lf), wide (lf);

        for (auto* label : { &narrow, &wide })
        {
            label->border = false;
            label->justify = HeaderLabel::justifyLeft;
            label->text = text;
        }

        // The wide snapshot is clipped to the narrow width. A text drawn whole matches pixel for
        // pixel, while a shortened one differs because the narrow label ends it in an ellipsis.
        return sameImage (snapshot (narrow, width, 24), snapshot (wide, width + 400, 24).getClippedImage ({ width, 24 }));
    };

    HeaderLabel label (lf);
    label.setSize (300, 24);

    const juce::String names = "01 Kicks, 02 Snares, 03 Open Hats, 04 Closed Hats, 05 Pedal Hats, 06 Claps, 07 Rides";
    int first = 1;

    // Grows the prefix until fits() first fails. At the end, first - 1 is the longest prefix that
    // fits in 300.
    while (first <= names.length() && label.fits (names.substring (0, first)))
        ++first;

    // Ensures the whole string does not fit in 300, so that a boundary exists to test.
    ASSERT_LT (first, names.length());
    EXPECT_TRUE (drawnWhole (names.substring (0, first - 1), 300));
    EXPECT_FALSE (drawnWhole (names.substring (0, first), 300));
    EXPECT_FALSE (label.fits (names));

    label.setSize (900, 24);
    EXPECT_TRUE (label.fits (names));

    // maxChars also caps fits(): at width 900, 20 characters fit and 21 do not.
    label.maxChars = 20;
    EXPECT_TRUE (label.fits (names.substring (0, 20)));
    EXPECT_FALSE (label.fits (names.substring (0, 21)));
}

TEST_F (HeaderLabelPainting, JustificationPlacesTheText)
{
    // Scans columns left to right and stops at the first inked pixel in each column. The result
    // runs from the first inked column to one past the last.
    auto inkColumns = [] (const juce::Image& image, juce::Colour background)
    {
        int first = -1, last = -1;

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() != 0 && c != background)
                {
                    if (first < 0)
                        first = x;

                    last = x;
                    break;
                }

        return juce::Range<int> (first, last + 1);
    };

    HeaderLabel label (lf);
    label.border = false;
    label.text = "HH";

    label.justify = HeaderLabel::justifyLeft;
    const auto left = inkColumns (snapshot (label, 200, 100), slotColour (7));
    // Left text starts 5 to 10 pixels in, right text ends 5 to 12 pixels from the right edge, and
    // centred text has its midpoint within 3 pixels of 100.
    EXPECT_GE (left.getStart(), 5);
    EXPECT_LT (left.getStart(), 10);

    label.justify = HeaderLabel::justifyRight;
    const auto right = inkColumns (snapshot (label, 200, 100), slotColour (7));
    EXPECT_LE (right.getEnd(), 195);
    EXPECT_GT (right.getEnd(), 188);

    label.justify = HeaderLabel::justifyCentre;
    const auto centre = inkColumns (snapshot (label, 200, 100), slotColour (7));
    EXPECT_NEAR ((centre.getStart() + centre.getEnd()) / 2, 100, 3);

    const auto middleRows = inkRows (snapshot (label, 200, 100), slotColour (7));
    // In a label 100 high, ink starting below row 35 shows that the text is centred vertically.
    EXPECT_GT (middleRows.getStart(), 35);

    // Outside 0 to 2: no flags, so the text sits at the top left of the text box.
    label.justify = 3;
    const auto topLeft = snapshot (label, 200, 100);
    EXPECT_LT (inkRows (topLeft, slotColour (7)).getStart(), 12);
    EXPECT_LT (inkColumns (topLeft, slotColour (7)).getStart(), 10);
}

TEST_F (HeaderLabelPainting, TextWithoutStyleTakesTheLastColourUsed)
{
    HeaderLabel label (lf);
    label.fill = false;
    label.border = false;
    label.bottomLine = true;
    // Style 7 picks no text colour. The bottom line is painted in slot 2 first, so the text takes
    // that colour. Rows 0 to 69 are scanned so that the line at the bottom is not counted.
    label.textStyle = 7;
    label.text = "IIII";
    label.fontHeight = 60.0f;

    const auto image = snapshot (label, 200, 80);
    bool foundLineColourInText = false;

    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y) == slotColour (2))
                foundLineColourInText = true;

    EXPECT_TRUE (foundLineColourInText);
}

//==============================================================================
class HeaderLabelText : public HeaderLabelPainting
{
};

TEST_F (HeaderLabelText, CreateLabelSetsStylesFlagsAndTooltip)
{
    HeaderLabel label (lf);
    label.showText = false;
    label.topLine = true;
    label.maxChars = 12;
    label.fontHeight = 20.0f;

    // createLabel sets the text, tooltip, both styles, border, fill and justify (justifyRight
    // gives 2). It leaves showText, topLine, bottomLine, maxChars and fontHeight as they were.
    label.createLabel (3, "Tooltips", "Shows tips", HeaderLabel::noBorder, HeaderLabel::withBackground,
                       HeaderLabel::justifyRight);

    EXPECT_EQ (label.text.toString(), "Tooltips");
    EXPECT_EQ (label.getTooltip(), "Shows tips");
    EXPECT_EQ (label.backgroundStyle, 3);
    EXPECT_EQ (label.textStyle, 3);
    EXPECT_FALSE (label.border);
    EXPECT_TRUE (label.fill);
    EXPECT_EQ (label.justify, 2);

    EXPECT_FALSE (label.showText);
    EXPECT_TRUE (label.topLine);
    EXPECT_FALSE (label.bottomLine);
    EXPECT_EQ (label.maxChars, 12);
    EXPECT_EQ (label.fontHeight, 20.0f);
}

TEST_F (HeaderLabelText, ConstructorDefaults)
{
    HeaderLabel label (lf);

    EXPECT_EQ (label.lf, &lf);
    EXPECT_TRUE (label.text.toString().isEmpty());
    EXPECT_TRUE (label.fill);
    EXPECT_TRUE (label.border);
    EXPECT_TRUE (label.showText);
    EXPECT_FALSE (label.bottomLine);
    EXPECT_FALSE (label.topLine);
    EXPECT_EQ (label.backgroundStyle, 0);
    EXPECT_EQ (label.textStyle, 0);
    EXPECT_EQ (label.maxChars, 300);
    EXPECT_EQ (label.fontHeight, 14.0f);
    EXPECT_EQ (label.justify, 1);
    // justify 1 selects the middle entry of justifications.
    EXPECT_EQ (label.justifications, (juce::Array<int> { 33, 36, 34 }));
    EXPECT_TRUE (label.getTooltip().isEmpty());
}

TEST_F (HeaderLabelText, FollowsATreePropertyAndWritesItThroughCreateLabel)
{
    HeaderLabel label (lf);
    // text is a juce::Value. referTo shares it with the tree property, so the label reads changes
    // made to the tree, and createLabel writes its text back into the tree.
    label.text.referTo (tree.getPropertyAsValue (iMessage, nullptr));

    tree.setProperty (iMessage, "Settings Saved", nullptr);
    EXPECT_EQ (label.text.toString(), "Settings Saved");

    label.createLabel (0, "Ready", "", HeaderLabel::withBorder, HeaderLabel::withBackground, HeaderLabel::justifyLeft);
    EXPECT_EQ (tree[iMessage].toString(), "Ready");
}
