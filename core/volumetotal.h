#pragma once

#include <QtGlobal>

#include <limits>

// A running total of volumes: volumes from outside are capped one by one,
// but their sum could still pass the largest count, so it stops there.
inline qint64 addVolume(qint64 total, qint64 volume)
{
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    if (volume > 0 && total > most - volume)
        return most;
    if (volume < 0 && total < least - volume)
        return least;
    return total + volume;
}
