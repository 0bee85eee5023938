#include "testmain.h"

#include "minutebars.h"
#include "period.h"
#include "trademarkers.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

namespace {

ChartShow::KLineData minuteBar(const QDate &day, int minuteOfDay)
{
    ChartShow::KLineData b;
    b.date = day.toString(QStringLiteral("yyyy-MM-dd"));
    b.time = QStringLiteral("%1:%2").arg(minuteOfDay / 60, 2, 10, QLatin1Char('0')).arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
    b.timeKey = minuteTimeKey(day.year(), day.month(), day.day(), minuteOfDay);
    b.open = b.high = b.low = b.close = 10;
    b.volume = 1;
    b.hourMinute = minuteOfDay / 60 * 100 + minuteOfDay % 60;
    return b;
}

// Every one-minute bar of the given trading days, keyed by the minute they end.
KLineList minutesOf(const QList<QDate> &days)
{
    KLineList out;
    for (const QDate &day : days) {
        for (int m = 571; m <= 690; ++m)
            out.append(minuteBar(day, m));
        for (int m = 781; m <= 900; ++m)
            out.append(minuteBar(day, m));
    }
    return out;
}

int firstBarOf(const KLineList &bars, const QString &date)
{
    for (int i = 0; i < bars.size(); ++i) {
        if (bars.at(i).date == date)
            return i;
    }
    return -1;
}

int barAt(const KLineList &bars, const QString &date, const QString &time)
{
    for (int i = 0; i < bars.size(); ++i) {
        if (bars.at(i).date == date && bars.at(i).time == time)
            return i;
    }
    return -1;
}

} // namespace

// Trades of a tactic pool on the minute charts: a trade belongs to a bar of
// its own day. One at the call auction (09:15 to 09:29), before the day's
// first bar, is the first bar's, not the day before's close.
class AuctionTradeMarksTest : public QObject
{
    Q_OBJECT
private slots:
    void aTradeIsMarkedOnABarOfItsOwnDay_data()
    {
        QTest::addColumn<int>("periodId");
        QTest::addColumn<QString>("tradeDay");
        QTest::addColumn<QString>("tradeTime");
        QTest::addColumn<QString>("barDay");
        QTest::addColumn<QString>("barTime"); // empty: the first bar of barDay

        // Before the fix each of these went on 2024-01-04's 15:00 bar.
        QTest::newRow("1分: a buy at the auction, 09:25") << int(PeriodM1) << "2024-01-05" << "09:25" << "2024-01-05" << "";
        QTest::newRow("5分: a buy at the auction, 09:25") << int(PeriodM5) << "2024-01-05" << "09:25" << "2024-01-05" << "";
        QTest::newRow("15分: an order at 09:15") << int(PeriodM15) << "2024-01-05" << "09:15" << "2024-01-05" << "";
        QTest::newRow("60分: a buy at the auction, 09:25") << int(PeriodM60) << "2024-01-05" << "09:25" << "2024-01-05" << "";
        // A day the chart holds no bar of (suspended): the next bar, as on a day chart.
        QTest::newRow("5分: a trade on a day without bars") << int(PeriodM5) << "2024-01-08" << "10:31" << "2024-01-09" << "";

        // Controls: inside the session, at the lunch break, after the close.
        QTest::newRow("control 5分: 10:31 ends at 10:35") << int(PeriodM5) << "2024-01-05" << "10:31" << "2024-01-05" << "10:35";
        QTest::newRow("control 1分: 12:00 at the lunch break") << int(PeriodM1) << "2024-01-05" << "12:00" << "2024-01-05" << "11:30";
        QTest::newRow("control 5分: a day before the bars held") << int(PeriodM5) << "2024-01-03" << "10:31" << "" << "";
        QTest::newRow("control 5分: a day after the bars held") << int(PeriodM5) << "2024-01-10" << "09:25" << "" << "";
        QTest::newRow("control 30分: 15:05 after the close") << int(PeriodM30) << "2024-01-05" << "15:05" << "2024-01-05" << "15:00";
        // Before the fix: not marked at all, being before the first bar.
        QTest::newRow("1分: 09:25 on the first day held") << int(PeriodM1) << "2024-01-04" << "09:25" << "2024-01-04" << "";
    }

    void aTradeIsMarkedOnABarOfItsOwnDay()
    {
        QFETCH(int, periodId);
        QFETCH(QString, tradeDay);
        QFETCH(QString, tradeTime);
        QFETCH(QString, barDay);
        QFETCH(QString, barTime);

        const KLineList minutes = minutesOf({QDate(2024, 1, 4), QDate(2024, 1, 5), QDate(2024, 1, 9)});
        const KLineList bars = aggregateMinuteBars(minutes, minutesOfPeriod(periodId), true);
        const int want = barTime.isEmpty() ? firstBarOf(bars, barDay) : barAt(bars, barDay, barTime);

        TradeMark buy;
        buy.side = 0;
        buy.time = QDateTime::fromString(tradeDay + QLatin1Char(' ') + tradeTime, QStringLiteral("yyyy-MM-dd HH:mm"))
                       .toSecsSinceEpoch();
        buy.price = 10;
        buy.quantity = 100;
        const QVector<TradeMarker> markers = tradeMarkersForBars({buy}, periodId, bars);
        const auto named = [&bars](int i) {
            return i < 0 ? QStringLiteral("no bar") : bars.at(i).date + QLatin1Char(' ') + bars.at(i).time;
        };
        const QString marked = markers.isEmpty() ? named(-1) : named(markers.first().barIndex);
        QVERIFY(markers.size() <= 1);
        QCOMPARE(marked, named(want));
    }
};
KELVANE_TEST(AuctionTradeMarksTest)

#include "tst_auctiontrademarks.moc"
