#include "engine/ScanThread.h"
#include "model/staticIDs.h"
#include "support/MessageThread.h"
#include "support/RunFixture.h"

#include <gtest/gtest.h>

namespace
{
    class QuitDuringRun : public MessageThread
    {
    protected:
        void TearDown() override
        {
            worker.reset();
            fixture.reset();
            MessageThread::TearDown();
        }

        std::unique_ptr<RunFixture> fixture = std::make_unique<RunFixture>();
        std::unique_ptr<ScanThread> worker;
    };
}

// The application posts its quit, then its timers and shutdown code still write the tree
// before the worker is asked to exit. The worker may not touch the tree in that time (the
// ThreadSanitizer build reports it if it does); it goes on once it has been asked to exit.
TEST_F (QuitDuringRun, workerLeavesTheTreeAloneUntilItIsAskedToExit)
{
    fixture->setSlotForAllPads (0, fixture->makeSampleFolder ("kicks", 16, "Kick"));
    fixture->options().setProperty (iExportTotal, "1000", nullptr);

    worker = std::make_unique<ScanThread>();
    worker->associateVT (fixture->settings, fixture->appData);
    worker->genParams = std::make_shared<GenParams>();
    worker->sampleLists = std::make_shared<std::vector<juce::Array<juce::File>>>();
    worker->startThread();
    worker->startRequested = true;

    ASSERT_TRUE (pumpUntil ([this] { return worker->kitCount.load() >= 2; }));

    // The loop still dispatches what was queued before the quit, then ends.
    juce::MessageManager::getInstance()->stopDispatchLoop();
    pump (100);
    const auto kitsAtQuit = worker->kitsStarted.load();

    for (int i = 0; i < 100; ++i)
    {
        fixture->settings.setProperty (iLastPosition, juce::String (i) + " 50 1250 765", nullptr);
        fixture->options().setProperty (iOutputPrepend, "q" + juce::String (i), nullptr);
        juce::Thread::sleep (3);
    }

    // At most the kit it had begun gets as far as its next tree access.
    EXPECT_LE (worker->kitsStarted.load(), kitsAtQuit + 1);

    worker->stopAndWait();

    EXPECT_TRUE (worker->lastRunClosed.load());
    EXPECT_TRUE (fixture->log().contains ("\nManually Stopped. ")) << fixture->log().getLastCharacters (300);
}
