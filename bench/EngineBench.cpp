// Engine benchmarks. The create run is measured against the physical floor of its work:
// reading, hashing (MD5) and copying the same drawn samples with no engine around them,
// plus the log protocol alone (the same number of lock-and-append writes), which every
// run pays whatever the engine does.

#include "BenchLibrary.h"

#include "support/RunFixture.h"

#include "engine/SampleFormats.h"
#include "engine/ScanThread.h"
#include "model/FileSearch.h"
#include "model/PathSafety.h"
#include "model/SafeXml.h"
#include "model/XmlText.h"
#include "model/staticIDs.h"

#include <benchmark/benchmark.h>
#include <juce_cryptography/juce_cryptography.h>

#include <dirent.h>
#include <random>
#include <unistd.h>

namespace
{
    double secondsSince (juce::int64 startTicks)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    }

    // Reads and hashes each file once and copies it as often as the kit's formats need,
    // as the engine must at the least.
    double baselineSeconds (const juce::StringArray& files, const juce::File& destination, int copies)
    {
        destination.createDirectory();
        const auto start = juce::Time::getHighResolutionTicks();
        int n = 0;

        for (const auto& path : files)
        {
            const juce::File file (path);
            juce::FileInputStream in (file);
            juce::BufferedInputStream buffered (in, 65536);
            benchmark::DoNotOptimize (juce::MD5 (buffered).toHexString());

            for (int copy = 0; copy < copies; ++copy)
                file.copyFileTo (destination.getChildFile (juce::String (n++) + ".wav"));
        }

        const auto seconds = secondsSince (start);
        destination.deleteRecursively();
        return seconds;
    }

    // The same number of log writes as the run made, from a worker thread, each appending
    // to a file and waiting for the message thread.
    double logProtocolSeconds (juce::int64 writes, const juce::File& logFile)
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        auto logger = std::make_shared<NuLogger> (logFile);
        std::atomic<bool> done { false };
        double seconds = 0.0;

        struct Writer : juce::Thread
        {
            Writer (NuLogger& l, juce::int64 n, std::atomic<bool>& d, double& s)
                : juce::Thread ("log writer"), logger (l), count (n), done (d), seconds (s) {}

            void run() override
            {
                const auto start = juce::Time::getHighResolutionTicks();

                for (juce::int64 i = 0; i < count; ++i)
                    logger.writeOutput ("Sample Destination path: /some/typical/path.wav", (i % 500) == 0);

                seconds = secondsSince (start);
                done = true;
            }

            NuLogger& logger;
            juce::int64 count;
            std::atomic<bool>& done;
            double& seconds;
        } writer (*logger, writes, done, seconds);

        struct Stopper : juce::Timer
        {
            explicit Stopper (std::atomic<bool>& d) : done (d) { startTimer (1); }
            void timerCallback() override
            {
                if (done)
                {
                    stopTimer();
                    juce::MessageManager::getInstance()->stopDispatchLoop();
                }
            }
            std::atomic<bool>& done;
        };

        {
            Stopper stopper (done);
            writer.startThread();
            juce::MessageManager::getInstance()->runDispatchLoop();
        }

        writer.stopThread (-1);
        logger.reset();
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
        logFile.deleteFile();
        return seconds;
    }

    struct Stats
    {
        juce::int64 writes = 0, roundTrips = 0, firstKb = 0, kit10Kb = 0, lastKb = 0, peakKb = 0;
    };

    Stats readStats (const juce::File& file)
    {
        Stats stats;

        for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        {
            const auto tokens = juce::StringArray::fromTokens (line, false);

            if (tokens[0] == "writes")
                stats.writes = tokens[1].getLargeIntValue();

            if (tokens[0] == "roundTrips")
                stats.roundTrips = tokens[1].getLargeIntValue();

            if (tokens[0] != "kit")
                continue;

            const auto kit = tokens[1].getIntValue();
            const auto kb = tokens[2].getLargeIntValue();
            stats.firstKb = stats.firstKb == 0 ? kb : stats.firstKb;
            stats.kit10Kb = kit <= 10 ? kb : stats.kit10Kb;
            stats.lastKb = kb;
            stats.peakKb = std::max (stats.peakKb, kb);
        }

        return stats;
    }
}

static void BM_FolderScanAndShuffle (benchmark::State& state)
{
    const auto& library = BenchLibrary::get();
    std::mt19937 engine (1);

    for (auto _ : state)
    {
        int found = 0;

        for (const auto& folder : library.slotFolders)
        {
            auto files = FileSearch::findFiles (folder, { "wav", "aif", "aiff" }, true);
            std::shuffle (files.begin(), files.end(), engine);
            found += files.size();
        }

        benchmark::DoNotOptimize (found);
    }

    state.counters["files"] = library.slots * library.filesPerSlot;
}

// The listing a kit makes of each folder it copies samples into, to find the names in use,
// against a bare reading of the same folder's entries. The folder is as large as a shared
// samples folder gets after a few runs.
static void BM_FolderEntries (benchmark::State& state)
{
    const auto& library = BenchLibrary::get();
    const auto folder = library.root.getSiblingFile (library.root.getFileName() + "-entries");
    const auto count = library.slots * library.filesPerSlot * 5;
    folder.createDirectory();

    for (int i = 0; i < count; ++i)
        folder.getChildFile ("Hit " + juce::String (i) + ".wav").create();

    const auto path = folder.getFullPathName();
    double listingSeconds = 0.0, readdirSeconds = 0.0;

    for (auto _ : state)
    {
        auto start = juce::Time::getHighResolutionTicks();
        benchmark::DoNotOptimize (FileSearch::entries (folder).size());
        listingSeconds += secondsSince (start);

        state.PauseTiming();
        start = juce::Time::getHighResolutionTicks();

        if (auto* dir = ::opendir (path.toRawUTF8()))
        {
            while (const auto* entry = ::readdir (dir))
                benchmark::DoNotOptimize (entry->d_name[0]);

            ::closedir (dir);
        }

        readdirSeconds += secondsSince (start);
        state.ResumeTiming();
    }

    state.counters["entries"] = count;
    state.counters["ratio_to_readdir"] = listingSeconds / std::max (readdirSeconds, 1.0e-9);
    folder.deleteRecursively();
}

// Measuring a drawn sample (what a pad needs of it: its length and rate) against opening it
// and reading its first block, which any reader must do.
static void BM_MeasureSamples (benchmark::State& state)
{
    const auto files = FileSearch::findFiles (BenchLibrary::get().slotFolders[0], { "wav", "aif" }, true);
    double measureSeconds = 0.0, readSeconds = 0.0;

    for (auto _ : state)
    {
        auto start = juce::Time::getHighResolutionTicks();

        for (const auto& file : files)
        {
            SampleFormats formats;
            benchmark::DoNotOptimize (formats.createReaderFor (file));
        }

        measureSeconds += secondsSince (start);

        state.PauseTiming();
        start = juce::Time::getHighResolutionTicks();

        for (const auto& file : files)
        {
            juce::FileInputStream in (file);
            char block[4096];
            benchmark::DoNotOptimize (in.read (block, (int) sizeof (block)));
        }

        readSeconds += secondsSince (start);
        state.ResumeTiming();
    }

    state.counters["files"] = files.size();
    state.counters["ratio_to_first_block"] = measureSeconds / std::max (readSeconds, 1.0e-9);
}

static juce::File defaultMpcTemplate()
{
    return juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates/MPC/000 Default Template.xpm");
}

static void BM_ParseMpcTemplate (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (SafeXml::parseFile (defaultMpcTemplate()));
}

static void BM_CopyParsedMpcTemplate (benchmark::State& state)
{
    const auto parsed = SafeXml::parseFile (defaultMpcTemplate());

    for (auto _ : state)
        benchmark::DoNotOptimize (std::make_unique<juce::XmlElement> (*parsed));
}

static void BM_WriteMpcProgram (benchmark::State& state)
{
    const auto parsed = SafeXml::parseFile (defaultMpcTemplate());
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("bench", ".xpm");

    for (auto _ : state)
        benchmark::DoNotOptimize (parsed->writeTo (target));

    target.deleteFile();
}

// The same program as the text the writers save, without the file.
static void BM_MpcProgramDocument (benchmark::State& state)
{
    const auto parsed = SafeXml::parseFile (defaultMpcTemplate());

    for (auto _ : state)
        benchmark::DoNotOptimize (XmlText::document (*parsed));
}

static void runCreateBenchmark (benchmark::State& state, int copiesPerSample, const std::function<void (RunFixture&)>& setUp)
{
    const auto& library = BenchLibrary::get();

    for (auto _ : state)
    {
        state.PauseTiming();
        RunFixture fixture;

        for (int slot = 0; slot < library.slots; ++slot)
            fixture.setSlot (slot, library.slotFolders[slot], { slot });

        fixture.options().setProperty (iExportTotal, library.kits, nullptr);
        setUp (fixture);
        const auto statsFile = fixture.home.getHome().getChildFile ("stats.txt");

        // The library's samples were written moments ago: they would otherwise reach the disk
        // with the run's first sync, which a library at rest never asks of a run.
        ::sync();
        state.ResumeTiming();

        const auto start = juce::Time::getHighResolutionTicks();
        const auto result = fixture.run ({ "--stats", statsFile.getFullPathName() });
        const auto runSeconds = secondsSince (start);

        state.PauseTiming();

        if (result.exitCode != 0)
        {
            state.SkipWithError ("the run did not reach its closing line");
            return;
        }

        juce::StringArray drawn;
        juce::int64 sampleBytes = 0;

        for (const auto& line : juce::StringArray::fromLines (fixture.log()))
        {
            if (line.startsWith ("source path: "))
            {
                drawn.add (line.fromFirstOccurrenceOf ("source path: ", false, false));
                sampleBytes += juce::File (drawn.strings.getLast()).getSize();
            }
        }

        const auto stats = readStats (statsFile);
        const auto baseline = baselineSeconds (drawn, fixture.home.getHome().getChildFile ("baseline"), copiesPerSample);
        const auto logProtocol = logProtocolSeconds (stats.writes, fixture.home.getHome().getChildFile ("protocol.txt"));
        const auto kits = fixture.log().upToLastOccurrenceOf (" PRESETS CREATED!", false, false)
                              .fromLastOccurrenceOf ("\n", false, false).getIntValue();

        state.counters["kits_per_s"] = kits / runSeconds;
        state.counters["sample_MB_per_s"] = (double) sampleBytes / 1.0e6 / runSeconds;
        state.counters["baseline_s"] = baseline;
        state.counters["log_protocol_s"] = logProtocol;
        state.counters["log_writes"] = (double) stats.writes;
        state.counters["ratio_to_floor"] = runSeconds / (baseline + logProtocol);
        // Every log write waits once for the message thread; these are the other waits.
        state.counters["round_trips_per_kit"] = (double) (stats.roundTrips - stats.writes) / std::max (kits, 1);
        state.counters["peak_rss_MB"] = (double) stats.peakKb / 1024.0;
        state.counters["rss_growth_kit10_to_last_MB"] = (double) (stats.lastKb - stats.kit10Kb) / 1024.0;
        state.ResumeTiming();
    }
}

static void BM_CreateRunMpc (benchmark::State& state)
{
    runCreateBenchmark (state, 1, [] (RunFixture&) {});
}

static void BM_CreateRunAllFormats (benchmark::State& state)
{
    // Copies beside the MPC program, into the Live library, the Speedrum and the TAL-Drum
    // kit folders, and one more read to embed it in the Sitala archive.
    runCreateBenchmark (state, 5, [] (RunFixture& fixture)
    {
        auto options = fixture.options();
        const auto out = fixture.home.getHome().getChildFile ("out");

        for (const auto& [enable, path, folder] : { std::tuple { iSpeedrumEnable, iSpeedrumOutputPath, "speedrum" },
                                                    std::tuple { iTalDrumEnable, iTalDrumOutputPath, "taldrum" },
                                                    std::tuple { iSitalaEnable, iSitalaOutputPath, "sitala" } })
        {
            out.getChildFile (folder).createDirectory();
            options.setProperty (enable, "1", nullptr);
            options.setProperty (path, out.getChildFile (folder).getFullPathName(), nullptr);
        }

        options.setProperty (iLiveEnable, "1", nullptr);
        options.setProperty (iCopyLiveSamples, "1", nullptr);
        options.setProperty (iCopySpeedrumSamples, "1", nullptr);
        options.setProperty (iCopyTalDrumSamples, "1", nullptr);
        options.setProperty (iEmbedSitalaSamples, "1", nullptr);
    });
}

// Cleaning a name reads all of it (a line of dropped characters is the worst case): the fitted
// complexity must come out as O(N), so that 2 MiB costs about 32 times 64 KiB.
static void BM_CleanLongName (benchmark::State& state)
{
    const auto name = juce::String::repeatedString ("\t", (int) state.range (0)) + "kit";

    for (auto _ : state)
        benchmark::DoNotOptimize (PathSafety::safeComponent (name));

    state.SetComplexityN (state.range (0));
}

BENCHMARK (BM_CleanLongName)->RangeMultiplier (2)->Range (1 << 16, 1 << 21)->Complexity();
BENCHMARK (BM_FolderScanAndShuffle)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FolderEntries)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MeasureSamples)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ParseMpcTemplate)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CopyParsedMpcTemplate)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WriteMpcProgram)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MpcProgramDocument)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_CreateRunMpc)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_CreateRunAllFormats)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchLibrary::get().root.deleteRecursively();
    return 0;
}
