/*
 * Tests WavConversion::convert on an AIFF fixture. The Result holds a frame count, -1 when no WAV
 * is made, and a failure text that names the step that failed. Failures are produced by putting
 * the target under a plain file, by capping file size with FileSizeLimit, and by writing over the
 * source itself. A source that no reader decodes gives -1 with an empty failure. The fixture's
 * destructor removes each test's temporary folder.
 */
#include "writers/WavConversion.h"

#include "model/utilities.h"
#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace
{
    class WavConversionTest : public ::testing::Test
    {
    protected:
        // Removes everything a test wrote, however the test ended.
        ~WavConversionTest() override  { folder.deleteRecursively(); }

        juce::File folder = TempFolder::create ("wav-conversion");
    };
}

// A conversion that leaves no WAV says which step failed: the sample's reading, the writer's
// making or the writing, the last with the system's reason.
TEST_F (WavConversionTest, aFailedConversionSaysWhatFailed)
{
    struct Case
    {
        const char* name;
        std::function<juce::File (const juce::File& source)> target;
        rlim_t fileSizeLimit; // 0: none
        juce::int64 frames;
        juce::String failure;
    };

    const auto beside = [] (const juce::File& source) { return source.getSiblingFile ("Converted.wav"); };

    // A successful conversion reports 441 frames and an empty failure.
    const Case cases[] = {
        { "converted whole", beside, 0, 441, {} },
        { "its folder is a file",
          [] (const juce::File& source)
          {
              const auto notAFolder = source.getSiblingFile ("Not a folder");
              // Because a plain file holds this name, no child path can be made under it, and the
              // write fails with ENOTDIR.
              notAFolder.replaceWithText ("text");
              return notAFolder.getChildFile ("Converted.wav");
          },
          0, -1, "the WAV could not be written (" + utilities::errorText (ENOTDIR) + ")" },
        { "the disk full below the header", beside, 16, -1,
          "the WAV could not be written (" + utilities::errorText (EFBIG) + ")" },
        { "the disk full within the frames", beside, 300, -1,
          "the WAV could not be written (" + utilities::errorText (EFBIG) + ")" },
        // Written over its own path, the source is replaced while it is read.
        { "the sample replaced while read", [] (const juce::File& source) { return source; }, 0, -1,
          "the sample changed while it was read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a subfolder named after it, so files from one case never meet those of
        // another.
        const auto source = folder.getChildFile (c.name).getChildFile ("Pad.aif");
        ASSERT_TRUE (source.getParentDirectory().createDirectory());
        ASSERT_TRUE (AudioFixtures::writeAiff (source));
        const auto target = c.target (source);

        WavConversion::Result result;

        {
            // Scoped to this block, so the size cap surrounds the convert call alone and not the
            // checks or later cases.
            std::unique_ptr<FileSizeLimit> fullDisk;

            if (c.fileSizeLimit > 0)
                fullDisk = std::make_unique<FileSizeLimit> (c.fileSizeLimit);

            result = WavConversion::convert (source, target);
        }

        EXPECT_EQ (result.frames, c.frames);
        EXPECT_EQ (result.failure, c.failure);
        // A WAV must exist exactly when frames is 0 or more; every failure leaves nothing at the
        // target.
        EXPECT_EQ (target.existsAsFile(), c.frames >= 0) << "a failed conversion leaves no file";
    }
}

// A source no reader decodes is no failure: it is taken as it is.
TEST_F (WavConversionTest, aSourceNoReaderDecodesIsNoFailure)
{
    const auto source = folder.getChildFile ("Pad.aif");
    ASSERT_TRUE (source.replaceWithText ("not audio"));
    const auto target = folder.getChildFile ("Converted.wav");

    const auto result = WavConversion::convert (source, target);

    // -1 with an empty failure marks a source that is taken as it is, unlike the failures above,
    // which all carry a reason.
    EXPECT_EQ (result.frames, -1);
    EXPECT_EQ (result.failure, "");
    EXPECT_FALSE (target.exists());
}
