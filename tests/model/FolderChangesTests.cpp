/*
 * Checks that FolderChanges reports entries that appear in a watched folder after watch, and
 * reports a removed watched folder as lost. The helper drains one batch through take and joins
 * each made pair's folder last name, a slash and the entry name, so expectations do not depend on
 * the temporary root.
 */
#include <gtest/gtest.h>

#include "model/FolderChanges.h"
#include "support/TempFolder.h"

#include <unistd.h>

namespace
{
    juce::StringArray namesMade (FolderChanges& changes, std::vector<juce::String>& lost)
    {
        std::vector<FolderChanges::Made> made;
        changes.take (made, lost);
        juce::StringArray names;

        for (const auto& [folder, name] : made)
            names.add (juce::File (folder).getFileName() + "/" + name);

        return names;
    }
}

// What another program makes in a watched folder after it was read is told, however it came
// there; a folder removed is told as lost, so that its listing is read again.
TEST (FolderChanges, namesMadeInAWatchedFolderAreToldAndARemovedFolderIsLost)
{
    const auto root = TempFolder::create ("folder-changes");
    const auto kits = root.getChildFile ("kits");
    const auto other = root.getChildFile ("other");
    ASSERT_TRUE (kits.createDirectory());
    ASSERT_TRUE (other.createDirectory());
    // Made before watching, so it must not appear among the names told.
    ASSERT_TRUE (kits.getChildFile ("before.wav").replaceWithText ("x"));

    FolderChanges changes;
    ASSERT_TRUE (changes.watch (kits));
    EXPECT_FALSE (changes.watch (root.getChildFile ("missing")));

    ASSERT_TRUE (kits.getChildFile ("Kick.wav").create());
    // A link whose name differs from Kick.wav only in case is told as a name of its own.
    ASSERT_EQ (::symlink ("Kick.wav", kits.getChildFile ("kick.WAV").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (other.getChildFile ("moved.wav").create());
    ASSERT_TRUE (other.getChildFile ("moved.wav").moveFileTo (kits.getChildFile ("Moved.wav")));
    // Made in an unwatched folder, so never told.
    ASSERT_TRUE (other.getChildFile ("elsewhere.wav").create());

    std::vector<juce::String> lost;
    EXPECT_EQ (namesMade (changes, lost), juce::StringArray ({ "kits/Kick.wav", "kits/kick.WAV", "kits/Moved.wav" }));
    EXPECT_TRUE (lost.empty());

    EXPECT_TRUE (namesMade (changes, lost).isEmpty()) << "told twice";

    ASSERT_TRUE (kits.deleteRecursively());
    EXPECT_TRUE (namesMade (changes, lost).isEmpty());
    ASSERT_EQ (lost.size(), 1u);
    EXPECT_EQ (lost[0], kits.getFullPathName());

    root.deleteRecursively();
}
