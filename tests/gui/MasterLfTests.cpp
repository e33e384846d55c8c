/*
 * Tests for MasterLf, a look-and-feel whose theme colours are bound to a ValueTree. The fixture
 * builds a full config tree with TreeValidate, keeps its theme colours child for edits, and calls
 * init so that lf binds to the filled tree. The tests cover several areas: slot binding and
 * two-way sync, how setColours copies slots into widget colour ids, the save counter and message
 * properties, and pixel checks of the slider ruler, slider tracks and pointers, and toggle tick
 * boxes. Each painting test sets theme text first and then calls setColours where a test needs
 * stored widget colours.
 */
#include "app/MasterLf.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // One expected theme slot: its index, the tree property it binds to, its display label and the
    // colour text that init should find there.
    struct SlotRow
    {
        int slot;
        const char* property;
        const char* label;
        const char* defaultText;
    };

    // Slots 0 to 23 in order, so row i is slot i; setThemeText indexes this array by slot. Slots
    // 24 to 29 are checked separately as unbound.
    const SlotRow slotTable[] =
    {
        { 0,  "c_mainBackground",   "MAIN BACK",       "ff42464b" },
        { 1,  "c_panelBackground",  "PANEL BACK",      "ff485360" },
        { 2,  "c_border",           "BORDER MAIN",     "b8a19999" },
        { 3,  "c_folderBackground", "FOLDER BACK",     "38383a" },
        { 4,  "c_folderBorder",     "FOLDER BORDER",   "1bffffff" },
        { 5,  "c_highlightFolder",  "FOLDER HOVER",    "1bffffff" },
        { 6,  "c_folderText",       "FOLDER TEXT",     "fffffdfd" },
        { 7,  "c_labelBackground",  "LABEL BACK",      "ff2f2b2b" },
        { 8,  "c_labelText",        "LABEL TEXT",      "ffffffff" },
        { 9,  "c_labelText2",       "LABEL TEXT 2",    "ffffffff" },
        { 10, "c_sliderThumb",      "SLIDER THUMB",    "ffc6c6c6" },
        { 11, "c_sliderBack",       "SLIDER BACK",     "ff121111" },
        { 12, "c_sliderTrack",      "SLIDER TRACK",    "ffb9b9b9" },
        { 13, "c_sliderScale",      "SLIDER SCALE",    "ffd2d2d2" },
        { 14, "c_buttonOff",        "BUTTON OFF",      "ff323232" },
        { 15, "c_buttonOn",         "BUTTON ON",       "fffffbfb" },
        { 16, "c_buttonTextOff",    "BUTTON TEXT OFF", "fff8fbff" },
        { 17, "c_buttonTextOn",     "BUTTON TEXT ON",  "ff000000" },
        { 18, "c_tableBack",        "TABLE BACK",      "ff393c41" },
        { 19, "c_tableSelBack",     "TABLE SEL BACK",  "ffededed" },
        { 20, "c_tableSelected",    "TABLE SEL TEXT",  "ff000000" },
        { 21, "c_tableText",        "TABLE TEXT",      "ffffffff" },
        { 22, "c_headerBackground", "HEADER BACK",     "ff313336" },
        { 23, "c_headerText",       "HEADER TEXT",     "ffdbdbdb" },
    };

    // One slot can drive several widget colour ids, so slots repeat in idTable.
    struct IdRow
    {
        int slot;
        int colourId;
    };

    // Every widget colour the theme drives, except the table-header highlight (checked apart).
    const IdRow idTable[] =
    {
        { 0,  0x1005700 }, { 1,  0x1000700 },
        { 2,  0x1000c00 }, { 2,  0x1000282 }, { 2,  0x1002810 }, { 2,  0x1006501 }, { 2,  0x1006503 }, { 2,  0x1000205 },
        { 7,  0x1000280 }, { 7,  0x1000200 }, { 8,  0x1000201 }, { 9,  0x1000600 }, { 9,  0x1000601 },
        { 10, 0x1001300 }, { 11, 0x1001200 }, { 12, 0x1001310 },
        { 14, 0x1000100 }, { 15, 0x1000101 }, { 16, 0x1000102 }, { 16, 0x1006502 }, { 17, 0x1000103 },
        { 18, 0x1002800 }, { 21, 0x1000281 }, { 21, 0x1002820 },
        { 22, 0x1003810 }, { 22, 0x1000900 }, { 23, 0x1003800 }, { 23, 0x1000800 },
    };

    // Not a copy of any slot: its expected value is slot 22's colour with lightness 1.15.
    constexpr int headerHighlightId = 0x1003830;

    // A distinct opaque colour per slot, so a wrong slot shows.
    juce::Colour slotColour (int slot)
    {
        // Red rises by 9 per slot, so no two slots of 0 to 23 match. All channels stay within 0 to
        // 255 there; for example, slot 2 gives (38, 186, 22), and slot 23 gives green 39 and blue
        // 253. The three-channel constructor makes the colour fully opaque.
        return juce::Colour ((juce::uint8) (20 + slot * 9), (juce::uint8) (200 - slot * 7), (juce::uint8) (slot * 11 % 256));
    }

    // Counts listener callbacks for one property of the tree it watches. ValueTree calls back only
    // when a value really changes, so an unchanged write is not counted.
    class PropertyCounter : public juce::ValueTree::Listener
    {
    public:
        PropertyCounter (juce::ValueTree treeToWatch, const juce::Identifier& propertyToCount)
            : tree (treeToWatch), property (propertyToCount)
        {
            // Registers at construction and removes itself in the destructor, so only changes made
            // during its lifetime are counted.
            tree.addListener (this);
        }

        ~PropertyCounter() override   { tree.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
        {
            // Callbacks for other properties arrive here too and are ignored.
            if (changed == property)
                ++count;
        }

        int count = 0;

    private:
        juce::ValueTree tree;
        juce::Identifier property;
    };
}

// gui is declared first, so it is built before tree and lf and destroyed after them. The
// constructor must fill the tree before lf.init so lf binds to existing theme values.
class MasterLfTheme : public ::testing::Test
{
protected:
    MasterLfTheme()
    {
        // Fills the empty tree with the default config, including the theme colours child with the
        // defaults that slotTable lists.
        TreeValidate::checkAndBuildConfig (tree, {});
        colours = tree.getChildWithName (iTheme).getChildWithName (iColours);
        lf.init (tree);
    }

    // Only slots 0 to 23 are valid here, since slot is an index into slotTable. The write has no
    // undo manager.
    void setThemeText (int slot, const juce::String& text)
    {
        colours.setProperty (slotTable[slot].property, text, nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree;
    juce::ValueTree colours;
    MasterLf lf;
};

TEST_F (MasterLfTheme, SlotsAreBoundInTableOrderWithTheirLabelsAndDefaults)
{
    // There are 30 slots in all, although only 24 have a property, label and default.
    ASSERT_EQ (lf.colourCount, 30u);
    ASSERT_EQ (lf.colourValues.size(), 30u);

    for (const auto& row : slotTable)
    {
        SCOPED_TRACE (row.property);
        EXPECT_EQ (lf.colourIds[(size_t) row.slot].toString(), row.property);
        EXPECT_EQ (lf.colourLabels[(size_t) row.slot], row.label);
        EXPECT_EQ (lf.colourValues[(size_t) row.slot].toString(), row.defaultText);
    }
}

TEST_F (MasterLfTheme, UnboundSlotsAreEmptyAndTransparent)
{
    // Slots 24 to 29 are never bound: no id, no label, empty text, and getThemeColour yields a
    // default Colour.
    for (size_t slot = 24; slot < 30; ++slot)
    {
        EXPECT_TRUE (lf.colourIds[slot].isNull());
        EXPECT_TRUE (lf.colourLabels[slot].isEmpty());
        EXPECT_TRUE (lf.colourValues[slot].toString().isEmpty());
        EXPECT_EQ (lf.getThemeColour ((int) slot), juce::Colour());
    }
}

// A tree write shows up in lf.colourValues at once, and a write to lf.colourValues reaches the
// tree, so each slot's value refers to the tree property itself.
TEST_F (MasterLfTheme, SlotsFollowTheTreeBothWays)
{
    setThemeText (5, "ff123456");
    EXPECT_EQ (lf.colourValues[5].toString(), "ff123456");
    EXPECT_EQ (lf.getThemeColour (5), juce::Colour (0xff123456));

    // Slot 6 is c_folderText in slotTable, which is the property read back below.
    lf.colourValues[6] = "80abcdef";
    EXPECT_EQ (colours["c_folderText"].toString(), "80abcdef");
}

// Six-digit text parses as ARGB with a zero alpha byte: "38383a" gives 0x0038383a, which is fully
// transparent.
TEST_F (MasterLfTheme, SixDigitColourTextIsTransparent)
{
    EXPECT_EQ (lf.getThemeColour (3).getAlpha(), 0);
    EXPECT_EQ (lf.getThemeColour (3).getARGB(), 0x0038383au);

    setThemeText (12, "ff0000");
    EXPECT_EQ (lf.getThemeColour (12).getARGB(), 0x00ff0000u);
}

TEST_F (MasterLfTheme, SetColoursDrivesTheWidgetColourIds)
{
    // Gives every bound slot its own colour, so a widget id wired to the wrong slot fails the
    // comparison below.
    for (int slot = 0; slot < 24; ++slot)
        setThemeText (slot, slotColour (slot).toString());

    // Not applied until setColours.
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff42464b));

    // Copies the current slot colours into the look-and-feel's widget colour ids.
    lf.setColours();

    for (const auto& row : idTable)
    {
        SCOPED_TRACE (juce::String::toHexString (row.colourId).toStdString());
        // The trace prints the id in hex so a failing row can be found in idTable.
        EXPECT_EQ (lf.findColour (row.colourId), slotColour (row.slot));
    }

    // The header highlight is derived from slot 22 rather than copied.
    EXPECT_EQ (lf.findColour (headerHighlightId), slotColour (22).withLightness (1.15f));
}

TEST_F (MasterLfTheme, HeaderHighlightIsLightenedHeaderBackgroundWhateverItsShade)
{
    // Covers black, white, the default header shade and a translucent value, so the lightening
    // rule is checked across the range and with alpha below ff.
    for (const auto* text : { "ff000000", "ff313336", "ffeeeeee", "ffffffff", "40102030" })
    {
        SCOPED_TRACE (text);
        setThemeText (22, text);
        lf.setColours();

        const auto base = juce::Colour::fromString (juce::String (text));
        EXPECT_EQ (lf.findColour (headerHighlightId), base.withLightness (1.15f));
        EXPECT_EQ (lf.findColour (juce::TableHeaderComponent::backgroundColourId), base);
    }
}

TEST_F (MasterLfTheme, IdsOutsideTheThemeKeepTheFrameworkScheme)
{
    // Ids the theme never sets must keep the values of a fresh LookAndFeel_V4.
    const juce::LookAndFeel_V4 reference;

    for (const auto id : { (int) juce::ScrollBar::thumbColourId, (int) juce::ComboBox::backgroundColourId,
                           (int) juce::TextEditor::highlightColourId, (int) juce::CaretComponent::caretColourId })
        EXPECT_EQ (lf.findColour (id), reference.findColour (id));
}

//==============================================================================
TEST_F (MasterLfTheme, SaveCounterRestartsAtTextZeroAndCountsInIntegers)
{
    // After init the counter is the text "0", not a number.
    const auto stored = tree[iSave];
    EXPECT_TRUE (stored.isString());
    EXPECT_EQ (stored.toString(), "0");

    // Attached after init, so the reset done by init is not counted, only the saves below.
    PropertyCounter saves (tree, iSave);

    lf.save();
    // The first save replaces the text with an integer: "0" becomes 1.
    EXPECT_TRUE (tree[iSave].isInt());
    EXPECT_EQ ((int) tree[iSave], 1);
    EXPECT_EQ (saves.count, 1);

    lf.save();
    EXPECT_EQ ((int) tree[iSave], 2);
    EXPECT_EQ (saves.count, 2);
}

TEST_F (MasterLfTheme, SaveCounterReadsTextFromItsLeadingDigits)
{
    struct Row { juce::var stored; int expected; };

    // Each row is a stored value and the count after one save: "41" gives 42, and "7 requests"
    // gives 8 from its leading digits. Text with no leading digits, empty text and a void var each
    // count from 0 to 1, and an int 9 gives 10.
    for (const auto& row : { Row { "41", 42 }, Row { "7 requests", 8 }, Row { "abc", 1 }, Row { "", 1 },
                             Row { 9, 10 }, Row { juce::var(), 1 } })
    {
        SCOPED_TRACE (row.stored.toString().toStdString());
        tree.setProperty (iSave, row.stored, nullptr);
        lf.save();
        EXPECT_EQ ((int) tree[iSave], row.expected);
    }
}

TEST_F (MasterLfTheme, InitResetsAnEarlierCounter)
{
    tree.setProperty (iSave, 57, nullptr);

    // A second MasterLf initialised on the same tree resets the stored int 57 back to text "0".
    MasterLf other;
    other.init (tree);

    EXPECT_TRUE (tree[iSave].isString());
    EXPECT_EQ (tree[iSave].toString(), "0");
}

TEST_F (MasterLfTheme, SendingTheStoredTextAgainNotifiesNobody)
{
    // A repeated identical send sets the same value, so ValueTree sends no second notification;
    // only a different text counts again.
    PropertyCounter messages (tree, iMessage);

    lf.sendMessage ("Settings Saved");
    EXPECT_EQ (tree[iMessage].toString(), "Settings Saved");
    EXPECT_EQ (messages.count, 1);

    lf.sendMessage ("Settings Saved");
    EXPECT_EQ (messages.count, 1);

    lf.sendMessage ("Welcome to Beatloom!");
    EXPECT_EQ (messages.count, 2);
}

TEST_F (MasterLfTheme, ClearMessagePutsTheBlankMessageBack)
{
    // The default config's blank message is what clearMessage restores, which the default tree
    // holds as "Ready".
    lf.blankMessage = tree[iBlankMessage].toString();
    lf.sendMessage ("busy");

    lf.clearMessage();

    EXPECT_EQ (tree[iMessage].toString(), "Ready");
}

// Without init there is no tree, so save and message calls have nothing to write, and slot values
// stay empty.
TEST (MasterLfBeforeInit, MessagesAndSavesChangeNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    MasterLf lf;

    lf.save();
    lf.sendMessage ("x");
    lf.clearMessage();

    EXPECT_TRUE (lf.colourValues[0].toString().isEmpty());
    EXPECT_EQ (lf.getThemeColour (0), juce::Colour());
}

// The tree has no theme child, so init still binds the slot ids but leaves their values empty. The
// outline colour then becomes a default Colour, which is transparent black.
TEST (MasterLfWithoutTheme, BoundSlotsStayEmpty)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree (iappData);
    MasterLf lf;

    lf.init (tree);

    EXPECT_EQ (tree[iSave].toString(), "0");
    EXPECT_EQ (lf.colourIds[2].toString(), "c_border");
    EXPECT_TRUE (lf.colourValues[2].toString().isEmpty());
    EXPECT_EQ (lf.findColour (juce::Label::outlineColourId), juce::Colour());
}

//==============================================================================
namespace
{
    // One ruler tick: its column and the row where its stroke starts.
    struct Mark
    {
        int position;
        int top;
    };

    // The positions and tops the ruler promises, for a track of this width starting at x.
    std::vector<Mark> expectedMarks (int x, int width, int height)
    {
        const int q = width / 4, e = width / 8, s = width / 16;
        const auto mid = height / 2;
        std::vector<Mark> marks;

        auto add = [&] (int position, int top)
        {
            // Keeps only ticks that start above the middle row. For height 20, mid is 10, so tops
            // 10 and 12 drop out, leaving 0, 25, 50, 75 and 100. For height 4, mid is 2 and no
            // tick remains.
            if (mid > top)
                marks.push_back ({ position, top });
        };

        add (x, 2);
        add (x + 4 * q, 2);

        for (int quarter = 0; quarter < 4; ++quarter)
        {
            const auto start = x + quarter * q;

            if (quarter > 0)
                add (start, 5);

            add (start + e, 10);
            add (start + s, 12);
            add (start + e + s, 12);
        }

        return marks;
    }

    // Fixture that renders sliders with lf so their pixels can be checked.
    class SliderPainting : public MasterLfTheme
    {
    protected:
        // A horizontal slider without text box whose track area is `trackWidth` wide and
        // `height` high; the slider's own colours are switched off so only the ruler shows.
        juce::Image rulerSnapshot (int trackWidth, int height, juce::Slider::SliderStyle style)
        {
            juce::Slider slider (style, juce::Slider::NoTextBox);
            slider.setLookAndFeel (&lf);

            // The thumb radius, which depends on the height, indents the track on both sides.
            slider.setSize (trackWidth, height);
            // The track is inset on each side by the thumb radius, which depends on the height, so
            // the first setSize fixes the height before the radius is read. The second setSize
            // widens the slider so the track is exactly trackWidth.
            const auto indent = lf.getSliderThumbRadius (slider);
            slider.setSize (trackWidth + 2 * indent, height);

            // With these transparent, any opaque pixel in the snapshot comes from the ruler.
            for (const auto id : { juce::Slider::backgroundColourId, juce::Slider::trackColourId, juce::Slider::thumbColourId })
                slider.setColour (id, juce::Colours::transparentBlack);

            auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
            // Clears the slider's pointer to lf before the slider is destroyed.
            slider.setLookAndFeel (nullptr);
            return image;
        }
    };

    const juce::Colour scaleColour { 0xffff2000 };
}

TEST_F (SliderPainting, RulerMarksStandWhereTheTrackWidthPutsThem)
{
    struct Row { int trackWidth; int height; std::vector<int> offsets; };

    // Offsets of the opaque columns from the track start. Each row matches expectedMarks for that
    // width and height; an empty list means height 4 leaves no tick.
    const Row rows[] =
    {
        { 100, 40, { 0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100 } },
        { 102, 40, { 0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100 } },
        { 100, 20, { 0, 25, 50, 75, 100 } },
        { 100, 4,  {} },
        { 64,  30, { 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64 } },
    };

    // Slot 13 is the slider scale colour, which the ruler is drawn in.
    setThemeText (13, scaleColour.toString());

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("width " + std::to_string (row.trackWidth) + ", height " + std::to_string (row.height));

        const auto image = rulerSnapshot (row.trackWidth, row.height, juce::Slider::TwoValueHorizontal);
        // The track start the test expects: 12 for heights 30 and 40, 10 for height 20 and 2 for
        // height 4.
        const auto x = juce::jmin (12, row.height / 2);
        const auto marks = expectedMarks (x, row.trackWidth, row.height);

        std::vector<int> columns;

        // Records each column with any opaque pixel, relative to the track start, so the list
        // compares with the offsets.
        for (int col = 0; col < image.getWidth(); ++col)
            for (int rowY = 0; rowY < image.getHeight(); ++rowY)
                if (image.getPixelAt (col, rowY).getAlpha() != 0)
                {
                    columns.push_back (col - x);
                    break;
                }

        EXPECT_EQ (columns, row.offsets);

        // Each column is filled exactly from its highest mark's top down to the middle.
        for (int col = 0; col < image.getWidth(); ++col)
        {
            // A column with no mark keeps top at the full height, so no row may be coloured there.
            int top = row.height;

            for (const auto& mark : marks)
                if (mark.position == col)
                    top = juce::jmin (top, mark.top);

            for (int rowY = 0; rowY < image.getHeight(); ++rowY)
            {
                // Only rows from the tallest tick's top down to, but not including, the middle row
                // carry the scale colour; every other pixel must be clear.
                const auto expected = rowY >= top && rowY < row.height / 2 ? scaleColour : juce::Colours::transparentBlack;
                ASSERT_EQ (image.getPixelAt (col, rowY), expected) << "at " << col << "," << rowY;
            }
        }
    }
}

TEST_F (SliderPainting, RulerMarkTopsByRank)
{
    setThemeText (13, scaleColour.toString());

    // A single-thumb slider of width 100 and height 40, so the track starts at 12 and the ends,
    // quarters, eighths and sixteenths keep the tops 2, 5, 10 and 12.
    const auto image = rulerSnapshot (100, 40, juce::Slider::LinearHorizontal);
    const int x = 12;

    auto topOf = [&] (int offset)
    {
        for (int rowY = 0; rowY < image.getHeight(); ++rowY)
            if (image.getPixelAt (x + offset, rowY).getAlpha() != 0)
                return rowY;

        return -1;
    };

    EXPECT_EQ (topOf (0), 2);
    EXPECT_EQ (topOf (100), 2);
    EXPECT_EQ (topOf (25), 5);
    EXPECT_EQ (topOf (50), 5);
    EXPECT_EQ (topOf (75), 5);
    EXPECT_EQ (topOf (12), 10);
    EXPECT_EQ (topOf (62), 10);
    EXPECT_EQ (topOf (6), 12);
    EXPECT_EQ (topOf (93), 12);
}

// With alpha 0x80 a second stroke over the same pixels composites to about 0x80 + 0x80 * (1 - 0x80
// / 255), which is roughly 0xc0. At row 7 the quarter tick is drawn once, and at row 15 it is
// drawn twice; the end tick at column 12 stays single at row 15.
TEST_F (SliderPainting, TranslucentRulerShowsTheDoubledInnerQuarterMarks)
{
    setThemeText (13, "80ff0000");

    const auto image = rulerSnapshot (100, 40, juce::Slider::TwoValueHorizontal);
    // The first quarter tick: track start 12 plus 25.
    const int quarter = 12 + 25;

    const auto single = image.getPixelAt (quarter, 7).getAlpha();
    const auto doubled = image.getPixelAt (quarter, 15).getAlpha();

    EXPECT_NEAR (single, 0x80, 2);
    EXPECT_NEAR (doubled, 0xc0, 3);
    EXPECT_EQ (image.getPixelAt (12, 15).getAlpha(), single);
}

TEST_F (SliderPainting, TwoValueTrackAndDownwardPointers)
{
    const juce::Colour back (0xff0000ff), track (0xff00ff00), thumb (0xffff0000);
    // Text "0" gives a transparent scale, so the ruler adds nothing to the pixels checked below.
    setThemeText (13, "0");
    setThemeText (11, back.toString());
    setThemeText (12, track.toString());
    setThemeText (10, thumb.toString());
    lf.setColours();

    juce::Slider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lf);
    slider.setSize (124, 30);   // track area x 12, width 100, height 30
    slider.setRange (0.0, 1.0);
    slider.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);

    const auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    slider.setLookAndFeel (nullptr);

    // Value 0.25 on a 100-wide track starting at 12 lies at 37, and value 0.75 lies at 87.
    const int minPos = 37, maxPos = 87;

    // Background 8 thick around row 15 (11 to 19), value track 6 thick (12 to 18).
    EXPECT_EQ (image.getPixelAt (60, 11), back);
    // Between the two values the track colour covers the background.
    EXPECT_EQ (image.getPixelAt (60, 12), track);
    EXPECT_EQ (image.getPixelAt (60, 15), track);
    EXPECT_EQ (image.getPixelAt (60, 18), back);
    EXPECT_EQ (image.getPixelAt (60, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (60, 19).getAlpha(), 0);
    // Outside the selected range, at columns 25 and 100, only the background shows.
    EXPECT_EQ (image.getPixelAt (25, 15), back);
    EXPECT_EQ (image.getPixelAt (100, 15), back);

    // No thumb on a two-value slider: the track's middle is not thumb-coloured at either end.
    EXPECT_EQ (image.getPixelAt (minPos + 1, 15), track);
    EXPECT_EQ (image.getPixelAt (maxPos - 1, 15), track);

    // Pointer boxes 6 wide from row 0, the flat side at the top: from minPos - 2 and maxPos - 5.
    EXPECT_EQ (image.getPixelAt (minPos - 2, 1), thumb);
    // The minimum pointer box spans columns 35 to 40, and the checks just outside at 34 and 41
    // prove its width of 6.
    EXPECT_EQ (image.getPixelAt (minPos + 3, 1), thumb);
    EXPECT_EQ (image.getPixelAt (minPos - 3, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (minPos + 4, 1).getAlpha(), 0);
    // The maximum pointer box spans 82 to 87, to the left of its value, so it ends on maxPos.
    EXPECT_EQ (image.getPixelAt (maxPos - 5, 1), thumb);
    EXPECT_EQ (image.getPixelAt (maxPos, 1), thumb);
    EXPECT_EQ (image.getPixelAt (maxPos - 6, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (maxPos + 1, 1).getAlpha(), 0);

    // Tip pointing down: narrow near row 5, still on the box's centre line.
    EXPECT_EQ (image.getPixelAt (minPos - 2, 5).getAlpha(), 0);
    // At row 5 the pointer has narrowed to its tip at minPos + 1, and by row 7 it has ended.
    EXPECT_GT (image.getPixelAt (minPos + 1, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (minPos + 1, 7).getAlpha(), 0);
}

TEST_F (SliderPainting, LinearSliderDrawsItsThumbAtTheValue)
{
    const juce::Colour back (0xff0000ff), track (0xff00ff00), thumb (0xffff0000);
    setThemeText (13, "0");
    setThemeText (11, back.toString());
    setThemeText (12, track.toString());
    setThemeText (10, thumb.toString());
    lf.setColours();

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lf);
    slider.setSize (124, 30);
    slider.setRange (0.0, 1.0);
    // The value 0.5 puts the thumb centre at 12 + 50 = 62.
    slider.setValue (0.5, juce::dontSendNotification);

    const auto image = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);
    slider.setLookAndFeel (nullptr);

    // Thumb of diameter 12 centred on (62, 15); value track from x + 3 up to it; background beyond.
    EXPECT_EQ (image.getPixelAt (62, 15), thumb);
    EXPECT_EQ (image.getPixelAt (62, 10), thumb);
    // Column 30 lies between the track start and the thumb, so it has the value colour; column 90
    // lies past the thumb, so it shows the background.
    EXPECT_EQ (image.getPixelAt (30, 15), track);
    EXPECT_EQ (image.getPixelAt (90, 15), back);
    // Row 3 is above the thumb's reach of 6 pixels from row 15, so it stays clear.
    EXPECT_EQ (image.getPixelAt (62, 3).getAlpha(), 0);
}

//==============================================================================
namespace
{
    // Fixed, distinct colours for the tick box parts and for toggle text, so each part can be
    // found by exact pixel colour.
    const juce::Colour tickFill { 0xff102030 }, tickOutline { 0xffa0b0c0 }, tickMark { 0xff00ff80 }, toggleText { 0xffffff00 };

    class TogglePainting : public MasterLfTheme
    {
    protected:
        // Slot 14 feeds the box fill, slot 2 the outline and slot 16 the tick mark. setColours
        // applies them before any drawing.
        TogglePainting()
        {
            setThemeText (14, tickFill.toString());
            setThemeText (2, tickOutline.toString());
            setThemeText (16, tickMark.toString());
            lf.setColours();
        }

        // Draws a 20-square box at half-pixel offsets straight into a cleared 40 by 40 image, so
        // its outline lands on pixels 10 and 30. A button is passed because drawTickBox takes one.
        juce::Image tickBox (bool ticked)
        {
            juce::ToggleButton button;
            button.setLookAndFeel (&lf);

            juce::Image image (juce::Image::ARGB, 40, 40, true);
            juce::Graphics g (image);
            lf.drawTickBox (g, button, 10.5f, 10.5f, 20.0f, 20.0f, ticked, true, false, false);

            button.setLookAndFeel (nullptr);
            return image;
        }

        // Renders a whole ToggleButton with a fixed text colour, so its text pixels can be told
        // apart from the box.
        juce::Image toggle (int width, int height, const juce::String& text, bool enabled, bool ticked = false)
        {
            juce::ToggleButton button (text);
            button.setLookAndFeel (&lf);
            button.setColour (juce::ToggleButton::textColourId, toggleText);
            button.setSize (width, height);
            button.setEnabled (enabled);
            button.setToggleState (ticked, juce::dontSendNotification);

            auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
            button.setLookAndFeel (nullptr);
            return image;
        }
    };

    // True if any pixel of the area equals the colour exactly.
    bool hasColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    return true;

        return false;
    }

    // True if every pixel of the area has zero alpha.
    bool isEmpty (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }
}

TEST_F (TogglePainting, UntickedBoxIsFillAndOutlineOnly)
{
    const auto image = tickBox (false);

    // The outline crosses each side's midpoint at 10 and 30.
    EXPECT_EQ (image.getPixelAt (10, 20), tickOutline);
    EXPECT_EQ (image.getPixelAt (30, 20), tickOutline);
    EXPECT_EQ (image.getPixelAt (20, 10), tickOutline);
    EXPECT_EQ (image.getPixelAt (20, 30), tickOutline);

    // Inside the outline, columns and rows 14 to 27 hold only the fill, so an unticked box draws
    // no mark.
    for (int y = 14; y < 28; ++y)
        for (int x = 14; x < 28; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), tickFill) << x << "," << y;

    // Nothing is drawn above the box or to its right.
    EXPECT_TRUE (isEmpty (image, { 0, 0, 40, 9 }));
    EXPECT_TRUE (isEmpty (image, { 32, 0, 8, 40 }));
}

TEST_F (TogglePainting, TickedBoxDrawsTheTickInsideItsInset)
{
    const auto image = tickBox (true);

    EXPECT_EQ (image.getPixelAt (10, 20), tickOutline);
    // Some tick pixel lies in the tick inset: 4 from the left and 5 from the top of the 10.5
    // origin, with the width reduced by 8 and the height by 10.
    EXPECT_TRUE (hasColour (image, { 14, 15, 13, 11 }, tickMark));

    // The tick stays within (x + 4, y + 5, w - 8, h - 10), give or take its smoothed edge.
    for (int y = 12; y < 29; ++y)
        for (int x = 12; x < 29; ++x)
        {
            // The tick rectangle grown by one pixel allows for its anti-aliased edge; everything
            // else inside the outline must be plain fill.
            if (! juce::Rectangle<int> (14, 15, 13, 11).expanded (1).contains (x, y))
            {
                ASSERT_EQ (image.getPixelAt (x, y), tickFill) << x << "," << y;
            }
        }
}

TEST_F (TogglePainting, ThemeChangeReachesTheFillWithoutSetColours)
{
    // No setColours call: the fill is read from the theme when drawing, while the outline keeps
    // the value that setColours set in the fixture.
    setThemeText (14, "ff804020");
    const auto image = tickBox (false);

    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colour (0xff804020));
    EXPECT_EQ (image.getPixelAt (10, 20), tickOutline);
}

TEST_F (TogglePainting, SquareToggleDrawsItsBoxOnly)
{
    // A 25 by 25 ticked toggle whose only output is the box.
    const auto image = toggle (25, 25, "HH", true, true);

    // Box 16.5 square at (4, 4.25): its outline ends by x 21, nothing right of it.
    EXPECT_EQ (image.getPixelAt (12, 6), tickFill);
    // Three columns clear on each side show the box sits within columns 3 to 21.
    EXPECT_TRUE (isEmpty (image, { 22, 0, 3, 25 }));
    EXPECT_TRUE (isEmpty (image, { 0, 0, 3, 25 }));
}

TEST_F (TogglePainting, TextStartsRightOfTheBox)
{
    struct Row { int height; int boxRight; int textLeft; };

    // Each row gives a height, the last column of the box and the first text column. Heights 30
    // and 20 give the same layout, while height 12 shrinks the box to end at 14 with text from 20.
    for (const auto& row : { Row { 30, 21, 26 }, Row { 20, 21, 26 }, Row { 12, 14, 20 } })
    {
        SCOPED_TRACE (row.height);
        const auto image = toggle (120, row.height, "HHHH", true);

        // The gap between box and text is empty, and text pixels appear from textLeft on.
        EXPECT_TRUE (isEmpty (image, { row.boxRight + 1, 0, row.textLeft - row.boxRight - 1, row.height }));
        EXPECT_FALSE (isEmpty (image, { row.textLeft, 0, 60, row.height }));
    }
}

TEST_F (TogglePainting, DisabledToggleDimsOnlyItsText)
{
    // Finds the highest text alpha from column 26 onward, to the right of the box.
    auto strongestText = [] (const juce::Image& image)
    {
        int strongest = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 26; x < image.getWidth(); ++x)
                strongest = juce::jmax (strongest, (int) image.getPixelAt (x, y).getAlpha());

        return strongest;
    };

    const auto enabled = toggle (120, 30, "HHHH", true);
    const auto disabled = toggle (120, 30, "HHHH", false);

    // The box of a disabled toggle keeps its full fill, and its left edge matches the enabled one.
    EXPECT_EQ (disabled.getPixelAt (12, 15), tickFill);
    EXPECT_EQ (disabled.getPixelAt (4, 15), enabled.getPixelAt (4, 15));
    EXPECT_GT (strongestText (enabled), 0xc0);
    // Disabled text is dimmed to an alpha between 0x40 and 0x80, while enabled text reaches above
    // 0xc0.
    EXPECT_LE (strongestText (disabled), 0x80);
    EXPECT_GT (strongestText (disabled), 0x40);
}
