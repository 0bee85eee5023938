/*
 * Pushes volumes past the 64-bit limit through six ways of adding up bars or ticks and expects one
 * answer from all: the largest qint64. Each data row carries a function that builds its own input,
 * runs one aggregation and returns the resulting bar's volume. totalsSaturate calls that function
 * and compares, so the work happens in the test, not while the table is built, and a further path
 * needs just another row.
 */
#include "testmain.h"

#include "barconversion.h"
#include "chartpagestate.h"
#include "minutebars.h"
#include "netbars.h"
#include "period.h"
#include "stock.h"
#include "wjfbars.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

#include <functional>
#include <limits>

namespace {

// About 9.22e18; signed addition past it is undefined in C++ and often shows up as a negative
// total.
constexpr qint64 most = std::numeric_limits<qint64>::max();

qint64 secs(int h, int mi, int s)
{
    return QDateTime(QDate(2024, 3, 15), QTime(h, mi, s)).toSecsSinceEpoch();
}

ChartShow::KLineData minuteBar(int minute, qint64 volume)
{
    ChartShow::KLineData b;
    b.date = QStringLiteral("2024-03-15");
    b.time = barTimeText(minute);
    b.timeKey = minuteTimeKey(2024, 3, 15, minute);
    b.open = b.high = b.low = b.close = 10;
    b.volume = volume;
    return b;
}

ChartShow::KLineData dayBar(int day, qint64 volume)
{
    ChartShow::KLineData b;
    b.date = QDate(2024, 3, day).toString(QStringLiteral("yyyy-MM-dd"));
    // The date as one number: day 11 gives 20240311, so day has to stay within 1 to 31.
    b.timeKey = 20240300 + day;
    b.open = b.high = b.low = b.close = 10;
    b.volume = volume;
    return b;
}

} // namespace

// Lets the test table hold the function in a QVariant; the macro has to stand at global scope.
Q_DECLARE_METATYPE(std::function<qint64()>)

// Volumes from outside are capped one by one; every running total of them
// stops at the largest count instead of overflowing into a negative one.
class VolumeTotalsTest : public QObject
{
    Q_OBJECT
private slots:
    void totalsSaturate_data()
    {
        QTest::addColumn<std::function<qint64()>>("total");
        // 1e19 and 3e19 are doubles too large for a qint64. With no bar the result is -1, which
        // fails the comparison.
        QTest::newRow("网际风 quotes of one minute (1, 1e19, 3e19)") << std::function<qint64()>([] {
            Stock s;
            appendQuoteToMinuteBars(s, secs(10, 0, 5), 0, 0, 0, 10, 1, 0);
            appendQuoteToMinuteBars(s, secs(10, 0, 10), 0, 0, 0, 10, 2, 0);
            appendQuoteToMinuteBars(s, secs(10, 0, 20), 0, 0, 0, 10, 1e19, 0);
            appendQuoteToMinuteBars(s, secs(10, 0, 30), 0, 0, 0, 10, 3e19, 0);
            return s.minuteBars.isEmpty() ? qint64(-1) : s.minuteBars.last().volume;
        });
        // 11 and 12 March 2024 are a Monday and a Tuesday. Each 5e18 fits, their sum of 1e19 does
        // not.
        QTest::newRow("two gateway day bars of 5e18 in one week") << std::function<qint64()>([] {
            const KLineList week = aggregateBars({dayBar(11, 5000000000000000000LL), dayBar(12, 5000000000000000000LL)},
                                                 PeriodWeek);
            return week.size() == 1 ? week.first().volume : qint64(-1);
        });
        // Unchecked, the sum would end 5 past the limit.
        QTest::newRow("minute bars folded into five minutes") << std::function<qint64()>([] {
            const KLineList five = aggregateMinuteBars({minuteBar(601, most - 5), minuteBar(602, 10)}, 5);
            return five.size() == 1 ? five.first().volume : qint64(-1);
        });
        QTest::newRow("minute bars folded into their day (view)") << std::function<qint64()>([] {
            const KLineList day = dailyBarsFromMinutes({minuteBar(601, most), minuteBar(602, most)});
            return day.size() == 1 ? day.first().volume : qint64(-1);
        });
        QTest::newRow("minute bars folded into their day (page)") << std::function<qint64()>([] {
            const KLineList day = minuteBarsToDaily({minuteBar(601, most), minuteBar(602, 1)});
            return day.size() == 1 ? day.first().volume : qint64(-1);
        });
        // The last two steps are about 9.1e18 each: one fits a qint64, both together do not.
        QTest::newRow("page ticks into one bar") << std::function<qint64()>([] {
            ChartPageState s;
            s.code = QStringLiteral("SH600000");
            s.period = QStringLiteral("1d");
            s.sourcePeriod = QStringLiteral("1d");
            applyQuoteTick(s, secs(10, 0, 0), 10, 1, 0);
            applyQuoteTick(s, secs(10, 0, 1), 10, 9.1e18, 0);
            applyQuoteTick(s, secs(10, 0, 2), 10, 1.82e19, 0);
            return s.bars.isEmpty() ? qint64(-1) : s.bars.last().volume;
        });
    }
    void totalsSaturate()
    {
        QFETCH(std::function<qint64()>, total);
        QCOMPARE(total(), most);
    }
};

KELVANE_TEST(VolumeTotalsTest)
#include "tst_volumetotals.moc"
