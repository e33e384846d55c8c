#pragma once

#include "writers/LiveData.h"
#include "writers/MpcData.h"
#include "writers/SitalaData.h"
#include "writers/SpeedrumData.h"
#include "writers/TalDrumData.h"

#include <memory>

// The writers of one kit, one for each format that is on.
struct KitWriters
{
    // Declared in the order the formats save; they go in the reverse one.
    std::unique_ptr<MpcData> mpc;
    std::unique_ptr<LiveData> live;
    std::unique_ptr<SpeedrumData> speedrum;
    std::unique_ptr<TalDrumData> talDrum;
    std::unique_ptr<SitalaData> sitala;

    juce::Array<WriterContract*> contracts() const
    {
        return { mpc != nullptr ? &mpc->contract : nullptr,
                 live != nullptr ? &live->contract : nullptr,
                 speedrum != nullptr ? &speedrum->contract : nullptr,
                 talDrum != nullptr ? &talDrum->contract : nullptr,
                 sitala != nullptr ? &sitala->contract : nullptr };
    }
};
