#pragma once

#include "support/MessageThread.h"
#include "support/RunFixture.h"

#include "engine/ScanThread.h"

#include <functional>
#include <memory>

// The worker in this process, on a RunFixture's settings; the test thread is the message
// thread and pumps while the worker runs.
class RunInProcess : public MessageThread
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <typename Worker = ScanThread>
    void startWorker()
    {
        worker = std::make_unique<Worker>();
        bindWorker();
        worker->startThread();
    }

    // The worker's settings and shared records, before it starts.
    void bindWorker();

    // Stops and drops the worker and gives the next case a fixture of its own.
    void renewFixture();

    // Requests one run and pumps until it has returned.
    void runOnce (const std::function<void()>& whileRunning = {});

    std::unique_ptr<RunFixture> fixture;
    std::unique_ptr<ScanThread> worker;
};
