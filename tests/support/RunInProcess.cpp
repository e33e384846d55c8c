/*
 * Runs a ScanThread-style worker in this process against a fresh RunFixture. One run is driven by
 * setting startRequested and pumping the message loop until the worker's runsFinished counter
 * passes the value it had before. The worker is always stopped before the fixture it was bound to
 * is dropped.
 */
#include "support/RunInProcess.h"

void RunInProcess::SetUp()
{
    MessageThread::SetUp();
    fixture = std::make_unique<RunFixture>();
}

void RunInProcess::TearDown()
{
    if (worker != nullptr)
        worker->stopAndWait();

    worker.reset();
    fixture.reset();
    MessageThread::TearDown();
}

void RunInProcess::renewFixture()
{
    if (worker != nullptr)
        worker->stopAndWait();

    // One temporary home at a time: each gives HOME back to the one before it.
    worker.reset();
    fixture.reset();
    fixture = std::make_unique<RunFixture>();
}

void RunInProcess::bindWorker()
{
    worker->associateVT (fixture->settings, fixture->appData);
    worker->genParams = std::make_shared<GenParams>();
    worker->sampleLists = std::make_shared<std::vector<juce::Array<juce::File>>>();
}

void RunInProcess::runOnce (const std::function<void()>& whileRunning)
{
    // Read before the request, so a run that ends straight after startRequested still counts as
    // newer than this value.
    const auto before = worker->runsFinished.load();
    worker->startRequested = true;

    if (whileRunning)
        whileRunning();

    ASSERT_TRUE (pumpUntil ([&] { return worker->runsFinished.load() > before; }));
}
