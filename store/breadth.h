#pragma once

// Market breadth: the running day's counts kept by the realtime scanner and
// the per-day breadth downloaded from the web API.

#include <QMutex>
#include <QString>

#include <vector>

// Guard of the four running-day values below. The realtime scanner
// (ThreadRead::countupdownlimit) writes them on its thread; the market page
// and the energy store read them on the GUI thread. Lock it for every read
// and write, and hold it only while copying.
extern QMutex breadthMutex;
extern int breadthUpCount;            // rising stocks; breadthMutex
extern int breadthDownCount;          // falling stocks; breadthMutex
// Names of the three and the five industries with the most limit-ups,
// run together without a separator; breadthMutex.
extern QString limitupTop3Industries;
extern QString limitupTop5Industries;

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
