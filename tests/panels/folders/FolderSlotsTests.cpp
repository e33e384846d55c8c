/*
 * Exercises the slot model behind the folders page: FolderSlots loads a folder into a child node
 * of the folders tree, measures its audio files and bytes either at once or through the shared
 * SlotCounter, recounts the folders-wide totals, and moves or clears slots. CountBytes sums and
 * compares across slots, and FolderMenu::perform applies menu ids to the app tree. Every test
 * starts from FolderFixture's freshly built tree: occupy writes slot properties straight into it,
 * and status and saves read the message and save properties that the code under test writes.
 * Background counts are awaited with MessagePump::until before their results are checked.
 */
#include "FolderFixture.h"

#include "app/DesktopOpener.h"
#include "panels/folders/CountBytes.h"
#include "panels/folders/FolderMenu.h"
#include "panels/folders/FolderSlots.h"
#include "panels/folders/SlotCounter.h"
#include "support/MessagePump.h"

namespace
{
    using Result = FolderSlots::LoadResult;

    class FolderSlotsTest : public FolderFixture
    {
    protected:
        Result load (int slot, const juce::File& folder)
        {
            return FolderSlots::load (folders, slot, folder, lf);
        }

        void perform (int id, int slot)
        {
            FolderMenu::perform (id, appTree, slot, lf, opener);
        }

        DesktopOpener opener;
        // JUCE keeps one SlotCounter alive while any SharedResourcePointer to it exists; holding
        // one here lets the test ask isCounting about slots it handed to measure.
        juce::SharedResourcePointer<SlotCounter> slotCounter;
    };
}

TEST_F (FolderSlotsTest, loadCountsAndSizesTheWholeTreeAsARunScansIt)
{
    // Letter case is ignored, ".aiff" counts once the gate is open, "._" companions and other
    // files are neither counted nor sized.
    const auto folder = makeFolder ("Kicks", { { "a.wav", 100 }, { "B.WAV", 200 }, { "c.Aif", 300 }, { "d.aiff", 400 },
                                               { "._a.wav", 4096 }, { "notes.txt", 5000 },
                                               { "sub/e.wav", 1000 }, { "sub/deeper/F.AIFF", 2000 }, { "sub/._e.wav", 4096 } });

    // a.wav lies directly inside, so this folder passes the gate that the .aiff-only and nested
    // folders in theAudioGateRefusesAndSaysWhy fail.
    ASSERT_EQ (load (3, folder), Result::loaded);

    EXPECT_EQ (slotText (3, iDirPath), folder.getFullPathName());
    EXPECT_EQ (slotText (3, iDirName), "Kicks");
    // Six files count: a.wav, B.WAV, c.Aif, d.aiff, sub/e.wav and sub/deeper/F.AIFF. Their sizes,
    // 100 + 200 + 300 + 400 + 1000 + 2000, give the 4000 bytes checked next, while the two
    // 4096-byte "._" files and the 5000-byte notes.txt add nothing.
    EXPECT_EQ (SettingsValue::toInt (folders.getChild (3).getProperty (iWavTotal)), 6);
    EXPECT_EQ (SettingsValue::toInt64 (folders.getChild (3).getProperty (iBytes)), 4000);
    EXPECT_EQ (slotText (3, iBytesDisplay), juce::File::descriptionOfSizeInBytes (4000));
    EXPECT_TRUE (status().startsWith ("Folder loaded, total Sample size = "));
    EXPECT_TRUE (status().contains (juce::File::descriptionOfSizeInBytes (4000)));
}

TEST_F (FolderSlotsTest, loadRecountsTheTotalsOfAllSlots)
{
    occupy (0, "Old", 7, 5000);
    // The recount must reread every slot rather than add to a running total. Slot 0 brings 7 files
    // and 5000 bytes, and the new folder 2 files and 300 + 700 bytes, so the folders node holds 9
    // and the description of 6000.
    ASSERT_EQ (load (1, makeFolder ("New", { { "a.wav", 300 }, { "b.wav", 700 } })), Result::loaded);

    EXPECT_EQ (SettingsValue::toInt64 (folders.getProperty (iWavTotal)), 9);
    EXPECT_EQ (SettingsValue::toText (folders.getProperty (iBytesDisplay)), juce::File::descriptionOfSizeInBytes (6000));
}

TEST_F (FolderSlotsTest, aMissingFolderCountsNothing)
{
    occupy (0, "Gone", 5, 5000);
    occupy (1, "Other", 7, 100);

    // The path /samples/Gone made by occupy does not exist, so measure finishes at once and
    // returns true, zeroing the stale 5 files and 5000 bytes instead of keeping them.
    EXPECT_TRUE (FolderSlots::measure (folders.getChild (0), juce::File (slotText (0, iDirPath))));
    FolderSlots::recount (folders);

    EXPECT_EQ (slotText (0, iWavTotal), "0");
    EXPECT_EQ (slotText (0, iBytes), "0");
    EXPECT_EQ (slotText (0, iBytesDisplay), juce::File::descriptionOfSizeInBytes (0));
    // After the recount, only slot 1's 7 files remain in the folders total.
    EXPECT_EQ (SettingsValue::toInt64 (folders.getProperty (iWavTotal)), 7);
}

TEST_F (FolderSlotsTest, aCountLeftToTheCounterReachesItsSlotUnlessTheSlotChanged)
{
    const auto big = makeFolder ("Big", { { "a.wav", 10 }, { "sub/b.wav", 20 } });
    const auto other = makeFolder ("Other", { { "c.wav", 5 } });

    auto node = folders.getChild (5);
    node.setProperty (iDirPath, big.getFullPathName(), nullptr);
    // With 0.0 as its last argument, measure does not count itself: it returns false, shows
    // countingText in the slot and leaves the folder to the counter.
    EXPECT_FALSE (FolderSlots::measure (node, big, 0.0));
    EXPECT_EQ (slotText (5, iBytesDisplay), FolderSlots::countingText);
    EXPECT_TRUE (slotCounter->isCounting (node));

    // Once the counter is done, the slot holds 2 files and 10 + 20 bytes, and the folders total
    // has been recounted from them.
    ASSERT_TRUE (MessagePump::until ([&] { return ! slotCounter->isCounting (node); }));
    EXPECT_EQ (slotText (5, iWavTotal), "2");
    EXPECT_EQ (slotText (5, iBytes), "30");
    EXPECT_EQ (SettingsValue::toInt64 (folders.getProperty (iWavTotal)), 2);

    // A later folder in the slot wins over a count still under way for the old one.
    EXPECT_FALSE (FolderSlots::measure (node, big, 0.0));
    // The path changes before the second measure, so the slot must end with Other's 1 file and 5
    // bytes, not the 2 files and 30 bytes of the count still under way for Big.
    node.setProperty (iDirPath, other.getFullPathName(), nullptr);
    EXPECT_FALSE (FolderSlots::measure (node, other, 0.0));
    ASSERT_TRUE (MessagePump::until ([&] { return ! slotCounter->isCounting (node); }));
    EXPECT_EQ (slotText (5, iWavTotal), "1");
    EXPECT_EQ (slotText (5, iBytes), "5");
}

TEST_F (FolderSlotsTest, theAudioGateRefusesAndSaysWhy)
{
    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<const char*, int>> files;
        const char* expectedStatus;
    };

    // Each folder here has audio somewhere, yet none has a .wav or .aif directly inside: .aiff
    // counts only once past the gate, "._" files never count, and a file in a sub folder earns the
    // extra hint.
    const Case cases[] = {
        { "OnlyAiff", { { "a.aiff", 10 } }, "Not loaded: OnlyAiff holds no .wav or .aif file directly inside" },
        { "OnlyMetadata", { { "._a.wav", 10 } }, "Not loaded: OnlyMetadata holds no .wav or .aif file directly inside" },
        { "Nested", { { "drums/a.wav", 10 } },
          "Not loaded: Nested holds no .wav or .aif file directly inside (its audio files are in sub folders: drop those instead)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (load (2, makeFolder (c.name, c.files)), Result::noAudio);
        EXPECT_EQ (status(), c.expectedStatus);
        // A refused folder leaves the slot's path empty.
        EXPECT_TRUE (slotText (2, iDirPath).isEmpty());
    }

    // The root has no name of its own; whatever lies below it, the answer comes from its
    // direct listing and a bounded glance.
    EXPECT_EQ (load (2, juce::File ("/")), Result::noAudio);
    // Only the start is compared, because the rest of the sentence depends on what lies in the
    // machine's root folder.
    EXPECT_TRUE (status().startsWith ("Not loaded: / holds no .wav or .aif file directly inside")) << status();

    const auto plainFile = root.getChildFile ("kick.wav");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // A plain file is refused as not a folder, even one named .wav.
    EXPECT_EQ (load (2, plainFile), Result::notAFolder);
    EXPECT_EQ (status(), "Not loaded: kick.wav is not a folder");
}

TEST_F (FolderSlotsTest, aLargeSlotIsNotCutTo32Bits)
{
    auto node = folders.getChild (4);
    // 5 << 30 is 5368709120, beyond the 32-bit range. Slot 4 holds it as text and slot 9 as a
    // number, so both forms must be read as 64-bit and sum to 10737418240.
    const juce::int64 big = (juce::int64) 5 << 30;
    node.setProperty (iBytes, juce::String (big), nullptr);
    node.setProperty (iWavTotal, "3", nullptr);
    folders.getChild (9).setProperty (iBytes, big, nullptr);

    CountBytes counter;
    EXPECT_EQ (counter.getTotalBytes (folders), juce::File::descriptionOfSizeInBytes (2 * big));
    counter.getTotalSamples (folders);
    // Slot 9 was given no file total, so only slot 4's 3 counts.
    EXPECT_EQ (SettingsValue::toInt (folders.getProperty (iWavTotal)), 3);
}

TEST_F (FolderSlotsTest, duplicateCheckComparesFullPathsOfEverySlot)
{
    CountBytes counter;
    const auto folder = makeFolder ("Snares", { { "a.wav", 1 } });
    folders.getChild (7).setProperty (iDirPath, folder.getFullPathName(), nullptr);

    // The check compares the exact full path text, so the same folder spelt "snares" does not
    // match.
    EXPECT_TRUE (counter.folderAlreadyLoaded (folders, folder));
    EXPECT_FALSE (counter.folderAlreadyLoaded (folders, root.getChildFile ("snares")));
    // An empty File matches none of the slots, though the empty slots hold empty paths.
    EXPECT_FALSE (counter.folderAlreadyLoaded (folders, juce::File()));
}

TEST_F (FolderSlotsTest, movesShiftTheSlotsBetweenAndLeaveThePadFlags)
{
    struct Case
    {
        const char* name;
        int source, destination;
        bool emptyDestinationTakesOnly;
        const char* expected;
    };

    // Slots 0 to 7 hold A to H, slot 9 is empty.
    const Case cases[] = {
        { "down", 2, 5, false, "A B D E F C G H - - - - - - - -" },
        { "up", 5, 2, false, "A B F C D E G H - - - - - - - -" },
        { "onto an empty slot, shifting", 2, 9, false, "A B D E F G H - - C - - - - - -" },
        { "onto an empty slot, alone", 2, 9, true, "A B - D E F G H - C - - - - - -" },
        { "onto itself", 4, 4, false, "A B C D E F G H - - - - - - - -" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int slot = 0; slot < 16; ++slot)
            FolderSlots::clear (folders, slot);

        for (int slot = 0; slot < 8; ++slot)
            occupy (slot, juce::String::charToString ((juce::juce_wchar) ('A' + slot)), slot + 1, 1000 * (slot + 1));

        setFlag (2, 11, true);
        setFlag (5, 0, true);

        // In "down", C leaves slot 2, D, E and F shift up into slots 2 to 4, and C lands in slot
        // 5. In "onto an empty slot, shifting", everything from slot 3 to 9 shifts up one, leaving
        // slots 7 and 8 empty. With emptyDestinationTakesOnly, only the source and the destination
        // change, so slot 2 goes empty.
        FolderSlots::move (folders, c.source, c.destination, c.emptyDestinationTakesOnly);

        EXPECT_EQ (names(), c.expected);
        // Pad flags belong to the slot position, not to the folder: slot 2 keeps pad 11 and slot 5
        // keeps pad 0, whichever folder now sits there, and the destination gains none.
        EXPECT_TRUE (flag (2, 11) && flag (5, 0));
        EXPECT_FALSE (flag (c.destination, 3));

        // All five properties travel together, as text.
        for (int slot = 0; slot < 16; ++slot)
        {
            const auto name = slotText (slot, iDirName);
            EXPECT_EQ (slotText (slot, iDirPath), name.isEmpty() ? juce::String() : "/samples/" + name);
            // occupy wrote the file total as a number; after a move it must be text.
            EXPECT_TRUE (folders.getChild (slot).getProperty (iWavTotal).isString());
            EXPECT_EQ (slotText (slot, iWavTotal), name.isEmpty() ? juce::String() : juce::String (name[0] - 'A' + 1));
        }

        CountBytes().getTotalSamples (folders);
        // occupy gave slot n a total of n + 1, so the eight folders sum to 1 + 2 + ... + 8 = 36
        // wherever they sit.
        EXPECT_EQ (SettingsValue::toInt (folders.getProperty (iWavTotal)), 36);
    }
}

TEST_F (FolderSlotsTest, menuRemovesOneOrAllFoldersAndKeepsThePadFlags)
{
    occupy (2, "A", 4, 400);
    occupy (3, "B", 5, 500);
    setFlag (3, 6, true);
    const auto savesBefore = saves();

    // Removing slot 3 leaves slot 2's 4 files as the total, keeps the slot's pad flag and asks for
    // one save.
    perform (FolderMenu::removeFolder, 3);
    EXPECT_EQ (names(), "- - A - - - - - - - - - - - - -");
    EXPECT_EQ (SettingsValue::toInt (folders.getProperty (iWavTotal)), 4);
    EXPECT_TRUE (flag (3, 6));
    EXPECT_EQ (saves(), savesBefore + 1);

    occupy (9, "C");
    perform (FolderMenu::removeAllFolders, 0);
    EXPECT_EQ (names(), "- - - - - - - - - - - - - - - -");
    EXPECT_EQ (SettingsValue::toInt (folders.getProperty (iWavTotal)), 0);
    EXPECT_EQ (SettingsValue::toText (folders.getProperty (iBytesDisplay)), juce::File::descriptionOfSizeInBytes (0));
    EXPECT_TRUE (flag (3, 6));
    EXPECT_EQ (saves(), savesBefore + 2);

    // Dismissed, unknown or out-of-range: nothing.
    occupy (1, "D");
    // Id 0 is a dismissed menu, 99 is no known item, and slot 16 lies past the last slot, 15. None
    // of them may change slot 1 or ask for a save.
    perform (0, 1);
    perform (99, 1);
    perform (FolderMenu::removeFolder, 16);
    EXPECT_EQ (slotText (1, iDirName), "D");
    EXPECT_EQ (saves(), savesBefore + 2);
}

TEST_F (FolderSlotsTest, clearRequestsReachListenersEveryTime)
{
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (property == iClear)
                codes.add (SettingsValue::toText (tree.getProperty (iClear)));
        }

        juce::StringArray codes;
    } counter;

    appTree.addListener (&counter);
    // iClear already holds "2" before the requests, and a ValueTree does not notify listeners of
    // an unchanged value, so "2 2 1 1" shows that each request still reaches them. The code
    // recorded by this priming set is cleared first.
    appTree.setProperty (iClear, "2", nullptr);
    counter.codes.clear();

    perform (FolderMenu::clearAllPadAssignments, 0);
    perform (FolderMenu::clearAllPadAssignments, 0);
    perform (FolderMenu::clearPadAssignments, 0);
    perform (FolderMenu::clearPadAssignments, 0);

    appTree.removeListener (&counter);
    EXPECT_EQ (counter.codes.joinIntoString (" "), "2 2 1 1");
}
