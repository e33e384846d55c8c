#include "support/FileSizeLimit.h"
#include "support/LimitedChild.h"
#include "support/RefusedCalls.h"
#include "support/WriterFixture.h"

#include "model/TemporaryFiles.h"
#include "model/XmlText.h"
#include "model/staticIDs.h"
#include "writers/KitCommit.h"
#include "writers/SpeedrumData.h"

#include <atomic>
#include <climits>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    class WriterContractTest : public WriterFixture
    {
    protected:
        WriterContractTest()
            : WriterFixture ("contract", iOutputSpeedrum, Settings::validated, "source", "export")
        {
        }

        // The pad record as the engine leaves it: the checksum not yet read.
        void drawUnread (const juce::File& sample)
        {
            drawSample (sample);
            params->md5 = {};
        }

        juce::File copyIntoKit (const juce::File& sample)
        {
            WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
            prepare (contract, WriterContract::createMode, {});
            drawUnread (sample);
            const auto copy = contract.samples.copySample (kitFolder(), {});

            // As the kit's preset goes in place.
            contract.samples.putCopiesInPlace();
            return copy;
        }
    };
}

// Whether a taken name holds the same sample is told by size first: files are read only when
// the sizes agree, and then once per run however many kits ask.
TEST_F (WriterContractTest, takenNameIsReadOnlyWhenTheSizesAgree)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& sample, const juce::File& taken)> makeTaken;
        const char* expectedName;
        int filesRead;
        int filesReadByTheRun; // later kits know the first kit's copy by its source
    };

    const Case cases[] = {
        { "a different size", [this] (const juce::File&, const juce::File& taken)
          { ASSERT_TRUE (makeSample ("other/Kick.wav", 300).copyFileTo (taken)); }, "Kick (2).wav", 0, 0 },
        { "the same size, other bytes", [] (const juce::File& sample, const juce::File& taken)
          {
              juce::MemoryBlock bytes;
              ASSERT_TRUE (sample.loadFileAsData (bytes));
              static_cast<char*> (bytes.getData())[bytes.getSize() - 1] ^= 0x55;
              ASSERT_TRUE (taken.replaceWithData (bytes.getData(), bytes.getSize()));
          }, "Kick (2).wav", 2, 2 },
        { "the same sample", [] (const juce::File& sample, const juce::File& taken)
          { ASSERT_TRUE (sample.copyFileTo (taken)); }, "Kick.wav", 2, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        kitFolder().deleteRecursively();
        ASSERT_TRUE (kitFolder().createDirectory());

        const auto sample = makeSample ("kicks/Kick.wav");
        c.makeTaken (sample, kitFolder().getChildFile ("Kick.wav"));
        helpers = std::make_unique<RunHelpers>();

        EXPECT_EQ (copyIntoKit (sample).getFileName(), c.expectedName);
        EXPECT_EQ (helpers->checksums.filesRead(), c.filesRead);

        for (int kit = 2; kit <= 3; ++kit)
        {
            EXPECT_EQ (copyIntoKit (sample).getFileName(), c.expectedName);
            EXPECT_EQ (helpers->checksums.filesRead(), c.filesReadByTheRun) << "kit " << kit;
        }
    }
}

// The run knows its own copies by their source, but only while neither has changed.
TEST_F (WriterContractTest, aCopyChangedSinceTheRunMadeItIsNotTakenForTheSample)
{
    ASSERT_TRUE (kitFolder().createDirectory());
    const auto sample = makeSample ("kicks/Kick.wav");
    helpers = std::make_unique<RunHelpers>();

    const auto copy = copyIntoKit (sample);
    ASSERT_EQ (copy.getFileName(), "Kick.wav");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (copy.loadFileAsData (bytes));
    static_cast<char*> (bytes.getData())[bytes.getSize() - 1] ^= 0x55;
    ASSERT_TRUE (copy.replaceWithData (bytes.getData(), bytes.getSize()));

    EXPECT_EQ (copyIntoKit (sample).getFileName(), "Kick (2).wav");

    juce::MemoryBlock kept;
    ASSERT_TRUE (copy.loadFileAsData (kept));
    EXPECT_EQ (kept, bytes);
}

// A run lists a kit folder once, not for every kit; what other programs do in the folder
// meanwhile still counts: a file put there takes its name, a file removed frees it.
TEST_F (WriterContractTest, aFolderListedOncePerRunStillSeesWhatOthersChangeInIt)
{
    ASSERT_TRUE (kitFolder().createDirectory());
    helpers = std::make_unique<RunHelpers>();

    EXPECT_EQ (copyIntoKit (makeSample ("kicks/Kick.wav", 300)).getFileName(), "Kick.wav");

    const auto othersSnare = kitFolder().getChildFile ("Snare.wav");
    ASSERT_TRUE (othersSnare.replaceWithText ("not a sample of this run"));
    EXPECT_EQ (copyIntoKit (makeSample ("snares/Snare.wav", 400)).getFileName(), "Snare (2).wav");
    EXPECT_EQ (othersSnare.loadFileAsString(), "not a sample of this run");

    ASSERT_TRUE (kitFolder().getChildFile ("Kick.wav").deleteFile());
    const auto otherKick = makeSample ("more kicks/Kick.wav", 500);
    const auto copy = copyIntoKit (otherKick);
    EXPECT_EQ (copy.getFileName(), "Kick.wav");
    EXPECT_TRUE (copy.hasIdenticalContentTo (otherKick));
}

// Between the name's choice and the copy, another run may put a file under that name or under
// the same name in another case: the preset names that file only when it holds the sample, and
// no two names in the folder then differ in case alone.
TEST_F (WriterContractTest, aNameTakenAfterItWasChosenIsTheCopysOnlyWhenItHoldsTheSample)
{
    const auto sample = makeSample ("kicks/Kick.wav", 300);
    const auto other = makeSample ("other kicks/Kick.wav", 400);

    struct Case
    {
        const char* name;
        const char* putName;   // what the other run puts in the folder
        bool sameSample;       // a file of the sample, else of other audio
        bool waiting;          // the other run's copy still waits: its link holds the name
        const char* copyName;  // where the preset finds the copy
    };

    const Case cases[] = { { "the same sample", "Kick.wav", true, false, "Kick.wav" },
                           { "another file", "Kick.wav", false, false, "Kick (2).wav" },
                           { "the same sample in another case", "KICK.wav", true, false, "KICK.wav" },
                           { "another file in another case", "kick.wav", false, false, "Kick (2).wav" },
                           { "another run's waiting copy in another case", "kick.WAV", false, true, "Kick (2).wav" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        kitFolder().deleteRecursively();
        ASSERT_TRUE (kitFolder().createDirectory());

        WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        prepare (contract, WriterContract::createMode, {});
        drawUnread (sample);

        ASSERT_EQ (contract.samples.sampleDestination (kitFolder()).getFileName(), "Kick.wav");
        const auto put = kitFolder().getChildFile (c.putName);

        if (c.waiting)
        {
            const auto othersTemporary = kitFolder().getChildFile (".beatloom-0badc0de-77-0123456789abcdef.tmp");
            ASSERT_TRUE (other.copyFileTo (othersTemporary));
            ASSERT_EQ (::symlink (othersTemporary.getFileName().toRawUTF8(), put.getFullPathName().toRawUTF8()), 0);
        }
        else
        {
            ASSERT_TRUE ((c.sameSample ? sample : other).copyFileTo (put));
        }

        const auto copy = contract.samples.copySample (kitFolder(), {});
        ASSERT_TRUE (contract.samples.putCopiesInPlace()) << contract.refusal;

        EXPECT_EQ (copy.getFileName(), c.copyName);
        EXPECT_TRUE (copy.hasIdenticalContentTo (sample));
        EXPECT_TRUE (c.waiting ? put.isSymbolicLink() : put.hasIdenticalContentTo (c.sameSample ? sample : other));

        juce::StringArray folded;

        for (const auto& entry : kitFolder().findChildFiles (juce::File::findFiles, false, "*"))
            if (! entry.getFileName().startsWithChar ('.'))
                folded.add (entry.getFileName().toLowerCase());

        const auto names = folded.size();
        folded.removeDuplicates (false);
        EXPECT_EQ (folded.size(), names) << "two names differ in case alone";
    }
}

// Where the disk has no links (FAT, exFAT), a waiting copy holds its name with a placeholder of
// its own, made only where nothing is: the copy replaces it when its preset goes in place, and a
// copy given up takes it away.
TEST_F (WriterContractTest, withoutLinksAWaitingCopyHoldsItsNameWithAPlaceholder)
{
    if (! RefusedCalls::available (RefusedCalls::Refused::links))
        GTEST_SKIP() << "links cannot be refused here";

    const auto sample = makeSample ("kicks/Kick.wav", 300);
    const auto name = kitFolder().getChildFile ("Kick.wav");

    for (const auto placed : { true, false })
    {
        SCOPED_TRACE (placed ? "placed" : "given up");
        kitFolder().deleteRecursively();
        ASSERT_TRUE (kitFolder().createDirectory());

        const auto outcome = LimitedChild::run ([&]
        {
            if (! RefusedCalls::refuseInThisProcess (RefusedCalls::Refused::links))
                return false;

            WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
            prepare (contract, WriterContract::createMode, {});
            drawUnread (sample);

            const auto copy = contract.samples.copySample (kitFolder(), {});
            const auto held = copy == name && ! name.isSymbolicLink() && TemporaryFiles::isPlaceholder (name);

            if (placed)
                return held && contract.samples.putCopiesInPlace() && name.hasIdenticalContentTo (sample);

            contract.samples.removeNewCopies();
            return held && ! name.exists();
        });

        EXPECT_TRUE (outcome.passed) << outcome.description;
        EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), placed ? 1 : 0)
            << "a temporary or a placeholder was left";
    }
}

// A copy goes under a name found free; another run copying into the same folder may put a file
// there before the copy waits for its preset, or a program may replace the name the waiting copy
// holds. The copy never replaces such a file: the same sample is taken as it is; another file
// stays, and the copy moves on to the next free name while it can, or its preset is refused.
TEST_F (WriterContractTest, aCopyNeverReplacesAFileThatTookItsNameMeanwhile)
{
    const auto sample = makeSample ("kicks/Kick.wav", 300);
    const auto other = makeSample ("other kicks/Kick.wav", 400);

    struct Case
    {
        const char* name;
        bool afterTheCopy, sameSample;
        const char* copyName; // where the preset finds the copy
    };

    const Case cases[] = { { "the same sample, before the copy", false, true, "Kick.wav" },
                           { "another file, before the copy", false, false, "Kick (2).wav" },
                           { "the same sample, while the copy waits", true, true, "Kick.wav" },
                           { "another file, while the copy waits", true, false, nullptr } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        kitFolder().deleteRecursively();
        ASSERT_TRUE (kitFolder().createDirectory());
        logger->clear();

        WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        prepare (contract, WriterContract::createMode, {});
        drawUnread (sample);

        const auto destination = contract.samples.sampleDestination (kitFolder());
        ASSERT_EQ (destination.getFileName(), "Kick.wav");
        const auto putThere = [&] { ASSERT_TRUE ((c.sameSample ? sample : other).copyFileTo (destination)); };

        if (! c.afterTheCopy)
            putThere();

        const auto copy = contract.samples.copySampleTo (destination);
        ASSERT_NE (copy, juce::File());

        if (c.afterTheCopy)
        {
            ASSERT_TRUE (destination.deleteFile());
            putThere();
        }

        EXPECT_EQ (contract.samples.putCopiesInPlace(), c.copyName != nullptr) << contract.refusal;
        EXPECT_TRUE (destination.hasIdenticalContentTo (c.sameSample ? sample : other));

        if (c.copyName != nullptr)
        {
            EXPECT_EQ (copy.getFileName(), c.copyName);
            EXPECT_TRUE (copy.hasIdenticalContentTo (sample));
        }
        else
        {
            EXPECT_EQ (contract.refusal, "its sample " + destination.getFullPathName()
                                             + " could not be put in place: another file took its name");
        }

        contract.samples.removeNewCopies();
        EXPECT_TRUE (destination.existsAsFile());
        EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), c.copyName != nullptr && ! c.sameSample ? 2 : 1)
            << "a temporary file was left";
    }
}

TEST_F (WriterContractTest, failedCopyLeavesNothingAndTheKitRefersToTheSample)
{
    const auto sample = makeSample ("kicks/Long.wav", 100000);

    {
        const FileSizeLimit fullDisk (65536);
        EXPECT_EQ (copyIntoKit (sample), sample);
    }

    EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
    EXPECT_TRUE (logText().contains ("\n>> Sample could not be copied to " + kitFolder().getFullPathName() + " ("))
        << logText();

    // Room again: the same sample is copied whole under its own name.
    const auto copy = copyIntoKit (sample);
    EXPECT_EQ (copy, kitFolder().getChildFile ("Long.wav"));
    EXPECT_TRUE (copy.hasIdenticalContentTo (sample));
}

// A kit given up removes the folders its writers made that are left empty once its copies are
// gone, one writer's inside another's included; a folder that was there before, or that
// holds anything else, stays.
TEST_F (WriterContractTest, aKitGivenUpLeavesNoFolderMadeOnlyForIt)
{
    struct Case
    {
        const char* name;
        const char* madeBefore;  // below the kit folder, "" for none
        const char* putInto;     // by another program once the copies are made, "" for nothing
        juce::StringArray left;  // below the export folder afterwards
    };

    const Case cases[] = {
        { "all made for the kit", "", "", {} },
        { "the kit folder there before", ".", "", { "Beatloom" } },
        { "a sample folder there before", "Samples/kicks", "", { "Beatloom", "Beatloom/Samples", "Beatloom/Samples/kicks" } },
        { "a file put into a made folder", "", "Samples/snares/notes.txt",
          { "Beatloom", "Beatloom/Samples", "Beatloom/Samples/snares", "Beatloom/Samples/snares/notes.txt" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        exportFolder.deleteRecursively();
        ASSERT_TRUE (exportFolder.createDirectory().wasOk());

        if (juce::String (c.madeBefore).isNotEmpty())
        {
            ASSERT_TRUE (kitFolder().getChildFile (c.madeBefore).createDirectory().wasOk());
        }

        // Two writers of one kit into one export folder: the second's folder lies in the first's.
        WriterContract first { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        WriterContract second { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        prepare (first, WriterContract::createMode, {});
        prepare (second, WriterContract::createMode, {});
        drawUnread (makeSample ("kicks/Kick.wav"));
        const auto kick = first.samples.copySample (kitFolder().getChildFile ("Samples/kicks"), {});
        ASSERT_TRUE (first.samples.contentOf (kick).existsAsFile());
        drawUnread (makeSample ("snares/Snare.wav"));
        const auto snare = second.samples.copySample (kitFolder().getChildFile ("Samples/snares"), {});
        ASSERT_TRUE (second.samples.contentOf (snare).existsAsFile());

        if (juce::String (c.putInto).isNotEmpty())
        {
            ASSERT_TRUE (kitFolder().getChildFile (c.putInto).replaceWithText ("kept"));
        }

        SampleCopies::removeNewCopies ({ &first, &second });

        juce::StringArray left;

        for (const auto& entry : exportFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            left.add (entry.getRelativePathFrom (exportFolder));

        left.sort (false);
        EXPECT_EQ (left.joinIntoString ("\n"), c.left.joinIntoString ("\n"));
    }
}

// A kit's saves are held until the kit is committed: then each preset is put in place and its
// lines are logged in the writers' order, as if each save had been done in turn. What was
// synced ahead, while a last save went on, is put in place the same way; a tree handed over is
// written as text only by the kit's sync, and one that holds text XML does not allow is not.
TEST_F (WriterContractTest, heldSavesReachTheirNamesAndTheLogOnlyWhenCommitted)
{
    params->outputName = "001 kit";
    const auto saved = kitFolder().getChildFile ("001 kit.speedkit");
    const auto refused = kitFolder().getChildFile ("001 kit.taldrum");
    const auto tree = [] (const char* attribute)
    {
        auto xml = std::make_unique<juce::XmlElement> ("KIT");
        xml->setAttribute ("name", juce::String::fromUTF8 (attribute));
        return xml;
    };

    for (const auto syncedAhead : { false, true })
    {
        for (const auto asTree : { false, true })
        {
            SCOPED_TRACE (juce::String (syncedAhead ? "synced ahead" : "synced when committed") + (asTree ? ", trees" : ""));
            kitFolder().deleteRecursively();
            ASSERT_TRUE (refused.createDirectory()); // a folder in the preset's place
            logger->clear();

            WriterContract first { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
            WriterContract second { "taldrum", iOutputTalDrum, "TAL-Drum" };
            WriterContract third { "xpm", iOutputMpc, "MPC" };

            for (auto* contract : { &first, &second, &third })
                prepare (*contract, WriterContract::createMode, {});

            KitCommit kit ({ &first, nullptr, &second, asTree ? &third : nullptr });
            kit.holdSaves();

            for (auto* contract : { &first, &second, &third })
            {
                if (contract == &second && syncedAhead)
                    kit.syncAhead();

                if (contract == &third && ! asTree)
                    continue;

                const auto target = kitFolder().getChildFile ("001 kit." + contract->extension);
                contract->log ("saving " + contract->extension);
                contract->reportExport (target, asTree ? contract->writeXml (tree (contract == &third ? "\x01" : "kit"), target)
                                                       : contract->saveData (target, "kit", 3));
            }

            EXPECT_FALSE (saved.exists());
            EXPECT_FALSE (logText().contains ("saving")) << logText();

            kit.commitSaves();

            EXPECT_EQ (saved.loadFileAsString().toStdString(), asTree ? *XmlText::document (*tree ("kit")) : "kit");
            EXPECT_TRUE (first.saved);
            EXPECT_FALSE (second.saved);
            EXPECT_FALSE (third.saved);
            EXPECT_TRUE (refused.isDirectory());
            EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 2);
            EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "a temporary file was left";

            const auto lines = logLines();
            const auto exported = lines.indexOf ("Exported: 001 kit.speedkit");
            EXPECT_EQ (lines.indexOf ("saving speedkit"), exported - 1) << logText();
            EXPECT_EQ (lines.indexOf ("saving taldrum"), exported + 2) << logText();
            EXPECT_TRUE (lines[exported + 3].startsWith (">> TAL-Drum: 001 kit.taldrum could not be written: ")) << logText();

            EXPECT_EQ (lines[exported + 5].startsWith (">> MPC: 001 kit.xpm could not be written: "), asTree) << logText();
        }
    }
}

// A kit's preset never replaces a file another run put under its name after the kit chose it:
// it goes under the next free name, and the kit's lines name that file.
TEST_F (WriterContractTest, aHeldPresetWhoseNameWasTakenSinceGoesUnderTheNextFreeOne)
{
    setOption (iNumeric, "1");
    setOption (iRandomName, "0");

    WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
    prepare (contract, WriterContract::createMode, {});
    KitCommit kit (juce::Array<WriterContract*> { &contract });
    kit.holdSaves();

    const auto target = contract.prepareCreateTarget ("saving");
    ASSERT_EQ (target.getFileName(), "001.speedkit");
    contract.reportExport (target, contract.saveData (target, "ours", 4));

    ASSERT_TRUE (target.replaceWithText ("theirs"));
    ASSERT_TRUE (kitFolder().getChildFile ("002.speedkit").replaceWithText ("theirs too"));
    kit.commitSaves();

    EXPECT_TRUE (contract.saved);
    EXPECT_EQ (target.loadFileAsString(), "theirs");
    EXPECT_EQ (kitFolder().getChildFile ("002.speedkit").loadFileAsString(), "theirs too");
    EXPECT_EQ (kitFolder().getChildFile ("003.speedkit").loadFileAsString(), "ours");
    EXPECT_EQ (kit.placedPresets(), std::vector<juce::File> { kitFolder().getChildFile ("003.speedkit") });
    EXPECT_TRUE (logLines().contains ("Exported: 003.speedkit")) << logText();
    EXPECT_FALSE (logText().contains ("001.speedkit")) << logText();
    EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "a temporary file was left";
}

// Values reach presets in general notation with six significant digits, as printf's "%.6g"
// writes them in the C locale.
TEST (WriterContractNumbers, sixSignificantDigitsInGeneralNotation)
{
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0" },            { 1.0, "1" },                 { 0.5, "0.5" },
        { -0.25, "-0.25" },      { 0.7079457843841379, "0.707946" }, { 1.0 / 3.0, "0.333333" },
        { 100.0, "100" },        { 123456.0, "123456" },       { 1234567.0, "1.23457e+06" },
        { 999999.5, "1e+06" },   { 0.0001, "0.0001" },         { 0.00001234, "1.234e-05" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (WriterContract::numberText (value), expected) << value;
}

// Why a preset was not written comes from the save that failed, or from its folder and the
// disk: nothing is ever put under the preset's name to find out, so a kill at any moment leaves
// no empty preset there, and a kit another run put under the name meanwhile stays. A name made
// or removed in the folder, however briefly, moves the folder's modification time on.
TEST_F (WriterContractTest, theReasonWhyAPresetWasNotWrittenTouchesOnlyWhatItMade)
{
    struct Case
    {
        const char* name;
        juce::String fileName;
        const char* existing; // the content of another run's file under the name; none if null
        bool saved;           // the reason comes from a save of the preset
        const char* reason;
    };

    const Case cases[] = { { "a name the system refuses", juce::String::repeatedString ("x", 300) + ".speedkit", nullptr, true,
                             "it could not be renamed into place: File name too long" },
                           { "a free name", "001 kit.speedkit", nullptr, false, "the file could not be written whole" },
                           { "another run's kit", "001 kit.speedkit", "theirs", false, "the file could not be written whole" } };

    const juce::Time untouched (2001, 0, 1, 0, 0, 0, 0, false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        kitFolder().deleteRecursively();
        ASSERT_TRUE (kitFolder().createDirectory());
        const auto target = kitFolder().getChildFile (c.fileName);

        if (c.existing != nullptr)
        {
            ASSERT_TRUE (target.replaceWithText (c.existing));
        }

        WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        prepare (contract, WriterContract::createMode, {});

        if (c.saved)
        {
            EXPECT_FALSE (contract.saveData (target, "kit", 3));
        }

        // From here on only the reason is found out.
        ASSERT_TRUE (kitFolder().setLastModificationTime (untouched));
        juce::String reason;

        if (c.saved)
        {
            contract.reportExport (target, false);
            reason = contract.failure;
        }
        else
        {
            reason = WriterContract::whyNotWritten (target);
        }

        EXPECT_EQ (kitFolder().getLastModificationTime(), untouched) << "a name was made or removed in the folder";
        EXPECT_EQ (target.existsAsFile(), c.existing != nullptr);

        if (c.existing != nullptr)
        {
            EXPECT_EQ (target.loadFileAsString(), c.existing);
        }

        EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), c.existing != nullptr ? 1 : 0);
        EXPECT_EQ (reason, c.reason);
    }
}

// A folder the system would not make says why, in the reason and in the shown line: a name too
// long for the disk stands here for a full one, which refuses a folder as it refuses a file.
TEST_F (WriterContractTest, aPresetWhoseFolderCouldNotBeMadeNamesTheCause)
{
    const auto longName = juce::String::repeatedString ("x", 255);

    // Folders of the longest names down to where one more no longer fits in a path.
    auto deepFolder = root;

    while (deepFolder.getFullPathName().length() + longName.length() + 1 < PATH_MAX)
        deepFolder = deepFolder.getChildFile (longName);

    ASSERT_TRUE (deepFolder.createDirectory());

    struct Case
    {
        const char* name;
        juce::File exportFolder;
        juce::String collection;
        const char* inItsPlace; // "file", "link" to nowhere, or nothing
        const char* cause;      // after the kit's folder
    };

    const Case cases[] = {
        { "a name above it too long", root.getChildFile ("export").getChildFile (longName + "x"), "Kits", nullptr,
          " could not be made: File name too long" },
        { "its path too long", deepFolder, longName, nullptr, " could not be made: File name too long" },
        { "a file in its place", root.getChildFile ("export"), "Kits", "file", " is not a writable folder" },
        { "a link to nowhere in its place", root.getChildFile ("export"), "Linked", "link", " is not a writable folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        logger->clear();
        exportFolder = c.exportFolder;
        collection = c.collection;

        if (c.inItsPlace != nullptr)
        {
            ASSERT_TRUE (exportFolder.createDirectory());

            if (juce::String (c.inItsPlace) == "file")
                ASSERT_TRUE (kitFolder().replaceWithText ("not a folder"));
            else
                ASSERT_EQ (::symlink ("nowhere", kitFolder().getFullPathName().toRawUTF8()), 0);
        }

        WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        prepare (contract, WriterContract::createMode, {});
        const auto target = contract.prepareCreateTarget ("Saving");
        ASSERT_EQ (target.getParentDirectory(), kitFolder());

        EXPECT_FALSE (contract.saveData (target, "kit", 3));
        contract.reportExport (target, false);

        const auto reason = kitFolder().getFullPathName() + c.cause;
        EXPECT_EQ (contract.failure, reason);
        EXPECT_TRUE (logText().contains (target.getFileName() + " could not be written: " + reason + "\n")) << logText();
        EXPECT_FALSE (kitFolder().isDirectory());
    }
}

// The same while another run keeps putting its kit under the name and taking it away again:
// the try never removes a file it did not make.
TEST_F (WriterContractTest, theReasonWhyAPresetWasNotWrittenNeverRemovesAnotherRunsKit)
{
    ASSERT_TRUE (kitFolder().createDirectory());
    const auto target = kitFolder().getChildFile ("001 kit.speedkit");
    const auto path = target.getFullPathName().toStdString();
    std::atomic<bool> done { false };
    int lost = 0;

    std::thread otherRun ([&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

            if (fd < 0)
                continue;

            ::close (fd);
            lost += ::access (path.c_str(), F_OK) == 0 ? 0 : 1;
            ::unlink (path.c_str());
        }

        done = true;
    });

    while (! done)
        WriterContract::whyNotWritten (target);

    otherRun.join();
    EXPECT_EQ (lost, 0);
}

// A copy that fails on a full disk leaves the folder made for it empty, though its preset goes in
// place naming the sample where it is; once the run ends, no folder it made stays empty.
TEST_F (WriterContractTest, aRunLeavesNoFolderItMadeEmpty)
{
    helpers = std::make_unique<RunHelpers>();
    const auto small = makeSample ("snares/Snare.wav", 300);
    const auto large = makeSample ("kicks/Long.wav", 100000);

    for (const auto& sample : { small, large })
    {
        WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        prepare (contract, WriterContract::createMode, {});
        drawUnread (sample);
        const FileSizeLimit fullDisk (65536);
        contract.samples.copySample (kitFolder().getChildFile ("Samples").getChildFile (sample.getParentDirectory().getFileName()), {});
        EXPECT_TRUE (contract.samples.putCopiesInPlace());
    }

    EXPECT_TRUE (kitFolder().getChildFile ("Samples/kicks").isDirectory());
    helpers.reset();

    EXPECT_TRUE (kitFolder().getChildFile ("Samples/snares/Snare.wav").existsAsFile());
    EXPECT_FALSE (kitFolder().getChildFile ("Samples/kicks").exists());
}

// Folders whose names differ only in case are two folders on this disk: a sample copied into
// both is copied twice, and each preset finds its own copy.
TEST_F (WriterContractTest, foldersThatDifferOnlyInCaseGetACopyEach)
{
    helpers = std::make_unique<RunHelpers>();
    const auto sample = makeSample ("kicks/Kick.wav", 300);
    std::vector<std::unique_ptr<WriterContract>> contracts;

    for (const auto* folder : { "Kit", "kit" })
    {
        contracts.push_back (std::make_unique<WriterContract> ("speedkit", iOutputSpeedrum, SpeedrumData::formatName));
        prepare (*contracts.back(), WriterContract::createMode, {});
        drawUnread (sample);
        EXPECT_EQ (contracts.back()->samples.copySample (exportFolder.getChildFile (folder), {}),
                   exportFolder.getChildFile (folder).getChildFile ("Kick.wav"));
    }

    for (auto& contract : contracts)
        EXPECT_TRUE (contract->samples.putCopiesInPlace()) << contract->refusal;

    for (const auto* folder : { "Kit", "kit" })
        EXPECT_TRUE (exportFolder.getChildFile (folder).getChildFile ("Kick.wav").hasIdenticalContentTo (sample)) << folder;
}
