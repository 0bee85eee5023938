#pragma once

// Trade records from broker exports (交割单): the 同花顺 and 通达信 text
// tables, read into one import line "code|name|trades" per stock, and the
// pieces of an import line. Every record of a stock is summed per minute
// and side; the trades text is then printed by formatTradeRecords.
//
// Pure functions; no widgets.

#include "tradestext.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

// The largest export read; a larger file is no broker export.
constexpr qint64 kMaxTradeFileBytes = 16 * 1024 * 1024;

// The logical columns of an export, each found by its header word.
enum TradeColumn { TradeDateColumn, TradeTimeColumn, TradeCodeColumn, TradeNameColumn, TradeSideColumn,
                   TradeQuantityColumn, TradePriceColumn, TradeColumnCount };
using TradeColumnWords = std::array<QString, TradeColumnCount>;
using TradeColumnIndexes = std::array<int, TradeColumnCount>;

// The header words of each export, by column.
const TradeColumnWords &thsTradeColumnWords(); // 操作, 成交均价
const TradeColumnWords &tdxTradeColumnWords(); // 买卖标志, 成交价格

// The text of an export: UTF-8 when the bytes are valid UTF-8, or when that
// reading holds one of the header words 成交日期, 证券代码, 买卖标志, 成交时间;
// else GB18030 (UTF-8 when the platform lacks it). A custom file has no
// header word, and Chinese text in GB18030 is almost never valid UTF-8. A
// leading byte-order mark is dropped.
QString decodeTradeFile(const QByteArray &bytes);

// A line holding a tab is split at every tab (empty cells kept); any other
// at runs of white space (no empty cells).
QStringList splitTradeColumns(const QString &line);

// Finds each column's header cell (trimmed, equal to its word; the first
// match wins). True only when every column was found.
bool mapTradeColumns(const QStringList &header, const TradeColumnWords &words, TradeColumnIndexes &indexes);

// "yyyy-MM-dd", or 8 digits yyyyMMdd.
bool parseTradeDate(const QString &text, QDate &date);
// "HH:mm:ss", or "HH:mm".
bool parseTradeTime(const QString &text, QTime &time);

// The minute bar a trade belongs to (bars are named by their end): the next
// whole minute, 09:31 for a trade before the 09:30 open, and the session's
// last bar (11:30, 15:00) for a trade at or after its close. Invalid for an
// invalid date or time.
QDateTime tradeMinuteOf(const QDate &date, const QTime &time);

// Books one data line of an export: a buy (side holds 买入) or sell (卖出)
// with a six-character code (the code cell's first six characters, which no
// further digit follows: "600000.SH" is 600000, "0000651" no code), a valid
// minute, and a price and quantity that
// read as numbers (the quantity rounded, sign dropped, above 0). False, and
// nothing booked, for any other line. A price of 0 or below makes the
// minute's amount NaN: the stock's line then fails on import.
bool bookTradeLine(const QStringList &cells, const TradeColumnIndexes &indexes, BrokerTradeBook &book);

// One import line per stock of a 同花顺 export (header on the first line) or
// a 通达信 export (header on the first line holding 成交日期, 成交时间 and
// 证券代码; lines starting with "-" skipped). Empty when the header is not
// found or no line is booked.
QStringList parseThsTradeRecords(const QString &text);
QStringList parseTdxTradeRecords(const QString &text);

// An import line "code|name|trades": code is the trimmed text before its
// first "|" (a seven-digit code is no stock's, not the first six digits of
// another's), trades the trimmed text after its second "|". False for a line shorter than 8
// characters, with fewer than two "|", or with no trades.
bool splitImportLine(const QString &line, QString &code, QString &trades);
// Six decimal digits.
bool isSixDigitCode(const QString &text);
// The day ("yyyy-MM-dd") of the last record of a trades text.
bool tradeDayOfTrades(const QString &trades, QString &day);
