#pragma once

// A main window's market clock moved by hand through the days of one week
// of June 2024, and a position of 600000 (stock id 1 of the fixture), for
// the tests of a program left running across days.

#include "clock.h"
#include "globals.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketday.h"
#include "positionrecord.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "threaddriver.h"
#include "threadread.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutexLocker>
#include <QReadLocker>
#include <QString>
#include <QTest>
#include <QtEndian>

#include <functional>

namespace MarketDays {

// 2024-06-03 is a Monday; day 3 the Thursday, 4 the Friday, 7 the Monday
// after.
// A day snapshot of 600000 closed at close from preclose (+10 %), the
// highest id 11.
inline QByteArray snapshotOf(float close, float preclose)
{
    QByteArray b(4 + 114, '\0');
    qToLittleEndian(qint32(11), b.data());
    char *r = b.data() + 4;
    qToLittleEndian(qint32(600000), r);
    qToLittleEndian(qint32(1), r + 4);
    qToLittleEndian(close, r + 52);
    qToLittleEndian(preclose, r + 56);
    qToLittleEndian((close - preclose) / preclose * 100, r + 60);
    return b;
}

inline QDate day(int n)
{
    return QDate(2024, 6, 3).addDays(n);
}

// A moment named in Shanghai's time.
inline QDateTime sh(int n, int h, int m, int s = 0)
{
    return TestSupport::shanghaiTime(day(n), QTime(h, m, s));
}

const QString code = QStringLiteral("600000"); // stock id 1 of the fixture

inline Stock stockCopy()
{
    QReadLocker lock(&stockTableLock);
    return stockMap.at(code);
}

// 1000 shares of 600000 bought at 10.50, held under sellmode (下破卖出 below
// stop), in the file and in memory, as a start loads them: no bar, no
// trail.
inline PositionRecord holdPosition(int sellmode, float stop = 0)
{
    PositionRecord r;
    r.orderid = 2024060300;
    r.stockid = 1;
    r.code = code;
    r.name = QStringLiteral("浦发银行");
    r.buyprice = 10.50f;
    r.stopprice = stop;
    r.num = 1000;
    r.state = 1;
    r.sellmode = sellmode;
    StockSqlMng().insertPosition(r);
    QMutexLocker lock(&positionRecordsMutex);
    positionRecords.push_back(r);
    return r;
}

// The day's own realtime list came: the previous closes the table holds
// are the day of t's (a test that gives the day's figures by hand).
inline void dayListCame(const QDateTime &t = Clock::now())
{
    marketDayListedSecs = marketDayStartOf(t);
}

// One second of w's market clock at t (Shanghai's time), as the machine
// reads it; the day's own list it asked for has come (or failed), and what
// it sent the driver and the scanner is done when this returns.
inline bool tick(MainWindow &w, const QDateTime &t)
{
    Clock::pin(TestSupport::asMachineReadsIt(t));
    w.checkmarket();
    return QTest::qWaitFor([&w] { return !w.dayListAwaited(); }, 5000)
           && QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection, Q_ARG(int, 0))
           && QMetaObject::invokeMethod(w.scanner(), [] {}, Qt::BlockingQueuedConnection);
}

// From the first day's close through each midnight to the second day's
// auction; atNight runs at 03:00 of the day after the first.
inline bool throughTheNight(MainWindow &w, int first, int second, const std::function<void()> &atNight = {})
{
    bool ok = tick(w, sh(first, 15, 0, 30)) && tick(w, sh(first, 15, 1)) && tick(w, sh(first, 23, 59, 59));
    for (int n = first + 1; n <= second; ++n) {
        ok = ok && tick(w, sh(n, 0, 0)) && tick(w, sh(n, 3, 0));
        if (ok && n == first + 1 && atNight)
            atNight();
    }
    return ok && tick(w, sh(second, 9, 15)) && tick(w, sh(second, 9, 25));
}

} // namespace MarketDays
