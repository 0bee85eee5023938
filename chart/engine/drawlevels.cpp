/*
 * Computes target prices from two anchor prices, and holds the fixed ladder table. The four level
 * functions share one pattern: reject unusable prices by returning the default result, take the
 * square root and fourth root of a price ratio, then fill the three levels. They differ in which
 * price is divided by which, so swapping the arguments changes every result except that of
 * callbackLevels, which sorts them first.
 */
#include "drawlevels.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

double guardedDenominator(double a, double b)
{
    const double den = a + b - 1.0;
    // A small negative den also becomes +0.0001, so the quotient is then large and positive.
    return std::abs(den) < 0.0001 ? 0.0001 : den;
}

TargetLevels callbackLevels(double price1, double price2)
{
    TargetLevels levels;
    const double high = std::max(price1, price2);
    const double low = std::min(price1, price2);
    // Written as a negated test so that NaN prices are rejected too; equal prices also give no
    // levels.
    if (!(low > 0 && high > low))
        return levels;
    const double a = std::sqrt(high / low);
    const double b = std::sqrt(a);
    levels.valid = true;
    // For 160 and 10, a is 4 and b is 2, giving 80, 40 and 160 / 5 = 32.
    levels.level1 = high / b;
    levels.level2 = high / a;
    levels.level3 = high / (a + b - 1.0); // r > 1, so A + B - 1 > 1
    return levels;
}

TargetLevels reboundLevels(double price1, double price2)
{
    TargetLevels levels;
    if (!(price1 > 0 && price2 > 0))
        return levels;
    const double a = std::sqrt(price1 / price2);
    const double b = std::sqrt(a);
    levels.valid = true;
    // For 160 then 10 the levels rise from the second price: 20, 40 and 50.
    levels.level1 = price2 * b;
    levels.level2 = price1 / a;
    levels.level3 = price2 * (a + b - 1.0);
    return levels;
}

TargetLevels threePointLevels(double price1, double price2)
{
    TargetLevels levels;
    if (!(price1 > 0 && price2 > 0))
        return levels;
    const double a = std::sqrt(price2 / price1);
    const double b = std::sqrt(a);
    const double d2 = 2.0 * price2 - price1;
    levels.valid = true;
    levels.level2 = d2;
    levels.level3 = price2 / b - price2 / a + d2;
    // For 10 then 160, level2 is 310, level3 is 80 - 40 + 310 = 350 and level1 is 310 - (40 - 32)
    // = 302.
    levels.level1 = d2 - (price2 / a - price2 / guardedDenominator(a, b));
    return levels;
}

TargetLevels twoWaveLevels(double price1, double price2)
{
    TargetLevels levels;
    if (!(price1 > 0 && price2 > 0))
        return levels;
    const double a = std::sqrt(price1 / price2);
    const double b = std::sqrt(a);
    levels.valid = true;
    levels.level1 = price2 / b;
    levels.level2 = price2 / a;
    levels.level3 = price2 / guardedDenominator(a, b);
    return levels;
}

namespace {

struct LadderLevel
{
    double ratio;
    const char *name;
};

const LadderLevel ladder[LadderLevelCount] = {
    {1.0, "恶道"}, {1.25, "凡夫"}, {1.45, "筑基"}, {1.85, "初禅"},
    {2.0, "二禅"}, {3.0, "三禅"},  {5.0, "四禅"},
};

} // namespace

double ladderRatio(int level)
{
    // Q_ASSERT checks nothing in release builds, so callers must keep level within 0..6.
    Q_ASSERT(level >= 0 && level < LadderLevelCount);
    return ladder[level].ratio;
}

QString ladderName(int level)
{
    Q_ASSERT(level >= 0 && level < LadderLevelCount);
    return QString::fromUtf8(ladder[level].name);
}
