/*
 * Works out column widths from plain numbers, without touching a widget. One pass counts the
 * leading columns that fit, a second hands out the room from left to right, and the remainder goes
 * to a single column.
 */
#include "poolcolumnsizing.h"

#include <algorithm>
#include <numeric>

QVector<int> arrangePoolColumns(int width, const QVector<int> &collapsed, const QVector<int> &preferred,
                                int minOpen, int maxOpen)
{
    const int n = std::min(collapsed.size(), preferred.size());
    if (n == 0)
        return {};
    const int w = std::max(300, width);

    // How many leading columns fit at their preferred widths.
    int total = std::accumulate(collapsed.begin(), collapsed.begin() + n, 0);
    // For width 800 and three columns of 24 folded and 300 preferred, the total runs 72, 348, 624,
    // 900, so k is 2.
    int k = 0;
    while (k < n) {
        total += preferred.at(k) - collapsed.at(k);
        if (total > w)
            break;
        ++k;
    }

    QVector<int> sizes = collapsed.mid(0, n);
    if (k > 0) {
        const int closed = std::accumulate(collapsed.begin() + k, collapsed.begin() + n, 0);
        const int avail = std::max(0, w - closed);
        const int even = std::max(minOpen, avail / k);
        int remaining = avail;
        for (int j = 0; j < k; ++j) {
            const int after = k - 1 - j;
            // Holds back minOpen for each open column still to come. With bounds 180 and 360, the
            // example's 776 gives 360 and 360, and the last 56 make the second 416.
            int h = remaining;
            if (after > 0)
                h = std::min(even, remaining - after * minOpen);
            sizes[j] = std::max(minOpen, std::min(maxOpen, h));
            remaining -= sizes.at(j);
        }
    }
    const int rest = w - std::accumulate(sizes.begin(), sizes.end(), 0);
    if (rest > 0)
        sizes[k > 0 ? k - 1 : 0] += rest;
    return sizes;
}
