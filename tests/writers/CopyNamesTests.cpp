#include "support/CaseFoldingFolder.h"

#include "model/FileSearch.h"
#include "model/TemporaryFiles.h"
#include "writers/CopyNames.h"

#include <gtest/gtest.h>

namespace
{
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : FileSearch::entries (folder))
            names.add (entry.getFileName());

        names.sort (false);
        return names;
    }
}

// On a disk that ignores case, names the folder was listed with in another case and that were
// removed since leave the names free: each copy takes its sample's own name at the first try, and
// its hold on the name, seen through the old spelling, is not taken for a twin.
TEST (CopyNamesTest, namesListedInAnotherCaseAndRemovedSinceAreTakenAsTheSamplesName)
{
    CaseFoldingFolder disk;

    if (! disk.isReady())
        GTEST_SKIP() << disk.reason();

    struct Case
    {
        const char* listed;
        const char* sample;
    };

    const Case cases[] = {
        { "KICK.wav", "Kick.wav" },
        { "SNARE.wav", "Snare.wav" },
        { "hat.WAV", "Hat.wav" },
        { "clap.wav", "Clap.wav" },
    };

    const auto folder = disk.folder();

    for (const auto& c : cases)
        ASSERT_TRUE (folder.getChildFile (c.listed).replaceWithText ("another sample"));

    CopyNames names;
    CopyNames::Wanted wanted;
    wanted.waiting = [] (const juce::File&) -> std::optional<bool> { return {}; };
    wanted.sameContent = [] (const juce::File&) { return false; };

    const auto copy = [&] (const juce::String& sample)
    {
        const auto name = names.choose (folder, sample, wanted);
        const auto temporary = TemporaryFiles::beside (name);
        EXPECT_TRUE (temporary.replaceWithText ("the copy of " + sample));
        return std::make_pair (name, names.hold (name, temporary));
    };

    // The run's first copy there has the folder listed while the other files are still in it.
    const auto [intro, introHeld] = copy ("Intro.wav");
    ASSERT_EQ (intro.getFileName(), "Intro.wav");
    ASSERT_NE (introHeld.way(), HeldName::Way::taken);

    for (const auto& c : cases)
        ASSERT_TRUE (folder.getChildFile (c.listed).deleteFile());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.listed) + " listed, then " + c.sample + " on " + disk.method());
        const auto [name, held] = copy (c.sample);

        EXPECT_EQ (name.getFileName(), c.sample);
        EXPECT_TRUE (held.way() == HeldName::Way::link || held.way() == HeldName::Way::placeholder)
            << "held: " << (int) held.way() << " (0 link, 1 placeholder, 2 taken, 3 none)";
        EXPECT_TRUE (namesIn (folder).contains (c.sample, false)) << namesIn (folder).joinIntoString (", ");
    }
}
