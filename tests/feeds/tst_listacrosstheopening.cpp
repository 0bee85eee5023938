#include "testmain.h"

#include "clock.h"
#include "fakewebapi.h"
#include "globals.h"
#include "machinezone.h"
#include "marketday.h"
#include "monitor.h"
#include "netcomm.h"
#include "stocktable.h"

#include <QDataStream>
#include <QReadLocker>
#include <QScopeGuard>
#include <QTest>
#include <QWriteLocker>

// A realtime list gives the market as it stood when the server answered,
// somewhere between the ask and the answer. One asked before the opening
// (09:15) and answered after it may well be the last session's close: it
// is read as the day before's (the day starts again from it), and the day's
// own previous closes are still owed, so the rules do not judge the day on
// a close two sessions old.

namespace {

const QDate tuesday(2024, 6, 4);

// The list's record: 600000 (id 1), Monday's close of 11.00 on Friday's
// 10.00.
QByteArray mondaysClose()
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << qint32(1) << 10.5f << 11.f << 11.f << 10.4f << 10.f << 10.f << qint32(50000) << 0.f << quint8(0)
        << quint8(0);
    return record;
}

Stock pufa()
{
    QReadLocker lock(&stockTableLock);
    return stockMap.at(QStringLiteral("600000"));
}

} // namespace

class ListAcrossTheOpeningTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        Clock::pin(QDateTime());
        marketDayListedSecs = 0;
        QWriteLocker lock(&stockTableLock);
        stockList.clear();
        stockMap.clear();
        stockIdTable.clear();
        indexMap.clear();
    }

    void aListAskedBeforeTheOpeningIsTheDayBefores_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("asked");    // on Tuesday
        QTest::addColumn<QTime>("answered");
        QTest::addColumn<bool>("dayBefore"); // read as the day before's
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("asked 09:14:58, answered 09:15:02") << shanghai << QTime(9, 14, 58) << QTime(9, 15, 2) << true;
        QTest::newRow("asked 09:14:50, answered 09:15:04 (the login's wait)")
            << shanghai << QTime(9, 14, 50) << QTime(9, 15, 4) << true;
        QTest::newRow("New York: asked 09:14:58, answered 09:15:02")
            << QByteArray("America/New_York") << QTime(9, 14, 58) << QTime(9, 15, 2) << true;
        QTest::newRow("control: asked and answered 09:14:58") << shanghai << QTime(9, 14, 58) << QTime(9, 14, 58)
                                                                << true;
        QTest::newRow("control: asked and answered 09:15:02") << shanghai << QTime(9, 15, 2) << QTime(9, 15, 2)
                                                               << false;
    }
    void aListAskedBeforeTheOpeningIsTheDayBefores()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QTime, asked);
        QFETCH(QTime, answered);
        QFETCH(bool, dayBefore);
        const TestSupport::MachineZone machine(zone);
        {
            QWriteLocker lock(&stockTableLock);
            stockList.clear();
            stockMap.clear();
            indexMap.clear();
            stockIdTable.assign(2, StockIdNone);
            Stock &s = stockMap[QStringLiteral("600000")];
            s.code = QStringLiteral("600000");
            s.name = QStringLiteral("浦发银行");
            s.id = 1;
            s.preclose = 10.f;
            s.currentPrice = 11.f;
            stockIdTable[1] = 0;
            stockList.push_back(&s);
        }
        marketDayListedSecs = 0;
        FakeWebApi api;
        QVERIFY(api.listen());
        webApiBaseUrl = api.baseUrl();
        api.setRoute(QStringLiteral("api/getfile=newreallist"), 200, mondaysClose());
        Clock::pin(Clock::at(tuesday, asked));
        // The clock moves on while the server answers.
        connect(&api, &FakeWebApi::requestReceived, this,
                [&] { Clock::pin(Clock::at(tuesday, answered)); });
        Monitor m;
        DayBeforeList listed;
        QVERIFY(m.refreshRealList(&listed));

        const Stock s = pufa();
        const qint64 tuesdayStart = marketDayStartOf(Clock::at(tuesday, QTime(10, 0)));
        // Read as the day before's: the day starts from Monday's close, the
        // day's own list is still owed, and Monday's figures are what the
        // store takes, as Monday's.
        QCOMPARE(marketDayListedSecs == tuesdayStart, !dayBefore);
        QCOMPARE(qRound(s.preclose * 100), dayBefore ? 1100 : 1000);
        QCOMPARE(qRound(s.currentPrice * 100), 1100);
        QCOMPARE(qRound(s.inc * 100), dayBefore ? 0 : 1000);
        QCOMPARE(s.quoteDay, tuesday);
        QCOMPARE(bool(listed), dayBefore);
        if (listed) {
            QCOMPARE(listed->size(), size_t(1));
            QCOMPARE(qRound(listed->front().preclose * 100), 1000);
            QCOMPARE(qRound(listed->front().price * 100), 1100);
            QCOMPARE(listed->front().day, QDate(2024, 6, 3));
        }
    }
};

KELVANE_TEST(ListAcrossTheOpeningTest)
#include "tst_listacrosstheopening.moc"
