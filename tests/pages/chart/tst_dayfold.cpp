/*
 * Feeds three quotes with running day totals through applyQuoteTick into one ChartPageState:
 * Monday's last, Tuesday's first and Tuesday's 10:31. The rows vary the machine's time zone, the
 * chart period and whether Tuesday's first quote is early or late. What is compared is the volume
 * that ends up under Tuesday, read from the new bars or, for a week chart, from the day list
 * behind the week bar.
 */
#include "testmain.h"

#include "barconversion.h"
#include "chartpagestate.h"
#include "machinezone.h"
#include "wjftestutil.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

// A chart left open overnight folds the new day's quotes into the day's
// bar with the whole day's volume, however late the first quote comes (the
// machine woke in the session); minute bars keep the base rule.

namespace {

// Epoch seconds of a Shanghai wall time, with day counted from Monday 2024-06-03: at(1, 10, 30) is
// Tuesday 10:30 in Shanghai, whatever the machine's zone.
qint64 at(int day, int h, int m, int s = 0)
{
    return TestSupport::shanghaiTime(QDate(2024, 6, 3).addDays(day), QTime(h, m, s)).toSecsSinceEpoch();
}

// Monday's finished day bar. Its 100,000 equals the total in Monday's last quote, so bar and quote
// agree before Tuesday starts.
ChartShow::KLineData mondayBar()
{
    ChartShow::KLineData b;
    b.date = QStringLiteral("2024-06-03");
    b.timeKey = 20240603;
    b.open = b.high = b.low = b.close = 10;
    b.volume = 100000;
    return b;
}

} // namespace

class DayFoldTest : public QObject
{
    Q_OBJECT

private slots:
    // Monday's last quote carries 100,000 lots. Tuesday's first quote comes
    // at 10:30 with 60,000 (woken) or at 09:15 with nothing traded (awake),
    // the next at 10:31 with 60,500.
    void theDaysBarTakesTheDaysTotalsAfterAWake_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("woke");
        QTest::addColumn<qint64>("tuesday"); // Tuesday's volume in the view
        // In June New York is twelve hours behind Shanghai, so Tuesday 10:30 there is still Monday
        // 22:30 on the machine. A day taken from local time would put the quote in Monday's bar.
        for (const QByteArray &zone : {QByteArray("Asia/Shanghai"), QByteArray("America/New_York")}) {
            for (const char *period : {"1d", "1w"}) {
                QTest::addRow("%s %s: woke at 10:30", zone.constData(), period)
                    << zone << QString::fromLatin1(period) << true << qint64(60500);
                QTest::addRow("%s %s: control, awake", zone.constData(), period)
                    << zone << QString::fromLatin1(period) << false << qint64(60500);
            }
        }
        // Minute bars take the growth between totals. Woken, the first total of 60,000 is just the
        // starting point and 60,500 - 60,000 = 500 counts; awake, the start is 0 and the full
        // 60,500 counts.
        QTest::newRow("1m: woke at 10:30, the base rule") << QByteArray("Asia/Shanghai") << "1m" << true << qint64(500);
        QTest::newRow("1m: control, awake") << QByteArray("Asia/Shanghai") << "1m" << false << qint64(60500);
    }
    void theDaysBarTakesTheDaysTotalsAfterAWake()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, period);
        QFETCH(bool, woke);
        QFETCH(qint64, tuesday);
        // Set before the state is built and kept to the end of the test, so bucket keys and folds
        // are worked out in this zone.
        const TestSupport::MachineZone machine(zone);
        ChartPageState s;
        s.code = QStringLiteral("SH600000");
        s.period = period;
        s.sourcePeriod = wjfSourcePeriod(period);
        // Day and week charts start from loaded history, with lastKey matching its last bar; a
        // week chart also needs the days it is built from. The minute chart starts empty.
        if (period != QLatin1String("1m")) {
            s.bars = {mondayBar()};
            if (period == QLatin1String("1w"))
                s.days = {mondayBar()};
            s.lastKey = bucketKeyOfBar(period, s.bars.last());
        }
        // The arguments after the time are price, day volume and day amount. The amounts fit the
        // prices: 60,000 x 10.2 = 612,000, and 500 more at 10.3 add 5,150 to make 617,150.
        applyQuoteTick(s, at(0, 14, 59, 50), 10, 100000, 1000000);
        const int mondayBars = s.bars.size();
        // Taken after Monday's quote, so the week check measures what Tuesday added and not how
        // Monday's quote was folded.
        const qint64 mondayVolume = s.bars.isEmpty() ? 0 : s.bars.last().volume;
        if (woke) {
            applyQuoteTick(s, at(1, 10, 30), 10.2, 60000, 612000);
        } else {
            applyQuoteTick(s, at(1, 9, 15), 10, 0, 0);
        }
        applyQuoteTick(s, at(1, 10, 31), 10.3, 60500, 617150);
        qint64 volume = 0;
        if (period == QLatin1String("1w")) {
            QCOMPARE(s.bars.size(), 1);
            // Both days fall in one week, so the bar count stays at one and Tuesday's total is
            // added to Monday's volume; the day list gets the second entry.
            QCOMPARE(s.bars.last().volume, mondayVolume + tuesday);
            QCOMPARE(s.days.size(), 2);
            volume = s.days.last().volume;
        } else {
            // Sums the bars that came after Monday's, since Tuesday's minute quotes may be spread
            // over more than one bar.
            for (int i = mondayBars; i < s.bars.size(); ++i)
                volume += s.bars.at(i).volume;
            if (period == QLatin1String("1d"))
                QCOMPARE(s.bars.size(), 2);
        }
        QCOMPARE(volume, tuesday);
    }
};

KELVANE_TEST(DayFoldTest)
#include "tst_dayfold.moc"
