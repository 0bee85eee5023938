#pragma once

#include "globals.h"

#include <algorithm>

// A size of the watchlist widgets: base × uiScaleFactor with the fraction
// dropped, and at least minimum.
inline int poolScaled(int minimum, int base)
{
    return std::max(minimum, int(base * uiScaleFactor));
}
