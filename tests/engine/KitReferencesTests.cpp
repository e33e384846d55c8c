/*
 * Runs the program over a fixture, then checks through KitReferences which sample files each
 * written preset names and which of those are missing from the disk. CopiedKits sets up two kits
 * in all five formats, each copying its samples, and roots gives the two trees that hold the
 * presets and their copies. Each test runs first, then reads or damages the files, and compares
 * missingSamples' lines, sorted and joined, with "preset names sample" lines it builds from what
 * it did.
 */
#include "support/KitReferences.h"
#include "support/RunFixture.h"

#include "model/staticIDs.h"

#include <gtest/gtest.h>

namespace
{
    // Two kits in every format, each copying its samples, Sitala's too rather than embedding them.
    struct CopiedKits : RunFixture
    {
        CopiedKits()
        {
            // Six samples fill all sixteen pads, so some pads share a sample.
            setSlotForAllPads (0, makeSampleFolder ("hits", 6, "Hit"));
            enableAllFormatsWithCopies();
            // With embedding off and copying on, Sitala presets name files on the disk like the
            // other formats.
            options().setProperty (iEmbedSitalaSamples, "0", nullptr);
            options().setProperty (iCopySitalaSamples, "1", nullptr);
            options().setProperty (iExportTotal, "2", nullptr);
        }

        // The order matters: the first test expects the samples of .adg presets under index 1 and
        // those of every other format under index 0.
        juce::Array<juce::File> roots() const { return { mpcOut.getParentDirectory(), home.getMusic() }; }
    };

    // Joins into one string so that a failed EXPECT_EQ prints both lists whole.
    juce::String withNames (const juce::StringArray& lines)
    {
        return lines.joinIntoString ("\n");
    }
}

TEST (KitReferences, presetsOfARunNameOnlyTheirCopies)
{
    CopiedKits fixture;
    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_TRUE (result.output.contains ("\n2 PRESETS CREATED!")) << result.output;

    const auto presets = KitReferences::presetsBelow (fixture.roots());
    // Two kits in each of five formats.
    EXPECT_EQ (presets.size(), 10);

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.getFullPathName());
        const auto named = KitReferences::samplesNamedBy (preset);
        // ASSERT rather than EXPECT, because the next lines dereference it.
        ASSERT_TRUE (named.has_value());

        // Six samples over sixteen pads: each is named, once however many paths give it.
        EXPECT_EQ (named->size(), 6);

        for (const auto& sample : *named)
            EXPECT_TRUE (sample.isAChildOf (fixture.roots()[preset.hasFileExtension ("adg") ? 1 : 0]))
                << sample.getFullPathName();
    }

    EXPECT_TRUE (KitReferences::missingSamples (fixture.roots()).isEmpty())
        << withNames (KitReferences::missingSamples (fixture.roots()));
}

TEST (KitReferences, aCopyGoneIsNamedForThePresetThatNamesIt)
{
    CopiedKits fixture;
    ASSERT_EQ (fixture.run().exitCode, 0);

    // Each format copies into folders of its own, so one copy gone touches one format.
    juce::StringArray expected;

    for (const auto& extension : { "xpm", "adg", "speedkit", "taldrum", "sitala" })
    {
        SCOPED_TRACE (extension);
        juce::Array<juce::File> ofFormat;

        for (const auto& preset : KitReferences::presetsBelow (fixture.roots()))
            if (preset.hasFileExtension (extension))
                ofFormat.add (preset);

        // One preset per kit, and the run made two kits.
        ASSERT_EQ (ofFormat.size(), 2);
        const auto named = KitReferences::samplesNamedBy (ofFormat[0]);
        ASSERT_TRUE (named.has_value() && ! named->isEmpty());

        // Deleting one copy of the first kit; the loop below checks both kits' presets, since the
        // second may name the same copy.
        const auto gone = named->getFirst();
        ASSERT_TRUE (gone.deleteFile());

        for (const auto& preset : ofFormat)
            if (KitReferences::samplesNamedBy (preset)->contains (gone))
                expected.add (preset.getFullPathName() + " names " + gone.getFullPathName());
    }

    auto missing = KitReferences::missingSamples (fixture.roots());
    // Sorted on both sides so that the order missingSamples lists them in does not matter.
    missing.sort (false);
    expected.sort (false);
    EXPECT_EQ (withNames (missing), withNames (expected));
    // At least one line per format, as each of the five deletes a copy that its first preset
    // names.
    EXPECT_GE (expected.size(), 5);
}

TEST (KitReferences, samplesReferencedWhereTheyAreAreFollowedThere)
{
    CopiedKits fixture;

    // With copying off for these four formats, their presets name the source sample itself.
    for (const auto& option : { iCopyLiveSamples, iCopySpeedrumSamples, iCopyTalDrumSamples, iCopySitalaSamples })
        fixture.options().setProperty (option, "0", nullptr);

    ASSERT_EQ (fixture.run().exitCode, 0);
    const auto gone = fixture.samples.getChildFile ("hits/Hit 1.wav");
    ASSERT_TRUE (gone.deleteFile());

    // The MPC always has its own copy beside the program; the others name the sample itself.
    juce::StringArray expected;

    for (const auto& preset : KitReferences::presetsBelow (fixture.roots()))
        if (! preset.hasFileExtension ("xpm"))
            expected.add (preset.getFullPathName() + " names " + gone.getFullPathName());

    auto missing = KitReferences::missingSamples (fixture.roots());
    missing.sort (false);
    expected.sort (false);
    // Two kits in each of the four formats other than MPC.
    EXPECT_EQ (expected.size(), 8);
    EXPECT_EQ (withNames (missing), withNames (expected));
}

TEST (KitReferences, embeddedSamplesNameNoFileAndAnUnreadablePresetIsListed)
{
    CopiedKits fixture;
    // Embedding on again, on top of the copy setting from the fixture.
    fixture.options().setProperty (iEmbedSitalaSamples, "1", nullptr);
    ASSERT_EQ (fixture.run().exitCode, 0);

    for (const auto& preset : KitReferences::presetsBelow (fixture.roots()))
    {
        if (preset.hasFileExtension ("sitala"))
        {
            // Dereferenced without a check: an empty optional here would fail the run of the test
            // outright.
            EXPECT_TRUE (KitReferences::samplesNamedBy (preset)->isEmpty()) << preset.getFullPathName();
        }
    }

    const auto cut = KitReferences::presetsBelow (fixture.roots())[0];
    // Keeping only the first 100 characters leaves a preset that cannot be parsed.
    ASSERT_TRUE (cut.replaceWithText (cut.loadFileAsString().substring (0, 100)));
    // Exactly one line, for the cut preset and nothing else.
    EXPECT_EQ (withNames (KitReferences::missingSamples (fixture.roots())), cut.getFullPathName() + " cannot be read");

    // A hidden file is a temporary, not a preset.
    ASSERT_TRUE (cut.moveFileTo (cut.getSiblingFile ("." + cut.getFileName())));
    EXPECT_TRUE (KitReferences::missingSamples (fixture.roots()).isEmpty());
}
