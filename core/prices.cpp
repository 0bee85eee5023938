#include "prices.h"

#include <cmath>

namespace {

// Far beyond any price or percentage; keeps llround and the products below
// inside 64 bits.
constexpr double largest = 1e12;

qint64 roundedScaled(double value)
{
    if (std::isnan(value))
        return 0;
    if (value > largest)
        value = largest;
    else if (value < -largest)
        value = -largest;
    return qint64(std::llround(value)); // halves away from zero
}

} // namespace

namespace Prices {

qint64 roundedRatio(qint64 num, qint64 den)
{
    Q_ASSERT(den > 0);
    const qint64 quotient = num / den;
    const qint64 rest = num % den;
    // Twice the rest at least den: the half or beyond, away from zero.
    const qint64 twice = rest < 0 ? -2 * rest : 2 * rest;
    if (twice >= den)
        return num < 0 ? quotient - 1 : quotient + 1;
    return quotient;
}

qint64 fenOf(double price)
{
    return roundedScaled(price * 100.0);
}

qint64 hundredthsOf(double percent)
{
    return roundedScaled(percent * 100.0);
}

qint64 percentOfFen(qint64 part, qint64 base)
{
    return roundedRatio(part * 10000, base);
}

qint64 fenTimes(qint64 fen, qint64 perMille)
{
    return roundedRatio(fen * perMille, 1000);
}

} // namespace Prices
