#include "daylimits.h"

#include <cmath>

namespace {

// Far above any listed price: a close beyond it is a corrupt value.
constexpr float highestClose = 1e6f;

bool usableClose(float close)
{
    return close > 0 && close < highestClose;
}

bool wideBoard(const QString &code)
{
    return code.startsWith(QLatin1String("30")) || code.startsWith(QLatin1String("68"));
}

// "N" on a listing's first day, "C" on the days after that still trade
// without limits, each in front of the name proper.
bool newListing(const QString &name)
{
    if (name.size() < 2)
        return false;
    const QChar mark = name.at(0);
    const QChar next = name.at(1);
    const bool latinLetter = next.unicode() < 0x80 && next.isLetter();
    return (mark == QLatin1Char('N') || mark == QLatin1Char('C')) && !latinLetter;
}

} // namespace

DayLimits dayLimits(const QString &code, const QString &name, float previousClose)
{
    if (!usableClose(previousClose) || newListing(name))
        return {};
    float upRatio = 1.1f, downRatio = 0.9f;
    if (wideBoard(code)) {
        upRatio = 1.2f;
        downRatio = 0.8f;
    } else if (name.contains(QLatin1String("ST"))) {
        upRatio = 1.05f;
        downRatio = 0.95f;
    }
    // The close is cut to four places in single precision first, then each
    // limit is rounded to the fen; std::round takes halves away from zero.
    const float scaled = previousClose * 10000.0f;
    const double base = double(std::round(scaled)) / 10000.0;
    DayLimits limits;
    limits.up = float(std::round(double(upRatio) * base * 100.0) / 100.0);
    limits.down = float(std::round(double(downRatio) * base * 100.0) / 100.0);
    return limits;
}

void renewDayLimits(Stock &s)
{
    if (!usableClose(s.preclose))
        return;
    const DayLimits limits = dayLimits(s.code, s.name, s.preclose);
    s.limitUpPrice = limits.up;
    s.limitDownPrice = limits.down;
}
