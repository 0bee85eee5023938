#pragma once

// The tactic pools' exchange formats, without widgets or stores: the
// program's own list and tree files (Qt data streams, little-endian), the
// headerless list of older versions, 通达信 block lines, CSV lines and rows
// pasted from a spreadsheet.
//
// Readers take files from other users and programs: every count and text
// length is checked against the bytes left, nothing is reserved from a
// count, and a file that does not hold what it declares is refused whole.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QDataStream;

// One stock of a list file ("STRATEGY_LIST_V2").
struct PoolListRecord
{
    QString date; // "yyyy-MM-dd" or empty
    QString code;
    QString plan;
    QString trades;
};

// One node of a tree file ("STRATEGY_TREE_V2"; "STRATEGY_TREE_V1" has no
// trades). Pools leave code, date, plan and trades null.
struct PoolTreeRecord
{
    int level = 0; // 0 for the exported pool, 1 for its children, ...
    bool isStock = false;
    QString name;
    QString desc;
    QString code;
    QString date;
    QString plan;
    QString trades;
};

// A record of the headerless list.
struct LegacyPoolRecord
{
    QString date; // "yyyy-MM-dd" (the market's day of the stored instant) or empty
    QString code; // zero-padded to six characters
    QString note;
};

extern const QString kPoolListHeader;   // "STRATEGY_LIST_V2"
extern const QString kPoolTreeHeader;   // "STRATEGY_TREE_V2"
extern const QString kPoolTreeV1Header; // "STRATEGY_TREE_V1"

// Larger files are not read (no pool comes near it).
constexpr qint64 kMaxPoolFileBytes = 64 * 1024 * 1024;

// The deepest a pool may sit in the tree: a root pool is at depth 1, its
// sub-pools at 2, and so on. Real trees stay within a handful of levels.
// Every walk of the tree recurses once per level (the tree file's DOM
// writer and reader, Qt's item destructor, the export and share walks).
// The deepest of them, the DOM writer, takes about 1.4 KB a level: 256
// levels take about a third of a 1 MB stack, Windows' default for a
// program's main thread. A shared pool's JSON (two levels a pool) then also
// stays within the 1024 levels Qt's JSON reader takes. Deeper trees come
// only from damaged or made-up files: the tree file import and fav.xml at
// start-up refuse them, and no sub-pool is made below this depth.
constexpr int kMaxPoolDepth = 256;

// Whole files as written.
QByteArray poolListFileBytes(const QVector<PoolListRecord> &records);
QByteArray poolTreeFileBytes(const QVector<PoolTreeRecord> &records);

enum class PoolFileKind { List, TreeV1, TreeV2, Legacy };
// The kind by the first int32 and the header text it announces: 16 or 32
// bytes of UTF-16LE naming a known header; anything else is a legacy list
// (16 bytes are 8 characters and never name one).
PoolFileKind poolFileKind(const QByteArray &bytes);

// A text as the streams store it: null, or a byte count that fits in what
// is left and is even. False (stream status ReadCorruptData) otherwise.
bool readStreamText(QDataStream &in, QString &text);

// The records after the header. False for a count below zero or one the
// bytes left cannot hold, a damaged text, or data ending inside a record;
// records is then empty. A tree whose pools nest deeper than kMaxPoolDepth
// below the pool it is imported into is refused the same way.
bool readPoolListRecords(QDataStream &in, QVector<PoolListRecord> &records);
bool readPoolTreeRecords(QDataStream &in, bool withTrades, QVector<PoolTreeRecord> &records);
// The pool levels the records make below the pool they are imported into:
// 0 for stocks only, 1 for sub-pools, ... A record deeper than the level
// after the last pool goes into the deepest pool there is, as the import
// puts it.
int poolTreeRecordsDepth(const QVector<PoolTreeRecord> &records);
// All records of a headerless list. False when the data ends inside a
// record or a note is longer than what is left; records is then empty.
bool readLegacyPoolRecords(const QByteArray &bytes, QVector<LegacyPoolRecord> &records);

// ---- 通达信 block files ----

// "1600000" for codes beginning "6", "0" + code otherwise.
QString tacticBlockLine(const QString &code);
// The code of a block line when the reading rules accept it ("1" with a 6
// code, "0" with a 0 or 3 code, six characters), else an empty text.
QString codeFromTdxBlockLine(const QString &line);
// The lines of a block file: CR and LF both end a line; empty lines go.
QStringList splitExchangeLines(const QString &text);

// "yyyy-MM-dd" read from a pool's name: the whole name as a date, else
// the first run of year, month and day digits, else today (Clock).
QString dateFromPoolName(const QString &text);

// ---- CSV ----

// "日期,代码,股票名,战法说明" after the byte-order mark.
QByteArray csvFileStart();
// One line (LF at its end). Commas become "，", line breaks blanks; a
// date, name or plan a spreadsheet would run as a formula gets a leading
// "'". The code cell is the literal ="000001" for six digits, any other
// code a plain cell made inert the same way.
QByteArray csvLine(const QString &date, const QString &code, const QString &name, const QString &plan);
// The stock name of a leaf's display text: the last part after ":", else
// after a blank, else the whole text.
QString csvStockName(const QString &leafText);

// ---- rows pasted from a spreadsheet ----

struct ExcelPasteRow
{
    QString date; // "yyyy-MM-dd" of a real day
    QString code;
    QString note;
};
// A pasted line: false when it holds no date (or one that is no real day)
// or no code. The note is the
// trimmed TAB column noteColumn (0-based) when it is at least 2 and exists.
bool parseExcelPasteLine(const QString &line, int noteColumn, ExcelPasteRow &row);
