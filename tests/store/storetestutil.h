#pragma once

#include "clock.h"
#include "globals.h"
#include "marketclock.h"
#include "marketday.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"

#include <QByteArray>
#include <QString>

// Rebuilds the fixture database in the program folder and opens stockDb on
// it; the path of the file, empty on failure.
inline QString openFreshStockDb(bool withRows = true)
{
    StockSqlMng::closeDatabase();
    const QString path = StockDbFixture::create(appDirPath, withRows);
    if (!path.isEmpty())
        StockSqlMng().openDatabase();
    return path;
}

// What writeTactics puts after the four lists with no mark set: the lists'
// day (that of now while none is named) and the running market day.
inline QByteArray tacticsDayLines()
{
    return "lists=" + auctionClearingDay(Clock::now()).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\nmarks="
           + runningMarketDay().toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\n";
}
