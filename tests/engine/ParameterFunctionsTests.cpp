/*
 * Checks that ParameterFunctions::randomDouble gives a finite draw inside the range each row
 * expects, fifty draws per row.
 */
#include "engine/ParameterFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (ParameterFunctions, drawsWithinZeroToOneWhateverTheBounds)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case { double min, max, low, high; };

    // Rows pair the bounds passed in with the range the draw must fall in: NaN or infinite bounds
    // give 0..1, reversed bounds are swapped, and bounds of 3 and 2 both collapse to 1.
    const Case cases[] = {
        { nan, inf, 0.0, 1.0 },   { -inf, nan, 0.0, 1.0 }, { -5.0, 7.0, 0.0, 1.0 },
        { 0.8, 0.2, 0.2, 0.8 },   { 0.25, 0.25, 0.25, 0.25 }, { 3.0, 2.0, 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.min) + " " + juce::String (c.max));

        for (int i = 0; i < 50; ++i)
        {
            const auto drawn = ParameterFunctions::randomDouble (c.min, c.max);
            ASSERT_TRUE (std::isfinite (drawn));
            EXPECT_GE (drawn, c.low);
            EXPECT_LE (drawn, c.high);
        }
    }
}
