/*
 * Tests the preset page and its theme colour editor against the fixture's tree. ThemeColours has a
 * button per colour slot and a shared selector. Picking a slot loads its stored colour into the
 * selector, and choosing a colour writes it back as text to the theme tree, which the
 * look-and-feel follows. PresetPanel holds the editor, the file lists, the save-default button and
 * the load-folders toggle.
 */
#include "FileOpsFixture.h"

#include "model/SettingsValue.h"
#include "panels/processing/PresetPanel.h"

class PresetPanelTest : public FileOpsFixture
{
protected:
    int saves() const { return SettingsValue::toInt (root[iSave]); }

    // Picks a slot the way its button does and lets the selector's change arrive.
    void pick (ThemeColours& editor, int slot)
    {
        editor.colourButtons[(size_t) slot]->setToggleState (true, juce::sendNotificationSync);
        flushMessages();
    }

    void choose (ThemeColours& editor, juce::Colour colour)
    {
        // The selector's notification is asynchronous, hence the flush.
        editor.colourSelector->setCurrentColour (colour, juce::sendNotification);
        flushMessages();
    }
};

TEST_F (PresetPanelTest, ThemeEditorWritesTheStoredTextFormAndTheLookAndFeelFollows)
{
    ThemeColours editor (root.getChildWithName (iTheme), lf);
    editor.setSize (305, 595);
    flushMessages();

    EXPECT_EQ (editor.colourButtons[3]->getButtonText(), "FOLDER BACK");
    EXPECT_EQ (colours()["c_mainBackground"].toString(), "ff42464b");

    const auto before = saves();
    pick (editor, 3);
    // Slot 3 holds 38383a, stored with no alpha, so the selector shows it with alpha 0.
    EXPECT_EQ (editor.colourSelector->getCurrentColour(), juce::Colour (0x0038383a));
    // Picking a slot asks for one save.
    EXPECT_EQ (saves(), before + 1);

    choose (editor, juce::Colour (0x0038383b));
    // Colours are stored as hex text without leading zeros, so 0x0038383b becomes 38383b and
    // all-zero black becomes 0.
    EXPECT_EQ (colours()["c_folderBackground"].toString(), "38383b");

    choose (editor, juce::Colour (0x00000000));
    EXPECT_EQ (colours()["c_folderBackground"].toString(), "0");

    // Slot 18 is the table back, which the list box background follows.
    pick (editor, 18);
    choose (editor, juce::Colour (0xff102030));
    EXPECT_EQ (colours()["c_tableBack"].toString(), "ff102030");
    EXPECT_EQ (lf.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff102030));

    // Picking a slot whose colour the selector already shows writes nothing and asks no save.
    colours().setProperty ("c_tableText", "ff102030", nullptr);
    const auto quiet = saves();
    pick (editor, 21);
    EXPECT_EQ (saves(), quiet);
}

TEST_F (PresetPanelTest, SelectorShowsTheChosenSlotOfAThemeLoadedElsewhere)
{
    ThemeColours editor (root.getChildWithName (iTheme), lf);
    editor.setSize (305, 595);
    pick (editor, 3);

    const auto before = saves();
    // A theme change made outside the editor updates the selector for the picked slot, without
    // writing back or asking for a save.
    colours().setProperty ("c_folderBackground", "ff804020", nullptr);
    colours().setProperty ("c_mainBackground", "ff112233", nullptr);
    flushMessages();

    EXPECT_EQ (editor.colourSelector->getCurrentColour(), juce::Colour (0xff804020));
    EXPECT_EQ (colours()["c_folderBackground"].toString(), "ff804020");
    EXPECT_EQ (saves(), before);
}

TEST_F (PresetPanelTest, DummyEditorTextFollowsTheLabelTextColour)
{
    ThemeColours editor (root.getChildWithName (iTheme), lf);
    colours().setProperty ("c_labelText", "ffff0000", nullptr);

    juce::Image image (juce::Image::ARGB, 130, 22, true);
    juce::Graphics g (image);
    editor.dummyEditor.setSize (130, 22);
    editor.dummyEditor.paintEntireComponent (g, true);

    bool foundRed = false;

    // Looks for any strongly red pixel rather than an exact colour, since text edges are blended.
    for (int y = 0; y < image.getHeight() && ! foundRed; ++y)
        for (int x = 0; x < image.getWidth() && ! foundRed; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            foundRed = pixel.getRed() > 180 && pixel.getGreen() < 60 && pixel.getBlue() < 60;
        }

    EXPECT_TRUE (foundRed);
}

TEST_F (PresetPanelTest, PageKeepsItsSizeAndDrivesTheLoadFoldersOption)
{
    PresetPanel panel (root, lf);
    panel.setBounds (10, 94, 1250, 725);

    // The page keeps its own width and height whatever bounds it is given, and only the position
    // is taken.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (10, 94, 1230, 620));
    EXPECT_EQ (panel.presetBox->getBounds(), juce::Rectangle<int> (20, 20, 420, 545));
    EXPECT_EQ (panel.themeEditor->getBounds(), juce::Rectangle<int> (900, 25, 305, 595));
    EXPECT_EQ (panel.themeEditor->colourButtons[23]->getY(), 500);

    const auto before = saves();
    // Clicked once unticked and once ticked. Each click stores the option as a bool and asks for a
    // save.
    panel.buttonClicked (&panel.loadFoldersToggle);
    panel.loadFoldersToggle.setToggleState (true, juce::dontSendNotification);
    panel.buttonClicked (&panel.loadFoldersToggle);
    EXPECT_TRUE (root[iLoadPresetFolders].isBool());
    EXPECT_TRUE ((bool) root[iLoadPresetFolders]);
    EXPECT_EQ (saves(), before + 2);

    // Set as text from outside, "0" unticks the toggle.
    root.setProperty (iLoadPresetFolders, "0", nullptr);
    EXPECT_FALSE (panel.loadFoldersToggle.getToggleState());
}

TEST_F (PresetPanelTest, SaveDefaultWritesTheLivePresetAndListsFollow)
{
    PresetPanel panel (root, lf);
    options().setProperty (iCollectionName, "Mine", nullptr);

    // Writes the live preset, with its collection name, to the default preset file.
    panel.buttonClicked (&panel.saveDefaultButton);
    EXPECT_TRUE (panel.fileOps->defaultPresetFile.loadFileAsString().contains ("liveCollectionName=\"Mine\""));

    // A save through the page's FileOps shows up in its theme list once the queued changes are
    // delivered.
    panel.fileOps->saveToFile (panel.themeFolder.getChildFile ("Mine.blt"), panel.fileOps->themeTree);
    flushMessages();
    flushMessages();
    EXPECT_EQ (panel.themeBox->getNumRows(), 1);
}
