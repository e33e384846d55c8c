#include "panels/folders/RefusedFolders.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace
{
    using Reason = RefusedFolders::Reason;

    const juce::String noAudio = "no .wav or .aif file directly inside";
    const juce::String theirsBelow = noAudio + " (their audio files are in sub folders: drop those instead)";

    RefusedFolders refusedOf (std::initializer_list<std::pair<juce::String, Reason>> folders)
    {
        RefusedFolders refused;

        for (const auto& [name, reason] : folders)
            refused.add (name, reason);

        return refused;
    }

    // Sixteen instrument folders whose audio files all lie in pack folders below them.
    RefusedFolders sixteenInstruments()
    {
        RefusedFolders refused;

        for (int i = 1; i <= 16; ++i)
            refused.add ("Pack " + juce::String (i).paddedLeft ('0', 2), Reason::audioInSubFolders);

        return refused;
    }

    // A line that holds so many characters: exact limits for the choices of what to name.
    RefusedFolders::Fits upTo (int characters)
    {
        return [characters] (const juce::String& text) { return text.length() <= characters; };
    }
}

TEST (RefusedFolders, aLineThatFitsIsTheWholeMessage)
{
    struct Case
    {
        const char* name;
        RefusedFolders refused;
        juce::String expected;
    };

    const Case cases[] = {
        { "one folder keeps its sentence", refusedOf ({ { "Snares", Reason::audioInSubFolders } }),
          "Not loaded: Snares holds " + noAudio + " (its audio files are in sub folders: drop those instead)" },
        { "a short list is unchanged", refusedOf ({ { "Snares", Reason::noAudio }, { "Claps", Reason::noAudio } }),
          "Not loaded: Snares, Claps: " + noAudio },
        { "a non-folder alone", refusedOf ({ { "kick.wav", Reason::notAFolder } }), "Not loaded: kick.wav is not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.refused.message(), c.expected);
        EXPECT_EQ (c.refused.message (upTo (c.expected.length())), c.expected);
    }
}

TEST (RefusedFolders, aLongLineKeepsItsStartAndReasonAndNamesFoldersAsFarAsTheyFit)
{
    const auto refused = sixteenInstruments();
    const auto whole = refused.message();

    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE (whole.contains ("Pack " + juce::String (i).paddedLeft ('0', 2))) << i;

    const juce::String counted = "Not loaded: 16 folders hold " + theirsBelow;
    const juce::String twoNamed = "Not loaded: Pack 01, Pack 02 and 14 more hold " + theirsBelow;
    const juce::String fourteenNamed = "Not loaded: Pack 01, Pack 02, Pack 03, Pack 04, Pack 05, Pack 06, Pack 07, Pack 08, "
                                       "Pack 09, Pack 10, Pack 11, Pack 12, Pack 13, Pack 14 and 2 more hold "
                                       + theirsBelow;

    struct Case
    {
        int characters;
        juce::String expected;
    };

    // A third name adds ", Pack 03": nine characters.
    const Case cases[] = {
        { counted.length(), counted },
        { twoNamed.length(), twoNamed },
        { twoNamed.length() + 8, twoNamed },
        { whole.length() - 1, fourteenNamed },
        { whole.length(), whole },
        // Even the counts alone are too long: the reason in fewer words, the start still shows.
        { counted.length() - 1, "Not loaded: 16 folders: audio only in sub folders" },
        { 20, "Not loaded: 16 folders: audio only in sub folders" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.characters);
        EXPECT_EQ (refused.message (upTo (c.characters)), c.expected);
    }
}

TEST (RefusedFolders, eachReasonIsCountedWhenItsNamesDoNotFit)
{
    const auto refused = refusedOf ({ { "Alpha Kicks", Reason::noAudio },
                                      { "Bravo Snares", Reason::audioInSubFolders },
                                      { "Charlie Hats", Reason::audioInSubFolders },
                                      { "delta.wav", Reason::notAFolder },
                                      { "Echo Toms", Reason::alreadyLoaded },
                                      { "Foxtrot Rides", Reason::alreadyLoaded } });

    const auto counted = "Not loaded: 1 folder holds " + noAudio + "; 2 folders hold " + theirsBelow
                       + "; 1 item is not a folder; 2 folders are already loaded";
    const auto firstNamed = "Not loaded: Alpha Kicks holds " + noAudio + "; 2 folders hold " + theirsBelow
                          + "; 1 item is not a folder; 2 folders are already loaded";

    EXPECT_EQ (refused.message (upTo (counted.length())), counted);
    EXPECT_EQ (refused.message (upTo (firstNamed.length())), firstNamed);

    const auto lone = refusedOf ({ { juce::String::repeatedString ("Long name ", 10), Reason::noAudio } });
    EXPECT_EQ (lone.message (upTo (70)), "Not loaded: 1 folder holds " + noAudio);

    const auto twoItems = refusedOf ({ { "a.wav", Reason::notAFolder }, { "b.wav", Reason::notAFolder } });
    EXPECT_EQ (twoItems.message (upTo (35)), "Not loaded: 2 items are not folders");
}

TEST (RefusedFolders, everyReasonStaysWholeWhenTheCountsAloneAreTooLong)
{
    // A reason in its whole wording and in its fewest words, each after the folders' count.
    struct Wording
    {
        juce::String whole, brief;
    };

    const Wording inSubFolders { " hold " + theirsBelow, ": audio only in sub folders" };
    const Wording noneInside { " holds " + noAudio, ": no .wav or .aif directly inside" };
    const Wording notAFolder { " is not a folder", ": not a folder" };
    const Wording alreadyLoaded { " is already loaded", ": already loaded" };

    struct Drop
    {
        RefusedFolders refused;
        std::vector<Wording> reasons;
    };

    Drop three { sixteenInstruments(), { inSubFolders, notAFolder, alreadyLoaded } };
    three.refused.add ("kick.wav", Reason::notAFolder);
    three.refused.add ("Kicks", Reason::alreadyLoaded);

    Drop two { sixteenInstruments(), { noneInside, inSubFolders } };
    two.refused.add ("Alpha Kicks", Reason::noAudio);

    const auto line = [] (const juce::StringArray& parts) { return "Not loaded: " + parts.joinIntoString ("; "); };

    const auto threeOneNamed = line ({ "Pack 01 and 15 more" + inSubFolders.whole, "1 item" + notAFolder.whole,
                                       "1 folder" + alreadyLoaded.whole });
    const auto threeCounted = line ({ "16 folders" + inSubFolders.whole, "1 item" + notAFolder.whole,
                                      "1 folder" + alreadyLoaded.whole });
    const auto threeOneBrief = line ({ "16 folders" + inSubFolders.brief, "1 item" + notAFolder.whole,
                                       "1 folder" + alreadyLoaded.whole });
    const auto threeTwoBrief = line ({ "16 folders" + inSubFolders.brief, "1 item" + notAFolder.whole,
                                       "1 folder" + alreadyLoaded.brief });
    const auto threeBrief = line ({ "16 folders" + inSubFolders.brief, "1 item" + notAFolder.brief,
                                    "1 folder" + alreadyLoaded.brief });

    const auto twoOneNamed = line ({ "Alpha Kicks" + noneInside.whole, "16 folders" + inSubFolders.whole });
    const auto twoCounted = line ({ "1 folder" + noneInside.whole, "16 folders" + inSubFolders.whole });
    const auto twoOneBrief = line ({ "1 folder" + noneInside.whole, "16 folders" + inSubFolders.brief });
    const auto twoBrief = line ({ "1 folder" + noneInside.brief, "16 folders" + inSubFolders.brief });

    struct Case
    {
        const Drop& drop;
        int characters;
        juce::String expected;
    };

    // Names go first; then the longest wording is shortened first, wherever it stands in the line.
    const Case cases[] = {
        { three, threeOneNamed.length(), threeOneNamed },
        { three, threeOneNamed.length() - 1, threeCounted },
        { three, threeCounted.length() - 1, threeOneBrief },
        { three, threeOneBrief.length() - 1, threeTwoBrief },
        { three, threeTwoBrief.length() - 1, threeBrief },
        { two, twoOneNamed.length(), twoOneNamed },
        { two, twoOneNamed.length() - 1, twoCounted },
        { two, twoCounted.length() - 1, twoOneBrief },
        { two, twoOneBrief.length() - 1, twoBrief },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.characters);
        const auto shown = c.drop.refused.message (upTo (c.characters));
        EXPECT_EQ (shown, c.expected);
        EXPECT_LE (shown.length(), c.characters);

        for (const auto& reason : c.drop.reasons)
            EXPECT_TRUE (shown.contains (reason.whole) || shown.contains (reason.brief)) << reason.whole;
    }
}

TEST (RefusedFolders, theAlreadyLoadedSentenceNamesNoFolderAndStays)
{
    const auto refused = refusedOf ({ { "Kicks", Reason::alreadyLoaded } });
    EXPECT_EQ (refused.message (upTo (5)), "This Directory is already loaded");
}
