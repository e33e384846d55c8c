#include "support/CaseFoldingFolder.h"
#include "support/EndedProcess.h"
#include "support/TempFolder.h"

#include "model/FileSearch.h"
#include "model/TemporaryFiles.h"
#include "writers/CopyNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

// A twin in another case that appears between a name's choice and its hold is settled one way:
// a file there stays, and of two runs' held names the one that sorts first, unless the other
// is still there once its run has had the moment it takes to look; a killed run's is swept.
TEST (CopyNamesTest, aTwinThatAppearedMeanwhileIsSettledOneWay)
{
    const auto folder = TempFolder::create ("twins");
    ASSERT_TRUE (folder.isDirectory());

    enum class Twin { file, runningRunsHold, endedRunsHold };

    struct Case
    {
        const char* twin;
        const char* held;
        Twin kind;
        bool keeps;
    };

    const Case cases[] = {
        { "kick.wav", "Kick.wav", Twin::file, false },
        { "Kick.wav", "kick.wav", Twin::runningRunsHold, false },
        { "kick.wav", "Kick.wav", Twin::runningRunsHold, false }, // never gives way: its run looked first
        { "Kick.wav", "kick.wav", Twin::endedRunsHold, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.held) + " beside " + c.twin);
        const auto twin = folder.getChildFile (c.twin);

        if (c.kind == Twin::file)
            ASSERT_TRUE (twin.replaceWithText ("another sample"));
        else
            ASSERT_EQ (TemporaryFiles::reserve (twin, folder.getChildFile (temporaryNameOf (c.kind == Twin::endedRunsHold
                                                                                               ? endedProcess()
                                                                                               : (int) ::getppid()))),
                       TemporaryFiles::Reservation::reserved);

        CopyNames names;
        const auto name = folder.getChildFile (c.held);
        const auto held = names.hold (name, TemporaryFiles::beside (name));

        EXPECT_EQ (held.way() == HeldName::Way::link, c.keeps);
        EXPECT_EQ (held.isHeld(), c.keeps);
        EXPECT_EQ (twin.exists() || twin.isSymbolicLink(), c.kind != Twin::endedRunsHold) << "a twin not the run's own is left as it is";

        held.giveUp();
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    folder.deleteRecursively();
}
