/*
 * Runs chart overlay computations on small, made-up bar series and compares the marks, labels and
 * bands they return with values worked out by hand. Local helpers turn a list of closes into bars
 * and a list of labels into short strings, so that one comparison covers bar, text, tag and order
 * together. Qt Test calls the private slots one by one. A slot whose name ends in _data runs first
 * and fills the table from which its namesake fetches one row per run, so slot names, column names
 * and QFETCH variables have to change together.
 */
#include "overlayfixtures.h"
#include "testmain.h"
#include "turnmarkoverlays.h"

#include <QJsonObject>
#include <QTest>

using namespace OverlayFixtures;

namespace {

// Bars whose high and low sit half a point around the close.
KLineList barsAround(const QVector<double> &closes)
{
    KLineList bars;
    for (int i = 0; i < closes.size(); ++i)
        bars.append(dayBar(i, closes[i], closes[i] + 0.5, closes[i] - 0.5, closes[i]));
    return bars;
}

// Each value is from + i * step rather than a running sum, so rounding does not build up along the
// series. steps(100, -1, 13) gives 100 down to 88, and n = 0 gives an empty list.
QVector<double> steps(double from, double step, int n)
{
    QVector<double> c;
    for (int i = 0; i < n; ++i)
        c.append(from + i * step);
    return c;
}

// Texts of the labels on bars, in the order added, as "bar:text:tag".
QStringList labelKeys(const QVector<OverlayLabel> &labels)
{
    QStringList keys;
    for (const OverlayLabel &l : labels) {
        // Fields 1 to -2 leave out the first field, the instance, and the last, the bar, which the
        // key already holds as barIndex. "magic_nine_turn-1/M9/DOWN/4" gives "M9/DOWN".
        const QString tag = l.id.section(QLatin1Char('/'), 1, -2);
        keys << QStringLiteral("%1:%2:%3").arg(l.barIndex).arg(l.text, tag);
    }
    return keys;
}

// Builds the expected keys for a run of counts on successive bars, in the form labelKeys gives.
// countLabels(4, 1, 9, tag) runs from "4:1:tag" to "12:9:tag", because bar and count rise
// together.
QStringList countLabels(int firstBar, int from, int to, const QString &tag)
{
    QStringList keys;
    for (int v = from; v <= to; ++v)
        keys << QStringLiteral("%1:%2:%3").arg(firstBar + v - from).arg(v).arg(tag);
    return keys;
}

} // namespace

class TestTurnMarkOverlays : public QObject
{
    Q_OBJECT

private slots:
    // The closes only climb from 10 to 10.9, so there is no turn to mark. The result still holds
    // one mark record with a zero for each of the ten bars, which shows that "nothing found" is
    // not the same as "no record".
    void tarrowTopBottomOnASmallRise()
    {
        const MainOverlays out =
            run(computeTarrowTopBottom, barsAround(steps(10, 0.1, 10)), instanceOf("tarrow_topbottom"));
        QCOMPARE(out.marks.size(), 1);
        const BarColorMark &mark = out.marks[0];
        QCOMPARE(mark.id, QStringLiteral("tarrow_topbottom-1/CANDLE"));
        QCOMPARE(mark.marks, QVector<int>(10, 0));
        QCOMPARE(mark.colorPositive, QColor(Qt::yellow));
        QCOMPARE(mark.colorNegative, QColor(Qt::blue));
        QCOMPARE(mark.penWidth, 1);
        QVERIFY(out.labels.isEmpty());
    }

    // Closes 10 → 16 → 10 → 16 in steps of 2: the zig-zag is the closes, a top
    // at bar 3 and a bottom at bar 6; its 3-bar average is crossed below at 4
    // and above at 7.
    void tarrowTopBottomTurnsAndSigns()
    {
        const KLineList bars = barsAround({10, 12, 14, 16, 14, 12, 10, 12, 14, 16});
        const MainOverlays out = run(computeTarrowTopBottom, bars,
                                     instanceOf("tarrow_topbottom", {{"buyTextColor", "#80ff8000"}}));
        // Each mark sits one bar after its turn: 1 at bar 4 for the top at bar 3, and -1 at bar 7
        // for the bottom at bar 6. The extra parentheses are needed because the macro would
        // otherwise split its arguments at the commas inside the braces.
        QCOMPARE(out.marks[0].marks, (QVector<int>{0, 0, 0, 0, 1, 0, 0, -1, 0, 0}));
        // The average at bar 4 is (14 + 16 + 14) / 3 = 14.67, above the close of 14, which gives
        // the sell. At bar 7 it is (12 + 10 + 12) / 3 = 11.33, below the close of 12, which gives
        // the buy. A failed comparison leaves the test here, so the two labels can be indexed
        // below.
        QCOMPARE(idsOf(out.labels), (QStringList{"tarrow_topbottom-1/SELL/4", "tarrow_topbottom-1/BUY/7"}));
        const OverlayLabel &sell = out.labels[0];
        QCOMPARE(sell.barIndex, 4);
        QCOMPARE(sell.text, QStringLiteral("卖"));
        // The sell label stands at the bar's high, 14 + 0.5, and the buy label below at the bar's
        // low, 12 - 0.5.
        QCOMPARE(sell.price, 14.5);
        QVERIFY(sell.above);
        QCOMPARE(sell.color, QColor(0, 255, 0));
        const OverlayLabel &buy = out.labels[1];
        QCOMPARE(buy.barIndex, 7);
        QCOMPARE(buy.text, QStringLiteral("买"));
        QCOMPARE(buy.price, 11.5);
        QVERIFY(!buy.above);
        // The parameter string is in #AARRGGBB form. fromRgba keeps the alpha of 0x80, which a
        // QColor built from the plain QRgb value would drop.
        QCOMPARE(buy.color, QColor::fromRgba(0x80ff8000));
        QCOMPARE(buy.pixelSize, 0);
        QVERIFY(!buy.leftAligned);
    }

    // An empty series still yields the mark record, only with no entries in it. The limit-up mark
    // behaves differently and gives no record at all.
    void tarrowTopBottomWithoutBars()
    {
        const MainOverlays out = run(computeTarrowTopBottom, {}, instanceOf("tarrow_topbottom"));
        QCOMPARE(out.marks.size(), 1);
        QVERIFY(out.marks[0].marks.isEmpty());
    }

    // The trend line has values from bar 20 and its average from bar 34: a
    // filled segment needs both at two neighbouring bars.
    void structureBandNeeds36Bars_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("segments");
        // With 35 bars the last index is 34, the one bar where both lines have values, so no pair
        // of neighbours exists. The 36th bar adds index 35 and with it the single segment 34 to
        // 35.
        QTest::newRow("35 bars") << 35 << 0;
        QTest::newRow("36 bars") << 36 << 1;
        QTest::newRow("no bars") << 0 << 0;
    }

    void structureBandNeeds36Bars()
    {
        QFETCH(int, bars);
        QFETCH(int, segments);
        const MainOverlays out =
            run(computeTarrowStructureBand, barsAround(steps(10, 0.1, bars)), instanceOf("tarrow_structure_band"));
        QCOMPARE(out.bands.size(), 1);
        const OverlayBand &band = out.bands[0];
        QCOMPARE(band.id, QStringLiteral("tarrow_structure_band-1/BAND"));
        // The series are as long as the bars, with non-finite values where a line has not begun,
        // so an index into them is also a bar index.
        QCOMPARE(band.upper.size(), bars);
        QCOMPARE(band.states.size(), bars);
        int filled = 0;
        // Written as i + 1 < bars so that the look ahead to the next bar stays in range and the
        // loop does not run at all for zero bars.
        for (int i = 0; i + 1 < bars; ++i) {
            if (std::isfinite(band.upper[i]) && std::isfinite(band.lower[i]) && std::isfinite(band.upper[i + 1])
                && std::isfinite(band.lower[i + 1]))
                ++filled;
        }
        QCOMPARE(filled, segments);
        QCOMPARE(band.colorPositive, QColor(217, 71, 248));
        QCOMPARE(band.colorNegative, QColor(24, 192, 241));
    }

    // The state follows the crossings of the trend line over its average.
    void structureBandStates()
    {
        QVector<double> closes = steps(10, 0.2, 60);    // rising: the line above its average
        // Each leg starts one step away from the last close, so no close is repeated at a turn.
        // The rise covers bars 0 to 59, the fall 60 to 99 and the second rise 100 to 139.
        closes += steps(closes.last() - 0.2, -0.2, 40); // falling: it crosses below
        closes += steps(closes.last() + 0.2, 0.2, 40);  // rising again: it crosses above
        const MainOverlays out = run(computeTarrowStructureBand, barsAround(closes),
                                     instanceOf("tarrow_structure_band", {{"risingBandColor", "#40d947f8"}}));
        const OverlayBand &band = out.bands[0];
        QCOMPARE(band.colorPositive, QColor::fromRgba(0x40d947f8));
        // upper holds the trend line and lower its average, whichever of the two is higher at the
        // time, so "upper" can lie beneath "lower" during a fall.
        const QVector<double> &p = band.upper;
        const QVector<double> &a = band.lower;
        int down = -1, up = -1;
        // The crossings are looked up in the returned lines themselves, so the states are checked
        // against the band they belong to and not against fixed bar numbers. The scan starts at 35
        // because it needs both lines at the bar before as well. Lines that meet exactly count as
        // crossed on that bar, since only the earlier comparison is strict.
        for (int s = 35; s < closes.size(); ++s) {
            if (down < 0 && a[s] >= p[s] && p[s - 1] > a[s - 1])
                down = s;
            else if (down > 0 && up < 0 && p[s] >= a[s] && a[s - 1] > p[s - 1])
                up = s;
        }
        // These bounds also catch a crossing that was not found, as both variables would still be
        // -1. They tie the first crossing to the fall and the second to the last rise.
        QVERIFY(down > 60 && down < 100);
        QVERIFY(up > 100);
        for (int s = 0; s < closes.size(); ++s) {
            // Bar 34 is expected to be 0 although both lines have values there; the state begins
            // at bar 35. From then on it is 1 until the downward crossing, -1 until the upward
            // one, then 1 again, and it changes on the crossing bar itself.
            const int want = s < 35 ? 0 : s < down ? 1 : s < up ? -1 : 1;
            QVERIFY2(band.states[s] == want, qPrintable(QStringLiteral("bar %1: %2").arg(s).arg(band.states[s])));
        }

        // Before any crossing the state says which line is higher.
        const MainOverlays falling =
            run(computeTarrowStructureBand, barsAround(steps(40, -0.2, 50)), instanceOf("tarrow_structure_band"));
        QCOMPARE(falling.bands[0].states.mid(35), QVector<int>(15, -1));
    }

    void magicNine_data()
    {
        QTest::addColumn<QVector<double>>("closes");
        QTest::addColumn<QStringList>("labels");

        // The rows fit a count of successive closes that are lower, or higher, than the close four
        // bars earlier, which is why the first label is at bar 4. A completed nine has a second
        // label on its bar with the tag DOWN9 or UP9, placed after the nine counts.
        const QString down = QStringLiteral("M9/DOWN");
        QTest::newRow("13 falling closes count to nine")
            << steps(100, -1, 13) << countLabels(4, 1, 9, down) + QStringList{"12:9:M9/DOWN9"};
        QTest::newRow("counts past nine show nothing more")
            << steps(100, -1, 16) << countLabels(4, 1, 9, down) + QStringList{"12:9:M9/DOWN9"};
        // Four equal closes give the first falling bars something to be compared with: bar 4 at 99
        // is below bar 0 at 100. The six falling closes then count 1 to 6 on bars 4 to 9.
        QVector<double> six(4, 100);
        six += steps(99, -1, 6);
        QTest::newRow("a run of six at the last bar") << six << countLabels(4, 1, 6, down);
        QVector<double> broken = six;
        broken.append(200);
        QTest::newRow("a run of six broken by the last bar") << broken << QStringList{};
        QVector<double> four(4, 100);
        four += steps(99, -1, 4);
        QTest::newRow("a run of four at the last bar") << four << QStringList{};
        QVector<double> twice = steps(100, -1, 13);
        // The jump to 200 at bar 13 ends the first run. The second starts at bar 14, where 85 is
        // below the 90 of bar 10, and reaches nine at bar 22.
        twice.append(200);
        twice += steps(85, -1, 9);
        QTest::newRow("two runs apart are both shown")
            << twice
            << countLabels(4, 1, 9, down) + QStringList{"12:9:M9/DOWN9"} + countLabels(14, 1, 9, down)
                   + QStringList{"22:9:M9/DOWN9"};
        QTest::newRow("rising closes count above")
            << steps(10, 1, 13) << countLabels(4, 1, 9, QStringLiteral("M9/UP")) + QStringList{"12:9:M9/UP9"};
        QTest::newRow("four bars show nothing") << steps(100, -1, 4) << QStringList{};
    }

    void magicNine()
    {
        QFETCH(QVector<double>, closes);
        QFETCH(QStringList, labels);
        const MainOverlays out = run(computeMagicNineTurn, barsAround(closes), instanceOf("magic_nine_turn"));
        QCOMPARE(labelKeys(out.labels), labels);
    }

    void magicNineLooks()
    {
        const KLineList down = barsAround(steps(100, -1, 13));
        const MainOverlays below = run(computeMagicNineTurn, down, instanceOf("magic_nine_turn"));
        const OverlayLabel &first = below.labels[0];
        QCOMPARE(first.id, QStringLiteral("magic_nine_turn-1/M9/DOWN/4"));
        // The low is a float in the bar, so it is widened before the multiplication. Bar 4 closes
        // at 96, its low is 95.5, and the label hangs 2 % under that at 93.59.
        QCOMPARE(first.price, double(down[4].low) * 0.98);
        QCOMPARE(first.color, QColor(Qt::red));
        QVERIFY(!first.above);
        // The last label is the extra one for the completed nine, not the ninth count, hence the
        // different colour.
        QCOMPARE(below.labels.last().color, QColor(0, 255, 0));

        const KLineList up = barsAround(steps(10, 1, 13));
        const MainOverlays above = run(computeMagicNineTurn, up, instanceOf("magic_nine_turn"));
        QCOMPARE(above.labels[0].price, double(up[4].high) * 1.01);
        QCOMPARE(above.labels[0].color, QColor(QStringLiteral("#FF00FF")));
        QVERIFY(above.labels[0].above);
        QCOMPARE(above.labels.last().color, QColor(Qt::yellow));
    }

    // The day's limit-up price at the fen, from the previous close and the
    // board (limitprices.h), as the stock table reckons it. These rows used
    // to hold a fixed +9.95 % for every stock ("9.96 %" marked, "12 % on a
    // 20 % board" marked): a rise is a limit-up only at its board's limit.
    void limitUp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("close");
        QTest::addColumn<bool>("marked");

        QTest::newRow("10.00 → 11.00") << "600000" << 10.0 << 11.0 << true;
        // 1.94 × 1.10 = 2.134, which is 2.13 at the fen. The close is at the limit although the
        // rise is less than 10 %, so a fixed percentage would miss it.
        QTest::newRow("1.94 → 2.13, +9.79 %") << "600000" << 1.94 << 2.13 << true;
        QTest::newRow("1.94 → 2.12, a fen under") << "600000" << 1.94 << 2.12 << false;
        QTest::newRow("100.00 → 109.96, +9.96 % under 110.00") << "600000" << 100.0 << 109.96 << false;
        // 11.20 is above the 11.00 of a 10 % board, but this code's limit is 12.00.
        QTest::newRow("12 % on a 20 % board") << "300750" << 10.0 << 11.2 << false;
        QTest::newRow("20 %") << "300750" << 10.0 << 12.0 << true;
        QTest::newRow("科创板 20 %") << "688001" << 10.0 << 12.0 << true;
        QTest::newRow("no code: no limit known") << "" << 10.0 << 11.0 << false;
        QTest::newRow("previous close zero") << "600000" << 0.0 << 5.0 << false;
        QTest::newRow("a fall") << "600000" << 10.0 << 9.0 << false;
    }

    void limitUp()
    {
        QFETCH(QString, code);
        QFETCH(double, previous);
        QFETCH(double, close);
        QFETCH(bool, marked);
        MainIndicatorInputs inputs{barsOfCloses({previous, close}), {}, PeriodDay};
        inputs.code = code;
        // An ordinary name, with neither the ST nor the N prefix used in the traded-day rows, so
        // the code alone decides the limit.
        inputs.name = QStringLiteral("某股");
        MainOverlays out;
        computeLimitUpColorMark(inputs, instanceOf("limit_up_color_mark"), out);
        QCOMPARE(out.marks.size(), 1);
        QCOMPARE(out.marks[0].marks, (QVector<int>{0, marked ? 1 : 0}));
    }

    // On the traded bars whatever the chart shows, and an ex-rights day's
    // previous close is its reference price; ST, a new listing and an index
    // by their names and flag.
    void limitUpOfTheTradedDay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("index");
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("close");
        QTest::addColumn<double>("cash");  // per 10 shares, on the second day
        QTest::addColumn<double>("bonus"); // shares per 10, on the second day
        QTest::addColumn<bool>("marked");
        // 5.00 per 10 shares is 0.50 a share: the reference price is 10.50 - 0.50 = 10.00 and its
        // limit 11.00. The control row has the same closes without the dividend, so its limit is
        // 11.55 and 11.00 falls short.
        QTest::newRow("10.50 cash 5.00 per 10: 10.00 → 11.00") << "浦发银行" << false << 10.5 << 11.0 << 5.0 << 0.0
                                                                << true;
        QTest::newRow("control: no dividend, 10.50 → 11.00") << "浦发银行" << false << 10.5 << 11.0 << 0.0 << 0.0
                                                              << false;
        // Ten bonus shares for ten held halve the price: 21.00 × 10 / 20 = 10.50, and 10.50 × 1.10
        // = 11.55.
        QTest::newRow("21.00, 10-for-10: 10.50 → 11.55") << "浦发银行" << false << 21.0 << 11.55 << 0.0 << 10.0
                                                         << true;
        QTest::newRow("ST 5 %: 10.00 → 10.50") << "ST浦发" << false << 10.0 << 10.5 << 0.0 << 0.0 << true;
        QTest::newRow("a new listing has none") << "N浦发" << false << 10.0 << 14.4 << 0.0 << 0.0 << false;
        QTest::newRow("an index has none") << "上证指数" << true << 3000.0 << 3300.0 << 0.0 << 0.0 << false;
    }
    void limitUpOfTheTradedDay()
    {
        QFETCH(QString, name);
        QFETCH(bool, index);
        QFETCH(double, previous);
        QFETCH(double, close);
        QFETCH(double, cash);
        QFETCH(double, bonus);
        QFETCH(bool, marked);
        const KLineList traded = barsOfCloses({previous, close});
        // The chart's bars are made to differ from the traded ones, at half the price and with the
        // close moved by 0.003, so that the expected marks come out only if tradedBars is what
        // gets read.
        MainIndicatorInputs inputs{barsOfCloses({previous * 0.5, close * 0.5 + 0.003}), {}, PeriodDay};
        inputs.code = QStringLiteral("600000");
        inputs.name = name;
        inputs.index = index;
        inputs.tradedBars = traded;
        XdxrEvent event;
        // The event is dated on the second bar, the day whose previous close it adjusts. Rows
        // without a dividend carry an event too, with both amounts zero, which has to leave the
        // previous close as it is.
        event.date = traded[1].date;
        event.cashDividend = cash;
        event.bonusRatio = bonus;
        inputs.exRightsEvents = {event};
        MainOverlays out;
        computeLimitUpColorMark(inputs, instanceOf("limit_up_color_mark"), out);
        QCOMPARE(out.marks[0].marks, (QVector<int>{0, marked ? 1 : 0}));
    }

    void limitUpRecord()
    {
        MainIndicatorInputs inputs{barsOfCloses({10, 11, 11}), {}, PeriodDay};
        inputs.code = QStringLiteral("600000");
        MainOverlays plain;
        computeLimitUpColorMark(inputs, instanceOf("limit_up_color_mark"), plain);
        const BarColorMark &mark = plain.marks[0];
        QCOMPARE(mark.id, QStringLiteral("limit_up_color_mark-1/LIMITUP"));
        // Bar 2 closes at 11 like bar 1, so it has not risen and is not marked: the mark belongs
        // to the day of the rise, not to the price level.
        QCOMPARE(mark.marks, (QVector<int>{0, 1, 0}));
        QCOMPARE(mark.colorPositive, QColor(Qt::yellow));
        QCOMPARE(mark.colorNegative, QColor(Qt::yellow));
        QCOMPARE(mark.penWidth, 1);
        const MainOverlays styled = run(computeLimitUpColorMark, barsOfCloses({10}),
                                        instanceOf("limit_up_color_mark", {}, QColor(Qt::magenta)));
        // Braces make this a list of one element, the zero for the single bar. Parentheses would
        // make it an empty vector.
        QCOMPARE(styled.marks[0].marks, QVector<int>{0});
        QCOMPARE(styled.marks[0].colorPositive, QColor(Qt::magenta));
        QVERIFY(run(computeLimitUpColorMark, {}, instanceOf("limit_up_color_mark")).marks.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it has to be
// included here, after the class.
KELVANE_TEST(TestTurnMarkOverlays)
#include "tst_turnmarkoverlays.moc"
