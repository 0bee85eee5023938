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

// The six digits of the stock a code from outside names, in the stock
// table's form: trimmed, its market read from a prefix or suffix
// ("SZ301999", "sz301999", "301999.SZ", "600000.SS"), which must be the
// market of the digits themselves ("SH301999" names no stock of the table;
// "SH000001" is the index, not the stock 000001). Empty for anything else
// ("30199", a name, an unknown mark): no stock.
QString tableCode(const QString &text);

// The exchange whose stock codes begin as this one does: "SH" for 6 and 9,
// "SZ" for 0, 2 and 3; empty for anything else (no exchange is judged).
QString exchangeOf(const QString &bareCode);
// The exchange ("SH", "SZ", "BJ") that text names beside the six digits at
// digitsAt: by a two-letter prefix or suffix ("SH000001", "sz#600000",
// "000001.SH"; "SS" is Shanghai) or, on a line of seven digits, by the
// 通达信 market digit in front (1 Shanghai, 0 Shenzhen). Empty when it names
// none.
QString exchangeNamedBeside(const QString &text, int digitsAt);
// True when text names beside the digits an exchange that is not theirs.
// 000001 is both 上证指数 and 平安银行: "SH000001" and the block line
// "1000001" name the index, never the stock.
bool namesOtherExchange(const QString &text, int digitsAt);
// True when the last six characters of text end a longer run of digits
// ("16003001", "123456600000"): they are no stock's code, and read as one
// they would name another stock. A 通达信 block line of seven characters
// (market digit and code, "1600000") is no such number.
bool endsLongerNumber(const QString &text);
// The exchange a code names: by its prefix or suffix ("SH000688",
// "000688.SS"), else, for bare digits, their own (exchangeOf). Empty when
// the text is not a code (bare() finds no digits) or names no exchange.
QString marketNamed(const QString &code);

} // namespace StockCode
