#pragma once

#include <QString>

// Stock codes are six digits; where the market matters they carry "SH" or
// "SZ" in front. A bare code beginning with 6 trades in Shanghai.
namespace StockCode {

bool isSixDigits(const QString &code);
// "SH" for a bare code beginning with 6, else "SZ".
QString marketPrefix(const QString &bareCode);
// "SH600000" from "600000"; a code that already carries a prefix keeps it
// (upper-cased); anything that is not six digits after an optional prefix
// gives an empty text.
QString withMarket(const QString &code);
// The six digits of a code with or without a market prefix or suffix
// ("sh600000", "600000.SS"); empty when there are none.
QString bare(const QString &code);

} // namespace StockCode
