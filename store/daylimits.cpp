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
