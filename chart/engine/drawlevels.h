#pragma once

#include <QString>

// Price levels of the target and callback drawings and of the level ladder,
// as plain functions. All are geometric: from the ratio r of two prices,
// A = sqrt(r) and B = sqrt(A), so a construction keeps its proportions at any
// price. The levels are computed on every paint and never stored.

// Three levels of one object, in the order of their names: C1, C2, C3 for the
// callback and rebound lines, D1, D2, D3 for the three-point target and the
// two-wave callback. valid is false when the object draws no levels for
// these prices; the level values are then 0.
struct TargetLevels
{
    bool valid = false;
    double level1 = 0;
    double level2 = 0;
    double level3 = 0;
};

// Below a high: with high and low the larger and smaller price, r = high / low;
// C1 = high / B, C2 = high / A (the geometric mean), C3 = high / (A + B - 1).
// Valid when low > 0 and high > low.
TargetLevels callbackLevels(double price1, double price2);

// From the second point: r = price1 / price2; C1 = price2 * B,
// C2 = price1 / A (the geometric mean), C3 = price2 * (A + B - 1).
// Valid when both prices are positive.
TargetLevels reboundLevels(double price1, double price2);

// Beyond the second point: r = price2 / price1; D2 = 2 * price2 - price1,
// D3 = price2 / B - price2 / A + D2, D1 = D2 - (price2 / A - price2 / den).
// Valid when both prices are positive.
TargetLevels threePointLevels(double price1, double price2);

// From the second point: r = price1 / price2; D1 = price2 / B,
// D2 = price2 / A, D3 = price2 / den. Valid when both prices are positive.
TargetLevels twoWaveLevels(double price1, double price2);

// den = A + B - 1 of the two formulas above, kept away from zero: within
// 0.0001 of zero it becomes 0.0001 (it is zero for r of about 0.1459).
double guardedDenominator(double a, double b);

// The level ladder: seven fixed multiples of one base price.
constexpr int LadderLevelCount = 7;
double ladderRatio(int level);   // 1, 1.25, 1.45, 1.85, 2, 3, 5
QString ladderName(int level);   // "恶道" .. "四禅"
