#include "engine/SampleChecksums.h"

#include "support/TempFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
    class SampleChecksumsTest : public ::testing::Test
    {
    protected:
        ~SampleChecksumsTest() override  { folder.deleteRecursively(); }

        juce::File file (const juce::String& name, const juce::String& text)
        {
            const auto made = folder.getChildFile (name);
            made.getParentDirectory().createDirectory();
            EXPECT_TRUE (made.replaceWithText (text));
            return made;
        }

        juce::File copyOf (const juce::File& source, const juce::String& name)
        {
            const auto copy = folder.getChildFile (name);
            copy.getParentDirectory().createDirectory();
            const auto stamp = FileStamp::of (source);
            EXPECT_TRUE (source.copyFileTo (copy));
            checksums.copied (source, stamp, copy);
            return copy;
        }

        juce::File folder = TempFolder::create ("checksums");
        SampleChecksums checksums;
    };
}

// One sample put in several formats' folders under a name another sample's copies already
// hold: once it matched one of those copies, the others are known to match without a read.
TEST_F (SampleChecksumsTest, aFileThatMatchedOneCopyMatchesTheOthersUnread)
{
    const auto bytes = juce::String::repeatedString ("kick", 4096);
    const auto first = file ("one/Kick.wav", bytes);
    const juce::File copies[] = { copyOf (first, "mpc/Kick.wav"), copyOf (first, "live/Kick.wav"),
                                  copyOf (first, "speedrum/Kick.wav") };
    const auto second = file ("two/Kick.wav", bytes);

    EXPECT_TRUE (checksums.same (copies[0], second));
    EXPECT_EQ (checksums.filesRead(), 2);

    for (const auto& copy : copies)
        EXPECT_TRUE (checksums.same (copy, second)) << copy.getFullPathName();

    EXPECT_EQ (checksums.filesRead(), 2);

    // What was learnt holds only while the files stay as they were.
    const auto changed = bytes.replaceSection (bytes.length() - 1, 1, "!");
    ASSERT_TRUE (second.replaceWithText (changed));
    EXPECT_FALSE (checksums.same (copies[1], second));
    EXPECT_EQ (checksums.filesRead(), 4);

    ASSERT_TRUE (copies[2].replaceWithText (changed));
    EXPECT_TRUE (checksums.same (copies[2], second));
    EXPECT_FALSE (checksums.same (copies[2], copies[0]));
}

// A checksum read ahead answers for the file only as it still is, and only until the next
// file is read ahead.
TEST_F (SampleChecksumsTest, aChecksumReadAheadIsTheFilesAsItIsWhenAskedFor)
{
    const auto kick = file ("one/Kick.wav", juce::String::repeatedString ("kick", 4096));
    const auto snare = file ("one/Snare.wav", juce::String::repeatedString ("snare", 4096));
    const auto hat = file ("one/Hat.wav", juce::String::repeatedString ("hat", 4096));
    const auto clap = file ("one/Clap.wav", juce::String::repeatedString ("clap", 4096));

    const auto readAhead = [this] (const juce::File& f)
    {
        checksums.readAhead (f);
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! checksums.hasReadAhead (f) && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::yield();

        return checksums.hasReadAhead (f);
    };

    ASSERT_TRUE (readAhead (kick));
    EXPECT_EQ (checksums.md5 (kick), juce::MD5 (kick).toHexString());
    EXPECT_EQ (checksums.filesRead(), 1);

    ASSERT_TRUE (readAhead (snare));
    ASSERT_TRUE (snare.replaceWithText ("a snare no longer"));
    EXPECT_EQ (checksums.md5 (snare), juce::MD5 (snare).toHexString());

    // The snare as read ahead, then as it is.
    EXPECT_EQ (checksums.filesRead(), 3);

    ASSERT_TRUE (readAhead (hat));
    ASSERT_TRUE (readAhead (clap));
    EXPECT_FALSE (checksums.hasReadAhead (hat));

    // Known, so neither read ahead nor read again.
    checksums.readAhead (kick);
    EXPECT_TRUE (checksums.hasReadAhead (clap));
    EXPECT_EQ (checksums.md5 (kick), juce::MD5 (kick).toHexString());
    EXPECT_EQ (checksums.filesRead(), 3);
}

// A drawn sample compared with the copy that holds its name: the checksums read ahead of both
// answer only for the files as they still are.
TEST_F (SampleChecksumsTest, checksumsReadNextAheadAnswerOnlyForTheFilesAsTheyStillAre)
{
    const auto bytes = juce::String::repeatedString ("kick", 4096);
    const auto unchanged = [] (const juce::File&) {};
    const auto rewritten = [bytes] (const juce::File& f) { EXPECT_TRUE (f.replaceWithText (bytes.replaceSection (0, 1, "!"))); };
    const auto deleted = [] (const juce::File& f) { EXPECT_TRUE (f.deleteFile()); };

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> changeSource, changeDrawn;
        bool same;
        int filesRead; // two when both answer unread: the source's and the drawn sample's read ahead
    };

    const Case cases[] = {
        { "left alone", unchanged, unchanged, true, 2 },
        { "drawn rewritten with other bytes of its size", unchanged, rewritten, false, 3 },
        { "drawn deleted", unchanged, deleted, false, 1 },
        { "source rewritten before it was copied", rewritten, unchanged, false, 3 },
    };

    for (const auto& c : cases)
    {
        SampleChecksums run;

        const auto readNextAhead = [&run] (const juce::File& f)
        {
            run.readNextAhead ({ f });
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;

            while (! run.hasReadAhead (f) && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::yield();

            return run.hasReadAhead (f);
        };

        const juce::String name (c.name);
        const auto source = file (name + "/one/Kick.wav", bytes);
        const auto drawn = file (name + "/two/Kick.wav", bytes);
        const auto copy = folder.getChildFile (name + "/mpc/Kick.wav");

        ASSERT_TRUE (readNextAhead (source)) << c.name;
        c.changeSource (source);

        ASSERT_TRUE (copy.getParentDirectory().createDirectory());
        const auto sourceStamp = FileStamp::of (source);
        ASSERT_TRUE (source.copyFileTo (copy));
        run.copied (source, sourceStamp, copy);

        ASSERT_TRUE (readNextAhead (drawn)) << c.name;
        c.changeDrawn (drawn);

        EXPECT_EQ (run.same (copy, drawn), c.same) << c.name;
        EXPECT_EQ (run.filesRead(), c.filesRead) << c.name;
    }
}

// More samples asked for ahead than are kept: each is still compared right.
TEST_F (SampleChecksumsTest, everySampleAskedForAheadIsComparedRight)
{
    juce::Array<juce::File> samples, others;

    for (int i = 0; i < 300; ++i)
    {
        const auto name = "Hit " + juce::String (i) + ".wav";
        samples.add (file ("one/" + name, juce::String::repeatedString ("hit" + juce::String (i % 3), 1024)));
        others.add (file ("two/" + name, juce::String::repeatedString ("hit1", 1024)));
    }

    checksums.readNextAhead (samples);

    for (int i = 0; i < samples.size(); ++i)
        EXPECT_EQ (checksums.same (samples[i], others[i]), i % 3 == 1) << i;
}
