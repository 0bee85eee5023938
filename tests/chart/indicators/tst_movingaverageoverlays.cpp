/*
 * Checks the values and the looks of four computations: moving average, Bollinger bands, the Vegas
 * channel, and the double track and PK lines with their labels. Each test builds bars, passes them
 * with a styled instance through the fixture's run, and compares the records with numbers worked
 * out by hand or recomputed from the bars. NaN marks a bar without a value, both in expected
 * series and in bars that are spoiled on purpose. Records are picked by position, so the order in
 * which a computation adds them is part of what is tested.
 */
#include "movingaverageoverlays.h"
#include "overlayfixtures.h"
#include "testmain.h"

#include <QJsonObject>
#include <QTest>

using namespace OverlayFixtures;

namespace {

// Close i at bar i makes averages easy to state: the mean of bars 0 to 998 is 499.
QVector<double> rampCloses(int n)
{
    QVector<double> c(n);
    for (int i = 0; i < n; ++i)
        c[i] = i;
    return c;
}

// Bars with varied highs and lows around a wave of closes.
KLineList waveBars(int n)
{
    KLineList bars;
    for (int i = 0; i < n; ++i) {
        // A sine of height 3 on a slow rise of 0.05 a bar. Low, open, close and high stay in that
        // order on each bar; bar 0 has 19.4, 19.8, 20 and 20.5. The high's distance changes with i
        // % 3, so highs are not just the closes shifted, and volume grows by 10 a bar.
        const double c = 20 + 3 * std::sin(i / 4.0) + i * 0.05;
        bars.append(dayBar(i, c - 0.2, c + 0.5 + (i % 3) * 0.1, c - 0.6, c, 1000 + 10 * i));
    }
    return bars;
}

} // namespace

class TestMovingAverageOverlays : public QObject
{
    Q_OBJECT

private slots:
    void ma_data()
    {
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<QVector<double>>("closes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVector<double>>("values");

        const QVector<double> c123{1, 2, 3};
        // Periods below 1 are raised to 1, and the average of one bar is its close. The name shows
        // the period used, not the one given.
        QTest::newRow("period 0 is the closes") << QJsonObject{{"period", 0}} << c123 << "SMA(1)" << c123;
        QTest::newRow("negative period is the closes") << QJsonObject{{"period", -3}} << c123 << "SMA(1)" << c123;
        // QJsonValue::toInt returns its default for a number that is not whole, so 2.5 reads as
        // 20. Three bars never fill a window of 20, so all values are NaN.
        QTest::newRow("period with a fraction reads the default")
            << QJsonObject{{"period", 2.5}} << c123 << "SMA(20)" << QVector<double>{NaN, NaN, NaN};
        QTest::newRow("no params: simple 20") << QJsonObject{} << c123 << "SMA(20)" << QVector<double>{NaN, NaN, NaN};
        // Alpha is 2 / (2 + 1) and the line starts at the first close. It goes 1, then 1 + 2/3 *
        // (2 - 1) = 5/3, then 5/3 + 2/3 * (3 - 5/3) = 23/9. Unlike the simple average it has a
        // value from the first bar on.
        QTest::newRow("EMA in capitals") << QJsonObject{{"period", 2}, {"maType", "EMA"}} << c123 << "EMA(2)"
                                         << QVector<double>{1, 5.0 / 3, 23.0 / 9};
        // The text is shown in capitals as it was given, although the values are those of a simple
        // average: (1 + 2) / 2 = 1.5.
        QTest::newRow("unknown type computes the simple average")
            << QJsonObject{{"period", 2}, {"maType", "foo"}} << c123 << "FOO(2)" << QVector<double>{NaN, 1.5, 2.5};
        // Weights run 1, 2, 3 from oldest to newest: (1 * 1 + 2 * 2 + 3 * 3) / 6 = 14/6.
        QTest::newRow("wma weighs the newest most")
            << QJsonObject{{"period", 3}, {"maType", "wma"}} << c123 << "WMA(3)" << QVector<double>{NaN, NaN, 14.0 / 6};
        // The first value is the mean of the first window, (2 + 4) / 2 = 3. Each later one keeps
        // period - 1 parts of the old value: (3 * 1 + 6) / 2 = 4.5.
        QTest::newRow("smma seeds with the mean")
            << QJsonObject{{"period", 2}, {"maType", "smma"}} << QVector<double>{2, 4, 6} << "SMMA(2)"
            << QVector<double>{NaN, 3, 4.5};
        QTest::newRow("no bars still draws a line") << QJsonObject{{"period", 5}} << QVector<double>{} << "SMA(5)"
                                                    << QVector<double>{};
    }

    void ma()
    {
        QFETCH(QJsonObject, params);
        QFETCH(QVector<double>, closes);
        QFETCH(QString, name);
        QFETCH(QVector<double>, values);
        // Colour, width 3 and pen 2 are given here only to be found unchanged on the line. The
        // fixture's instance id is the type id with "-1" added.
        const MainOverlays out = run(computeMa, barsOfCloses(closes), instanceOf("ma", params, Qt::red, 3, 2));
        QCOMPARE(out.lines.size(), 1);
        const OverlayLine &line = out.lines[0];
        QCOMPARE(line.id, QStringLiteral("ma-1"));
        QCOMPARE(line.name, name);
        QCOMPARE_SERIES(line.values, values);
        QCOMPARE(line.color, QColor(Qt::red));
        QCOMPARE(line.width, 3);
        QCOMPARE(line.penStyle, 2);
    }

    void maPeriodIsCutAt999()
    {
        // A period of 5000 is more than the 1000 bars could fill. Cut to 999, the first full
        // window ends at index 998, and the last bar gets a value too.
        const MainOverlays out =
            run(computeMa, barsOfCloses(rampCloses(1000)), instanceOf("ma", {{"period", 5000}}));
        QCOMPARE(out.lines[0].name, QStringLiteral("SMA(999)"));
        QCOMPARE(finiteIndices(out.lines[0].values).first(), 998);
        QCOMPARE(out.lines[0].values[998], 499.0);
    }

    void bollLines()
    {
        const MainOverlays out =
            run(computeBoll, barsOfCloses({1, 2, 3}), instanceOf("boll", {{"period", 3}, {"k", 1}}, {}, 2, 3));
        QCOMPARE(idsOf(out.lines), (QStringList{"boll-1/MID", "boll-1/UP", "boll-1/LOW"}));
        QCOMPARE(out.lines[0].name, QStringLiteral("BOLL(3,1.00)-MID"));
        QCOMPARE(out.lines[1].name, QStringLiteral("BOLL(3,1.00)-UP"));
        QCOMPARE(out.lines[2].name, QStringLiteral("BOLL(3,1.00)-LOW"));
        // The deviation divides by the number of bars, not by one less: the squares 1, 0 and 1
        // over 3 give the root of 2/3. With k = 1 the edges lie exactly that far from the mean 2.
        const double s = std::sqrt(2.0 / 3);
        QCOMPARE_SERIES(out.lines[0].values, (QVector<double>{NaN, NaN, 2}));
        QCOMPARE_SERIES(out.lines[1].values, (QVector<double>{NaN, NaN, 2 + s}));
        QCOMPARE_SERIES(out.lines[2].values, (QVector<double>{NaN, NaN, 2 - s}));
        for (const OverlayLine &l : out.lines) {
            QCOMPARE(l.width, 2);
            QCOMPARE(l.penStyle, 3);
        }
        // No style colour: cyan in the middle.
        QCOMPARE(out.lines[0].color, QColor(Qt::cyan));
    }

    void bollZeroKLiesOnTheMiddle()
    {
        const MainOverlays out =
            run(computeBoll, barsOfCloses({1, 5, 2, 8}), instanceOf("boll", {{"period", 2}, {"k", 0}}));
        QCOMPARE(out.lines[0].name, QStringLiteral("BOLL(2,0.00)-MID"));
        QCOMPARE(out.lines[2].name, QStringLiteral("BOLL(2,0.00)-LOW"));
        // With k = 0 the deviation is multiplied away, so all three lines agree, the leading NaN
        // included. A k of 0 is thus used as given and not replaced by a default.
        QCOMPARE_SERIES(out.lines[1].values, out.lines[0].values);
        QCOMPARE_SERIES(out.lines[2].values, out.lines[0].values);
        QCOMPARE(finiteIndices(out.lines[0].values), (QVector<int>{1, 2, 3}));
    }

    void bollColours_data()
    {
        QTest::addColumn<QColor>("style");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<QColor>("mid");
        QTest::addColumn<QColor>("up");
        QTest::addColumn<QColor>("low");

        const QColor style(0x33, 0x66, 0x99);
        QTest::newRow("edges lighter and darker than the style colour")
            << style << QJsonObject{} << style << style.lighter(120) << style.darker(120);
        const QColor red(Qt::red);
        // The edges are derived from the middle colour finally in use. A midColor therefore
        // replaces the style colour for them as well, unless an edge has a readable key of its
        // own.
        QTest::newRow("midColor moves both edges")
            << style << QJsonObject{{"midColor", "#ff0000"}} << red << red.lighter(120) << red.darker(120);
        // upColor is taken as it stands, without lightening. "nonsense" is no colour, so the low
        // edge goes back to a darker shade of the middle, which is cyan because the style colour
        // is invalid.
        QTest::newRow("edge keys win; a bad text falls back")
            << QColor() << QJsonObject{{"upColor", "#00ff00"}, {"lowColor", "nonsense"}} << QColor(Qt::cyan)
            << QColor(Qt::green) << QColor(Qt::cyan).darker(120);
    }

    void bollColours()
    {
        QFETCH(QColor, style);
        QFETCH(QJsonObject, params);
        QFETCH(QColor, mid);
        QFETCH(QColor, up);
        QFETCH(QColor, low);
        const MainOverlays out = run(computeBoll, barsOfCloses({1, 2}), instanceOf("boll", params, style));
        QCOMPARE(out.lines[0].color, mid);
        QCOMPARE(out.lines[1].color, up);
        QCOMPARE(out.lines[2].color, low);
    }

    void vegasWidth_data()
    {
        QTest::addColumn<int>("styleWidth");
        QTest::addColumn<int>("width");
        // Widths below 1 become 2, not 1, and widths above 10 become 10. The pen style passes
        // through unchanged.
        QTest::newRow("0 draws 2") << 0 << 2;
        QTest::newRow("-1 draws 2") << -1 << 2;
        QTest::newRow("4 stays") << 4 << 4;
        QTest::newRow("15 draws 10") << 15 << 10;
    }

    void vegasWidth()
    {
        QFETCH(int, styleWidth);
        QFETCH(int, width);
        const MainOverlays out =
            run(computeVegasChannel, barsOfCloses({1, 2, 3}), instanceOf("vegas_channel", {}, Qt::red, styleWidth, 4));
        QCOMPARE(out.lines.size(), 2);
        for (const OverlayLine &l : out.lines) {
            QCOMPARE(l.width, width);
            QCOMPARE(l.penStyle, 4);
        }
    }

    void vegasRecords()
    {
        const KLineList bars = waveBars(30);
        QVector<double> closes;
        for (const auto &b : bars)
            closes.append(b.close);
        // The instance is red so that a style colour leaking into the lines would show: they must
        // stay white and green.
        const MainOverlays plain = run(computeVegasChannel, bars, instanceOf("vegas_channel", {}, Qt::red));
        QCOMPARE(idsOf(plain.bands), (QStringList{"vegas_channel-1/LONG_TUNNEL", "vegas_channel-1/CORE_TUNNEL"}));
        QCOMPARE(idsOf(plain.lines), (QStringList{"vegas_channel-1/E12", "vegas_channel-1/E25"}));
        QCOMPARE(plain.lines[0].name, QStringLiteral("E12"));
        QCOMPARE(plain.lines[0].color, QColor(Qt::white)); // the style colour is not used
        QCOMPARE(plain.lines[1].color, QColor(Qt::green));
        QCOMPARE(plain.lines[0].values.size(), 30);
        // The first value is the first close; alpha 2/13 after it.
        QCOMPARE(plain.lines[0].values[0], closes[0]);
        QCOMPARE(plain.lines[0].values[1], closes[0] * 11.0 / 13 + closes[1] * 2.0 / 13);
        const OverlayBand &longBand = plain.bands[0];
        // The wave rises slowly, yet each of the 30 bars has state 1. Both averages of the band
        // start at the same first close, so the first bar counts as positive too.
        QCOMPARE(longBand.states, QVector<int>(30, 1));
        QCOMPARE(longBand.colorPositive, QColor(10, 40, 100));
        QCOMPARE(longBand.colorNegative, QColor(5, 20, 60));
        QCOMPARE(plain.bands[1].colorPositive, QColor(110, 30, 120));
        QCOMPARE(plain.bands[1].colorNegative, QColor(70, 15, 80));
        // The edges of the long band are exponential averages of 576 and 676 bars. Their alphas
        // are 2/577 and 2/677, and the previous value keeps the rest, 575/577 and 675/677.
        QCOMPARE(longBand.upper[1], closes[0] * 575.0 / 577 + closes[1] * 2.0 / 577);
        QCOMPARE(longBand.lower[1], closes[0] * 675.0 / 677 + closes[1] * 2.0 / 677);

        const QColor core = QColor::fromRgba(0x80112233);
        const QJsonObject colours{{"coreBandColor", "#80112233"}, {"e12Color", "#123456"}, {"e25Color", "bad"}};
        const MainOverlays coloured = run(computeVegasChannel, bars, instanceOf("vegas_channel", colours));
        QCOMPARE(coloured.bands[1].colorPositive, core);
        // Without a key the negative colour is a fixed one of its own. Once coreBandColor is set,
        // it is derived from that colour, so one key changes both states of the band.
        QCOMPARE(coloured.bands[1].colorNegative, core.darker(160));
        QCOMPARE(coloured.lines[0].color, QColor(0x12, 0x34, 0x56));
        QCOMPARE(coloured.lines[1].color, QColor(Qt::green));
    }

    // Turnover feeds the weight of each bar's typical price: none past the
    // share counts or without shares, at most 100 %.
    void doubleTrackTurnover_data()
    {
        QTest::addColumn<QVector<double>>("shares");
        QTest::addColumn<qint64>("volume");
        QTest::addColumn<double>("alpha");

        QTest::newRow("no share counts") << QVector<double>{} << qint64(5000) << 0.0;
        QTest::newRow("zero shares") << QVector<double>{100, 0} << qint64(5000) << 0.0;
        QTest::newRow("negative shares") << QVector<double>{100, -5} << qint64(5000) << 0.0;
        // Volume counts lots of 100 shares: 1 lot of 10000 shares is 1 %, and alpha is that
        // percentage over 8100. In the next row 3 lots of 200 shares would be 150 %, which is cut
        // to 100.
        QTest::newRow("1 %") << QVector<double>{100, 10000} << qint64(1) << 1.0 / 8100;
        QTest::newRow("150 % counts 100 %") << QVector<double>{100, 200} << qint64(3) << 100.0 / 8100;
    }

    void doubleTrackTurnover()
    {
        QFETCH(QVector<double>, shares);
        QFETCH(qint64, volume);
        QFETCH(double, alpha);
        // Each bar has one price for all its fields, so its typical price is that price: 10, 20
        // and 30.
        const KLineList bars{dayBar(0, 10, 10, 10, 10), dayBar(1, 20, 20, 20, 20, volume),
                             dayBar(2, 30, 30, 30, 30, volume)}; // the third bar is past every count here
        const MainOverlays out = run(computeDoubleTrackLine, bars, instanceOf("double_track_line"), shares);
        // The line starts at the first typical price and moves by alpha towards the next, 10 +
        // alpha * (20 - 10). With 100 % turnover that is about 10.12. The third bar has no share
        // count, so its alpha is 0 and it repeats the second value although its price is 30.
        const double second = 10 + alpha * 10;
        QCOMPARE_SERIES(out.lines[0].values, (QVector<double>{10, second, second}));
    }

    void doubleTrackLines()
    {
        const KLineList bars = waveBars(40);
        const MainOverlays plain = run(computeDoubleTrackLine, bars, instanceOf("double_track_line"));
        QCOMPARE(idsOf(plain.lines),
                 (QStringList{"double_track_line-1/DMA", "double_track_line-1/EXP1", "double_track_line-1/EXP2"}));
        const OverlayLine &dma = plain.lines[0];
        QCOMPARE(dma.name, QStringLiteral("双轨白线"));
        QCOMPARE(dma.color, QColor(Qt::white));
        QCOMPARE(dma.width, 1);
        QCOMPARE(dma.penStyle, 3);
        const OverlayLine &exp1 = plain.lines[1];
        QCOMPARE(exp1.name, QStringLiteral("EXP1"));
        QCOMPARE(exp1.color, QColor(Qt::red));
        QCOMPARE(exp1.width, 2);
        QCOMPARE(exp1.penStyle, 1);
        QCOMPARE(exp1.values[0], double(bars[0].high));
        // EXP1 averages the highs and EXP2 the lows, both starting at the first bar's own value.
        // For EXP1 the alpha is 2/35, a period of 34.
        QCOMPARE(exp1.values[1], double(bars[0].high) * 33 / 35 + double(bars[1].high) * 2 / 35);
        QCOMPARE(plain.lines[2].values[0], double(bars[0].low));
        QCOMPARE(plain.lines[2].color, QColor(Qt::yellow));

        // The style colour reaches only the DMA line, which is white without one. EXP1 and EXP2
        // take their colours and pens from their own keys.
        const MainOverlays styled =
            run(computeDoubleTrackLine, bars,
                instanceOf("double_track_line",
                           {{"redColor", "#00ff00"}, {"redPenStyle", "Dash"}, {"yellowPenStyle", "dash"}},
                           QColor(0x12, 0x34, 0x56)));
        QCOMPARE(styled.lines[0].color, QColor(0x12, 0x34, 0x56));
        QCOMPARE(styled.lines[1].color, QColor(Qt::green));
        // "Dash" gives pen 2. The same word in lower case on the yellow line is not recognised,
        // and that line keeps pen 1.
        QCOMPARE(styled.lines[1].penStyle, 2);
        QCOMPARE(styled.lines[2].penStyle, 1); // names compare exactly
    }

    // A bar without a price leaves a gap in the turnover-weighted line and
    // in a smoothed or exponential average, not a line that ends there (or,
    // on the first bar, one that never starts).
    void aBadBarSpoilsOnlyItsOwnValue_data()
    {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<int>("bad");
        const QJsonObject smma{{"period", 5}, {"maType", "smma"}};
        QTest::newRow("double track, close of bar 10 NaN") << "double_track_line" << QJsonObject{} << 10;
        QTest::newRow("double track, first bar NaN") << "double_track_line" << QJsonObject{} << 0;
        // -1 matches no bar, so the control rows demand a finite value at every checked index.
        // They show that a gap in the other rows comes from the spoiled bar alone.
        QTest::newRow("double track, every bar priced (control)") << "double_track_line" << QJsonObject{} << -1;
        QTest::newRow("smma, close of bar 10 NaN") << "ma" << smma << 10;
        QTest::newRow("smma, every bar priced (control)") << "ma" << smma << -1;
        const QJsonObject ema{{"period", 5}, {"maType", "ema"}};
        QTest::newRow("ema, first bar NaN") << "ma" << ema << 0;
        QTest::newRow("ema, every bar priced (control)") << "ma" << ema << -1;
    }
    void aBadBarSpoilsOnlyItsOwnValue()
    {
        QFETCH(QString, typeId);
        QFETCH(QJsonObject, params);
        QFETCH(int, bad);
        KLineList bars = waveBars(40);
        QVector<double> shares(40, 1e6); // 1000 and more a bar: about 0.1 % turnover
        // Only the close is spoiled. High and low stay valid, but the typical price needs all
        // three, so the double track line loses this bar as well.
        if (bad >= 0)
            bars[bad].close = float(NaN);
        const MainOverlays out =
            run(typeId == QLatin1String("ma") ? computeMa : computeDoubleTrackLine, bars, instanceOf(typeId, params),
                shares);
        const QVector<double> &line = out.lines[0].values;
        // A period of 5 has its first full window at index 4, so the earlier bars are not judged
        // for the "ma" rows. With the first bar spoiled, the ema row then asks for finite values
        // from index 4 on, which shows that the average did start.
        const int first = typeId == QLatin1String("ma") ? 4 : 0;
        // The test is an either-or: the value must be missing at the bad bar and present at every
        // other one. A line that bridged the gap fails here just as one that ends there.
        for (int i = first; i < line.size(); ++i)
            QVERIFY2(std::isfinite(line[i]) != (i == bad), qPrintable(QString::number(i)));
        // Bar 0 is left out because no value stands before it to go on from.
        if (bad > 0 && typeId == QLatin1String("double_track_line")) {
            // The bar after the gap goes on from the bar before it.
            const double typical = (double(bars[bad + 1].high) + bars[bad + 1].low + bars[bad + 1].close) / 3;
            // Volume is a whole number, so it is made a double before dividing. For bar 11 it is
            // 1110, which gives an alpha of 11.1 / 8100, about 0.0014. The prices are widened from
            // float the same way the line sees them.
            const double alpha = double(bars[bad + 1].volume) / 1e6 * 10000 / 8100;
            QVERIFY(qAbs(line[bad + 1] - ((1 - alpha) * line[bad - 1] + alpha * typical)) < 1e-9);
        }
    }

    void pkLineOneBar()
    {
        const MainOverlays out =
            run(computePkLine, KLineList{dayBar(0, 10, 12, 9, 11)}, instanceOf("pk_line", {}, {}, 3, 2));
        // (12 + 9 + 11) / 3 is about 10.67. With one bar the pressure and support lines both start
        // from this value.
        const double typical = (12 + 9 + 11) / 3.0;
        QCOMPARE(out.lines.size(), 10);
        QCOMPARE_SERIES(out.lines[0].values, QVector<double>{typical}); // ZGX
        QCOMPARE_SERIES(out.lines[1].values, QVector<double>{typical}); // ZDX
        // One bar is too few for a deviation or for the three averages, so these lines are present
        // but hold NaN. All ten records exist at any length, which keeps their positions fixed.
        for (int i = 2; i <= 8; ++i) // XF, SF, the three averages and the dotted XF, SF
            QVERIFY2(std::isnan(out.lines[i].values[0]), qPrintable(out.lines[i].id));
        QCOMPARE_SERIES(out.lines[9].values, QVector<double>{typical});
        // Only the lines that have a value get a label, so the other four are missing here, while
        // pkLineRecords finds all six.
        QCOMPARE(idsOf(out.labels), (QStringList{"pk_line-1/TXT_PRESSURE", "pk_line-1/TXT_SUPPORT"}));
        const OverlayLabel &pressure = out.labels[0];
        QCOMPARE(pressure.barIndex, 0);
        QCOMPARE(pressure.price, typical);
        QCOMPARE(pressure.text, QStringLiteral("压力线"));
        QCOMPARE(pressure.color, QColor(Qt::white));
        QVERIFY(pressure.leftAligned);
        QVERIFY(pressure.leader);
        QCOMPARE(pressure.leaderLength, 36);
        QCOMPARE(out.labels[1].text, QStringLiteral("支撑线"));
        QCOMPARE(out.labels[1].color, QColor(Qt::yellow));
    }

    // The ten lines in order with their exact looks.
    void pkLineRecords()
    {
        // The style colour appears only on the first and the last line, and pen 4 only on the
        // first. Width 5 appears on none: the widths are fixed at 2 and 1.
        const QColor c(0x44, 0x88, 0xcc);
        const MainOverlays out = run(computePkLine, waveBars(60), instanceOf("pk_line", {}, c, 5, 4));
        const QColor olive(QStringLiteral("#666600"));
        const struct
        {
            const char *suffix;
            QString name;
            QColor color;
            int width;
            int pen;
        } want[] = {{"/PK1ZGX", "PK1ZGX", c, 2, 4},
                    {"/PK1ZDX", "PK1ZDX", Qt::yellow, 2, 1},
                    {"/PK1XF", "PK1XF", Qt::green, 2, 1},
                    {"/PK1SF", "PK1SF", Qt::blue, 2, 1},
                    {"/MA20", "MA1", Qt::magenta, 2, 1},
                    {"/MA36", "多空线36", olive, 1, 3},
                    {"/MA11", "波段线11", Qt::red, 1, 3},
                    {"/TOP_DOT", "顶部线", Qt::green, 1, 3},
                    {"/BOTTOM_DOT", "底部线", Qt::blue, 1, 3},
                    {"/PRESSURE_DOT", "压力线", c, 1, 3}};
        QCOMPARE(out.lines.size(), 10);
        for (int i = 0; i < 10; ++i) {
            const OverlayLine &l = out.lines[i];
            QCOMPARE(l.id, QStringLiteral("pk_line-1") + QLatin1String(want[i].suffix));
            QCOMPARE(l.name, want[i].name);
            QCOMPARE(l.color, want[i].color);
            QCOMPARE(l.width, want[i].width);
            QCOMPARE(l.penStyle, want[i].pen);
            QCOMPARE(l.values.size(), 60);
        }
        // XF and SF sit one deviation outside the pressure and support lines.
        const int last = 59;
        // The deviation is taken from the upper pair, XF minus the pressure line, and must equal
        // the support line minus SF. Being positive, it also shows that XF lies above.
        const double sd = out.lines[2].values[last] - out.lines[0].values[last];
        QVERIFY(sd > 0);
        QCOMPARE(out.lines[1].values[last] - out.lines[3].values[last], sd);
        // The dotted lines repeat the values of XF and of the pressure line, so only colour, width
        // and pen tell them apart from the originals.
        QCOMPARE_SERIES(out.lines[7].values, out.lines[2].values);
        QCOMPARE_SERIES(out.lines[9].values, out.lines[0].values);
        // An average of 36 bars has its first value at index 35, one of 11 bars at index 10.
        QCOMPARE(finiteIndices(out.lines[5].values).first(), 35);
        QCOMPARE(finiteIndices(out.lines[6].values).first(), 10);
        // 60 bars fill every window, so all six labels are here, in a fixed order that the next
        // test relies on when it counts from the end.
        QCOMPARE(idsOf(out.labels), (QStringList{"pk_line-1/TXT_TOP", "pk_line-1/TXT_BOTTOM", "pk_line-1/TXT_PRESSURE",
                                                 "pk_line-1/TXT_SUPPORT", "pk_line-1/TXT_MA36", "pk_line-1/TXT_MA11"}));
        QCOMPARE(out.labels[4].color, olive);
        QCOMPARE(out.labels[5].color, QColor(Qt::red));
    }

    // A value from an earlier bar still stands at the last bar.
    void pkLineLabelsStandAtTheLastBar()
    {
        KLineList bars = waveBars(40);
        // The NaN close removes the averages' value at bar 39 only, so the label has to look back
        // for its price.
        bars.last().close = NaN;
        const MainOverlays out = run(computePkLine, bars, instanceOf("pk_line"));
        const OverlayLine &ma36 = out.lines[5];
        QVERIFY(std::isnan(ma36.values[39]));
        const OverlayLabel &label = out.labels.last();
        QCOMPARE(label.id, QStringLiteral("pk_line-1/TXT_MA11"));
        // The second label from the end is the one of MA36. It takes its price from bar 38, the
        // latest bar with a value, although it is drawn at bar 39.
        QCOMPARE(out.labels[out.labels.size() - 2].price, ma36.values[38]);
        for (const OverlayLabel &l : out.labels)
            QCOMPARE(l.barIndex, 39);
    }
};

// The test class has Q_OBJECT and is declared in a source file, so the moc output is included
// after it; without that include its meta-object would not be defined.
KELVANE_TEST(TestMovingAverageOverlays)
#include "tst_movingaverageoverlays.moc"
