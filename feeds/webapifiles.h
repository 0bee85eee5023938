#pragma once

// The binary files of the web API: the day snapshot, the realtime quote list
// and the market breadth file. All little-endian, records back to back up to
// the end of the body. The decoders read whole records only: a record cut
// short at the end is dropped, never read past the bytes received.

#include "breadth.h"
#include "stock.h"

#include <QByteArray>

#include <vector>

// The first value of the last day snapshot: the largest stock id of the
// service. 0 before the first snapshot and after a failed one. Written and
// read on the GUI thread only, like daySnapshotStocks (stocktable.h).
extern qint32 daySnapshotHeader;

// Day snapshot: int32 header, then 114-byte records.
constexpr int daySnapshotHeaderSize = 4;
constexpr int daySnapshotRecordSize = 114;

// One snapshot record into a new stock record (code, id, the day's derived
// figures and the flag word); every other field keeps its default. rec
// points at daySnapshotRecordSize bytes.
Stock stockFromSnapshotRecord(const char *rec);

// Realtime quote list: 38-byte records.
constexpr int realListRecordSize = 38;

// One realtime-list record.
struct RealListRecord
{
    qint32 id = 0;
    float openPrice = 0;
    float dayHigh = 0;
    float currentPrice = 0;
    float dayLow = 0;
    float inc = 0;
    float preclose = 0;
    qint32 volume = 0;  // lots
    float amount = 0;
    bool openedAtLimit = false;
};
// rec points at realListRecordSize bytes.
RealListRecord readRealListRecord(const char *rec);

// Market breadth file: 20-byte records.
constexpr int marketFileRecordSize = 20;

// The days of a breadth file; the counts are stored × 100 and come back
// divided (truncated).
std::vector<MarketBreadthDay> decodeMarketFile(const QByteArray &data);

// Whether the body is the service's answer for a missing file:
// {"error":"Not Found"}.
bool isFileMissingReply(const QByteArray &data);
// Whether the body is any JSON object of the service (an error it reports)
// rather than a binary file, which never parses as one.
bool isJsonObjectReply(const QByteArray &data);
// Whether the body is text of any size (an HTML page, a message, a JSON
// error object) rather than one of the binary files: their little-endian
// ids, dates and counts always hold bytes below 0x20, text holds none but
// tabs and line ends.
bool isTextReply(const QByteArray &data);
// Whether the body is a market breadth file: not text, at least one whole
// record, and every whole record a real day (yyyymmdd of 1990 to 2199) with
// counts of no more than 100000 stocks either way. Anything else read as
// records would store garbage days over the stored counts.
bool isMarketFile(const QByteArray &data);
