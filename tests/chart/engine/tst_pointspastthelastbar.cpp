#include "testmain.h"

#include "chartfixtures.h"
#include "kchartwidget.h"

#include <QDate>
#include <QTest>

#include <memory>

namespace {

// Day bars (period 5) on the given dates, or week bars (period 6) keyed by
// their last day.
KLineList barsOn(const QList<QDate> &days)
{
    KLineList bars;
    for (const QDate &d : days) {
        ChartShow::KLineData b = ChartFixtures::bar(10, 10.5, 9.5, 10.2, d.toString(QStringLiteral("yyyy-MM-dd")),
                                                    d.year() * 10000 + d.month() * 100 + d.day());
        bars.append(b);
    }
    return bars;
}

} // namespace

// A drawing's point placed in the slots past the last bar (a trend line or a
// target drawn into the days to come) keeps the day of its slot when the
// next bars come: the slots count trading days, weeks or months, not the
// digits of the date.
class PointsPastTheLastBarTest : public QObject
{
    Q_OBJECT
private slots:
    void aPointPastTheLastBarKeepsItsDay_data()
    {
        QTest::addColumn<int>("periodId");
        QTest::addColumn<QList<QDate>>("held");
        QTest::addColumn<int>("ahead");       // slots past the last bar held
        QTest::addColumn<QList<QDate>>("next"); // the bars that come then
        QTest::addColumn<int>("aheadAfter");  // slots past the new last bar

        const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
        // Before the fix the keys ran on as numbers: 20240201 + 3 x 70.
        QTest::newRow("day: the last two bars across a month") << 5 << QList<QDate>{d(2024, 1, 30), d(2024, 1, 31), d(2024, 2, 1)}
                                                               << 3 << QList<QDate>{d(2024, 2, 2)} << 2;
        QTest::newRow("day: across a year") << 5 << QList<QDate>{d(2023, 12, 28), d(2023, 12, 29), d(2024, 1, 2)} << 2
                                            << QList<QDate>{d(2024, 1, 3)} << 1;
        QTest::newRow("day: over a weekend") << 5 << QList<QDate>{d(2024, 1, 24), d(2024, 1, 25), d(2024, 1, 26)} << 3
                                             << QList<QDate>{d(2024, 1, 29)} << 2;
        QTest::newRow("week: across a month") << 6 << QList<QDate>{d(2024, 1, 19), d(2024, 1, 26), d(2024, 2, 2)} << 2
                                              << QList<QDate>{d(2024, 2, 9)} << 1;
        QTest::newRow("month: months of other lengths") << 7 << QList<QDate>{d(2023, 12, 29), d(2024, 1, 31), d(2024, 2, 29)}
                                                        << 2 << QList<QDate>{d(2024, 3, 29)} << 1;
        QTest::newRow("control, day: within a week") << 5 << QList<QDate>{d(2024, 1, 23), d(2024, 1, 24), d(2024, 1, 25)} << 1
                                                     << QList<QDate>{d(2024, 1, 26)} << 0;
        QTest::newRow("control, day: a bar comes on the slot's day") << 5 << QList<QDate>{d(2024, 1, 22), d(2024, 1, 23)} << 2
                                                                    << QList<QDate>{d(2024, 1, 24), d(2024, 1, 25)} << 0;
    }

    void aPointPastTheLastBarKeepsItsDay()
    {
        QFETCH(int, periodId);
        QFETCH(QList<QDate>, held);
        QFETCH(int, ahead);
        QFETCH(QList<QDate>, next);
        QFETCH(int, aheadAfter);

        KChartWidget chart;
        chart.resize(800, 400);
        chart.setProperty("xPeriodId", periodId);
        KLineList bars = barsOn(held);
        chart.setBars(bars);
        const int last = bars.size() - 1;
        // The key a click on that slot gives the point, as the drawing tools take it.
        const qint64 key = chart.indexToTime(last + ahead);
        QCOMPARE(chart.timeToIndex(key), last + ahead);

        bars += barsOn(next);
        chart.setBars(bars);
        QCOMPARE(chart.timeToIndex(key), bars.size() - 1 + aheadAfter);
    }

    // Before the first bar the slots count back the same way.
    void aPointBeforeTheFirstBarKeepsItsDay()
    {
        KChartWidget chart;
        chart.resize(800, 400);
        chart.setProperty("xPeriodId", 5);
        KLineList bars = barsOn({QDate(2024, 2, 1), QDate(2024, 2, 2), QDate(2024, 2, 5)});
        chart.setBars(bars);
        const qint64 key = chart.indexToTime(-2); // two trading days before 2024-02-01
        QCOMPARE(chart.timeToIndex(key), -2);
        chart.setBars(barsOn({QDate(2024, 1, 31)}) + bars);
        QCOMPARE(chart.timeToIndex(key), -1);
    }
};
KELVANE_TEST(PointsPastTheLastBarTest)

#include "tst_pointspastthelastbar.moc"
