/*
 * Checks numeric series functions, price and colour lookups and JSON readers against values worked
 * out by hand. Series are plain vectors of doubles in which NaN means no value, and they are
 * compared within a tolerance that treats NaN as equal to NaN. The averages and the zig-zag run
 * from tables: a slot ending in _data fills rows and Qt Test calls the matching slot once per row.
 * The other slots hold their cases inline, building bars from bare closes where only one price
 * matters.
 */
#include "testmain.h"

#include "chartfixtures.h"

#include "indicatorseries.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

#include <cmath>
#include <limits>

using ChartFixtures::bar;

namespace {

// NaN never equals itself, so results holding it need std::isnan or COMPARE_SERIES; a plain ==
// would fail even on a correct gap.
const double NaN = std::numeric_limits<double>::quiet_NaN();

using Series = QVector<double>;

// Equal length, NaN where the other has NaN, values within 1e-9 elsewhere.
bool sameSeries(const Series &got, const Series &want)
{
    // Sizes come first because the loop indexes want by the length of got.
    if (got.size() != want.size())
        return false;
    for (int i = 0; i < got.size(); ++i) {
        // A NaN on one side only has to be caught here: its difference is NaN, and NaN > 1e-9 is
        // false, so the check below would let it pass.
        if (std::isnan(want[i]) != std::isnan(got[i]))
            return false;
        if (!std::isnan(want[i]) && std::abs(got[i] - want[i]) > 1e-9)
            return false;
    }
    return true;
}

// Twelve significant digits still show a difference of 1e-9 in values below 1000.
QByteArray text(const Series &s)
{
    QByteArray out = "[";
    for (int i = 0; i < s.size(); ++i)
        out += (i ? ", " : "") + QByteArray::number(s[i], 'g', 12);
    return out + "]";
}

QByteArray describe(const Series &got, const Series &want)
{
    return QByteArray("got ") + text(got) + ", want " + text(want);
}

// On failure QVERIFY2 returns from the enclosing function, so this belongs directly in a test
// slot. Both arguments are expanded twice and should have no side effects. An expected list needs
// its own parentheses, as in (Series{1, 2}), because the preprocessor splits arguments at commas
// inside braces.
#define COMPARE_SERIES(got, want)                                                                           \
    QVERIFY2(sameSeries(got, want), describe(got, want).constData())

// All four prices of a bar get the same value, so a weighted mean of them is that value too.
KLineList closes(const Series &c)
{
    KLineList bars;
    for (double v : c)
        bars.append(bar(v, v, v, v));
    return bars;
}

} // namespace

// Lets a Series travel through the QVariant-based table columns and QFETCH. It specialises a Qt
// template, so it stays outside the unnamed namespace.
Q_DECLARE_METATYPE(Series)

// The moving averages, window functions, zig-zag and readers the indicator
// computations and the sub-chart panes share.
class IndicatorSeriesTest : public QObject
{
    Q_OBJECT
private slots:
    // The function column selects the call in averages(). Only tdxSma takes m; the other rows put
    // 0 there.
    void averages_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<Series>("input");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("m");
        QTest::addColumn<Series>("expected");

        // The gap repeats 10, then (1*12 + 4*10) / 5 = 10.4.
        QTest::newRow("tdxSma carries the previous value over a gap")
            << "tdxSma" << Series{10, NaN, 12} << 5 << 1 << Series{10, 10, 10.4};
        // The last value is (1*6 + 2*5) / 3 = 16/3.
        QTest::newRow("tdxSma restarts at the input after a NaN seed")
            << "tdxSma" << Series{NaN, 5, 6} << 3 << 1 << Series{NaN, 5, 16.0 / 3};
        QTest::newRow("tdxSma N and M below 1 count as 1") << "tdxSma" << Series{1, 2, 3} << 0 << -4
                                                           << Series{1, 2, 3};
        // (2*2 + (1 - 2)*0) / 1 = 4, which overshoots the input of 2; capping M at N would give 2.
        QTest::newRow("tdxSma M above N is not bounded") << "tdxSma" << Series{0, 2} << 1 << 2 << Series{0, 4};
        QTest::newRow("tdxSma of nothing") << "tdxSma" << Series{} << 5 << 1 << Series{};
        // With N 2 the NaN at index 2 empties indexes 2 and 3; index 4 is the first full window
        // again, (4 + 5) / 2 = 4.5.
        QTest::newRow("smaOfFinite needs all N finite")
            << "smaOfFinite" << Series{1, 2, NaN, 4, 5, 6} << 2 << 0 << Series{NaN, 1.5, NaN, NaN, 4.5, 5.5};
        QTest::newRow("smaOfFinite N 0 counts as 1")
            << "smaOfFinite" << Series{1, NaN, 3} << 0 << 0 << Series{1, NaN, 3};
        QTest::newRow("emaSeries N 1 is the input") << "emaSeries" << Series{3, NaN, 7} << 1 << 0
                                                    << Series{3, NaN, 7};
        // 3 + 2/3 * (6 - 3) = 5.
        QTest::newRow("emaSeries N 2 has alpha 2/3") << "emaSeries" << Series{3, 6} << 2 << 0 << Series{3, 5};
        QTest::newRow("emaSeries repeats over a gap") << "emaSeries" << Series{3, NaN, 6} << 2 << 0
                                                      << Series{3, 3, 5};
        // N 3 has alpha 1/2, so 4 + (8 - 4) / 2 = 6.
        QTest::newRow("emaSeries seeds at the first finite value")
            << "emaSeries" << Series{NaN, NaN, 4, 8} << 3 << 0 << Series{NaN, NaN, 4, 6};
        QTest::newRow("emaSeries with a gap after the seed")
            << "emaSeries" << Series{NaN, 4, NaN, 8} << 3 << 0 << Series{NaN, 4, 4, 6};
        QTest::newRow("emaSeries of only NaN") << "emaSeries" << Series{NaN, NaN} << 3 << 0 << Series{NaN, NaN};
        QTest::newRow("highestInWindow skips NaN") << "highest" << Series{3, NaN, 1} << 2 << 0 << Series{3, 3, 1};
        QTest::newRow("highestInWindow of only NaN") << "highest" << Series{NaN, NaN} << 3 << 0
                                                     << Series{NaN, NaN};
        // The windows are {5}, {5, 2}, {2, 7} and {7, NaN}: the first bar uses a shorter window
        // instead of staying empty.
        QTest::newRow("lowestInWindow") << "lowest" << Series{5, 2, 7, NaN} << 2 << 0 << Series{5, 2, 2, 7};
        // {1, 3} has mean 2 and deviation 1, where the sample formula would give the root of 2. A
        // single finite value gives 0, and only a window without any gives NaN.
        QTest::newRow("stdDevInWindow is the population deviation")
            << "stdDev" << Series{1, 3, NaN, NaN} << 2 << 0 << Series{0, 1, 0, NaN};
    }
    void averages()
    {
        QFETCH(QString, function);
        QFETCH(Series, input);
        QFETCH(int, n);
        QFETCH(int, m);
        QFETCH(Series, expected);
        // A function name that matches no branch leaves this empty, which fails any row expecting
        // values.
        Series got;
        if (function == "tdxSma")
            got = tdxSma(input, n, m);
        else if (function == "smaOfFinite")
            got = smaOfFinite(input, n);
        else if (function == "emaSeries")
            got = emaSeries(input, n);
        else if (function == "highest")
            got = highestInWindow(input, n);
        else if (function == "lowest")
            got = lowestInWindow(input, n);
        else if (function == "stdDev")
            got = stdDevInWindow(input, n);
        COMPARE_SERIES(got, expected);
    }

    void closeAveragesAndBands()
    {
        COMPARE_SERIES(smaOfCloses(closes({1, 2, 3, 4}), 3), (Series{NaN, NaN, 2, 3}));
        // A bad close spoils only the windows it is in.
        COMPARE_SERIES(smaOfCloses(closes({1, NaN, 3, 5, 7}), 2), (Series{NaN, NaN, NaN, 4, 6}));

        // Any three consecutive whole numbers deviate from their mean by -1, 0 and 1, so both full
        // windows share this population deviation.
        const double s = std::sqrt(2.0 / 3);
        BollingerSeries b = bollingerBands(closes({1, 2, 3, 4}), 3, 2);
        COMPARE_SERIES(b.middle, (Series{NaN, NaN, 2, 3}));
        COMPARE_SERIES(b.upper, (Series{NaN, NaN, 2 + 2 * s, 3 + 2 * s}));
        COMPARE_SERIES(b.lower, (Series{NaN, NaN, 2 - 2 * s, 3 - 2 * s}));
        // A k that is no number computes as 2.
        COMPARE_SERIES(bollingerBands(closes({1, 2, 3}), 3, NaN).upper, (Series{NaN, NaN, 2 + 2 * s}));
        b = bollingerBands(KLineList(), 20, 2);
        QVERIFY(b.middle.isEmpty() && b.upper.isEmpty() && b.lower.isEmpty());
    }

    void zigzag_data()
    {
        QTest::addColumn<Series>("closes");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<Series>("expected");
        QTest::newRow("no bars") << Series{} << 10.0 << Series{};
        QTest::newRow("one bar") << Series{10} << 10.0 << Series{NaN};
        // The move is 5 %, so there is no turn, yet the first and last bars are still joined.
        QTest::newRow("two bars under the threshold") << Series{10, 10.5} << 10.0 << Series{10, 10.5};
        // Up to 12, down to 9; the last bar after the final low stays empty.
        QTest::newRow("segments between pivots")
            << Series{10, 11, 12, 10.5, 9, 9.5} << 10.0 << Series{10, 11, 12, 10.5, 9, NaN};
        // The moves are +20 %, -25 % and about +22 %. The last bar has a value because its own
        // move passes the threshold, unlike the rise from 9 to 9.5 above.
        QTest::newRow("each turn a pivot") << Series{10, 12, 9, 11} << 10.0 << Series{10, 12, 9, 11};
        // 9.10 to 10.01 is 10 % at the fen (9.9999985 % in the stored
        // floats): 10.01 is a pivot. 9.10 to 10.00 stays under it.
        QTest::newRow("a move of exactly the threshold turns")
            << Series{9.10, 10.01, 9.50} << 10.0 << Series{double(9.10f), double(10.01f), NaN};
        // Without a pivot one line joins the first and last bars, so the middle bar gets their
        // mean of about 9.30, not its close. The casts through float match the stored prices,
        // which differ from the double literals by more than the tolerance.
        QTest::newRow("a fen under the threshold does not")
            << Series{9.10, 10.00, 9.50} << 10.0
            << Series{double(9.10f), (double(9.10f) + double(9.50f)) / 2, double(9.50f)};
    }
    void zigzag()
    {
        QFETCH(Series, closes);
        QFETCH(double, threshold);
        QFETCH(Series, expected);
        // The fetched local hides the helper of the same name, hence the leading colons.
        COMPARE_SERIES(closeZigzag(::closes(closes), threshold), expected);
    }

    // The bar 19 back has no weight and the bar 20 back weight 1.
    void weightedTrend()
    {
        // 21 bars are the fewest that give a value, and only at the last index.
        KLineList bars = closes(Series(21, 6.0));
        COMPARE_SERIES(weightedTrendLine(closes(Series(20, 6.0))), Series(20, NaN));
        Series flat = weightedTrendLine(bars);
        QVERIFY(std::isnan(flat[19]));
        QCOMPARE(flat[20], 6.0);

        bars[1] = bar(60, 60, 60, 60); // 19 back from bar 20
        QCOMPARE(weightedTrendLine(bars)[20], 6.0);
        // Put back first, so that the next result depends on bar 0 alone.
        bars[1] = bar(6, 6, 6, 6);
        bars[0] = bar(6, 6, 6, 27); // price (3*27 + 18) / 6 = 16.5, 10.5 above
        // 210 is the total weight, equal to 20 + 19 + ... + 1, so a bar of weight 1 lifts the line
        // by 10.5 / 210 = 0.05.
        QCOMPARE(weightedTrendLine(bars)[20], 6.0 + 10.5 / 210);
    }

    void interpolation()
    {
        Series s(5, NaN);
        interpolateSegment(s, 1, 2, 3, 4);
        COMPARE_SERIES(s, (Series{NaN, 2, 3, 4, NaN}));
        // The rejected calls below all carry 9, a value absent from the series, so a single stray
        // write would show.
        const Series before = s;
        interpolateSegment(s, 2, 9, 2, 9); // a = b
        interpolateSegment(s, 3, 9, 5, 9); // b outside
        interpolateSegment(s, -1, 9, 2, 9);
        interpolateSegment(s, 3, 9, 1, 9); // backwards
        COMPARE_SERIES(s, before);

        QCOMPARE(lastFiniteValue({1, 2, NaN}), 2.0);
        QVERIFY(std::isnan(lastFiniteValue({NaN})));
        QVERIFY(std::isnan(lastFiniteValue({})));
    }

    void labelsAndColours()
    {
        // Four different prices let each result tell which one was picked.
        const KLineList bars{bar(10, 12, 9, 11)};
        // With both characters in the text the high wins over the low; a text with neither gets
        // the close.
        QCOMPARE(labelPrice(bars, 0, QStringLiteral("顶底")), 12.0);
        QCOMPARE(labelPrice(bars, 0, QStringLiteral("底")), 9.0);
        QCOMPARE(labelPrice(bars, 0, QStringLiteral("B")), 11.0);
        QVERIFY(std::isnan(labelPrice(bars, 1, QStringLiteral("顶"))));
        QVERIFY(std::isnan(labelPrice(bars, -1, QStringLiteral("顶"))));

        // Qt reads eight hex digits as alpha, red, green, blue, so 80 is an alpha of 128.
        const QJsonObject params{{"half", "#80ff0000"}, {"named", "red"}, {"empty", ""},
                                 {"bad", "nocolour"},  {"number", 5}};
        const QColor fallback(Qt::green);
        QCOMPARE(colorParam(params, "half", fallback).alpha(), 128);
        QCOMPARE(colorParam(params, "half", fallback).red(), 255);
        QCOMPARE(colorParam(params, "named", fallback), QColor(Qt::red));
        for (const char *key : {"empty", "bad", "number", "missing"})
            QCOMPARE(colorParam(params, key, fallback), fallback);
    }

    void readers()
    {
        QCOMPARE(jsonToDouble(2.5), 2.5);
        QCOMPARE(jsonToDouble(QStringLiteral(" 3.25 ")), 3.25);
        QVERIFY(std::isnan(jsonToDouble(QStringLiteral("abc"))));
        QVERIFY(std::isnan(jsonToDouble(true)));
        QVERIFY(std::isnan(jsonToDouble(QJsonValue())));

        // Numbers are cut toward zero, so -2.9 becomes -2, not -3. Text is stricter: "4.2" below
        // yields the fallback instead of 4.
        QCOMPARE(jsonToInt64(2.9, -1), qint64(2));
        QCOMPARE(jsonToInt64(-2.9, -1), qint64(-2));
        QCOMPARE(jsonToInt64(QStringLiteral(" 42 "), -1), qint64(42));
        QCOMPARE(jsonToInt64(QStringLiteral("4.2"), -1), qint64(-1));
        QCOMPARE(jsonToInt64(1e30, -1), qint64(-1)); // does not fit
        QCOMPARE(jsonToInt64(false, -1), qint64(-1));
        // Needs more than 32 bits, so a detour through int would show here.
        QCOMPARE(jsonToInt64(1700000000123.0, -1), qint64(1700000000123));

        // The dash is skipped like any other non-digit and is not read as a minus sign.
        QCOMPARE(digitsToInt(QStringLiteral("K-2024")), 2024);
        QCOMPARE(digitsToInt(QStringLiteral("2024-01-02")), 20240102);
        QCOMPARE(digitsToInt(QStringLiteral("abc")), 0);
        QCOMPARE(digitsToInt(QStringLiteral("99999999999")), 0); // too large for an int
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included
// after it here.
KELVANE_TEST(IndicatorSeriesTest)
#include "tst_indicatorseries.moc"
