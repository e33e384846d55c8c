/*
 * Builds, once per process, a fresh temporary folder of generated mono 44.1 kHz samples that
 * benchmarks reach through get(). get() shrinks the header's defaults for BEATLOOM_BENCH_SCALE
 * tiny or small, then build() fills each slot folder and lists it in slotFolders.
 */
#include "BenchLibrary.h"

#include "support/AudioFixtures.h"

#include <cstdlib>

const BenchLibrary& BenchLibrary::get()
{
    // A function-local static, so the tree is built on the first call only and then shared.
    static const BenchLibrary library = []
    {
        BenchLibrary l;

        const juce::String scale (std::getenv ("BEATLOOM_BENCH_SCALE"));

        if (scale == "tiny")
        {
            l.filesPerSlot = 4;
            l.kits = 4;
            l.seconds = 0.05;
        }
        else if (scale == "small")
        {
            l.filesPerSlot = 30;
            l.kits = 30;
        }

        l.build();
        return l;
    }();

    return library;
}

void BenchLibrary::build()
{
    root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("beatloom-bench-library", "", false);
    const auto frames = (int) (seconds * 44100.0);

    for (int slot = 0; slot < slots; ++slot)
    {
        const auto folder = root.getChildFile ("Slot " + juce::String (slot + 1));
        slotFolders.add (folder);

        for (int i = 0; i < filesPerSlot; ++i)
        {
            // Nested two levels deep every fifty files, the way libraries tend to be sorted.
            const auto sub = folder.getChildFile ("Set " + juce::String (i / 50)).getChildFile (i % 2 == 0 ? "A" : "B");
            // Every 25th file (i = 24, 49, ...) is AIFF.
            const auto aiff = i % 25 == 24;
            const auto file = sub.getChildFile ("Hit " + juce::String (i) + (aiff ? ".aif" : ".wav"));
            // frames + i gives each file its own length: at the default scale, Hit 3 has 22053
            // frames.
            AudioFixtures::write (file, aiff ? AudioFixtures::Kind::aiff : AudioFixtures::Kind::wav, 44100.0, 1, frames + i);
        }
    }
}
