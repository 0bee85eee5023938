#include "daylimits.h"

#include "prices.h"

void renewDayLimits(Stock &s)
{
    // A previous close that is not a price brings none (dayLimits' bound).
    if (!(s.preclose > 0 && s.preclose < 1e6f))
        return;
    const DayLimits limits = dayLimits(s.code, s.name, s.preclose);
    s.limitUpPrice = limits.up;
    s.limitDownPrice = limits.down;
}

void renameStock(Stock &s, const QString &name)
{
    if (s.name == name)
        return;
    const QString old = s.name;
    s.name = name;
    // The close that gives the limits held under the old name is their
    // base; limits no close gives (none, for a new listing) start from the
    // stored close.
    float base = s.price;
    for (const float close : {s.preclose, s.price}) {
        const DayLimits held = dayLimits(s.code, old, close);
        if (held.up > 0 && Prices::fenOf(held.up) == Prices::fenOf(s.limitUpPrice)
            && Prices::fenOf(held.down) == Prices::fenOf(s.limitDownPrice)) {
            base = close;
            break;
        }
    }
    const DayLimits limits = dayLimits(s.code, name, base);
    s.limitUpPrice = limits.up;
    s.limitDownPrice = limits.down;
}

bool changeReachesLimitUp(const Stock &s, double change)
{
    if (Prices::priced(s.preclose)) {
        const DayLimits limits = dayLimits(s.code, s.name, s.preclose);
        return limits.up > 0
               && Prices::fenOf(double(s.preclose) * (1 + change / 100)) >= Prices::fenOf(limits.up);
    }
    // The band of the board, read off the day's limits of a close of 100.
    const float up = dayLimits(s.code, s.name, 100.f).up;
    return up > 0 && change > double(up) - 100.0 - 0.1;
}
