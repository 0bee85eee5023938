/*
 * Turns design pixels into screen pixels: 9 at 1.25 gives 11.
 */
#include "scaledpx.h"

#include "globals.h"

#include <algorithm>

int scaledPx(int base, int min)
{
    const double scale = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    return std::max(min, int(base * scale));
}
