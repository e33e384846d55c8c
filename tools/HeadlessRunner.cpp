// beatloom-run: one processing run on an application-data folder, without a window.
//
//   beatloom-run --app-data <folder> [--stop-after N] [--quit-after N] [--stats <file>]
//
// Reads <folder>/Settings.xml (repairing it as the application does), makes one start
// request and prints the lines the log view would show. --stop-after N presses "STOP!"
// while kit N is being made; --quit-after N closes the program at that moment instead.
// --stats writes the resident memory after each kit ("kit N KB"), the number of log
// writes ("writes N") and of message-thread round trips ("roundTrips N", log writes
// included) for the benchmark. SIGINT, SIGTERM and SIGHUP press "STOP!", as they stop the
// application's run. Exits with 0 when the run reached its closing line.

#include "engine/ScanThread.h"
#include "model/MessageThreadCall.h"
#include "model/QuitSignals.h"
#include "model/SettingsFile.h"
#include "model/TreeValidate.h"
#include "model/utilities.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
    class DisplayPrinter : public juce::Value::Listener
    {
    public:
        void valueChanged (juce::Value& value) override
        {
            std::cout << value.toString() << std::flush;
        }
    };

    // Watches the run from the message thread, at every line the log view would show: a stop
    // or a quit lands while the kit it names is being made. The loop must run as the
    // application's does (blocking until the next message): a polling loop, or a timer of a
    // millisecond, would add to every log write. The timer only catches the end of a run that
    // shows nothing more.
    class RunWatcher : public juce::Timer,
                       public juce::Value::Listener
    {
    public:
        RunWatcher (ScanThread& w, juce::Value& d, int stopAt, int quitAt)
            : worker (w), display (d), stopAfter (stopAt), quitAfter (quitAt)
        {
            display.addListener (this);
            startTimer (20);
        }

        ~RunWatcher() override
        {
            display.removeListener (this);
        }

        static juce::int64 residentKilobytes()
        {
            const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
            const auto pages = juce::StringArray::fromTokens (statm, false)[1].getLargeIntValue();
            return pages * (juce::int64) ::sysconf (_SC_PAGESIZE) / 1024;
        }

        juce::String memoryByKit;

        void valueChanged (juce::Value&) override { check(); }
        void timerCallback() override { check(); }

        // The run ends with its closing lines; a start not taken yet is cancelled.
        void stopRun()
        {
            stopping = true;
            worker.requestStop();
            check();
        }

    private:
        void check()
        {
            const auto kitsDone = worker.kitCount.load();
            const auto kitsBegun = worker.kitsStarted.load();

            if (kitsDone != lastKitSeen)
            {
                lastKitSeen = kitsDone;
                memoryByKit << "kit " << kitsDone << " " << residentKilobytes() << "\n";
            }

            if (stopAfter > 0 && kitsBegun >= stopAfter)
                worker.stopRequested = true;

            if (! ended && (worker.runsFinished.load() > 0 || (quitAfter > 0 && kitsBegun >= quitAfter)
                            || (stopping && ! worker.isRunGoing())))
            {
                ended = true;
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }

        ScanThread& worker;
        juce::Value& display;
        const int stopAfter, quitAfter;
        int lastKitSeen = 0;
        bool ended = false, stopping = false;
    };

    int usage()
    {
        std::cerr << "usage: beatloom-run --app-data <folder> [--stop-after N] [--quit-after N]\n";
        return 2;
    }
}

int main (int argc, char* argv[])
{
    juce::File appData, statsFile;
    int stopAfter = 0, quitAfter = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (arg == "--app-data" && hasValue)
            appData = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--stop-after" && hasValue)
            stopAfter = juce::String (argv[++i]).getIntValue();
        else if (arg == "--quit-after" && hasValue)
            quitAfter = juce::String (argv[++i]).getIntValue();
        else if (arg == "--stats" && hasValue)
            statsFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else
            return usage();
    }

    if (appData == juce::File())
        return usage();

    // A write past a file-size limit fails with an error instead of ending the program.
    std::signal (SIGXFSZ, SIG_IGN);

    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    const auto settingsFile = appData.getChildFile ("Settings.xml");
    auto tree = SettingsFile::load (settingsFile);
    TreeValidate::checkAndBuildConfig (tree, settingsFile);
    SettingsFile::save (tree, settingsFile);

    auto worker = std::make_shared<ScanThread>();
    worker->associateVT (tree, appData);
    worker->genParams = std::make_shared<GenParams>();
    worker->sampleLists = std::make_shared<std::vector<juce::Array<juce::File>>>();

    DisplayPrinter printer;
    juce::Value display;
    display.referTo (worker->logger->displayText);
    display.addListener (&printer);

    worker->startThread (juce::Thread::Priority::normal);
    worker->startRequested = true;

    juce::String stats;

    {
        RunWatcher watcher (*worker, display, stopAfter, quitAfter);
        const QuitSignals signals ([&watcher] { watcher.stopRun(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
        stats = watcher.memoryByKit;
    }

    worker->stopAndWait();

    if (statsFile != juce::File())
    {
        const auto text = stats + "writes " + juce::String (worker->logger->writeCount.load()) + "\n"
                        + "roundTrips " + juce::String (MessageThreadCall::roundTrips()) + "\n";
        utilities::replaceWithData (statsFile, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    display.removeListener (&printer);

    const auto closed = worker->lastRunClosed.load();
    SettingsFile::save (tree, settingsFile);

    worker.reset();
    juce::DeletedAtShutdown::deleteAll();
    juce::MessageManager::deleteInstance();
    return closed ? 0 : 1;
}
