// Loading a sample folder into a slot runs on the message thread, so it is measured against
// the cheapest listing of the same tree there is: `find <folder> -type f | wc -l`, run in the
// same iteration. The ratio load / find is the figure that matters.

#include "app/MasterLf.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "panels/folders/FolderSlots.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace
{
    // A library folder of nested sub-folders, 100 files per folder: 10,000 files in all
    // (500 with BEATLOOM_BENCH_SCALE=tiny), mixed extensions and letter cases.
    juce::File makeLibrary()
    {
        const auto tiny = juce::String (std::getenv ("BEATLOOM_BENCH_SCALE")) == "tiny";
        const auto leafFolders = tiny ? 4 : 99;
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("beatloom-bench-folder", "", false);
        const char* const extensions[] = { ".wav", ".WAV", ".wav", ".aif", ".aiff" };

        const auto fill = [&extensions] (const juce::File& folder)
        {
            folder.createDirectory();

            for (int i = 0; i < 100; ++i)
                folder.getChildFile ("Hit " + juce::String (i) + extensions[i % 5]).replaceWithText ("RIFF....WAVE");
        };

        fill (root);

        for (int leaf = 0; leaf < leafFolders; ++leaf)
            fill (root.getChildFile ("Set " + juce::String (leaf / 3)).getChildFile ("Take " + juce::String (leaf % 3)));

        return root;
    }

    double secondsSince (juce::int64 startTicks)
    {
        return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    }

    int findCount (const juce::File& folder)
    {
        juce::ChildProcess find;
        find.start (juce::StringArray { "/bin/sh", "-c", "find \"$1\" -type f | wc -l", "sh", folder.getFullPathName() });
        return find.readAllProcessOutput().trim().getIntValue();
    }
}

static void BM_FolderLoadAgainstFind (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto library = makeLibrary();

    juce::ValueTree tree;
    TreeValidate::checkAndBuildConfig (tree, {});
    MasterLf lf;
    lf.init (tree);
    auto folders = tree.getChildWithName (iPreset).getChildWithName (iFolders);

    double findSeconds = 0.0, loadSeconds = 0.0;
    int files = 0;

    for (auto _ : state)
    {
        auto start = juce::Time::getHighResolutionTicks();
        files = findCount (library);
        findSeconds += secondsSince (start);

        FolderSlots::clear (folders, 0);
        start = juce::Time::getHighResolutionTicks();
        const auto result = FolderSlots::load (folders, 0, library, lf);
        const auto seconds = secondsSince (start);
        loadSeconds += seconds;

        state.SetIterationTime (seconds);

        if (result != FolderSlots::LoadResult::loaded)
            state.SkipWithError ("the folder was not loaded");
    }

    const auto iterations = (double) state.iterations();
    state.counters["files"] = files;
    state.counters["find_ms"] = 1000.0 * findSeconds / iterations;
    state.counters["load_ms"] = 1000.0 * loadSeconds / iterations;
    state.counters["load_per_find"] = loadSeconds / findSeconds;

    library.deleteRecursively();
}

BENCHMARK (BM_FolderLoadAgainstFind)->UseManualTime()->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
