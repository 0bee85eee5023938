#pragma once

// Market breadth: the running day's counts kept by the realtime scanner and
// the per-day breadth downloaded from the web API.

#include <QMutex>
#include <QString>
#include <QStringList>

#include <vector>

// The running day's breadth, written only by the breadth count
// (ThreadRead::countupdownlimit) on the scanner thread, or on the GUI thread
// for a history date; read by the market page, the table models, the energy
// store and the realtime scan. Guard: breadthMutex for every read and write;
// the count writes all of them in one hold, readers copy them in one hold.
// Lock order: stockTableLock before breadthMutex.
extern QMutex breadthMutex;
extern int breadthTotalCount;      // stocks in stockList, suspended ones included
extern int breadthUpCount;         // inc above 0
extern int breadthDownCount;       // inc below 0
extern int breadthLimitUpCount;    // atLimitUp
extern int breadthLimitDownCount;  // atLimitDown
// Industries of the strong stocks (rising, with inc or openinc ≥ 5), the
// largest group first; an empty industry is a group like any other.
extern QStringList hotIndustryList;
// The first three and the first five names of hotIndustryList: an industry
// leads when its whole name is one of them ("电力" is not "电力设备").
extern QStringList hotIndustryTop3;
extern QStringList hotIndustryTop5;
// The seven largest concept groups (nvt2arrs) of the strong stocks.
extern QStringList hotConceptList;

// One trading day of the market breadth file.
struct MarketBreadthDay
{
    QString date;  // "yyyy-MM-dd"
    qint32 up = 0;
    qint32 down = 0;
    qint32 limitupnum = 0;
    qint32 limitdownnum = 0;
};

// Every day of the last market breadth file, replaced by each download of
// the web-API client. Filled and read on the GUI thread only.
extern std::vector<MarketBreadthDay> marketBreadthDays;
