#pragma once

#include "panels/folders/PadDisplay.h"

#include <vector>

// The pads the display shows lit, numbered 1 to 16 as the user counts them.
inline std::vector<int> litPads (const PadDisplay& display)
{
    std::vector<int> pads;

    for (int k = 0; k < 16; ++k)
        if (display.padButtons[(size_t) k]->getToggleState())
            pads.push_back (k + 1);

    return pads;
}
