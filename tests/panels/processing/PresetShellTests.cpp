/*
 * Starts the main window through the shell fixture and checks that a first start applies the
 * default preset, that a restart keeps edited values until DEFAULT restores them, and that showing
 * the presets page rescans the preset folder.
 */
#include "gui/ShellFixture.h"

#include "model/staticIDs.h"

namespace
{
    juce::ValueTree pan0 (MainComponent& mc)
    {
        return mc.panTree.getChild (0);
    }
}

TEST_F (ShellFixture, FirstStartLoadsTheDefaultPresetAndDefaultRestoresIt)
{
    auto& mc = start();
    // A first start fills the first pan row from the default preset.
    EXPECT_EQ (pan0 (mc)[iMax].toString(), "0.5660000000000001");

    pan0 (mc).setProperty (iMax, 0.9, nullptr);
    mc.optionsTree.setProperty (iCollectionName, "Other", nullptr);
    stop();

    // Not a first start: the stored values stay until DEFAULT is pressed.
    auto& again = start();
    EXPECT_EQ (pan0 (again)[iMax].toString(), "0.9");

    again.buttonClicked (&again.defaultButton);
    EXPECT_EQ (pan0 (again)[iMax].toString(), "0.5660000000000001");
    EXPECT_EQ (again.optionsTree[iCollectionName].toString(), "Beatloom");
    // The status text arrives through the message queue, so it is read only after the flush.
    flushMessages();
    EXPECT_EQ (status(), "Preset Default.blp has been loaded!");
}

TEST_F (ShellFixture, ShowingThePresetsPageListsThePresetsAgain)
{
    auto& mc = start();
    auto& box = *mc.presetPanel->presetBox;
    const auto before = box.getNumRows();

    appData().getChildFile ("Presets/Copied In.blp").replaceWithText ("<PRESET/>");
    // A file added on disk is not listed until the page is shown again.
    EXPECT_EQ (box.getNumRows(), before);

    mc.buttonClicked (&mc.presetsButton);
    EXPECT_TRUE (mc.presetPanel->isVisible());
    EXPECT_EQ (box.getNumRows(), before + 1);
}
