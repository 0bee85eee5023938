#include "testmain.h"

#include "indicatorconfig.h"
#include "indicatorrecords.h"
#include "mainindicators.h"

#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// NaN is not equal to itself, so it can be passed in as a missing value but not looked for with a
// plain comparison.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Each call makes a new instance id, so two instances of one type stay distinct. Colour, width and
// pen keep the defaults of IndicatorInstance.
IndicatorInstance instance(const QString &typeId, bool enabled = true)
{
    IndicatorInstance v;
    v.typeId = typeId;
    v.instanceId = makeInstanceId(typeId);
    v.enabled = enabled;
    return v;
}

KLineList bars(int n)
{
    KLineList out(n);
    for (int i = 0; i < n; ++i)
        out[i].close = float(10 + i);
    return out;
}

// Stand-in computations: a line of the closes, named after the type.
void closesLine(const MainIndicatorInputs &in, const IndicatorInstance &instance, MainOverlays &out)
{
    // A record is added even when there are no bars, with empty values. The number of lines
    // therefore tells whether the row ran, whatever the bar count.
    QVector<double> closes;
    for (const ChartShow::KLineData &b : in.bars)
        closes.append(b.close);
    addIndicatorLine(instance, out.lines, QString(), closes, instance.color, instance.width, instance.penStyle,
                     instance.typeId);
}

void markEveryBar(const MainIndicatorInputs &in, const IndicatorInstance &instance, MainOverlays &out)
{
    out.marks.append(BarColorMark{instance.instanceId, QVector<int>(in.bars.size(), 1), Qt::red, Qt::green, 3});
}

// The real table's rows with a stand-in that shows whether a row ran.
QVector<MainIndicatorType> standIns()
{
    // Works on a copy and swaps only the compute pointer. minBars and dayPeriodOnly remain those
    // of the real table, which is what conditions() is testing.
    QVector<MainIndicatorType> types = mainIndicatorTypes();
    for (MainIndicatorType &t : types)
        t.compute = &closesLine;
    return types;
}

// closesLine passes the type id as the line's name, so the names give the types in the order they
// ran.
QStringList lineNames(const MainOverlays &o)
{
    QStringList out;
    for (const OverlayLine &l : o.lines)
        out << l.name;
    return out;
}

} // namespace

// The dispatch of the rebuild and the record helpers of the computations.
class MainIndicatorsTest : public QObject
{
    Q_OBJECT
private slots:
    // The order and the conditions every main-chart type runs under.
    void dispatchTable()
    {
        const QVector<MainIndicatorType> &types = mainIndicatorTypes();
        QStringList ids;
        for (const MainIndicatorType &t : types)
            ids << t.typeId;
        QCOMPARE(ids, mainIndicatorTypeIds());
        // Only types with a minimum are listed. The others are looked up with a default of 0, so a
        // new type with a minimum has to be added here.
        const QMap<QString, int> minBars{{"chan_theory", 5}, {"magic_nine_turn", 5}, {"wave_line", 3},
                                         {"vegas_channel", 1}, {"pk_line", 1},      {"double_track_line", 1},
                                         {"limit_up_color_mark", 1}};
        for (const MainIndicatorType &t : types) {
            QVERIFY2(t.compute, qPrintable(t.typeId + " has no computation"));
            QCOMPARE(t.minBars, minBars.value(t.typeId, 0));
            // Checked in both directions: each type whose id starts with "quorra_" is bound to the
            // day period, and no other type is.
            QCOMPARE(t.dayPeriodOnly, t.typeId.startsWith(QLatin1String("quorra_")));
        }
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<int>("barCount");
        QTest::addColumn<int>("periodId");
        QTest::addColumn<bool>("runs");
        // Period id 5 is the day period and 4 is 60 minutes. The rows with a minimum come in pairs
        // around the limit, for example chan_theory with 4 bars, which does not run, and with 5,
        // which does.
        QTest::newRow("ma without bars") << "ma" << 0 << 5 << true;
        QTest::newRow("boll without bars") << "boll" << 0 << 1 << true;
        QTest::newRow("vegas_channel without bars") << "vegas_channel" << 0 << 5 << false;
        QTest::newRow("vegas_channel with one bar") << "vegas_channel" << 1 << 5 << true;
        QTest::newRow("chan_theory with 4 bars") << "chan_theory" << 4 << 5 << false;
        QTest::newRow("chan_theory with 5 bars") << "chan_theory" << 5 << 5 << true;
        QTest::newRow("wave_line with 2 bars") << "wave_line" << 2 << 5 << false;
        QTest::newRow("wave_line with 3 bars") << "wave_line" << 3 << 5 << true;
        QTest::newRow("quorra_tarrow_line on the day period") << "quorra_tarrow_line" << 0 << 5 << true;
        // With 30 bars a shortage of bars cannot be the reason for not running, which leaves the
        // period. The same holds for the row with period -1.
        QTest::newRow("quorra_tarrow_line on 60 minutes") << "quorra_tarrow_line" << 30 << 4 << false;
        QTest::newRow("quorra_island_wave with no period") << "quorra_island_wave" << 30 << -1 << false;
        QTest::newRow("a type in upper case is unknown") << "MA" << 30 << 5 << false;
    }
    void conditions()
    {
        QFETCH(QString, typeId);
        QFETCH(int, barCount);
        QFETCH(int, periodId);
        QFETCH(bool, runs);
        MainIndicatorInputs in;
        in.bars = bars(barCount);
        in.periodId = periodId;
        const MainOverlays o = computeMainOverlays(in, {instance(typeId)}, ChanOverlayInputs(), standIns());
        // A row that runs on 0 bars still gives one line, with 0 values, so the line count
        // separates "ran on nothing" from "did not run".
        QCOMPARE(o.lines.size(), runs ? 1 : 0);
        if (runs)
            QCOMPARE(o.lines[0].values.size(), barCount);
    }

    // With no bars only the types that run always (and the day-period Tarrow
    // line) add a record, and it is empty; the real computations run here.
    void noBarsThroughTheRealTable()
    {
        MainIndicatorInputs in;
        in.periodId = 5;
        QVector<IndicatorInstance> main;
        for (const QString &typeId : mainIndicatorTypeIds())
            main.append(instance(typeId));
        const MainOverlays o = computeMainOverlays(in, main, ChanOverlayInputs());
        QStringList lineOwners;
        for (const OverlayLine &l : o.lines) {
            QVERIFY(l.values.isEmpty());
            // Instance ids are the type id, a hyphen and a unique part, and a line may add a
            // suffix such as "/UP". The text before the first hyphen is the type id, since type
            // ids use underscores.
            lineOwners << l.id.section(QLatin1Char('-'), 0, 0);
        }
        // ma: one line; boll: three; quorra_tarrow_line: one.
        QCOMPARE(lineOwners, (QStringList{"ma", "boll", "boll", "boll", "quorra_tarrow_line"}));
        QCOMPARE(o.marks.size(), 1);
        QVERIFY(o.marks[0].id.startsWith(QLatin1String("tarrow_topbottom-")));
        QVERIFY(o.marks[0].marks.isEmpty());
        QCOMPARE(o.bands.size(), 1);
        QVERIFY(o.bands[0].id.startsWith(QLatin1String("tarrow_structure_band-")));
        QVERIFY(o.bands[0].upper.isEmpty() && o.bands[0].lower.isEmpty() && o.bands[0].states.isEmpty());
        QVERIFY(o.labels.isEmpty());
    }

    // Every type on short and flat charts, with share counts shorter than the
    // bars: each series has one value per bar, every mark one entry per bar,
    // and every label stands on a bar.
    void everyTypeStaysInsideTheBars()
    {
        // One instance list serves all the charts, so a message with the chart and the record id
        // is enough to find the failing type.
        QVector<IndicatorInstance> main;
        for (const QString &typeId : mainIndicatorTypeIds())
            main.append(instance(typeId));
        // Sizes 0 to 40 pass through each minimum of the table, 1, 3 and 5, on both sides. With
        // two shapes that makes 82 charts.
        for (int n = 0; n <= 40; ++n) {
            for (const bool flat : {false, true}) {
                MainIndicatorInputs in;
                in.periodId = 5;
                // Half as many counts as bars, rounded down: 7 bars get 3 counts. A computation
                // that indexes the counts by bar without checking their size would run past the
                // end.
                in.shareCounts = QVector<double>(n / 2, 1e6);
                for (int i = 0; i < n; ++i) {
                    ChartShow::KLineData b;
                    // The swing climbs 0 to 3 and falls back within 7 bars, scaled by 1 to 3. Bar
                    // 5 gives 7 - 5 = 2, times 1 + 5 % 3 = 3, so its close is 16. A flat chart has
                    // all prices 0 and no range between high and low, which puts zero into any
                    // division by a price or a range.
                    const float c = flat ? 0.f : float(10 + (i % 7 < 4 ? i % 7 : 7 - i % 7) * (1 + i % 3));
                    b.open = b.close = c;
                    b.high = c + (flat ? 0 : 1);
                    b.low = c - (flat ? 0 : 1);
                    b.volume = 5000;
                    in.bars.append(b);
                }
                const MainOverlays o = computeMainOverlays(in, main, ChanOverlayInputs());
                const QString at = QStringLiteral("%1 %2 bars").arg(flat ? "flat" : "swinging").arg(n);
                // A value per bar, or legs and boxes between bars that exist.
                for (const OverlayLine &l : o.lines) {
                    // A line is drawn either from legs or from values, never both. With legs the
                    // values must be empty and each leg must run forward between existing bars;
                    // without legs there must be exactly n values.
                    bool inside = l.legs.isEmpty() ? l.values.size() == n : l.values.isEmpty();
                    for (const OverlayLeg &leg : l.legs)
                        inside = inside && leg.startIndex >= 0 && leg.startIndex < leg.endIndex && leg.endIndex < n;
                    QVERIFY2(inside, qPrintable(at + ": " + l.id));
                }
                // A box is only held to end before bar n, while any other band needs upper, lower
                // and states of n entries each.
                for (const OverlayBand &b : o.bands)
                    QVERIFY2(b.isBox() ? b.boxEnd < n
                                       : b.upper.size() == n && b.lower.size() == n && b.states.size() == n,
                             qPrintable(at + ": " + b.id));
                for (const BarColorMark &m : o.marks)
                    QVERIFY2(m.marks.size() == n, qPrintable(at + ": " + m.id));
                for (const OverlayLabel &l : o.labels)
                    QVERIFY2(l.barIndex >= 0 && l.barIndex < n, qPrintable(at + ": " + l.id));
            }
        }
    }

    void instancesInListOrder()
    {
        MainIndicatorInputs in;
        in.bars = bars(10);
        in.periodId = 5;
        const IndicatorInstance ma1 = instance(QStringLiteral("ma"));
        const IndicatorInstance ma2 = instance(QStringLiteral("ma"));
        // The entries that must be skipped stand before and between the valid ones, so a loop that
        // stopped at the first of them would lose lines.
        const QVector<IndicatorInstance> main{instance(QStringLiteral("boll"), false), ma1,
                                              instance(QStringLiteral("no_such_type")), ma2,
                                              instance(QStringLiteral("boll"))};
        const MainOverlays o = computeMainOverlays(in, main, ChanOverlayInputs(), standIns());
        // The disabled boll and the unknown type add nothing and stop nothing.
        QCOMPARE(lineNames(o), (QStringList{"ma", "ma", "boll"}));
        QCOMPARE(o.lines[0].id, ma1.instanceId);
        QCOMPARE(o.lines[1].id, ma2.instanceId);
        QVERIFY(o.lines[0].id != o.lines[1].id);
        QVERIFY(o.bands.isEmpty() && o.marks.isEmpty() && o.labels.isEmpty());
    }

    // The first row of a type id computes, and each computation fills the
    // lists it writes.
    void firstMatchingRowComputes()
    {
        // Both rows have the id "x" but fill different lists. Marks without any line prove that
        // the second row was not run as well.
        const QVector<MainIndicatorType> types{{QStringLiteral("x"), 0, false, &markEveryBar},
                                               {QStringLiteral("x"), 0, false, &closesLine}};
        MainIndicatorInputs in;
        in.bars = bars(3);
        const MainOverlays o = computeMainOverlays(in, {instance(QStringLiteral("x"))}, ChanOverlayInputs(), types);
        QVERIFY(o.lines.isEmpty());
        QCOMPARE(o.marks.size(), 1);
        QCOMPARE(o.marks[0].marks, (QVector<int>{1, 1, 1}));
    }

    void paneIndicators()
    {
        IndicatorViewConfig c;
        IndicatorInstance rsi = instance(QStringLiteral("rsi"));
        rsi.params = QJsonObject{{"period", 6}};
        c.subs.insert(1, SubIndicatorEntry{1, rsi});
        // The entry is filed under key 2 but says subIndex 0. The mismatch is what makes
        // paneIndicator ignore its "macd".
        c.subs.insert(2, SubIndicatorEntry{0, instance(QStringLiteral("macd"))});

        IndicatorInstance shown = paneIndicator(c, 1);
        QCOMPARE(shown.instanceId, rsi.instanceId);
        QCOMPARE(shown.params, rsi.params);

        // An entry without its own index shows "vol"; the configuration keeps it.
        shown = paneIndicator(c, 2);
        QCOMPARE(shown.typeId, QStringLiteral("vol"));
        QVERIFY(shown.instanceId.startsWith(QLatin1String("vol-")));
        // The substitute is made in the returned instance only, so asking for a pane does not
        // change what would be saved later.
        QCOMPARE(c.subs[2].indicator.typeId, QStringLiteral("macd"));
        QCOMPARE(c.subs[2].subIndex, 0);

        // A pane without an entry gets an empty type id, which it shows as "vol".
        shown = paneIndicator(c, 3);
        QVERIFY(shown.typeId.isEmpty());
        QVERIFY(!shown.color.isValid());
        QCOMPARE(shown.width, 1);
        QCOMPARE(shown.penStyle, 1);
    }

    void recordHelpers()
    {
        IndicatorInstance ma = instance(QStringLiteral("ma"));
        // "#80ff0000" is read with alpha first: 0x80 is 128, then full red. "nope" names no
        // colour, so the fallback green is returned.
        ma.params = QJsonObject{{"upColor", "#80ff0000"}, {"bad", "nope"}};
        QCOMPARE(colorParam(ma, QStringLiteral("upColor"), Qt::green), QColor(255, 0, 0, 128));
        QCOMPARE(colorParam(ma, QStringLiteral("bad"), Qt::green), QColor(Qt::green));

        QVector<OverlayLine> lines;
        addIndicatorLine(ma, lines, QStringLiteral("/UP"), {1, 2}, Qt::red, 2, 3, QStringLiteral("UP"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].id, ma.instanceId + "/UP");
        QCOMPARE(lines[0].name, QStringLiteral("UP"));
        QCOMPARE(lines[0].values, (QVector<double>{1, 2}));
        QCOMPARE(lines[0].color, QColor(Qt::red));
        QCOMPARE(lines[0].width, 2);
        QCOMPARE(lines[0].penStyle, 3);

        QVector<OverlayLabel> labels;
        const KLineList five = bars(5);
        // A NaN price adds nothing, so a caller can pass the result of a series without a value.
        // With a price the label stands on the last bar, index 4 of five.
        addLastBarLabel(ma, five, labels, QStringLiteral("/L"), NaN, QStringLiteral("x"), Qt::red);
        QVERIFY(labels.isEmpty());
        addLastBarLabel(ma, five, labels, QStringLiteral("/L"), 12.5, QStringLiteral("12.50"), Qt::red);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].id, ma.instanceId + "/L");
        QCOMPARE(labels[0].barIndex, 4);
        QCOMPARE(labels[0].price, 12.5);
        QVERIFY(labels[0].leftAligned && labels[0].leader && !labels[0].above && !labels[0].bold);
        QCOMPARE(labels[0].leaderLength, 36);
        QCOMPARE(labels[0].pixelSize, 0);

        labels.clear();
        // With five bars the valid indices are 0 to 4, so -1 and 5 are dropped without a label.
        // The bar index becomes part of the id, "/DOWN/3", which keeps labels with the same suffix
        // apart.
        for (int index : {-1, 5, 3})
            addBarLabel(ma, five.size(), labels, index, 11, QStringLiteral("9"), Qt::green, true,
                        QStringLiteral("DOWN"));
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].id, ma.instanceId + "/DOWN/3");
        QCOMPARE(labels[0].barIndex, 3);
        QVERIFY(labels[0].above && !labels[0].leftAligned && !labels[0].leader);

        QVector<int> destination(6, 0);
        const QVector<int> source{1, 2, 3, 4, 5, 6};
        // The window ends at index 3 and is 2 long, so indices 2 and 3 are copied and the rest
        // keeps its old values. An end of 1 with length 9 would begin at -7 and is cut to 0. An
        // end of 5 with length 3 covers 3 to 5, but the source has five entries, so index 5 stays
        // 0.
        copyCountWindow(destination, source, 3, 2);
        QCOMPARE(destination, (QVector<int>{0, 0, 3, 4, 0, 0}));
        copyCountWindow(destination, source, 1, 9); // starts at 0
        QCOMPARE(destination, (QVector<int>{1, 2, 3, 4, 0, 0}));
        copyCountWindow(destination, QVector<int>{7, 7, 7, 7, 7}, 5, 3); // stops at the shorter vector
        QCOMPARE(destination, (QVector<int>{1, 2, 3, 7, 7, 0}));
    }
};

KELVANE_TEST(MainIndicatorsTest)
#include "tst_mainindicators.moc"
