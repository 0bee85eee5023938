/*
 * Moves pixels from the largest size to a new last one, keeping the sum of a non-empty list.
 */
#include "splitsizes.h"

#include <algorithm>

QList<int> splitSizesForNewPane(QList<int> sizes, int wanted)
{
    if (sizes.isEmpty())
        return {wanted};
    const int b = int(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    // With wanted 100, a tallest pane of 130 gives 70 and one of 60 gives 10.
    int give = std::min(wanted, std::max(0, sizes[b] - 60));
    if (give <= 0)
        give = std::min(wanted, 10);
    sizes[b] -= give;
    sizes.append(give);
    return sizes;
}
