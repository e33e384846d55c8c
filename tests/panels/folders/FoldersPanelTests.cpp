/*
 * Drives FoldersPanel and its FolderOptions rows against the fixture tree by calling their
 * handlers directly. The tests cover start-up counting, drops on the page and on a row, clear all,
 * dragging rows, hover lighting of the shared PadDisplay, pad toggles, the remove button, the menu
 * check, and the status lines for refused and loaded folders. The panel reads and writes the same
 * folders tree that the fixture helpers fill, so labels are checked right after occupy or setFlag.
 * Counts left to the background are awaited with MessagePump::until.
 */
#include "FolderFixture.h"

#include "app/ContextMenu.h"
#include "panels/folders/FolderMenu.h"
#include "panels/folders/FolderSlots.h"
#include "panels/folders/FoldersPanel.h"
#include "panels/folders/LitPads.h"
#include "panels/folders/PadDisplay.h"
#include "support/MessagePump.h"

namespace
{
    class FoldersPanelTest : public FolderFixture
    {
    protected:
        void SetUp() override
        {
            FolderFixture::SetUp();
            // The pad display exists before the panel, which is handed a shared pointer to it and
            // lights its pads on hover and on toggles.
            padDisplay = std::make_shared<PadDisplay> (lf);
        }

        void TearDown() override
        {
            // The panel goes first, then the display it points at, and only then does the fixture
            // delete the temporary folders.
            page.reset();
            padDisplay.reset();
            FolderFixture::TearDown();
        }

        FoldersPanel& build()
        {
            page = std::make_unique<FoldersPanel> (appTree, lf, padDisplay);
            return *page;
        }

        FolderOptions& row (int slot) { return *page->rows[(size_t) slot]; }

        std::vector<int> litPads() const { return ::litPads (*padDisplay); }

        juce::StringArray pathsOf (std::initializer_list<juce::File> folderList) const
        {
            juce::StringArray paths;

            for (const auto& folder : folderList)
                paths.add (folder.getFullPathName());

            return paths;
        }

        std::shared_ptr<PadDisplay> padDisplay;
        std::unique_ptr<FoldersPanel> page;
    };
}

TEST_F (FoldersPanelTest, startCountsTheFoldersAfreshAndTheLabelsFollowTheTree)
{
    const auto toms = makeFolder ("Toms", { { "a.wav", 1000 }, { "deep/b.aif", 2000 } });
    // Slot 4 starts with stale counts, 12 files and 30 bytes, and the folders node with a stale
    // 999; building the panel must replace both with fresh counts.
    occupy (4, "Toms", 12, 30, toms.getFullPathName());
    occupy (5, "Gone", 7, 700);
    folders.setProperty (iWavTotal, "999", nullptr);

    auto& p = build();
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 1230, 620));

    // A missing folder counts nothing at once and says why; the others are counted off the
    // message thread.
    EXPECT_EQ (row (5).totalLabel->text.toString(), "0");
    // Slot 5's /samples/Gone does not exist, so its total is 0 at once and its tooltip says why,
    // while slot 4 keeps the ordinary tooltip.
    EXPECT_TRUE (row (5).totalLabel->getTooltip().contains ("no longer exists"));
    EXPECT_EQ (row (4).totalLabel->getTooltip(), "Total files found in this folder and its sub folders");

    // Slot 4 holds a.wav of 1000 bytes and deep/b.aif of 2000, so the panel total becomes 2 and
    // the storage label shows the description of 3000; the missing slot adds nothing.
    ASSERT_TRUE (MessagePump::until ([&] { return p.totalLabel->text.toString() == "2"; }));
    EXPECT_EQ (row (4).totalLabel->text.toString(), "2");
    EXPECT_EQ (p.storageLabel->text.toString(), juce::File::descriptionOfSizeInBytes (3000));
    EXPECT_EQ (row (4).pathLabel->text.toString(), toms.getFullPathName());
    // Rows start at x 20 and y 50 and are 35 high, so slot 4 sits at y 50 + 140 = 190.
    EXPECT_EQ (row (4).getBounds(), juce::Rectangle<int> (20, 50 + 35 * 4, 1230, 35));

    occupy (4, "Rims", 2, 10);
    // The labels follow tree changes made after the panel was built, with no count run.
    EXPECT_EQ (row (4).pathLabel->text.toString(), "/samples/Rims");
    EXPECT_EQ (row (4).totalLabel->text.toString(), "2");
}

TEST_F (FoldersPanelTest, aSlotPathThatIsNoTextTheFrameworkHoldsCountsAsAMissingFolder)
{
    // A Latin-1 folder name, as a preset or a drop may bring: taken apart as a path, it read
    // past the end of its text.
    const auto path = juce::String::fromUTF8 ("/samples/.\xafix\xc0\xafix\xeb");
    // The slot path comes from raw bytes passed through fromUTF8; building the panel must treat it
    // as a missing folder, with a 0 total and the missing-folder tooltip.
    occupy (3, "Latin", 5, 50, path);

    build();
    EXPECT_EQ (row (3).totalLabel->text.toString(), "0");
    EXPECT_TRUE (row (3).totalLabel->getTooltip().contains ("no longer exists"));

    // Dropping the same path on the page loads nothing into the first empty slot.
    page->filesDropped ({ path }, 10, 10);
    EXPECT_EQ (folders.getChild (0).getProperty (iDirPath).toString(), "");
}

TEST_F (FoldersPanelTest, aDropOnThePageFillsTheEmptySlotsInOrder)
{
    occupy (0, "A");
    occupy (1, "B");
    occupy (3, "D");
    auto& p = build();

    const auto already = makeFolder ("Loaded", { { "a.wav", 1 } });
    // Slot 15 gets only a path, so names() shows it as empty, yet it counts as taken both for the
    // duplicate check and when free slots are sought.
    folders.getChild (15).setProperty (iDirPath, already.getFullPathName(), nullptr);
    const auto savesBefore = saves();

    p.filesDropped (pathsOf ({ makeFolder ("One", { { "a.wav", 1 } }), already,
                               makeFolder ("NoAudio", { { "sub/a.wav", 1 } }),
                               makeFolder ("Two", { { "a.wav", 1 } }), makeFolder ("Three", { { "a.aif", 1 } }) }),
                    10, 10);

    // One, Two and Three fill the empty slots 2, 4 and 5 in drop order. Loaded is already in slot
    // 15, and NoAudio has audio only in a sub folder, so both are skipped, and the three loads
    // give three saves.
    EXPECT_EQ (names(), "A B One D Two Three - - - - - - - - - -");
    EXPECT_EQ (saves(), savesBefore + 3);

    // More folders than free slots: the surplus is ignored.
    juce::StringArray many;

    for (int i = 0; i < 12; ++i)
        many.add (makeFolder ("More" + juce::String (i), { { "a.wav", 1 } }).getFullPathName());

    p.filesDropped (many, 10, 10);
    // The free slots are 6 to 14, nine of them, so More0 to More8 load and More9 to More11 are
    // dropped.
    EXPECT_EQ (names(), "A B One D Two Three More0 More1 More2 More3 More4 More5 More6 More7 More8 -");
}

TEST_F (FoldersPanelTest, aDropOnARowLoadsOnlyTheFirstItemAndAlwaysAsksForASave)
{
    occupy (5, "Old");
    build();
    const auto savesBefore = saves();

    // A row drop takes only the first path: First replaces Old in slot 5 and Second is ignored.
    row (5).filesDropped (pathsOf ({ makeFolder ("First", { { "a.wav", 1 } }), makeFolder ("Second", { { "a.wav", 1 } }) }), 0, 0);
    EXPECT_EQ (names(), "- - - - - First - - - - - - - - - -");

    row (6).filesDropped (pathsOf ({ makeFolder ("Empty", {}) }), 0, 0);
    EXPECT_TRUE (status().startsWith ("Not loaded: Empty"));

    row (7).filesDropped (pathsOf ({ root.getChildFile ("First") }), 0, 0);
    // First now sits in slot 5, so dropping it on row 7 is refused as a duplicate.
    EXPECT_EQ (status(), "This Directory is already loaded");
    EXPECT_EQ (names(), "- - - - - First - - - - - - - - - -");
    // Only one folder loaded, yet each of the three row drops asked for a save.
    EXPECT_EQ (saves(), savesBefore + 3);
}

TEST_F (FoldersPanelTest, clearAllEmptiesEverySlotWithoutASave)
{
    occupy (2, "A", 3, 100);
    occupy (9, "B", 4, 100);
    setFlag (9, 3, true);
    auto& p = build();
    const auto savesBefore = saves();

    // Clear all empties every slot and zeroes both page labels, but asks for no save, and slot 9's
    // pad flag survives.
    p.buttonClicked (&p.clearAllButton);

    EXPECT_EQ (names(), "- - - - - - - - - - - - - - - -");
    EXPECT_EQ (p.totalLabel->text.toString(), "0");
    EXPECT_EQ (p.storageLabel->text.toString(), juce::File::descriptionOfSizeInBytes (0));
    EXPECT_TRUE (flag (9, 3));
    EXPECT_EQ (saves(), savesBefore);
}

TEST_F (FoldersPanelTest, rowsDraggedOntoRowsMoveFoldersAndIgnoreForeignSources)
{
    for (int slot = 0; slot < 8; ++slot)
        occupy (slot, juce::String::charToString ((juce::juce_wchar) ('A' + slot)));

    build();
    const auto savesBefore = saves();

    // Dropping row 2 on row 7 is a shifting move from slot 2 to slot 7, and the reverse drop puts
    // C back; each accepted drop asks for one save.
    row (7).itemDropped ({ "FolderOptions", &row (2), {} });
    EXPECT_EQ (names(), "A B D E F G H C - - - - - - - -");

    row (2).itemDropped ({ "FolderOptions", &row (7), {} });
    EXPECT_EQ (names(), "A B C D E F G H - - - - - - - -");
    EXPECT_EQ (saves(), savesBefore + 2);

    // Another description, or a source that is not a row, moves nothing.
    juce::Component stranger;
    // Only a drag described as "FolderOptions" whose source is one of the rows moves anything.
    row (2).itemDropped ({ "PadOverlay", &row (7), {} });
    row (2).itemDropped ({ "FolderOptions", &stranger, {} });
    row (2).itemDropped ({ "FolderOptions", nullptr, {} });
    EXPECT_EQ (names(), "A B C D E F G H - - - - - - - -");
    EXPECT_EQ (saves(), savesBefore + 2);
}

TEST_F (FoldersPanelTest, hoveringLightsTheSlotsPadsAndShowsItsPath)
{
    occupy (2, "Claps");
    setFlag (2, 0, true);
    setFlag (2, 3, true);
    setFlag (2, 15, true);
    build();

    // Slot 2's flags on pads 0, 3 and 15 light pads 1, 4 and 16 in the user's numbering, and
    // hovering posts the slot's path as the status.
    row (2).mouseEnter (mouseEvent (row (2)));
    EXPECT_EQ (litPads(), (std::vector<int> { 1, 4, 16 }));
    EXPECT_EQ (status(), "/samples/Claps");
    EXPECT_TRUE (row (2).hovered);

    // Pad 1 is the display's bottom-left pad, pad 16 its top-right.
    EXPECT_EQ (padDisplay->padButtons[0]->getPosition(), juce::Point<int> (7, 58));
    EXPECT_EQ (padDisplay->padButtons[15]->getPosition(), juce::Point<int> (58, 7));

    // Leaving unlights every pad but keeps the path as the status.
    row (2).mouseExit (mouseEvent (row (2)));
    EXPECT_TRUE (litPads().empty());
    EXPECT_EQ (status(), "/samples/Claps");

    // An empty slot posts nothing but still shows its flags, which survive a removal.
    lf.sendMessage ("before");
    // The "before" message marks the status, so the test can see that hovering an emptied slot
    // posts nothing; the flags, kept through the removal, still light.
    row (2).action (FolderMenu::removeFolder);
    row (2).mouseEnter (mouseEvent (row (2)));
    EXPECT_EQ (status(), "before");
    EXPECT_EQ (litPads(), (std::vector<int> { 1, 4, 16 }));
}

TEST_F (FoldersPanelTest, aPadToggleWritesItsFlagLightsThePadAndAsksForASave)
{
    build();
    auto& toggle = *row (2).padToggles[11];
    // Toggle index 11 of row 2 is offered to the user as pad 12 of folder 3, both counted from 1.
    EXPECT_EQ (toggle.getTooltip(), "Assign folder 3 as a candidate for Pad 12");
    const auto savesBefore = saves();

    // JUCE's triggerClick delivers the click asynchronously, so flush runs the message loop before
    // the flag, the lit pad and the save request are checked.
    toggle.triggerClick();
    flush();

    EXPECT_TRUE (flag (2, 11));
    EXPECT_EQ (litPads(), (std::vector<int> { 12 }));
    EXPECT_EQ (saves(), savesBefore + 1);

    // A flag set elsewhere shows on the toggle.
    setFlag (2, 11, false);
    // The toggle follows flags written to the tree by others.
    EXPECT_FALSE (toggle.getToggleState());

    // A toggle whose index was tampered with writes nothing.
    toggle.getProperties().set (iButtonId, 16);
    // iButtonId 16 lies past the last pad index, 15, so the click writes no flag and asks for no
    // save.
    toggle.triggerClick();
    flush();
    EXPECT_EQ (saves(), savesBefore + 1);
}

TEST_F (FoldersPanelTest, theRemoveButtonEmptiesTheRowAndRecounts)
{
    occupy (3, "Perc", 5, 500, makeFolder ("Perc", { { "a.wav", 1 } }).getFullPathName());
    occupy (4, "Fx", 6, 600, makeFolder ("Fx", { { "a.wav", 1 }, { "b.wav", 1 } }).getFullPathName());
    setFlag (3, 2, true);
    auto& p = build();
    // Perc and Fx were given 5 and 6 files, but the panel recounts them to 1 and 2, a total of 3.
    ASSERT_TRUE (MessagePump::until ([&] { return p.totalLabel->text.toString() == "3"; }));
    const auto savesBefore = saves();

    // Removing slot 3 leaves Fx's 2 files as the total, keeps pad toggle 2 on and asks for one
    // save.
    row (3).buttonClicked (&row (3).removeButton);

    EXPECT_TRUE (row (3).pathLabel->text.toString().isEmpty());
    EXPECT_EQ (p.totalLabel->text.toString(), "2");
    EXPECT_TRUE (row (3).padToggles[2]->getToggleState());
    EXPECT_EQ (saves(), savesBefore + 1);
}

TEST_F (FoldersPanelTest, theMenuOpensFromTheEventsOwnModifiers)
{
    build();
    // isRequest decides from the event's own modifiers: a right button is a menu request, a left
    // button is not.
    EXPECT_TRUE (ContextMenu::isRequest (mouseEvent (row (0), juce::ModifierKeys::rightButtonModifier)));
    EXPECT_FALSE (ContextMenu::isRequest (mouseEvent (row (0), juce::ModifierKeys::leftButtonModifier)));
}

TEST_F (FoldersPanelTest, foldersRefusedTogetherAreNamedInOneLine)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> dropped;
        juce::String expectedStatus;
    };

    auto& p = build();
    makeFolder ("Snares", { { "notes.txt", 1 } });
    makeFolder ("Claps", { { "a.aiff", 1 } });
    makeFolder ("Nested", { { "sub/a.wav", 1 } });
    makeFolder ("Deeper", { { "sub/a.aif", 1 } });
    makeFolder ("Kicks", { { "a.wav", 1 } });
    ASSERT_TRUE (root.getChildFile ("kick.wav").replaceWithText ("x"));

    const auto noAudio = juce::String ("no .wav or .aif file directly inside");

    // A single refused folder is named in a sentence with "holds". Two folders refused for the
    // same reason share one "name, name: reason" entry, and a load beside a refusal reports only
    // the refusal. In "every reason" the groups do not follow the drop order: Nested was dropped
    // first, yet Snares leads, followed by the sub-folder group, the plain file, and Kicks, which
    // was loaded in the third case.
    const Case cases[] = {
        { "one refused keeps its sentence", { "Snares" }, "Not loaded: Snares holds " + noAudio },
        { "two without audio", { "Snares", "Claps" }, "Not loaded: Snares, Claps: " + noAudio },
        { "one loads, one refused", { "Kicks", "Claps" }, "Not loaded: Claps holds " + noAudio },
        { "every reason",
          { "Nested", "Snares", "kick.wav", "Kicks", "Deeper" },
          "Not loaded: Snares: " + noAudio + "; Nested, Deeper: " + noAudio
              + " (their audio files are in sub folders: drop those instead); kick.wav: not a folder; Kicks: already loaded" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray paths;

        for (const auto& name : c.dropped)
            paths.add (root.getChildFile (name).getFullPathName());

        // Every case drops onto the same panel, so earlier loads stay.
        p.filesDropped (paths, 10, 10);
        EXPECT_EQ (status(), c.expectedStatus);
    }

    // Across all the cases, only Kicks loaded, into the first free slot.
    EXPECT_EQ (names(), "Kicks - - - - - - - - - - - - - - -");
}

TEST_F (FoldersPanelTest, theLoadMessageFollowsCountsThatEndAfterIt)
{
    auto& p = build();
    const auto big = makeFolder ("Big", { { "a.wav", 3000 }, { "sub/b.wav", 4000 } });
    const auto small = makeFolder ("Small", { { "a.wav", 100 } });

    // The big folder is left to the background counter, as one too large to count at once.
    auto bigSlot = folders.getChild (0);
    bigSlot.setProperty (iDirPath, big.getFullPathName(), nullptr);
    // The big folder's count is left running in the background while the small folder loads
    // through row 1.
    ASSERT_FALSE (FolderSlots::measure (bigSlot, big, 0.0));

    ASSERT_TRUE (row (1).addDirectory (small));
    const auto smallSize = juce::File::descriptionOfSizeInBytes (100);
    const auto expected = [&] (juce::int64 all)
    {
        return "Folder loaded, total Sample size = " + smallSize + " (all folders: "
             + juce::File::descriptionOfSizeInBytes (all) + ")";
    };

    // Big holds 3000 + 4000 bytes and Small 100, so once Big's count ends the message must show
    // 7100, although it was posted before then.
    ASSERT_TRUE (MessagePump::until ([&] { return status() == expected (7100); })) << status();
    EXPECT_EQ (p.storageLabel->text.toString(), juce::File::descriptionOfSizeInBytes (7100));

    // A folder still counting says so, and its sizes follow when the count ends.
    const auto later = makeFolder ("Later", { { "a.wav", 50 } });
    auto laterSlot = folders.getChild (2);
    laterSlot.setProperty (iDirPath, later.getFullPathName(), nullptr);
    // sendFollowing has the look-and-feel show what this function returns. While slot 2 is still
    // counting it reads "counting its samples", and once the count ends, 7100 + 50 gives 7150.
    lf.sendFollowing ([this, path = later.getFullPathName()] { return FolderSlots::loadedMessage (folders, path); });
    ASSERT_FALSE (FolderSlots::measure (laterSlot, later, 0.0));
    EXPECT_EQ (status(), "Folder loaded, counting its samples");
    ASSERT_TRUE (MessagePump::until ([&] { return status().contains ("(all folders: " + juce::File::descriptionOfSizeInBytes (7150) + ")"); }))
        << status();

    // Any other message ends the following.
    lf.sendMessage ("Settings Saved");
    // A plain message ends the following, so after the removal and the delivered notifications,
    // "Settings Saved" must still be shown.
    row (2).removeFolder();
    MessagePump::flush();
    EXPECT_EQ (status(), "Settings Saved");
}
