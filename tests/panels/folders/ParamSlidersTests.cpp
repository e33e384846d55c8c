#include "gui/ShellFixture.h"

#include "app/MasterLf.h"
#include "model/SettingsValue.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "panels/folders/LitPads.h"
#include "panels/folders/PadDisplay.h"
#include "panels/folders/ParamSliders.h"
#include "panels/SyntheticMouse.h"
#include "support/HostileRanges.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    const juce::Identifier parameters[] = { iVol, iPan, iRel };

    struct ChangeCounter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    };
}

class ParamSlidersTest : public ::testing::Test
{
protected:
    ParamSlidersTest()
    {
        TreeValidate::checkAndBuildConfig (tree, {});
        lf.init (tree);
        lf.blankMessage = "Ready";
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        padDisplay = std::make_shared<PadDisplay> (lf);
        page = std::make_unique<ParamSliders> (tree, padDisplay, lf);
    }

    ~ParamSlidersTest() override
    {
        page.reset();
        padDisplay.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::ValueTree list (const juce::Identifier& parameter)
    {
        return tree.getChildWithName (iPreset).getChildWithName (iParams).getChildWithName (parameter);
    }

    dualSlider& sliderFor (int column, int pad)
    {
        return *page->banks[(size_t) column]->sliders[(size_t) pad - 1];
    }

    juce::String message() const { return SettingsValue::toText (tree.getProperty (iMessage)); }
    int saves() const { return SettingsValue::toInt (tree.getProperty (iSave)); }

    std::vector<int> litPads() const { return ::litPads (*padDisplay); }

    static void flush()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree;
    MasterLf lf;
    std::shared_ptr<PadDisplay> padDisplay;
    std::unique_ptr<ParamSliders> page;
};

TEST_F (ParamSlidersTest, ColumnsHoldPadSixteenOnTopAndFollowTheirOwnChild)
{
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 0, 1230, 620));

    for (int column = 0; column < 3; ++column)
    {
        const auto& parameter = parameters[column];
        SCOPED_TRACE (parameter.toString());
        EXPECT_EQ (page->banks[(size_t) column]->getBounds(), juce::Rectangle<int> (66 + 410 * column, 50, 310, 560));

        for (int pad = 1; pad <= 16; ++pad)
        {
            auto& slider = sliderFor (column, pad);
            EXPECT_EQ (slider.slider.getName(), parameter.toString() + juce::String (pad - 1));
            EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 35 * (16 - pad), 310, 35));
            EXPECT_EQ (slider.slider.getMinValue(), 0.0);
            EXPECT_EQ (slider.slider.getMaxValue(), 1.0);
        }

        // Text as read from a file and numbers as written at run time; child k is pad k + 1.
        list (parameter).getChild (4).setProperty (iMin, "0.25", nullptr);
        list (parameter).getChild (4).setProperty (iMax, 0.75, nullptr);

        for (int pad = 1; pad <= 16; ++pad)
        {
            EXPECT_EQ (sliderFor (column, pad).slider.getMinValue(), pad == 5 ? 0.25 : 0.0) << pad;
            EXPECT_EQ (sliderFor (column, pad).slider.getMaxValue(), pad == 5 ? 0.75 : 1.0) << pad;
        }

        EXPECT_EQ (page->padNumbers[15]->text.toString(), "16");
        EXPECT_EQ (page->padNumbers[15]->getY(), 50);
        EXPECT_EQ (page->padNumbers[0]->getY(), 575);
    }

    // A follow from the tree neither talks nor saves.
    EXPECT_EQ (message(), "");
    EXPECT_EQ (saves(), 0);
}

TEST_F (ParamSlidersTest, MovingAThumbWritesNumbersTalksAndSavesOncePerChange)
{
    auto node = list (iRel).getChild (11);
    node.setProperty (iMin, "0.5", nullptr);
    node.setProperty (iMax, "0.9", nullptr);

    auto& slider = sliderFor (2, 12).slider;

    // The road a drag takes: the slider's value changes with a synchronous notification.
    slider.setMinValue (0.125, juce::sendNotificationSync);

    EXPECT_TRUE (node.getProperty (iMin).isDouble());
    EXPECT_TRUE (node.getProperty (iMax).isDouble());
    EXPECT_EQ ((double) node.getProperty (iMin), 0.125);
    EXPECT_EQ ((double) node.getProperty (iMax), 0.9);
    EXPECT_EQ (message(), "RELEASE : 12 - Minimum: 0.125 - Maximum 0.900");
    EXPECT_EQ (saves(), 1);

    slider.setMaxValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ ((double) node.getProperty (iMax), 1.0);
    EXPECT_EQ (message(), "RELEASE : 12 - Minimum: 0.125 - Maximum 1.000");
    EXPECT_EQ (saves(), 2);

    // Only the slider's own child changed.
    EXPECT_EQ (SettingsValue::toDouble (list (iRel).getChild (10).getProperty (iMin)), 0.0);
    EXPECT_EQ (SettingsValue::toDouble (list (iVol).getChild (11).getProperty (iMin)), 0.0);
}

TEST_F (ParamSlidersTest, ACopiesPadSixteenAsStoredWithoutTalkingOrSaving)
{
    auto vol = list (iVol);
    vol.getChild (15).setProperty (iMin, 0.2, nullptr);
    vol.getChild (15).setProperty (iMax, 0.8, nullptr);
    vol.getChild (3).setProperty (iMin, 0.6, nullptr);
    list (iRel).getChild (15).setProperty (iMin, "0.5", nullptr);

    page->buttonClicked (&page->volAll);

    for (int pad = 1; pad <= 16; ++pad)
    {
        SCOPED_TRACE (pad);
        EXPECT_EQ (vol.getChild (pad - 1).getProperty (iMin), juce::var (0.2));
        EXPECT_EQ (vol.getChild (pad - 1).getProperty (iMax), juce::var (0.8));
        EXPECT_EQ (sliderFor (0, pad).slider.getMinValue(), 0.2);
        EXPECT_EQ (sliderFor (0, pad).slider.getMaxValue(), 0.8);
        EXPECT_EQ (SettingsValue::toDouble (list (iPan).getChild (pad - 1).getProperty (iMin)), 0.0);
    }

    EXPECT_EQ (message(), "");
    EXPECT_EQ (saves(), 0);

    // Each button copies its own column, text staying text.
    page->buttonClicked (&page->relAll);
    EXPECT_TRUE (list (iRel).getChild (0).getProperty (iMin).isString());
    EXPECT_EQ (sliderFor (2, 1).slider.getMinValue(), 0.5);

    // A second copy finds every value in place and tells no one.
    ChangeCounter counter;
    tree.addListener (&counter);
    page->buttonClicked (&page->volAll);
    page->buttonClicked (&page->relAll);
    tree.removeListener (&counter);
    EXPECT_EQ (counter.changes, 0);
}

TEST_F (ParamSlidersTest, AStoredInvertedRangeKeepsItsUpperEndWhenTheLowerThumbMoves)
{
    auto node = list (iPan).getChild (4);
    node.setProperty (iMin, "0.8", nullptr);
    node.setProperty (iMax, "0.2", nullptr);

    auto& slider = sliderFor (1, 5).slider;
    EXPECT_EQ (slider.getMinValue(), 0.2);
    EXPECT_EQ (slider.getMaxValue(), 0.8);

    slider.setMinValue (0.3, juce::sendNotificationSync);

    EXPECT_EQ ((double) node.getProperty (iMin), 0.3);
    EXPECT_EQ ((double) node.getProperty (iMax), 0.8);
    EXPECT_EQ (slider.getMaxValue(), 0.8);
}

TEST_F (ParamSlidersTest, ACopiesAHostileRangeRepaired)
{
    for (const auto& c : HostileRange::all())
    {
        SCOPED_TRACE ("min \"" + c.min.toString() + "\" max \"" + c.max.toString() + "\"");
        c.storeIn (list (iVol).getChild (15));

        page->buttonClicked (&page->volAll);

        for (int pad = 1; pad <= 16; ++pad)
        {
            EXPECT_EQ (SettingsValue::toDouble (list (iVol).getChild (pad - 1).getProperty (iMin)), c.expectedMin);
            EXPECT_EQ (SettingsValue::toDouble (list (iVol).getChild (pad - 1).getProperty (iMax)), c.expectedMax);
        }
    }
}

TEST_F (ParamSlidersTest, HoverLightsOnlyTheSlidersOwnPadAndShowsItsRange)
{
    list (iPan).getChild (2).setProperty (iMin, "0.25", nullptr);

    padDisplay->padButtons[9]->setToggleState (true, juce::dontSendNotification);

    auto& pan3 = sliderFor (1, 3);
    pan3.mouseEnter (mouseEvent (pan3.slider));
    EXPECT_EQ (litPads(), std::vector<int> { 3 });
    EXPECT_EQ (message(), "PAN : 3 - Minimum: 0.250 - Maximum 1.000");

    pan3.mouseExit (mouseEvent (pan3.slider));
    EXPECT_EQ (litPads(), std::vector<int> {});
    EXPECT_EQ (message(), "Ready");

    auto& vol16 = sliderFor (0, 16);
    vol16.mouseEnter (mouseEvent (vol16.slider));
    EXPECT_EQ (litPads(), std::vector<int> { 16 });
    EXPECT_EQ (message(), "VOLUME : 16 - Minimum: 0.000 - Maximum 1.000");
}

TEST_F (ParamSlidersTest, ChangesFromAnotherThreadReachTheSliderOnTheMessageThread)
{
    auto node = list (iVol).getChild (0);
    auto& slider = sliderFor (0, 1).slider;

    std::thread worker ([node]() mutable { node.setProperty (iMin, 0.4, nullptr); });
    worker.join();

    EXPECT_EQ (slider.getMinValue(), 0.0);
    flush();
    EXPECT_EQ (slider.getMinValue(), 0.4);
    EXPECT_EQ (saves(), 0);
}

TEST_F (ParamSlidersTest, AListRebuiltAsAWholeIsFollowedAndWritten)
{
    auto vol = list (iVol);
    vol.removeAllChildren (nullptr);

    for (int k = 0; k < 16; ++k)
        vol.appendChild (juce::ValueTree ("VOL" + juce::String (k), { { iMin, 0.3 }, { iMax, 0.6 } }), nullptr);

    EXPECT_EQ (sliderFor (0, 7).slider.getMinValue(), 0.3);

    sliderFor (0, 7).slider.setMaxValue (0.7, juce::sendNotificationSync);
    EXPECT_EQ (vol.getChild (6).getProperty (iMax), juce::var (0.7));
}

TEST_F (ShellFixture, ParamsPageIsPageOneAndLightsTheSharedDisplay)
{
    auto& main = start();
    main.buttonClicked (&main.paramsButton);

    ASSERT_NE (main.paramSliders, nullptr);
    EXPECT_TRUE (main.paramSliders->isVisible());
    EXPECT_EQ (main.paramSliders->getBounds(), juce::Rectangle<int> (10, 94, 1230, 620));

    auto& slider = *main.paramSliders->banks[1]->sliders[6];
    slider.mouseEnter (mouseEvent (slider.slider));
    EXPECT_TRUE (main.padDisplay->padButtons[6]->getToggleState());

    main.buttonClicked (&main.foldersButton);
    EXPECT_FALSE (main.padDisplay->padButtons[6]->getToggleState());
}
