#include "support/AudioFixtures.h"
#include "support/RunFixture.h"

#include "model/staticIDs.h"

#include <gtest/gtest.h>

// A copy counts as named only when a preset's reference leads to that very file: neither a
// name that another sample's name contains ("Hit 1" in "Hit 12") nor a named copy's name in a
// folder no kit looks in.
TEST (UnnamedCopies, aCopyIsNamedOnlyByAReferenceToThatVeryFile)
{
    RunFixture fixture;
    const auto hits = fixture.samples.getChildFile ("hits");
    ASSERT_TRUE (AudioFixtures::writeWav (hits.getChildFile ("Hit 12.wav")));
    fixture.setSlotForAllPads (0, hits);
    fixture.enableAllFormatsWithCopies();
    fixture.options().setProperty (iEmbedSitalaSamples, "0", nullptr);
    fixture.options().setProperty (iCopySitalaSamples, "1", nullptr);
    fixture.options().setProperty (iExportTotal, "1", nullptr);

    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const juce::Array<juce::File> liveFolders { fixture.home.getMusic() };
    ASSERT_TRUE (fixture.copiesNamedByNoKit (liveFolders).isEmpty())
        << fixture.copiesNamedByNoKit (liveFolders).joinIntoString ("\n");

    juce::StringArray strays;

    for (const auto& root : { fixture.mpcOut.getParentDirectory(), fixture.home.getMusic() })
        for (const auto& copy : root.findChildFiles (juce::File::findFiles, true, "Hit 12.wav"))
            strays.add (copy.getSiblingFile ("Hit 1.wav").getFullPathName());

    strays.add (fixture.mpcOut.getSiblingFile ("elsewhere/Hit 12.wav").getFullPathName());

    for (const auto& stray : strays)
        ASSERT_TRUE (AudioFixtures::writeWav (juce::File (stray)));

    auto unnamed = fixture.copiesNamedByNoKit (liveFolders);
    unnamed.sort (false);
    strays.sort (false);
    EXPECT_EQ (unnamed.joinIntoString ("\n"), strays.joinIntoString ("\n"));
    EXPECT_EQ (strays.size(), 6); // one beside each format's copy, and the one elsewhere
}
