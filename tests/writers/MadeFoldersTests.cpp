#include "support/WriterFixture.h"

#include "model/staticIDs.h"
#include "writers/SpeedrumData.h"

namespace
{
    class MadeFoldersTest : public WriterFixture
    {
    protected:
        MadeFoldersTest()
            : WriterFixture ("made folders", iOutputSpeedrum, Settings::validated, "source", "export")
        {
        }
    };
}

// A folder removed with a kit given up is no longer the run's: another run may make it again and
// be about to copy into it when this one ends. One a kit given up left, as it held something
// then, is still the run's, and goes at its end if empty by then.
TEST_F (MadeFoldersTest, aFolderRemovedWithAKitGivenUpIsNotRemovedAgainAtTheRunsEnd)
{
    struct Case
    {
        const char* name;
        bool heldAFile;   // when the kit was given up, and emptied since
        bool folderStays; // the samples' folder at the run's end
    };

    const Case cases[] = {
        { "made again by another run", false, true },
        { "held a file then", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (exportFolder.deleteRecursively());
        ASSERT_TRUE (exportFolder.createDirectory().wasOk());
        helpers = std::make_unique<RunHelpers>();

        WriterContract contract { "speedkit", iOutputSpeedrum, SpeedrumData::formatName };
        prepare (contract, WriterContract::createMode, {});
        drawSample (makeSample ("kicks/Kick.wav"));
        const auto folder = kitFolder().getChildFile ("Samples/kicks");
        const auto copy = contract.samples.copySample (folder, {});
        ASSERT_EQ (copy.getParentDirectory(), folder);
        const auto otherFile = folder.getChildFile ("notes.txt");

        if (c.heldAFile)
        {
            ASSERT_TRUE (otherFile.replaceWithText ("another program's"));
        }

        contract.samples.removeNewCopies();
        ASSERT_EQ (folder.isDirectory(), c.heldAFile);

        if (c.heldAFile)
            ASSERT_TRUE (otherFile.deleteFile());
        else
            ASSERT_TRUE (folder.createDirectory().wasOk());

        helpers.reset();
        EXPECT_EQ (folder.isDirectory(), c.folderStays);
    }
}
