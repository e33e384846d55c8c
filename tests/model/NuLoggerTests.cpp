/*
 * Checks that NuLogger writes texts to its log file in call order and mirrors some of them in
 * displayText. It also checks that held lines reach the file later, that construction and clear
 * empty the file, and how writes from other threads behave while the message thread is pumped, not
 * pumped, or asked to stop. The fixture gives each test a fresh folder. pumpUntil runs the message
 * loop while waitUnpumped only sleeps, so a write waiting for the message thread stays blocked.
 */
#include <gtest/gtest.h>

#include "model/NuLogger.h"
#include "support/MessageThread.h"
#include "support/TempFolder.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
    // Reads the whole file as raw bytes, so "\r\n" and multi-byte UTF-8 sequences are compared
    // exactly as written, with no line-ending or text conversion.
    std::string fileBytes (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return { static_cast<const char*> (data.getData()), data.getSize() };
    }

    // A divider line is 24 hyphens, and stars writes three lines of 24 stars each; the expected
    // file texts below are built from these two strings.
    const std::string hyphens (24, '-');
    const std::string starLine = std::string (24, '*') + "\n";

    // A juce::Thread, unlike std::thread, can be signalled to exit, which the exit tests below
    // rely on to end a write that is waiting.
    class WriterThread : public juce::Thread
    {
    public:
        explicit WriterThread (std::function<void()> bodyToRun)
            : juce::Thread ("log writer"), body (std::move (bodyToRun))
        {
        }

        // Waits up to 60 seconds for the body to stop, so it has finished before the locals it
        // captured by reference go out of scope.
        ~WriterThread() override { stopThread (60000); }

        void run() override { body(); }

    private:
        std::function<void()> body;
    };

    // Appends each notified value with nothing between them, so received shows which values the
    // view reported and in what order.
    struct DisplayRecorder : public juce::Value::Listener
    {
        void valueChanged (juce::Value& value) override { received << value.toString(); }

        juce::String received;
    };

    class NuLoggerTest : public MessageThread
    {
    protected:
        // The folder name is made fresh per test; logFile itself is not created here, since
        // NuLogger's constructor is expected to create it.
        void SetUp() override
        {
            MessageThread::SetUp();
            folder = TempFolder::create ("nulogger");
            ASSERT_TRUE (folder.createDirectory());
            logFile = folder.getChildFile ("log.txt");
        }

        void TearDown() override
        {
            // Undoes SetUp in reverse order, deleting the folder before the message thread goes.
            folder.deleteRecursively();
            MessageThread::TearDown();
        }

        // Runs the messages queued so far, a display notification included.
        static void drainMessages()
        {
            // Messages run in the order they were posted, so once this last one has run, every
            // earlier post, display updates included, has run too.
            std::atomic<bool> reached { false };
            juce::MessageManager::callAsync ([&reached] { reached = true; });
            ASSERT_TRUE (pumpUntil ([&reached] { return reached.load(); }));
        }

        // Waits without pumping, so a worker waiting for the message thread stays blocked.
        static bool waitUnpumped (const std::function<bool()>& condition)
        {
            // 60000 checks with a 1 ms sleep each give the condition at least a minute before this
            // returns false.
            for (int i = 0; i < 60000; ++i)
            {
                if (condition())
                    return true;

                juce::Thread::sleep (1);
            }

            return false;
        }

        juce::File folder, logFile;
    };
}

TEST_F (NuLoggerTest, fileHoldsTheTextsInCallOrder)
{
    struct Case
    {
        const char* name;
        std::function<void (NuLogger&)> calls;
        std::string expected;
    };

    // The bool argument does not change the file text: divider writes a newline before its hyphens
    // and stars one before and one after its three lines, whichever flag is given.
    const Case cases[] = {
        { "write", [] (NuLogger& l) { l.write ("Scanning", false); }, "Scanning\n" },
        { "empty write", [] (NuLogger& l) { l.write ({}, true); }, "\n" },
        { "writeOutput adds nothing", [] (NuLogger& l) { l.writeOutput ("a", false); l.writeOutput ("b\r\n", true); }, "ab\r\n" },
        { "divider", [] (NuLogger& l) { l.divider (true); }, "\n" + hyphens + "\n" },
        { "stars", [] (NuLogger& l) { l.stars (true); }, "\n" + starLine + starLine + starLine + "\n" },
        { "utf-8", [] (NuLogger& l) { l.write (juce::CharPointer_UTF8 ("Pad \xc3\x9c"), false); }, "Pad \xc3\x9c\n" },
        { "mixed",
          [] (NuLogger& l) { l.divider (true); l.write ("12:00", true); l.stars (false); l.write (">> fail", false); },
          "\n" + hyphens + "\n12:00\n\n" + starLine + starLine + starLine + "\n>> fail\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case builds a new logger on the same path; construction empties the file, so each
        // expected text holds only that case's output.
        NuLogger logger (logFile);
        c.calls (logger);
        EXPECT_EQ (fileBytes (logFile), c.expected);
    }
}

// Lines written while the log is held reach the file only when written out, after the lines
// that must come first, each counted once.
TEST_F (NuLoggerTest, heldLinesComeAfterWhatIsWrittenBeforeThem)
{
    NuLogger logger (logFile);
    logger.write ("kit 1 pads", false);
    logger.hold();
    logger.write ("kit 2 pad 0", true);
    logger.divider (false);
    // The held write and divider have not reached the file yet, and the count is still what the
    // first write alone left.
    EXPECT_EQ (fileBytes (logFile), "kit 1 pads\n");
    EXPECT_EQ (logger.writeCount.load(), 2);

    const auto held = logger.endHold();
    // Written between endHold and writeLines, this line goes into the file before the held lines,
    // which is the order the test name asks for.
    logger.write ("Exported: kit 1", true);
    logger.writeLines (held);
    logger.write ("kit 2 pad 1", false);

    EXPECT_EQ (fileBytes (logFile), "kit 1 pads\nExported: kit 1\nkit 2 pad 0\n\n" + hyphens + "\nkit 2 pad 1\n");
    // Two plain writes and the held lines take the count from 2 to 11; an empty second endHold
    // shows the held lines were handed out only once.
    EXPECT_EQ (logger.writeCount.load(), 11);
    EXPECT_TRUE (logger.endHold().empty());
}

TEST_F (NuLoggerTest, constructionAndClearLeaveAnEmptyFile)
{
    // Text from an earlier run must be gone once a logger is built on the same path.
    ASSERT_TRUE (logFile.replaceWithText ("previous run\n"));
    NuLogger logger (logFile);
    EXPECT_TRUE (logFile.existsAsFile());
    EXPECT_EQ (fileBytes (logFile), "");

    logFile.deleteFile();
    NuLogger fresh (logFile);
    EXPECT_TRUE (logFile.existsAsFile());
    EXPECT_EQ (fileBytes (logFile), "");

    fresh.write ("kit", false);
    // clear leaves an empty file that still exists.
    fresh.clear();
    EXPECT_TRUE (logFile.existsAsFile());
    EXPECT_EQ (fileBytes (logFile), "");

    logFile.deleteFile();
    // A write after the file was deleted creates it again rather than failing.
    fresh.write ("again", false);
    EXPECT_EQ (fileBytes (logFile), "again\n");
}

TEST_F (NuLoggerTest, writeIntoMissingFolderOnlyUpdatesTheDisplay)
{
    const auto missing = folder.getChildFile ("gone");
    NuLogger logger (missing.getChildFile ("log.txt"));

    // The folder is missing, so the file write fails; the write must still set the display and
    // must not create the folder.
    logger.writeOutput ("lost", true);

    EXPECT_FALSE (missing.exists());
    EXPECT_EQ (logger.displayText.toString(), "lost");
}

// The logger keeps its folder open; a folder replaced since is still found by its path.
TEST_F (NuLoggerTest, aLogFolderMadeAgainKeepsTheLog)
{
    const auto logs = folder.getChildFile ("logs");
    ASSERT_TRUE (logs.createDirectory());
    NuLogger logger (logs.getChildFile ("log.txt"));
    logger.write ("before", false);

    // The old folder, and "before" with it, is gone; the next write must land in the new folder at
    // the same path.
    ASSERT_TRUE (logs.deleteRecursively());
    ASSERT_TRUE (logs.createDirectory());
    logger.write ("after", false);

    EXPECT_EQ (fileBytes (logs.getChildFile ("log.txt")), "after\n");
}

TEST_F (NuLoggerTest, writeOnTheMessageThreadGainsTheLockAtOnce)
{
    NuLogger logger (logFile);
    // The test body runs on the message thread, so the display is set before writeOutput returns,
    // with no pumping needed.
    logger.writeOutput ("Ready", true);
    EXPECT_EQ (logger.displayText.toString(), "Ready");
}

TEST_F (NuLoggerTest, starsNeverChangeTheDisplay)
{
    for (const auto flag : { true, false })
    {
        NuLogger logger (logFile);
        logger.displayText = "kept";
        logger.stars (flag);
        EXPECT_EQ (logger.displayText.toString(), "kept") << "flag " << flag;
    }
}

TEST_F (NuLoggerTest, displayedLinesReachTheViewInOrderAndEqualNeighboursOnce)
{
    // Shared so the worker's lambda holds its own reference to the logger while it runs.
    auto logger = std::make_shared<NuLogger> (logFile);

    juce::Value view;
    view.referTo (logger->displayText);
    DisplayRecorder recorder;
    view.addListener (&recorder);

    std::atomic<bool> done { false };
    WriterThread worker ([logger, &done]
    {
        logger->write ("Exported: 001", true);
        logger->divider (true);
        logger->write ("file only", false);
        done = true;
    });

    worker.startThread();
    ASSERT_TRUE (pumpUntil ([&done] { return done.load(); }));
    // Display changes reach the listener as queued messages; draining runs the ones posted by the
    // last writes before received is read.
    drainMessages();

    EXPECT_EQ (fileBytes (logFile), "Exported: 001\n\n" + hyphens + "\nfile only\n");
    // The view gets only the texts written with true: "file only" is missing, and the divider
    // shows without the newline that comes before it in the file.
    EXPECT_EQ (recorder.received, juce::String ("Exported: 001\n" + hyphens + "\n"));

    view.removeListener (&recorder);
}

TEST_F (NuLoggerTest, writeFromAThreadThatIsNoJuceThread)
{
    NuLogger logger (logFile);
    std::atomic<bool> done { false };

    std::thread writer ([&logger, &done]
    {
        logger.writeOutput ("plain thread", true);
        done = true;
    });

    // Pumps before joining: if the plain thread's write waits for the message thread, joining
    // first would block both threads.
    const auto finished = pumpUntil ([&done] { return done.load(); });
    writer.join();

    ASSERT_TRUE (finished);
    EXPECT_EQ (fileBytes (logFile), "plain thread");
    EXPECT_EQ (logger.displayText.toString(), "plain thread");
}

// The message thread is not pumped in the next two tests, as at shutdown when it waits for the worker.
TEST_F (NuLoggerTest, exitRequestEndsAWriteWaitingForTheMessageThread)
{
    NuLogger logger (logFile);
    // Set beforehand so the checks below can show that the interrupted write never reached the
    // display.
    logger.displayText = "before";

    WriterThread worker ([&logger] { logger.write ("stopping", true); });
    worker.startThread();

    // The text is appended before the write waits for the lock.
    ASSERT_TRUE (waitUnpumped ([this] { return fileBytes (logFile) == "stopping"; }));

    // The write is stuck waiting for the lock; the exit request must end that wait, so that the
    // file still gets its newline and the display keeps "before".
    worker.signalThreadShouldExit();
    ASSERT_TRUE (worker.waitForThreadToExit (60000));

    EXPECT_EQ (fileBytes (logFile), "stopping\n");
    EXPECT_EQ (logger.displayText.toString(), "before");
}

TEST_F (NuLoggerTest, writeAfterTheExitRequestDoesNotWait)
{
    NuLogger logger (logFile);
    logger.displayText = "before";
    juce::WaitableEvent go;

    WriterThread worker ([&logger, &go]
    {
        go.wait();
        logger.write ("Manually Stopped. ", true);
        logger.divider (true);
    });

    worker.startThread();
    // The exit is requested before go is signalled, so both calls start after the request and must
    // not wait for the message thread at all.
    worker.signalThreadShouldExit();
    go.signal();
    ASSERT_TRUE (worker.waitForThreadToExit (60000));

    EXPECT_EQ (fileBytes (logFile), "Manually Stopped. \n\n" + hyphens + "\n");
    EXPECT_EQ (logger.displayText.toString(), "before");
}
