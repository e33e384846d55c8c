#include "FolderFixture.h"

#include "panels/folders/FolderMenu.h"
#include "panels/folders/PadsPanel.h"

namespace
{
    // Alphas are stored in eight bits.
    bool near (float alpha, float expected)
    {
        return std::abs (alpha - expected) < 0.01f;
    }

    class PadsPanelTest : public FolderFixture
    {
    protected:
        void TearDown() override
        {
            page.reset();
            FolderFixture::TearDown();
        }

        PadsPanel& build()
        {
            page = std::make_unique<PadsPanel> (appTree, lf);
            return *page;
        }

        void clickPad (int pad)
        {
            page->padButtons[(size_t) pad - 1]->triggerClick();
            flush();
        }

        // One character per slot: the Enable toggle, then the alpha of its three cells.
        juce::String slotStates() const
        {
            juce::String states;

            for (int i = 0; i < 16; ++i)
            {
                const auto alpha = page->nameCells[(size_t) i]->getAlpha();
                const auto same = alpha == page->countCells[(size_t) i]->getAlpha()
                               && alpha == page->sizeCells[(size_t) i]->getAlpha();
                const auto on = page->enableToggles[(size_t) i]->getToggleState();
                states << (! same ? "?" : (on ? (near (alpha, 1.0f) ? "X" : "x!") : (near (alpha, 0.5f) ? "." : "!")));
            }

            return states;
        }

        // Pads, in the user's numbering, whose button is at full alpha; all others must be at 0.2.
        std::vector<int> servedPads() const
        {
            std::vector<int> pads;

            for (int k = 0; k < 16; ++k)
            {
                const auto alpha = page->padButtons[(size_t) k]->getAlpha();
                EXPECT_TRUE (near (alpha, 1.0f) || near (alpha, 0.2f));

                if (near (alpha, 1.0f))
                    pads.push_back (k + 1);
            }

            return pads;
        }

        std::vector<int> markedPads() const
        {
            std::vector<int> pads;

            for (int k = 0; k < 16; ++k)
                if (page->padIndicators[(size_t) k]->getAlpha() == 1.0f)
                    pads.push_back (k + 1);

            return pads;
        }

        juce::String label (int pad) const
        {
            return SettingsValue::toText (appTree.getChildWithName (iPreset).getChildWithName (iPadLabels)
                                              .getChild (pad - 1).getProperty (iPadVal));
        }

        std::unique_ptr<PadsPanel> page;
    };
}

TEST_F (PadsPanelTest, startsOnPadOneWithTheAlphaRules)
{
    setFlag (2, 0, true);
    setFlag (5, 15, true);
    auto& p = build();

    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 1230, 620));
    EXPECT_EQ (p.currentPad, 0);
    EXPECT_TRUE (p.padButtons[0]->getToggleState());
    EXPECT_EQ (slotStates(), "..X.............");
    EXPECT_EQ (servedPads(), (std::vector<int> { 1, 16 }));
    EXPECT_TRUE (markedPads().empty());

    // Pad 1 bottom left, rows filled upward; each marker and label field under its pad.
    EXPECT_EQ (p.padButtons[0]->getBounds(), juce::Rectangle<int> (20, 456, 100, 95));
    EXPECT_EQ (p.padButtons[4]->getBounds(), juce::Rectangle<int> (20, 314, 100, 95));
    EXPECT_EQ (p.padButtons[15]->getBounds(), juce::Rectangle<int> (380, 30, 100, 95));
    EXPECT_EQ (p.padIndicators[15]->getBounds(), juce::Rectangle<int> (382, 126, 96, 5));
    EXPECT_EQ (p.labelEditors[15]->getBounds(), juce::Rectangle<int> (380, 132, 100, 24));
    EXPECT_EQ (p.nameCells[15]->getBounds(), juce::Rectangle<int> (530, 514, 150, 25));
    EXPECT_EQ (p.fileBox->getBounds(), juce::Rectangle<int> (880, 26, 330, 521));
}

TEST_F (PadsPanelTest, padsAndEnableTogglesShowAndSetTheCurrentPadsCandidates)
{
    setFlag (7, 4, true);
    build();
    const auto savesBefore = saves();

    clickPad (5);
    EXPECT_EQ (page->currentPad, 4);
    EXPECT_FALSE (page->padButtons[0]->getToggleState());
    EXPECT_EQ (slotStates(), ".......X........");
    EXPECT_EQ (saves(), savesBefore);

    page->enableToggles[2]->triggerClick();
    flush();
    EXPECT_TRUE (flag (2, 4));
    EXPECT_EQ (slotStates(), "..X....X........");
    EXPECT_EQ (saves(), savesBefore + 1);

    // "X" clears the current pad only, without a save request.
    setFlag (2, 9, true);
    page->buttonClicked (&page->clearPadButton);
    EXPECT_FALSE (flag (2, 4) || flag (7, 4));
    EXPECT_TRUE (flag (2, 9));
    EXPECT_EQ (slotStates(), "................");
    EXPECT_EQ (servedPads(), (std::vector<int> { 10 }));
    EXPECT_EQ (saves(), savesBefore + 1);
}

TEST_F (PadsPanelTest, flagsChangedElsewhereShowAtOnce)
{
    build();
    setFlag (11, 0, true);
    EXPECT_EQ (slotStates(), "...........X....");
    EXPECT_EQ (servedPads(), (std::vector<int> { 1 }));

    setFlag (11, 0, false);
    EXPECT_EQ (slotStates(), "................");
    EXPECT_TRUE (servedPads().empty());
}

TEST_F (PadsPanelTest, onlyTheTwoClearCodesActAndEveryRequestArrives)
{
    build();

    const auto assignAll = [this]
    {
        for (int slot = 0; slot < 16; ++slot)
            for (int pad = 0; pad < 16; ++pad)
                setFlag (slot, pad, true);
    };

    const auto countFlags = [this]
    {
        int count = 0;

        for (int slot = 0; slot < 16; ++slot)
            for (int pad = 0; pad < 16; ++pad)
                count += flag (slot, pad) ? 1 : 0;

        return count;
    };

    // Twice the same request: both clear.
    for (int round = 0; round < 2; ++round)
    {
        assignAll();
        FolderMenu::sendClear (appTree, 2);
        flush();
        EXPECT_EQ (countFlags(), 0) << "round " << round;
    }

    // The current pad's, for pad 2 and then pad 3.
    assignAll();
    clickPad (2);
    FolderMenu::sendClear (appTree, 1);
    flush();
    clickPad (3);
    FolderMenu::sendClear (appTree, 1);
    flush();
    EXPECT_EQ (countFlags(), 256 - 32);
    EXPECT_FALSE (flag (0, 1) || flag (15, 2));

    // Any other value clears nothing.
    for (const auto* other : { "0", "3", "-1", "x", "" })
    {
        appTree.setProperty (iClear, other, nullptr);
        flush();
    }

    EXPECT_EQ (countFlags(), 256 - 32);
}

TEST_F (PadsPanelTest, hoveringACellMarksItsSlotsPads)
{
    occupy (6, "Kicks");
    setFlag (6, 0, true);
    setFlag (6, 15, true);
    build();
    auto& cell = *page->countCells[6];

    cell.mouseEnter (mouseEvent (*cell.label));
    flush();
    EXPECT_EQ (markedPads(), (std::vector<int> { 1, 16 }));
    EXPECT_EQ (status(), "/samples/Kicks");

    cell.mouseExit (mouseEvent (*cell.label));
    flush();
    EXPECT_TRUE (markedPads().empty());
}

TEST_F (PadsPanelTest, labelFieldsWriteOnReturnAndOnFocusLossAndFollowTheTree)
{
    build();
    auto& field = *page->labelEditors[1];
    const auto savesBefore = saves();

    field.setText ("Snare");
    EXPECT_NE (label (2), "Snare");

    page->textEditorReturnKeyPressed (field);
    EXPECT_EQ (label (2), "Snare");
    EXPECT_EQ (saves(), savesBefore + 1);

    // Escape gives the focus away; the focus loss commits without a save request.
    field.setText ("Rim");
    page->textEditorEscapeKeyPressed (field);
    page->textEditorFocusLost (field);
    EXPECT_EQ (label (2), "Rim");
    EXPECT_EQ (saves(), savesBefore + 1);

    // A label set loaded elsewhere shows at once.
    appTree.getChildWithName (iPreset).getChildWithName (iPadLabels).getChild (1).setProperty (iPadVal, "Clap", nullptr);
    EXPECT_EQ (field.getText(), "Clap");

    // A field whose index was tampered with writes nothing.
    field.getProperties().set (iButtonId, 42);
    field.setText ("Lost");
    page->textEditorReturnKeyPressed (field);
    EXPECT_EQ (label (2), "Clap");
}

TEST_F (PadsPanelTest, labelFieldsTakeTheLabelTextColour)
{
    build();
    appTree.getChildWithName (iTheme).getChildWithName (iColours).setProperty ("c_labelText", "ff123456", nullptr);
    EXPECT_EQ (page->labelEditors[7]->findColour (juce::TextEditor::textColourId), juce::Colour (0xff123456));
}

TEST_F (PadsPanelTest, aDropOnACellFillsThatSlotAndTheNext)
{
    occupy (3, "Kept");
    build();

    page->nameCells[14]->filesDropped ({ makeFolder ("One", { { "a.wav", 1 } }).getFullPathName(),
                                         makeFolder ("Two", { { "a.wav", 1 } }).getFullPathName(),
                                         makeFolder ("Three", { { "a.wav", 1 } }).getFullPathName() }, 0, 0);
    EXPECT_EQ (names(), "- - - Kept - - - - - - - - - - One Two");

    const auto already = root.getChildFile ("One");
    page->sizeCells[3]->filesDropped ({ already.getFullPathName(),
                                        makeFolder ("Four", { { "a.wav", 1 } }).getFullPathName() }, 0, 0);
    EXPECT_EQ (names(), "- - - Kept Four - - - - - - - - - One Two");

    // The cell goes back to the alpha rule after the drop.
    EXPECT_TRUE (near (page->sizeCells[3]->getAlpha(), 0.5f));

    page->sizeCells[5]->filesDropped ({ already.getFullPathName() }, 0, 0);
    EXPECT_EQ (status(), "This Directory is already Loaded");
}

TEST_F (PadsPanelTest, cellsDraggedOntoOtherSlotsMoveFolders)
{
    for (int slot = 0; slot < 6; ++slot)
        occupy (slot, juce::String::charToString ((juce::juce_wchar) ('A' + slot)));

    build();
    const auto savesBefore = saves();
    const auto drop = [this] (int from, int to)
    {
        page->sizeCells[(size_t) to]->itemDropped ({ "PadOverlay", page->nameCells[(size_t) from].get(), {} });
    };

    drop (3, 3);
    EXPECT_EQ (saves(), savesBefore);

    drop (2, 9);
    EXPECT_EQ (names(), "A B - D E F - - - C - - - - - -");

    drop (9, 2);
    drop (2, 5);
    EXPECT_EQ (names(), "A B D E F C - - - - - - - - - -");

    drop (5, 2);
    EXPECT_EQ (names(), "A B C D E F - - - - - - - - - -");
    EXPECT_EQ (saves(), savesBefore + 4);

    page->sizeCells[4]->itemDropped ({ "FolderOptions", page->nameCells[0].get(), {} });
    EXPECT_EQ (names(), "A B C D E F - - - - - - - - - -");
}

TEST_F (PadsPanelTest, theCellMenusClearPadAssignmentsThroughThePage)
{
    build();
    setFlag (4, 6, true);
    setFlag (4, 7, true);
    clickPad (7);

    page->nameCells[0]->action (FolderMenu::clearPadAssignments);
    flush();
    EXPECT_FALSE (flag (4, 6));
    EXPECT_TRUE (flag (4, 7));

    page->nameCells[0]->action (FolderMenu::clearAllPadAssignments);
    flush();
    EXPECT_FALSE (flag (4, 7));
}
