#pragma once

// One row of any limit-up list, and the program-wide lists of them.
//
// limitupRows, hisLimitupRows, apiLimitupRows, popularityRows and
// dayLimitupRows are touched on the GUI thread only. todayLimitupRows and
// limitupDaySummary are filled on the web-API client's thread and read on
// the GUI thread: guard them with todayLimitupMutex.

#include <QMutex>
#include <QString>

#include <vector>

struct LimitupRow
{
    QString limitupdate;  // trading day "yyyy-MM-dd"
    QString code;         // six digits
    QString symbol;       // code with ".SS" or ".SZ"
    QString name;
    QString label;        // a second text column; its meaning depends on the list
    QString time;         // limit-up time "hh:mm"
    float price = 0;
    float inc = 0;        // percent
    QString boards;       // streak text as shown
    qint32 boardCount = 0;  // limit-ups of the streak
    qint32 dayCount = 0;    // days of the streak
    qint32 enter_time = 0;  // limit-up time, epoch seconds
    qint32 circulation_value = 0;
    QString resons;       // first reason
    QString reason2;
    QString reason3;
    QString description;
    QString content;      // the user's note
    bool atLimitUp = false;
    float amount = 0;
    float amountbuy1 = 0;
    // -1 while unmatched; else where the row's stock stood in stockList when
    // the row was matched. A reload moves positions: the row's stock is the
    // one of its code (stockOfLimitupRow in limituprowmodel.h), never the one at this number.
    qint32 stockIndex = -1;
    qint32 id = 0;           // row id, or the stock id in the consecutive-limit list
};

// The day summary the Energy table stores.
struct LimitupDaySummary
{
    QString date;
    QString hot1;
    QString hot2;
    QString hot3;
    qint32 hot1num = 0;
    qint32 hot2num = 0;
    qint32 hot3num = 0;
    qint32 total = 0;
};

extern std::vector<LimitupRow> limitupRows;      // consecutive limits of the shown day
extern std::vector<LimitupRow> hisLimitupRows;   // limit-up history table
extern std::vector<LimitupRow> apiLimitupRows;   // one day fetched from the web API
extern std::vector<LimitupRow> popularityRows;   // sentiment dialog
extern std::vector<LimitupRow> todayLimitupRows; // today's running list; todayLimitupMutex
extern std::vector<LimitupRow> dayLimitupRows;   // (also named lastDayLimitupRows) newest stored limit-up day
extern LimitupDaySummary limitupDaySummary;      // todayLimitupMutex
extern QMutex todayLimitupMutex;

// Sorts rows in place by one column; equal rows keep no particular order.
// Flag true gives: 0 code descending, 1 name ascending, 2 inc descending,
// 3 boardCount descending, 4 resons ascending, 5 enter_time ascending,
// 6 time ascending, 7 amountbuy1 ascending, 8 amount ascending; flag false
// the opposite. While limitupBoardMode is 1, column 2 compares amountbuy1,
// 3 price and 5 label, each descending with flag true. Other columns leave
// the rows as they are.
void sortLimitupRowsByColumn(std::vector<LimitupRow> &rows, int column, bool flag);
// The same with the columns' meaning given: ranking true for the weekly
// ranking's, false for the limit-up lists' (a table whose columns do not
// follow the limit-up page passes its own).
void sortLimitupRowsByColumn(std::vector<LimitupRow> &rows, int column, bool flag, bool ranking);
// The ladder's order, most boards first, whatever the limit-up page shows.
void sortLimitupRowsByBoardCount(std::vector<LimitupRow> &rows);

// The counts of a streak text "<n>天<m>板" (m limit-ups within n days): a
// text without "天", or parts that are no numbers, count 0. Both 0 is a
// first limit-up, shown as "首板".
void parseLimitupBoards(const QString &boards, qint32 &dayCount, qint32 &boardCount);
