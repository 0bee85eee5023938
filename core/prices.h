#pragma once

#include <QtGlobal>

// Prices at the fen and percentages at the hundredth of a percent, the
// resolution the market quotes them in. Rules compare these, never the raw
// single-precision values: 10.70 is 10.6999998 as a float, and a price the
// quote stream derives as (inc / 100 + 1) x preclose lands just under the
// fen for about half of all prices (9.4998751 for 9.50).
namespace Prices {

// num / den rounded to a whole number, halves away from zero; den > 0.
qint64 roundedRatio(qint64 num, qint64 den);

// A price in whole fen, halves away from zero; not a number reads as 0.
qint64 fenOf(double price);
// A percentage in hundredths of a percent (9.98 % is 998).
qint64 hundredthsOf(double percent);
// part / base x 100 in hundredths of a percent, both in fen; base > 0.
qint64 percentOfFen(qint64 part, qint64 base);
// fen x perMille / 1000, rounded to the fen (10.00 x 1.012 is 10.12).
qint64 fenTimes(qint64 fen, qint64 perMille);
// The price of a fen count, for the order texts and the records.
inline float priceOfFen(qint64 fen)
{
    return float(double(fen) / 100.0);
}

// Whether a stock has a price at all: a buy or a sale at 0 would give an
// order the tool cannot place or shares away.
inline bool priced(double price)
{
    return fenOf(price) > 0;
}

} // namespace Prices
