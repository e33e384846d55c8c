/*
 * Tests a themed logo component and a tooltip window. The logo loads "Logo.svg" from the Resources
 * folder under the app-data folder and recolours the picture from the theme's "c_labelText2"
 * colour. Each NuImageLogo test writes a picture into a temporary home, builds the config tree and
 * look-and-feel, creates the logo, then edits colours in the tree and checks pixels of a snapshot.
 * ToolTipSwitch tests call getTipFor directly on a ToolTipControl, which needs no display, and
 * compare it with juce::TooltipWindow under held buttons and modal state.
 */
#include "app/MasterLf.h"
#include "app/ToolTipControl.h"
#include "app/nuImage.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
    // Left half black (the part that follows the theme), right half red.
    const char* const twoHalvesSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50">)"
        R"(<rect x="0" y="0" width="50" height="50" fill="#000000"/>)"
        R"(<rect x="50" y="0" width="50" height="50" fill="#ff0000"/>)"
        R"(</svg>)";

    // Alpha byte ff in each, so they equal pixels the picture covers fully; operator== compares
    // all four channels.
    const juce::Colour red { 0xffff0000 }, green { 0xff00ff00 }, blue { 0xff0000ff };

    // True when every pixel has zero alpha, meaning nothing was drawn; a zero-sized image has no
    // pixels and also counts as empty.
    bool isEmpty (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    // Exact ARGB match on any one pixel; antialiased edge pixels that blend two colours do not
    // count.
    bool contains (const juce::Image& image, juce::Colour colour)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    return true;

        return false;
    }
}

class NuImageLogo : public ::testing::Test
{
protected:
    // The tree is filled by checkAndBuildConfig before the theme's colours child is looked up, and
    // lf is initialised from the complete tree. colours is a ValueTree handle sharing the tree's
    // data, so setColour later changes the very tree the logo was built from.
    NuImageLogo()
    {
        TreeValidate::checkAndBuildConfig (tree, {});
        colours = tree.getChildWithName (iTheme).getChildWithName (iColours);
        lf.init (tree);
    }

    // ASSERT_ in a void helper only returns from the helper; the calling test goes on and fails
    // later on the missing picture.
    void writeLogo (const juce::String& content)
    {
        auto file = resources().getChildFile ("Logo.svg");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (content));
    }

    // Under the temporary home's app-data folder, which is where the logo looks for its picture.
    juce::File resources() const   { return home.getAppData().getChildFile ("Resources"); }

    std::unique_ptr<nuImage> makeLogo (int width = 200, int height = 100)
    {
        // The picture is read at construction, so writeLogo and the first setColour must come
        // before makeLogo for the logo to start in that colour.
        auto logo = std::make_unique<nuImage> (lf, tree, "Beatloom", "Logo.svg");
        logo->setSize (width, height);
        return logo;
    }

    static juce::Image snapshot (nuImage& logo)
    {
        // Scale 1 over the local bounds makes snapshot pixel coordinates equal component
        // coordinates; true includes child components, and the drawable is a child of the logo.
        return logo.createComponentSnapshot (logo.getLocalBounds(), true, 1.0f);
    }

    void setColour (const char* property, juce::Colour colour)
    {
        colours.setProperty (property, colour.toString(), nullptr);
    }

    // Members are built in this order and destroyed in reverse: the temporary home exists before
    // anything reads it, and the GUI initialiser outlives the look-and-feel.
    TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::ValueTree tree;
    juce::ValueTree colours;
    MasterLf lf;
};

// The 100x50 picture is drawn into 200x100, scale 2, so (50,50) maps to picture x 25 in the black
// half and (150,50) to x 75 in the red half.
TEST_F (NuImageLogo, FirstRecolouringTurnsBlackIntoThemeColourNine)
{
    writeLogo (twoHalvesSvg);
    setColour ("c_labelText2", green);

    auto logo = makeLogo();
    ASSERT_NE (logo->getDrawable(), nullptr);
    EXPECT_EQ (logo->getLastColour(), green);

    const auto image = snapshot (*logo);
    EXPECT_EQ (image.getPixelAt (50, 50), green);
    EXPECT_EQ (image.getPixelAt (150, 50), red);
}

// The logo repaints only the pixels that are still in its last colour. Step two turns the blue
// left half red, so both halves then match the theme and move together. Step four repeats blue and
// changes nothing.
TEST_F (NuImageLogo, ThemeChangesRecolourExactlyThePartsInTheLastColour)
{
    writeLogo (twoHalvesSvg);
    setColour ("c_labelText2", green);
    auto logo = makeLogo();

    struct Step { juce::Colour themeColour; juce::Colour left; juce::Colour right; };

    // Taking the other part's colour merges the two: from then on both follow the theme.
    const Step steps[] =
    {
        { blue, blue, red },
        { red,  red,  red },
        { blue, blue, blue },
        { blue, blue, blue },
    };

    for (const auto& step : steps)
    {
        setColour ("c_labelText2", step.themeColour);
        const auto image = snapshot (*logo);

        EXPECT_EQ (image.getPixelAt (50, 50), step.left);
        EXPECT_EQ (image.getPixelAt (150, 50), step.right);
        EXPECT_EQ (logo->getLastColour(), step.themeColour);
    }
}

// Changing other colours or the theme name must not touch the picture.
TEST_F (NuImageLogo, OtherThemeColoursLeaveThePictureAlone)
{
    writeLogo (twoHalvesSvg);
    setColour ("c_labelText2", green);
    auto logo = makeLogo();

    setColour ("c_border", red);
    setColour ("c_labelText", blue);
    tree.getChildWithName (iTheme).setProperty ("name", "Dark", nullptr);

    const auto image = snapshot (*logo);
    EXPECT_EQ (image.getPixelAt (50, 50), green);
    EXPECT_EQ (image.getPixelAt (150, 50), red);
}

// 220x60 scales x by 2.2 and y by 1.2, so the halves meet at x 110: 108 is still green, 111
// already red, and y 59 is the last row. At 40x200 they meet at x 20.
TEST_F (NuImageLogo, PictureIsStretchedOntoTheWholeComponent)
{
    writeLogo (twoHalvesSvg);
    setColour ("c_labelText2", green);
    auto logo = makeLogo (220, 60);

    const auto image = snapshot (*logo);
    EXPECT_EQ (image.getPixelAt (1, 1), green);
    EXPECT_EQ (image.getPixelAt (108, 59), green);
    EXPECT_EQ (image.getPixelAt (111, 0), red);
    EXPECT_EQ (image.getPixelAt (218, 58), red);

    logo->setSize (40, 200);
    const auto tall = snapshot (*logo);
    EXPECT_EQ (tall.getPixelAt (1, 198), green);
    EXPECT_EQ (tall.getPixelAt (38, 1), red);
}

TEST_F (NuImageLogo, InstalledLogoFollowsTheTheme)
{
    // The shipped logo comes from a folder given at build time; its layout is not known here, so
    // only whether the colours appear is checked.
    const juce::File installed (juce::String (BEATLOOM_RESOURCES_DIR) + "/Resources/Logo.svg");
    ASSERT_TRUE (installed.existsAsFile());
    writeLogo (installed.loadFileAsString());

    setColour ("c_labelText2", green);
    auto logo = makeLogo (220, 60);

    ASSERT_NE (logo->getDrawable(), nullptr);
    EXPECT_TRUE (contains (snapshot (*logo), green));

    setColour ("c_labelText2", blue);
    const auto image = snapshot (*logo);
    EXPECT_TRUE (contains (image, blue));
    EXPECT_FALSE (contains (image, green));
}

TEST_F (NuImageLogo, UnusableFileGivesNoPictureAndNoFault)
{
    struct Row { const char* name; const char* content; };

    const Row rows[] =
    {
        { "missing",       nullptr },
        { "empty",         "" },
        { "malformed",     "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect" },
        { "not svg",       "<html><body/></html>" },
        { "entity bomb",   "<!DOCTYPE svg [<!ENTITY a \"aaaa\">]><svg>&a;</svg>" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Clears the previous row's file so each row sees only its own content; the "missing" row
        // then writes nothing.
        resources().deleteRecursively();

        if (row.content != nullptr)
            writeLogo (row.content);

        auto logo = makeLogo (220, 60);

        EXPECT_EQ (logo->getDrawable(), nullptr);
        EXPECT_EQ (logo->getNumChildComponents(), 0);

        // Without a picture, colour changes and resizes, zero size included, must still be
        // handled: the last colour follows the theme and nothing is drawn.
        setColour ("c_labelText2", blue);
        logo->setSize (100, 30);
        logo->setSize (0, 0);
        logo->setSize (220, 60);

        EXPECT_EQ (logo->getLastColour(), blue);
        EXPECT_TRUE (isEmpty (snapshot (*logo)));

        // Back to green so the next row's switch to blue is a real change.
        setColour ("c_labelText2", green);
    }
}

// At zero size the drawable is still made and attached; it only needs bounds to show up once the
// component grows.
TEST_F (NuImageLogo, ZeroSizeKeepsThePictureUntilItGetsRoom)
{
    writeLogo (twoHalvesSvg);
    setColour ("c_labelText2", green);
    auto logo = makeLogo (0, 0);

    ASSERT_NE (logo->getDrawable(), nullptr);
    EXPECT_EQ (logo->getDrawable()->getParentComponent(), logo.get());

    logo->setSize (200, 100);
    EXPECT_EQ (snapshot (*logo).getPixelAt (150, 50), red);
}

//==============================================================================
class ToolTipSwitch : public ::testing::Test
{
protected:
    // currentModifiers is static and shared by the whole process, so a held button set by a test
    // is cleared before the next one.
    ~ToolTipSwitch() override
    {
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::ScopedJuceInitialiser_GUI gui;
};

// About 400 ms of message loop lets the timer fire several times.
TEST_F (ToolTipSwitch, BuildsAndTicksWithoutADisplay)
{
    auto tip = std::make_unique<ToolTipControl>();

    EXPECT_TRUE (tip->tipsEnabled);
    EXPECT_EQ (tip->getParentComponent(), nullptr);
    EXPECT_FALSE (tip->isVisible());

    // Let its timer run a few times: nothing lies under the mouse, so nothing is shown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    EXPECT_FALSE (tip->isVisible());
    EXPECT_FALSE (tip->isOnDesktop());
    tip.reset();
}

TEST_F (ToolTipSwitch, FlagGatesEveryTip)
{
    ToolTipControl tip;

    juce::TextButton button;
    button.setTooltip ("Open the PDF Manual");
    juce::Component plain;

    EXPECT_EQ (tip.getTipFor (button), "Open the PDF Manual");
    EXPECT_EQ (tip.getTipFor (plain), "");

    tip.tipsEnabled = false;
    EXPECT_EQ (tip.getTipFor (button), "");

    tip.tipsEnabled = true;
    EXPECT_EQ (tip.getTipFor (button), "Open the PDF Manual");
}

TEST_F (ToolTipSwitch, TipsAlsoWhileAMouseButtonIsHeld)
{
    ToolTipControl tip;
    juce::TextButton button;
    button.setTooltip ("tip");

    // Simulates a held left button: this control still gives the tip, while a juce::TooltipWindow
    // gives none for the same button.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    EXPECT_EQ (tip.getTipFor (button), "tip");

    juce::TooltipWindow framework (nullptr, 700);
    EXPECT_EQ (framework.getTipFor (button), "");
}

TEST_F (ToolTipSwitch, ModalComponentBlocksTipsOutsideIt)
{
    ToolTipControl tip;

    juce::Component dialog;
    juce::TextButton inside, outside;
    inside.setTooltip ("inside");
    outside.setTooltip ("outside");
    dialog.addAndMakeVisible (inside);

    // Modal without taking focus; a tip is given only for components inside the dialog.
    dialog.enterModalState (false);

    EXPECT_EQ (tip.getTipFor (inside), "inside");
    EXPECT_EQ (tip.getTipFor (outside), "");

    dialog.exitModalState (0);
    // Gives the message loop a moment after leaving modal state before the outside button is
    // checked again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (tip.getTipFor (outside), "outside");
}
