#include "testmain.h"

#include "chartfixtures.h"

#include "subchartindicators.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

#include <cmath>
#include <limits>

using ChartFixtures::bar;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

using Series = QVector<double>;

bool sameSeries(const Series &got, const Series &want)
{
    if (got.size() != want.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]) != std::isnan(got[i]))
            return false;
        if (!std::isnan(want[i]) && std::abs(got[i] - want[i]) > 1e-9)
            return false;
    }
    return true;
}

QByteArray describe(const Series &got, const Series &want)
{
    QByteArray out = "got [";
    for (int i = 0; i < got.size(); ++i)
        out += (i ? ", " : "") + QByteArray::number(got[i], 'g', 12);
    out += "], want [";
    for (int i = 0; i < want.size(); ++i)
        out += (i ? ", " : "") + QByteArray::number(want[i], 'g', 12);
    return out + "]";
}

#define COMPARE_SERIES(got, want) QVERIFY2(sameSeries(got, want), describe(got, want).constData())

bool allNaN(const Series &s)
{
    return std::all_of(s.begin(), s.end(), [](double v) { return std::isnan(v); });
}

// Bars that close at the given prices, each within a range 0.5 around it.
KLineList closes(const Series &c)
{
    KLineList bars;
    for (double v : c)
        bars.append(bar(v, v + 0.5, v - 0.5, v));
    return bars;
}

ChartShow::KLineData traded(double open, double high, double low, double close, qint64 volume)
{
    ChartShow::KLineData b = bar(open, high, low, close);
    b.volume = volume;
    return b;
}

Series repeat(int n, double v)
{
    return Series(n, v);
}

} // namespace

// The sub-chart computations: each indicator's rule on fixtures small enough
// to work out by hand, and the chip distribution behind two of them.
class SubChartIndicatorsTest : public QObject
{
    Q_OBJECT
private slots:
    void intParams_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("read");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 14;
        QTest::newRow("zero reads as one") << QJsonValue(0) << 1;
        QTest::newRow("5000 reads as 999") << QJsonValue(5000) << 999;
        QTest::newRow("text reads as the default") << QJsonValue(QStringLiteral("20")) << 14;
        QTest::newRow("fraction truncated") << QJsonValue(20.9) << 20;
        QTest::newRow("huge bounded") << QJsonValue(1e300) << 999;
    }
    void intParams()
    {
        QFETCH(QJsonValue, value);
        QJsonObject params;
        if (!value.isUndefined())
            params.insert(QStringLiteral("period"), value);
        QTEST(subChartIntParam(params, QStringLiteral("period"), 14), "read");
    }

    void rsi_data()
    {
        QTest::addColumn<Series>("close");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<Series>("rsi");
        QTest::newRow("14 bars have none") << repeat(14, 10) << QJsonObject() << repeat(14, NaN);
        Series fifteen = repeat(15, NaN);
        fifteen[14] = 100;
        QTest::newRow("15 bars have index 14") << repeat(15, 10) << QJsonObject() << fifteen;
        QTest::newRow("one bar") << Series{10} << QJsonObject() << Series{NaN};
        QTest::newRow("rising closes")
            << Series{1, 2, 3, 4, 5} << QJsonObject{{"period", 2}} << Series{NaN, NaN, 100, 100, 100};
        // Wilder's smoothing by hand: seed 0.5/0.5 at bar 2, then (0.5 + 2) / 2
        // and 0.5 / 2 at bar 3.
        QTest::newRow("smoothed") << Series{10, 11, 10, 12} << QJsonObject{{"period", 2}}
                                  << Series{NaN, NaN, 50, 100 - 100 / (1.25 / 0.25 + 1)};
        QTest::newRow("period 0 reads as 1")
            << Series{10, 11, 10} << QJsonObject{{"period", 0}} << Series{NaN, 100, 0};
    }
    void rsi()
    {
        QFETCH(Series, close);
        QFETCH(QJsonObject, params);
        QFETCH(Series, rsi);
        const SubChartResults r = recomputeIndicator(closes(close), {}, QStringLiteral("rsi"), params);
        COMPARE_SERIES(r[0], rsi);
        QVERIFY(r[1].isEmpty());
    }

    void macd()
    {
        const SubChartResults one = recomputeIndicator(closes({10}), {}, QStringLiteral("macd"), {});
        COMPARE_SERIES(one[0], Series{0});
        COMPARE_SERIES(one[1], Series{0});
        COMPARE_SERIES(one[2], Series{0});

        // Fast and slow swapped are used as given: DIF changes sign.
        const KLineList bars = ChartFixtures::dayBars(80);
        const SubChartResults usual = recomputeIndicator(bars, {}, QStringLiteral("macd"), {});
        const SubChartResults swapped =
            recomputeIndicator(bars, {}, QStringLiteral("macd"), {{"fast", 26}, {"slow", 12}});
        QCOMPARE(usual[0].size(), 80);
        bool someNonZero = false;
        for (int i = 0; i < 80; ++i) {
            QVERIFY(std::abs(usual[0][i] + swapped[0][i]) < 1e-9);
            QVERIFY(std::abs(usual[2][i] - 2 * (usual[0][i] - usual[1][i])) < 1e-9);
            someNonZero = someNonZero || std::abs(usual[0][i]) > 1e-6;
        }
        QVERIFY(someNonZero);
    }

    // A value that is none is a gap; the average goes on from the last one.
    // (It used to make every later value NaN, which blanked the line.)
    void emaLeavesAGapForAValueThatIsNone()
    {
        COMPARE_SERIES(subChartEma({4, 6, NaN, 8}, 3), (Series{4, 5, NaN, 6.5}));
        COMPARE_SERIES(subChartEma({NaN, 6, 8}, 3), (Series{NaN, 6, 7}));
        COMPARE_SERIES(subChartEma({4, NaN}, 1), (Series{4, NaN}));
        QVERIFY(subChartEma({}, 5).isEmpty());
    }

    void turnover_data()
    {
        QTest::addColumn<qint64>("volume");
        QTest::addColumn<double>("shares");
        QTest::addColumn<double>("fraction");
        QTest::newRow("no shares") << qint64(1000) << 0.0 << 0.0;
        QTest::newRow("negative shares") << qint64(1000) << -5.0 << 0.0;
        QTest::newRow("no volume") << qint64(0) << 1e6 << 0.0;
        QTest::newRow("lots of 100") << qint64(500) << 1e6 << 0.05;
        QTest::newRow("all of the float") << qint64(10000) << 1e6 << 1.0;
        QTest::newRow("more than the float") << qint64(30000) << 1e6 << 1.0;
    }
    void turnover()
    {
        QFETCH(qint64, volume);
        QFETCH(double, shares);
        QFETCH(double, fraction);
        QVERIFY(std::abs(turnoverFraction(traded(10, 10, 10, 10, volume), shares) - fraction) < 1e-12);
    }

    void chipDistributionQueries()
    {
        ChipDistribution chips(9, 11);
        QVERIFY(std::isnan(chips.chipWinnerRatio(10)));
        QVERIFY(std::isnan(chips.chipCostPrice(50)));

        // A single price goes into one bin whole.
        chips.chipAddRange(10, 10, 1);
        int filled = 0;
        for (int j = 0; j < ChipDistribution::BinCount; ++j)
            filled += chips.bin(j) > 0;
        QCOMPARE(filled, 1);
        QCOMPARE(chips.bin(128), 1.0);

        // Spread evenly over the whole range; reversed bounds are swapped.
        ChipDistribution even(9, 11);
        even.chipAddRange(11, 9, 2);
        QVERIFY(std::abs(even.totalWeight() - 2) < 1e-12);
        QVERIFY(std::abs(even.chipWinnerRatio(9.6) - 0.3) < 1e-9);
        QCOMPARE(even.chipWinnerRatio(8), 0.0);
        QCOMPARE(even.chipWinnerRatio(11), 1.0);
        QVERIFY(std::isnan(even.chipWinnerRatio(NaN)));
        QVERIFY(std::abs(even.chipCostPrice(50) - (9 + 127.5 * 2.0 / 256)) < 1e-9);
        QVERIFY(std::abs(even.chipCostPrice(150) - (9 + 255.5 * 2.0 / 256)) < 1e-9);

        // Weights that are not positive and bounds that are not finite add nothing.
        even.chipAddRange(9, 10, 0);
        even.chipAddRange(NaN, 10, 1);
        even.scale(0.5);
        QVERIFY(std::abs(even.totalWeight() - 1) < 1e-12);
    }

    // Bar 0 trades the whole float over 9..11, so the chips lie evenly there;
    // what bar 1 does to them shows in its chip-follow values (bar 1 closes
    // at 10, so 9.6 and 10.4 are its two marks).
    void chipFollowTurnover_data()
    {
        QTest::addColumn<qint64>("volume1");
        QTest::addColumn<double>("shares1");
        QTest::addColumn<double>("below");
        QTest::addColumn<double>("within");
        QTest::newRow("volume 0 leaves the chips") << qint64(0) << 1e5 << 30.0 << 70.0;
        QTest::newRow("shares 0 leave the chips") << qint64(500) << 0.0 << 30.0 << 70.0;
        QTest::newRow("half the float decays and adds") << qint64(500) << 1e5 << 20.0 << 80.0;
        QTest::newRow("the whole float replaces") << qint64(1000) << 1e5 << 10.0 << 90.0;
        QTest::newRow("three times the float replaces") << qint64(3000) << 1e5 << 10.0 << 90.0;
    }
    void chipFollowTurnover()
    {
        QFETCH(qint64, volume1);
        QFETCH(double, shares1);
        const KLineList bars{traded(10, 11, 9, 10, 1000), traded(10, 10.5, 9.5, 10, volume1)};
        const SubChartResults r = recomputeIndicator(bars, {1e5, shares1}, QStringLiteral("chip_follow"), {});
        QFETCH(double, below);
        QFETCH(double, within);
        QVERIFY2(std::abs(r[0][1] - below) < 1e-9, QByteArray::number(r[0][1]).constData());
        QVERIFY2(std::abs(r[1][1] - within) < 1e-9, QByteArray::number(r[1][1]).constData());
        QVERIFY(std::abs(r[2][1] - (within - below)) < 1e-9);
    }

    void chipFollowWithoutShares()
    {
        // No float shares known: all chips sit at the first close.
        const KLineList bars{traded(10, 11, 9, 10, 1000), traded(10, 10.5, 9.5, 10, 1000)};
        for (const Series &shares : {Series(), Series{0, 0}}) {
            const SubChartResults r = recomputeIndicator(bars, shares, QStringLiteral("chip_follow"), {});
            QCOMPARE(r[0][1], 0.0);
            QCOMPARE(r[1][1], 100.0);
            QCOMPARE(r[2][1], 100.0);
        }
    }

    void singlePriceGivesNoChips()
    {
        const KLineList flat{traded(10, 10, 10, 10, 100), traded(10, 10, 10, 10, 100), traded(10, 10, 10, 10, 100)};
        for (const char *id : {"chip_follow", "main_force_control"}) {
            const SubChartResults r = recomputeIndicator(flat, {1e5, 1e5, 1e5}, QLatin1String(id), {});
            for (const Series &s : r)
                QVERIFY2(allNaN(s), id);
        }
    }

    void mainForceControl()
    {
        // Falling, then rising closes: the control line turns positive once.
        Series c;
        for (int i = 0; i < 30; ++i)
            c.append(20 - 0.2 * i);
        for (int i = 0; i < 30; ++i)
            c.append(14 + 0.3 * i);
        const SubChartResults r = recomputeIndicator(closes(c), {}, QStringLiteral("main_force_control"), {});
        QVERIFY(std::isnan(r[0][0]));
        QVERIFY(std::isfinite(r[0][1]));
        int starts = 0;
        for (int i = 1; i < c.size(); ++i) {
            if (r[1][i] == 5) {
                ++starts;
                QVERIFY(r[0][i - 1] <= 0 && r[0][i] > 0);
            }
            // Rising and falling values only where the line is above 0.
            QVERIFY(std::isnan(r[3][i]) || (r[3][i] > 0 && r[3][i] > r[0][i - 1]));
            QVERIFY(std::isnan(r[4][i]) || (r[4][i] > 0 && r[4][i] < r[0][i - 1]));
        }
        QCOMPARE(starts, 1);
    }

    // TDW over bars spanning 10..20, so the power input is 0.4 x (close - 10):
    // a close of 12 after a run at 10 lifts the line across 0.2 at once.
    void tdwBottomMarks_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<QVector<int>>("marks");
        QTest::newRow("15 bars apart give one") << 45 << QVector<int>{30};
        QTest::newRow("20 bars apart give two") << 50 << QVector<int>{30, 50};
    }
    void tdwBottomMarks()
    {
        QFETCH(int, second);
        KLineList bars;
        for (int i = 0; i < 60; ++i) {
            const double close = (i == 30 || i == second) ? 12 : 10;
            bars.append(bar(close, 20, 10, close));
        }
        const SubChartResults r = recomputeIndicator(bars, {}, QStringLiteral("tdw_top_bottom"), {});
        QVector<int> found;
        for (int i = 0; i < r[1].size(); ++i) {
            if (r[1][i] == 1)
                found.append(i);
        }
        QTEST(found, "marks");
        QVERIFY(r[0][31] < 0.2); // the line dropped back between the crossings
    }

    // A first bar of one price has no range and so no power value; the line
    // starts at the next bar. (It used to leave the whole pane empty.)
    void tdwSinglePriceFirstBarIsAGap()
    {
        KLineList bars{bar(10, 10, 10, 10)};
        for (int i = 1; i < 40; ++i)
            bars.append(bar(10, 12, 9, 9 + (i % 4)));
        const SubChartResults r = recomputeIndicator(bars, {}, QStringLiteral("tdw_top_bottom"), {});
        for (const Series &s : r)
            QCOMPARE(s.size(), 40);
        QVERIFY(std::isnan(r[0][0]));
        for (int i = 1; i < 40; ++i)
            QVERIFY(std::isfinite(r[0][i]));
    }

    void shortCoveringSides()
    {
        // Bar 0 has no previous value and a momentum of 0; then up (rising),
        // flat at the top (positive, falling back), a drop (negative, falling)
        // and flat at the bottom (negative, rising again).
        const SubChartResults r =
            recomputeIndicator(closes({10, 12, 12, 8, 8}), {}, QStringLiteral("short_covering"), {});
        const int expected[] = {2, 1, 3, 2, 4};
        for (int i = 0; i < 5; ++i) {
            for (int s = 1; s <= 4; ++s)
                QVERIFY2(std::isnan(r[size_t(s)][i]) == (s != expected[i]), qPrintable(QStringLiteral("bar %1 series %2").arg(i).arg(s)));
            QCOMPARE(r[size_t(expected[i])][i], r[0][i]);
        }
        QCOMPARE(r[0][0], 0.0);
    }

    void mysteryFund()
    {
        Series c;
        for (int i = 0; i < 20; ++i)
            c.append(10 + 0.1 * i);
        for (int i = 0; i < 20; ++i)
            c.append(12 - 0.5 * i);
        const SubChartResults r = recomputeIndicator(closes(c), {}, QStringLiteral("mystery_fund"), {});
        QVERIFY(r[4].isEmpty());
        for (int i = 0; i < c.size(); ++i) {
            QVERIFY(std::abs(r[2][i] - (r[0][i] - r[1][i])) < 1e-9);
            QVERIFY(std::abs(r[0][i] + r[1][i] - 100) < 1e-9);
        }
        QCOMPARE(r[3][19], 50.0); // rising: up moves outweigh
        QCOMPARE(r[3][39], 60.0); // falling: the fund line lifts
    }

    void nothingToCompute()
    {
        for (const char *id : {"vol", "", "unknown"}) {
            const SubChartResults r = recomputeIndicator(ChartFixtures::dayBars(30), {}, QLatin1String(id), {});
            for (const Series &s : r)
                QVERIFY(s.isEmpty());
        }
        const SubChartResults none = recomputeIndicator({}, {}, QStringLiteral("rsi"), {});
        QVERIFY(none[0].isEmpty());
    }
};
KELVANE_TEST(SubChartIndicatorsTest)

#include "tst_subchartindicators.moc"
