#include "support/WriterFixture.h"

#include "engine/RunHelpers.h"
#include "model/staticIDs.h"
#include "writers/KitCommit.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
    class KitCommitTest : public WriterFixture
    {
    protected:
        KitCommitTest()
            : WriterFixture ("kitcommit", iOutputSpeedrum, Settings::validated, "source", "export")
        {
        }

        // Three formats of a kit whose presets share one folder, and with it their copies. Each
        // preset's text is the path of the copy it names.
        struct Kit
        {
            std::vector<std::unique_ptr<WriterContract>> contracts;
            std::unique_ptr<KitCommit> commit;
        };

        // placementFails: a folder takes the preset's name, found before any copy moves;
        // renameRefused: the preset's own rename fails once its copies went in place.
        enum class Fate { written, saveFails, placementFails, renameRefused };

        std::unique_ptr<Kit> makeKit (int number, const juce::File& sample, const std::vector<Fate>& fates)
        {
            auto kit = std::make_unique<Kit>();
            juce::Array<WriterContract*> contracts;

            for (const auto* extension : { "speedkit", "taldrum", "sitala" })
            {
                kit->contracts.push_back (std::make_unique<WriterContract> (extension, iOutputSpeedrum, extension));
                prepare (*kit->contracts.back(), WriterContract::createMode, {});
                contracts.add (kit->contracts.back().get());
            }

            kit->commit = std::make_unique<KitCommit> (contracts);
            juce::StringArray copies;

            // The pads first, then the saves, as a run makes a kit.
            for (auto* contract : contracts)
            {
                params->sampleFile = sample;
                params->sampleFileName = sample.getFileName();
                params->md5 = {};
                const auto copy = contract->samples.copySample (samplesFolder(), {});
                EXPECT_NE (copy, sample) << "the sample was not copied";
                EXPECT_TRUE (! copy.existsAsFile() || copy.isSymbolicLink()) << "a copy is in place before its kit";
                copies.add (copy.getFullPathName());
            }

            kit->commit->holdSaves();

            for (int i = 0; i < contracts.size(); ++i)
            {
                auto& contract = *contracts[i];
                const auto target = kitFolder().getChildFile (juce::String (number) + "." + contract.extension);

                if (fates[(size_t) i] == Fate::placementFails)
                {
                    EXPECT_TRUE (target.createDirectory().wasOk());
                }

                if (fates[(size_t) i] == Fate::renameRefused)
                    refusedRenames.add (target);

                contract.reportExport (target, fates[(size_t) i] != Fate::saveFails
                                                   && contract.saveData (target, copies[i].toRawUTF8(), copies[i].getNumBytesAsUTF8()));
            }

            return kit;
        }

        juce::File samplesFolder() const { return kitFolder().getChildFile ("Samples/kicks"); }

        // Run helpers whose renames fail for the files on refusedRenames.
        void makeHelpers()
        {
            refusedRenames.clear();
            helpers = std::make_unique<RunHelpers>();
            helpers->refusesRename = [this] (const juce::File& target) { return refusedRenames.contains (target); };
        }

        juce::Array<juce::File> refusedRenames;

        // What the presets on disk name that is not there, and copies there that none names.
        juce::StringArray missingOrUnnamed() const
        {
            juce::StringArray named, problems;

            for (const auto& preset : kitFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*"))
                named.add (preset.loadFileAsString());

            for (const auto& path : named)
                if (! juce::File (path).existsAsFile())
                    problems.add ("missing: " + path);

            for (const auto& copy : samplesFolder().findChildFiles (juce::File::findFiles, false, "*"))
                if (! named.contains (copy.getFullPathName()))
                    problems.add ((copy.getFileName().startsWith (".") ? "temporary: " : "unnamed: ") + copy.getFullPathName());

            return problems;
        }
    };
}

// In a folder the formats share, one format makes a sample's copy and the others, of the same
// kit or the next, take it up while it waits. Whichever save or placement fails, every preset
// put in place names a copy that is there, and no copy is left that none names.
TEST_F (KitCommitTest, aCopySharedByFormatsAndKitsIsThereForEveryPresetThatNamesIt)
{
    using F = Fate;

    struct Case
    {
        const char* name;
        std::vector<Fate> first;  // the fates of the first kit's three formats
        std::vector<Fate> second; // of the next kit's, made while the first waits; none for no next kit
        bool firstGivenUp;        // the first kit is given up instead of committed
        int presets;              // on the disk afterwards
        int unnamed = 0;          // copies that went in place for a preset whose rename then failed
    };

    const Case cases[] = {
        { "all written", { F::written, F::written, F::written }, {}, false, 3 },
        { "the maker's save fails", { F::saveFails, F::written, F::written }, {}, false, 2 },
        { "the maker's placement fails", { F::placementFails, F::written, F::written }, {}, false, 2 },
        { "only the last reuser is written", { F::saveFails, F::placementFails, F::written }, {}, false, 1 },
        { "the reusers fail", { F::written, F::saveFails, F::placementFails }, {}, false, 1 },
        { "every save fails", { F::saveFails, F::saveFails, F::saveFails }, {}, false, 0 },
        { "the next kit reuses it, the first written", { F::written, F::written, F::written },
          { F::written, F::saveFails, F::written }, false, 5 },
        { "the next kit reuses it, the first failing", { F::saveFails, F::saveFails, F::saveFails },
          { F::saveFails, F::written, F::written }, false, 2 },
        { "the next kit reuses it, the first given up", { F::written, F::written, F::written },
          { F::written, F::written, F::saveFails }, true, 2 },
        { "both kits fail", { F::saveFails, F::placementFails, F::saveFails },
          { F::placementFails, F::saveFails, F::saveFails }, false, 0 },
        { "the maker's rename fails after its copy went in place", { F::renameRefused, F::written, F::written }, {}, false, 2 },
        { "every rename fails after the copy went in place", { F::renameRefused, F::renameRefused, F::renameRefused },
          {}, false, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        exportFolder.deleteRecursively();
        ASSERT_TRUE (exportFolder.createDirectory().wasOk());
        makeHelpers();
        const auto sample = makeSample ("kicks/Kick.wav");

        auto first = makeKit (1, sample, c.first);
        auto second = c.second.empty() ? nullptr : makeKit (2, sample, c.second);

        if (c.firstGivenUp)
        {
            first->commit.reset();
            juce::Array<WriterContract*> contracts;

            for (const auto& contract : first->contracts)
                contracts.add (contract.get());

            SampleCopies::removeNewCopies (contracts);
        }
        else
        {
            first->commit->commitSaves();
        }

        first.reset();

        if (second != nullptr)
            second->commit->commitSaves();

        second.reset();
        helpers.reset();

        const auto presets = kitFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*");
        EXPECT_EQ (presets.size(), c.presets);
        const auto problems = missingOrUnnamed();
        EXPECT_EQ (problems.size(), c.unnamed) << problems.joinIntoString ("\n");

        for (const auto& problem : problems)
            EXPECT_TRUE (problem.startsWith ("unnamed: ")) << problem;
        EXPECT_EQ (samplesFolder().getChildFile ("Kick.wav").existsAsFile(), c.presets + c.unnamed > 0);
    }
}

// A kit whose commit fails half way takes back the presets it placed; one that cannot be
// removed stays on the kit's list, and with it the copy it names.
TEST_F (KitCommitTest, aPresetThatCannotBeTakenBackStaysWithItsCopy)
{
    int placements = 0;
    const auto firstPreset = kitFolder().getChildFile ("1.speedkit");

    helpers = std::make_unique<RunHelpers> (StopCheck {}, [&] (RunHelpers::Work work)
    {
        if (work != RunHelpers::Work::presetPlacement || ++placements != 2)
            return;

        // Another program puts a folder with a file in the placed preset's place.
        const auto copyName = firstPreset.loadFileAsString();
        EXPECT_TRUE (firstPreset.deleteFile());
        EXPECT_TRUE (firstPreset.createDirectory().wasOk());
        EXPECT_TRUE (firstPreset.getChildFile ("theirs.txt").replaceWithText (copyName));
        throw std::runtime_error ("the placement failed");
    });

    auto kit = makeKit (1, makeSample ("kicks/Kick.wav"), { Fate::written, Fate::written, Fate::written });
    kit->commit->beginCommit();
    EXPECT_THROW (kit->commit->placePresets(), std::runtime_error);

    EXPECT_EQ (kit->commit->placedPresets(), std::vector<juce::File> { firstPreset });
    EXPECT_TRUE (juce::File (firstPreset.getChildFile ("theirs.txt").loadFileAsString()).existsAsFile());
    EXPECT_FALSE (kitFolder().getChildFile ("1.taldrum").exists());
}

// A preset names three copies; when another file takes the name of one of them, whichever it
// is, the preset is refused before any of its copies moves, and none is left that no kit names.
TEST_F (KitCommitTest, aPresetWithACopyWhoseNameIsTakenMovesNoneOfItsCopies)
{
    for (int takenCopy = 0; takenCopy < 3; ++takenCopy)
    {
        SCOPED_TRACE (takenCopy);
        exportFolder.deleteRecursively();
        ASSERT_TRUE (exportFolder.createDirectory().wasOk());
        makeHelpers();

        WriterContract contract { "speedkit", iOutputSpeedrum, "speedkit" };
        prepare (contract, WriterContract::createMode, {});
        juce::Array<juce::File> copies;

        for (const auto* name : { "a", "b", "c" })
        {
            drawSample (makeSample (juce::String ("kicks/") + name + ".wav"));
            copies.add (contract.samples.copySample (samplesFolder(), {}));
        }

        // The copies go in the order of their samples' paths.
        const auto taken = copies[takenCopy];
        ASSERT_TRUE (taken.deleteFile());
        ASSERT_TRUE (taken.replaceWithText ("another program's"));

        KitCommit commit (juce::Array<WriterContract*> { &contract });
        commit.holdSaves();
        const auto target = kitFolder().getChildFile ("1.speedkit");
        contract.reportExport (target, contract.saveData (target, "kit", 3));
        commit.commitSaves();

        EXPECT_FALSE (target.exists());
        EXPECT_EQ (contract.failure, "its sample " + taken.getFullPathName() + " could not be put in place: another file took its name");
        EXPECT_EQ (taken.loadFileAsString(), "another program's");

        for (const auto& copy : copies)
            if (copy != taken)
            {
                EXPECT_FALSE (copy.exists() || copy.isSymbolicLink()) << copy.getFullPathName();
            }

        EXPECT_EQ (samplesFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "a temporary was left";
    }
}

// A copy whose move fails once costs only the preset that tried it: the kit's other formats and
// the next kit, which took it up while it waited, put it in place.
TEST_F (KitCommitTest, oneFailedPlacementCostsOnlyItsPreset)
{
    makeHelpers();
    const auto sample = makeSample ("kicks/Kick.wav");
    int moves = 0;

    helpers->refusesRename = [&] (const juce::File& target) { return target.getParentDirectory() == samplesFolder() && ++moves == 1; };

    auto first = makeKit (1, sample, { Fate::written, Fate::written, Fate::written });
    auto second = makeKit (2, sample, { Fate::written, Fate::written, Fate::written });
    first->commit->commitSaves();
    second->commit->commitSaves();

    EXPECT_TRUE (first->contracts[0]->failure.startsWith ("its sample " + samplesFolder().getChildFile ("Kick.wav").getFullPathName()
                                                          + " could not be put in place: "))
        << first->contracts[0]->failure;
    EXPECT_FALSE (kitFolder().getChildFile ("1.speedkit").exists());

    first.reset();
    second.reset();
    helpers.reset();

    EXPECT_EQ (kitFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*").size(), 5);
    EXPECT_TRUE (missingOrUnnamed().isEmpty()) << missingOrUnnamed().joinIntoString ("\n");
}
