#pragma once

// Bar answers of the quote library turned into chart bars, and the
// one-minute series of the running day that realtime quotes extend.
//
// Time keys: yyyymmdd for day bars; (packed date << 16) + minutes since
// midnight for minute bars (see klinedata.h).

#include "klinedata.h"

#include <QDateTime>
#include <QString>

struct Stock;

// One 32-byte bar record of an answer, little-endian:
//   0 time u32 (epoch seconds), 4 open, 8 high, 12 low, 16 close,
//   20 volume, 24 amount (floats), 28 unused.
struct StockDllBar
{
    static constexpr int size = 32;

    quint32 time = 0;
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float amount = 0;

    // Reads size bytes at p; the caller checks they are there.
    static StockDllBar fromBytes(const char *p);
};

// "1分钟线" → "1m" … "年线" → "1y"; empty for "多日线" and anything else.
QString barKindToPeriod(const QString &kind);

// A record as a chart bar of the answer's kind; code decides the index
// volume scaling of day bars.
ChartShow::KLineData barFromRecord(const QString &kind, const QString &code,
                                   const StockDllBar &record);

// (packed date << 16) + hour * 60 + minute of t.
qint64 packMinuteKey(const QDateTime &t);

// The index record of the normalised code, else the stock of its last six
// characters unless the prefix names another exchange (SH000016 is no
// Shenzhen stock), else null. Caller holds stockTableLock.
Stock *findQuoteRecord(const QString &code);

// Extends the record's one-minute series with a quote (time, price and the
// day totals). Caller holds stockTableLock for write.
void appendQuoteToMinuteBars(Stock &stock, qint64 quoteTime, double open, double high,
                             double low, double price, double cumulativeVolume,
                             double cumulativeAmount);

// Applies a bar answer: kind and code from its header, recordCount records
// of StockDllBar::size bytes at records (the caller has bounded the count
// by the bytes present). Records of one time key make one bar: the opening
// auction, timed 09:31 like the first minute, opens that minute's bar.
// Emits chartHistoryReady on the hub.
void applyStockDllBarAnswer(const QString &kind, const QString &code, const char *records,
                            int recordCount);
