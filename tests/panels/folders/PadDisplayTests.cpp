/*
 * Checks PadDisplay's pads by what a snapshot of it shows: each pad centre must be in the lit
 * colour or the dark one. The tests also cover layout, a reset that tells no listener, a fixed
 * size with mouse clicks passing through to the parent, and, in the shell, the display's place and
 * its darkening at page switches. The fixture installs the look-and-feel as the default, so
 * snapshots are drawn in its colours.
 */
#include "gui/ShellFixture.h"

#include "app/MasterLf.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "panels/folders/PadDisplay.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour lit { 0xfffffbfb };   // default c_buttonOn
    const juce::Colour dark { 0xff323232 };  // default c_buttonOff

    // Pad centres on screen, in the user's numbering: pad 1 bottom left, rows upward.
    juce::Point<int> padCentre (int pad)
    {
        const int k = pad - 1;
        // Pads are 12 pixels square on a 17-pixel pitch from a 7-pixel margin, and rows count up
        // from the bottom: pad 1 (k 0) centres at (13, 64), and pad 16 (k 15) at (64, 13).
        return { 7 + (k % 4) * 17 + 6, 7 + (3 - k / 4) * 17 + 6 };
    }
}

class PadDisplayTest : public ::testing::Test
{
protected:
    PadDisplayTest()
    {
        TreeValidate::checkAndBuildConfig (tree, {});
        lf.init (tree);
        // The destructor unsets this default before lf, a member, is destroyed, so that no default
        // is left pointing at a dead object.
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        display = std::make_unique<PadDisplay> (lf);
    }

    ~PadDisplayTest() override
    {
        display.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    std::vector<int> litPadsOnScreen()
    {
        const auto image = display->createComponentSnapshot (display->getLocalBounds(), true, 1.0f);
        std::vector<int> pads;

        for (int pad = 1; pad <= 16; ++pad)
        {
            const auto c = image.getPixelAt (padCentre (pad).x, padCentre (pad).y);
            // Any other colour at a pad centre fails the test.
            EXPECT_TRUE (c == lit || c == dark) << "pad " << pad << ": " << c.toString();

            if (c == lit)
                pads.push_back (pad);
        }

        return pads;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree;
    MasterLf lf;
    std::unique_ptr<PadDisplay> display;
};

TEST_F (PadDisplayTest, EntryKLightsPadKPlusOneBottomLeftFirstRowsUpward)
{
    ASSERT_EQ (display->padButtons.size(), 16u);
    EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (0, 0, 77, 77));
    EXPECT_EQ (litPadsOnScreen(), std::vector<int> {});

    for (int pad : { 1, 4, 5, 13, 16 })
    {
        SCOPED_TRACE (pad);
        display->resetDisplay();
        display->padButtons[(size_t) pad - 1]->setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (litPadsOnScreen(), std::vector<int> { pad });
        // iButtonId holds the zero-based index of the pad.
        EXPECT_EQ ((int) display->padButtons[(size_t) pad - 1]->getProperties()[iButtonId], pad - 1);
    }

    EXPECT_EQ (display->padButtons[0]->getBounds(), juce::Rectangle<int> (7, 58, 12, 12));
    EXPECT_EQ (display->padButtons[15]->getBounds(), juce::Rectangle<int> (58, 7, 12, 12));

    // The frame is drawn in the border colour over what lies beneath.
    const auto image = display->createComponentSnapshot (display->getLocalBounds(), true, 1.0f);
    // Column 0 is painted by the frame; column 3, inside it, is left clear.
    EXPECT_NE (image.getPixelAt (0, 40).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (3, 40).getAlpha(), 0);
}

TEST_F (PadDisplayTest, ResetPutsEveryPadDarkWithoutTellingAnyone)
{
    struct Counter : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++calls; }
        void buttonStateChanged (juce::Button*) override { ++calls; }
        int calls = 0;
    } counter;

    for (auto& pad : display->padButtons)
        pad->addListener (&counter);

    for (int pad : { 2, 7, 16 })
        display->padButtons[(size_t) pad - 1]->setToggleState (true, juce::dontSendNotification);

    EXPECT_EQ (litPadsOnScreen(), (std::vector<int> { 2, 7, 16 }));

    display->resetDisplay();
    display->resetDisplay();
    // Runs the message loop, so that any asynchronous notification would arrive before the count
    // is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (litPadsOnScreen(), std::vector<int> {});
    EXPECT_EQ (counter.calls, 0);

    for (auto& pad : display->padButtons)
        pad->removeListener (&counter);
}

TEST_F (PadDisplayTest, KeepsItsSizeAndLetsClicksThrough)
{
    juce::Component parent;
    parent.setSize (300, 200);
    parent.setVisible (true);
    parent.addAndMakeVisible (*display);

    display->setBounds (10, 6, 250, 30);
    // The display keeps its 77 by 77 size whatever bounds it is given, taking only the position.
    EXPECT_EQ (display->getBounds(), juce::Rectangle<int> (10, 6, 77, 77));
    EXPECT_EQ (display->padButtons[0]->getBounds(), juce::Rectangle<int> (7, 58, 12, 12));

    // Over a pad and over the frame, the parent is what the mouse finds.
    EXPECT_EQ (parent.getComponentAt (10 + 12, 6 + 63), &parent);
    EXPECT_EQ (parent.getComponentAt (10, 6 + 40), &parent);
}

TEST_F (ShellFixture, PadDisplaySitsTopLeftAndGoesDarkAtEveryPageSwitch)
{
    auto& main = start();
    ASSERT_NE (main.padDisplay, nullptr);
    EXPECT_EQ (main.padDisplay->getBounds(), juce::Rectangle<int> (10, 6, 77, 77));
    EXPECT_TRUE (main.padDisplay->isVisible());

    // Clicking paramsButton twice covers a switch to the page already shown.
    for (auto* button : { &main.paramsButton, &main.paramsButton, &main.foldersButton })
    {
        main.padDisplay->padButtons[4]->setToggleState (true, juce::dontSendNotification);
        main.buttonClicked (button);

        for (auto& pad : main.padDisplay->padButtons)
            EXPECT_FALSE (pad->getToggleState());
    }
}
