#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <limits>
#include <vector>

// Pad ranges as a settings or preset file may hold them, and the range each must become:
// finite, within 0..1, min <= max. A void bound stands for a missing property.
struct HostileRange
{
    juce::var min, max;
    double expectedMin, expectedMax;

    static const std::vector<HostileRange>& all()
    {
        static const std::vector<HostileRange> cases {
            { "-5",    "7",      0.0, 1.0 },
            { "nan",   "inf",    0.0, 1.0 },
            { "1e309", "-1e309", 0.0, 1.0 },
            { "NaN",   "0.5",    0.0, 0.5 },
            { "0.8",   "0.2",    0.2, 0.8 },
            { "0.7",   "-3",     0.0, 0.7 },
            { "abc",   "0.4",    0.0, 0.4 },
            { "0.5x",  "",       0.0, 1.0 },
            { "0x1",   "1e-2",   0.0, 0.01 },
            { 2.0,     -1,       0.0, 1.0 },
            { std::numeric_limits<double>::quiet_NaN(), 0.3, 0.0, 0.3 },
            { {},      {},       0.0, 1.0 },
            { " 0.3 ", "0.6",    0.3, 0.6 },
        };

        return cases;
    }

    void storeIn (juce::ValueTree range) const
    {
        for (const auto& [name, value] : { std::pair { juce::Identifier ("min"), min },
                                           std::pair { juce::Identifier ("max"), max } })
        {
            if (value.isVoid())
                range.removeProperty (name, nullptr);
            else
                range.setProperty (name, value, nullptr);
        }
    }
};
