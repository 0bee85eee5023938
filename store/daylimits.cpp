#include "daylimits.h"

#include "prices.h"

#include <QtGlobal>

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

} // namespace

bool isNewListingName(const QString &name)
{
    if (name.size() < 2)
        return false;
    const QChar mark = name.at(0);
    const QChar next = name.at(1);
    const bool latinLetter = next.unicode() < 0x80 && next.isLetter();
    return (mark == QLatin1Char('N') || mark == QLatin1Char('C')) && !latinLetter;
}

DayLimits dayLimits(const QString &code, const QString &name, float previousClose)
{
    if (!usableClose(previousClose) || isNewListingName(name))
        return {};
    int upPercent = 110, downPercent = 90;
    if (wideBoard(code)) {
        upPercent = 120;
        downPercent = 80;
    } else if (name.contains(QLatin1String("ST"))) {
        upPercent = 105;
        downPercent = 95;
    }
    // The close is cut to four places in single precision first. The
    // exchanges round the exact product to the fen, halves up: worked in
    // whole ten-thousandths of a yuan, as no binary ratio can (0.9 × 10.05
    // is 9.045 and gives 9.05, never 9.04).
    const qint64 base = qint64(std::round(previousClose * 10000.0f));
    const auto limitOf = [base](int percent) {
        return float(double((base * percent + 5000) / 10000) / 100.0);
    };
    DayLimits limits;
    limits.up = limitOf(upPercent);
    limits.down = limitOf(downPercent);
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
