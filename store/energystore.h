#pragma once

// Table Energy of the stock database: one row per trading day with the
// day's limit-up total, its three leading reasons (hot spots) with their
// counts, and the day's breadth. Everything here runs on the caller's thread
// with the connection it passes (stockDb on the GUI thread).
//
// Columns: id integer primary key, total int, date varchar(20) "yyyy-MM-dd",
// hot1/hot2/hot3 varchar(50), hot1num/hot2num/hot3num int, maxvol int,
// up/down/limitupnum/limitdownnum int default 0, highmax int default 0,
// highcode varchar(20) default ''.
//
// Failures go to the debug output and leave the table as it was.

#include "breadth.h"
#include "limituprow.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

// One day of table Energy as the energy panel shows it.
struct EnergyRow
{
    QString date;
    QString hot1;
    QString hot2;
    QString hot3;
    qint32 hot1num = 0;
    qint32 hot2num = 0;
    qint32 hot3num = 0;
    qint32 total = 0;
    qint32 maxvol = 0;
    qint32 up = 0;
    qint32 down = 0;
    qint32 limitupnum = 0;
    qint32 limitdownnum = 0;
    qint32 level = 0;  // breadth level, energyBreadthLevel(up, down)
};

// Breadth level of a day from its rising and falling counts: with down > 0
// and ratio = up / down: below 0.25 gives 2, below 0.5 gives 1, above 2
// gives 3, else 0; down <= 0 gives 0.
int energyBreadthLevel(int up, int down);

// The start-up check: creates the table when missing and adds up, down,
// limitupnum and limitdownnum to an older one. False when the table cannot
// be made.
bool ensureEnergyTable(QSqlDatabase db);
// Adds highmax and highcode when missing; failures are ignored.
void ensureEnergyHighColumns(QSqlDatabase db);

// Stores the day summary of a date (trimmed): false for an empty date, for a
// summary of another date or with total 0, and on a database error; true
// when the row was written or the date is already stored (nothing written).
// The caller loads the summary first (loadLimitupGroups) and passes a copy.
bool insertEnergyDay(QSqlDatabase db, const QString &date, const LimitupDaySummary &summary);

// Reads every day into rows, newest first, with its level. Without the
// table: false and rows unchanged; a failing query: false and rows empty.
bool loadEnergyRows(QSqlDatabase db, std::vector<EnergyRow> &rows);

// 1 + the index of the first row dated date among all rows but the last;
// -1 when there is none.
int energyIndexAfterDate(const std::vector<EnergyRow> &rows, const QString &date);

// A reason text as the hot spot compares it: trimmed, "无数据" counting as empty.
QString energyReasonKey(const QString &reason);

// The hot spot over a window of rows: the reason with the largest sum of
// counts over rows [start, start + count), start = min(hotStartOffset, n - 1)
// and count = min(hotDays, n - start). Reasons are summed row by row, hot1
// to hot3; a later reason replaces the best only with a strictly larger sum.
struct EnergyHotSpot
{
    QString name;  // empty when no reason counted
    int start = 0;
    int count = 0;
};
EnergyHotSpot computeEnergyHotSpot(const std::vector<EnergyRow> &rows, int hotDays,
                                   int hotStartOffset);
// Whether a cell (columns 4, 6 and 8 hold the reasons) shows the hot spot.
bool isEnergyHotCell(const EnergyHotSpot &hot, const std::vector<EnergyRow> &rows, int row,
                     int column);

// Stores the scanner's running up and down counts (taken under
// breadthMutex) for a date already in the table.
bool saveEnergyUpDown(QSqlDatabase db, const QString &date);

// The highest count of the day's <appdir>/data/mode/<date>/toplist.dat and
// the code text of the first record with it; 0 and "" without the file.
// False (0 and "") when the file is there but cannot be read whole.
bool highestBoardOfDay(const QString &date, int &highmax, QString &highcode);

// Stores the breadth of every day, with the day's highest board (a day
// whose toplist file cannot be read keeps the stored one), in one
// transaction as one unit and, once committed, exports the sentiment files.
// False when a row or the commit fails (all rolled back). exported, when
// given, tells whether the sentiment files were written too.
bool saveEnergyBreadth(QSqlDatabase db, const std::vector<MarketBreadthDay> &days,
                       bool *exported = nullptr);

// Writes the last 40 days, oldest first, to
// <appdir>/data/sentiment/Sentiment_Cycle.json (a compact JSON array of one
// object per row: every column but id and maxvol, plus "name", the stock
// name of highcode or "") and Sentiment_Cycle_data.js
// ("window.__SENTIMENT_CYCLE__=" + the array + ";\n"), both or neither.
// False when they were not written (the old ones stay).
bool exportSentimentCycle(QSqlDatabase db);
