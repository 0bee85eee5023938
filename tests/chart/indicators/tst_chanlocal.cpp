/*
 * Checks the chan overlay worked out from the bars themselves, stage by stage and then as a whole.
 * Bars are merged, merged bars give fractals, fractals give strokes, strokes give segments, and
 * centres come from the overlap of consecutive strokes or segments. The stage tests feed hand-made
 * input straight into one function, so a failure points at that stage, while the last tests run
 * computeChanTheory over a zigzag and look at the resulting lines, bands and labels. Results are
 * flattened to vectors of doubles so that one comparison covers a whole list.
 */
#include "chanlocal.h"
#include "chartoverlaygeometry.h"
#include "overlayfixtures.h"
#include "period.h"
#include "testmain.h"

#include <QJsonObject>
#include <QTest>

using namespace OverlayFixtures;

namespace {

// Kind 0 is a top and 1 a bottom. The same number serves as merged index and bar index, so the
// strokes table can speak of merged bars and the segments table of raw bars with the same helpers.
ChanFractal top(int merged, double price) { return {0, merged, merged, price}; }
ChanFractal bottom(int merged, double price) { return {1, merged, merged, price}; }

ChanStroke stroke(const ChanFractal &from, const ChanFractal &to)
{
    // Direction follows from the kind of the end fractal, not from the prices: a stroke that ends
    // at a top is up.
    return {from.kind, from.mergedIndex, from.barIndex, from.price, to.kind, to.mergedIndex, to.barIndex, to.price,
            to.kind == 0};
}

// Strokes in the order given, each from one fractal to the next.
QVector<ChanStroke> chain(const QVector<ChanFractal> &ends)
{
    QVector<ChanStroke> strokes;
    // Neighbouring strokes share a fractal, so n fractals give n - 1 strokes, and none or one
    // gives an empty list.
    for (int i = 0; i + 1 < ends.size(); ++i)
        strokes.append(stroke(ends[i], ends[i + 1]));
    return strokes;
}

// (from bar, price) -> (to bar, price) pairs of a segment list.
QVector<QVector<double>> spans(const QVector<ChanSegment> &segments)
{
    // The direction becomes 1.0 or 0.0 so that it fits in the same row of doubles and is compared
    // along with the ends.
    QVector<QVector<double>> out;
    for (const ChanSegment &s : segments)
        out.append({double(s.fromIndex), s.fromPrice, double(s.toIndex), s.toPrice, s.up ? 1.0 : 0.0});
    return out;
}

MainOverlays drawLocal(const KLineList &bars, const QJsonObject &params = {})
{
    // The instance id is the prefix of the ids of the drawn items, which is why the expected ids
    // below start with chan_theory-1. Empty params leave all the switches on.
    IndicatorInstance chan;
    chan.instanceId = QStringLiteral("chan_theory-1");
    chan.typeId = QStringLiteral("chan_theory");
    chan.params = params;
    MainOverlays out;
    computeChanTheory(MainIndicatorInputs{bars, {}, PeriodDay}, chan, out);
    return out;
}

// Legs whose middles overlap throughout: six strokes, one extended centre.
KLineList swingBars() { return zigzagBars({10, 16, 12, 18, 13, 19, 14, 20, 15}); }

} // namespace

using Spans = QVector<QVector<double>>;
// QTest::addColumn needs a known metatype. Declaring the element type is enough, since Qt then
// handles QVector of it by itself, and the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ChanFractal)
Q_DECLARE_METATYPE(ChanStroke)

class TestChanLocal : public QObject
{
    Q_OBJECT

private slots:
    // A top needs its high and its low above both neighbours; lines stand at
    // the newest raw bar of the merged top.
    void oneCleanTopIsOneFractalAndNoStroke()
    {
        // Raw bar 3 {11.5, 7.5} lies inside bar 2 {12, 7} while rising, so they merge to {12,
        // 7.5}. The top is therefore merged bar 2 but raw bar 3, and its price is the merged high
        // 12.
        const KLineList bars = barsOfHighLow({{10, 5}, {11, 6}, {12, 7}, {11.5, 7.5}, {11, 6}, {10, 5}});
        QVector<int> out;
        const QVector<ChanFractal> fractals = findChanFractals(mergeInclusiveBars(bars, out));
        QCOMPARE(fractals.size(), 1);
        QCOMPARE(fractals[0].kind, 0);
        QCOMPARE(fractals[0].mergedIndex, 2);
        QCOMPARE(fractals[0].barIndex, 3);
        QCOMPARE(fractals[0].price, 12.0);
        QVERIFY(::buildChanStrokes(fractals).isEmpty());
        // A lone fractal has nothing to connect to, and without strokes not even an empty stroke
        // line is added.
        const MainOverlays d = drawLocal(bars);
        QVERIFY(d.lines.isEmpty());
        QVERIFY(d.bands.isEmpty());
        QVERIFY(d.labels.isEmpty());
    }

    void fractalNeedsBothEdgesStrictly()
    {
        // The middle bar's high is highest but its low ties the left neighbour's.
        const KLineList bars = barsOfHighLow({{10, 5}, {12, 7}, {11, 6}});
        QVector<int> out;
        QCOMPARE(findChanFractals(mergeInclusiveBars(bars, out)).size(), 1);
        // The middle low 6.5 beats the 6 on its left but only equals the 6.5 on its right, so no
        // top may come out. The out vector can be reused because the merge clears it first.
        const KLineList tie = barsOfHighLow({{10, 6}, {12, 6.5}, {11, 6.5}});
        QVERIFY(findChanFractals(mergeInclusiveBars(tie, out)).isEmpty());
    }

    void buildChanStrokes_data()
    {
        QTest::addColumn<QVector<ChanFractal>>("fractals");
        QTest::addColumn<Spans>("strokes"); // start merged, start price, end merged, end price, up

        // The distance is counted in merged indexes: 4 - 1 = 3 is too short, while 5 - 1 = 4 in
        // the next row is just enough.
        QTest::newRow("three merged bars apart make no stroke")
            << QVector<ChanFractal>{bottom(1, 5), top(4, 10)} << Spans{};
        QTest::newRow("four merged bars apart make one")
            << QVector<ChanFractal>{bottom(1, 5), top(5, 10)} << Spans{{1, 5, 5, 10, 1}};
        // The top at 4 is far enough away but not above the bottom at 5, so the anchor waits for
        // the top at 9.
        QTest::newRow("a top below the anchoring bottom is skipped")
            << QVector<ChanFractal>{bottom(1, 5), top(6, 4), top(8, 9)} << Spans{{1, 5, 8, 9, 1}};
        // The anchor stays at merged bar 1, five bars before the top. Had it moved to bar 3, the
        // distance of 3 would leave no stroke.
        QTest::newRow("a higher second bottom is skipped")
            << QVector<ChanFractal>{bottom(1, 5), bottom(3, 6), top(6, 9)} << Spans{{1, 5, 6, 9, 1}};
        // Bottom 4 undercuts 5 and moves the anchor to merged bar 3, which leaves only 6 - 3 = 3
        // bars to the top.
        QTest::newRow("a lower second bottom takes the anchor")
            << QVector<ChanFractal>{bottom(1, 5), bottom(3, 4), top(6, 9)} << Spans{};
        // The finished stroke keeps its end at bar 5, while the higher top at bar 7 becomes the
        // new anchor. Consecutive strokes may thus have a gap between them, which the segment
        // builder has to cope with.
        QTest::newRow("a higher second top starts the next stroke")
            << QVector<ChanFractal>{bottom(0, 5), top(5, 10), top(7, 12), bottom(12, 4)}
            << Spans{{0, 5, 5, 10, 1}, {7, 12, 12, 4, 0}};
        QTest::newRow("no fractals") << QVector<ChanFractal>{} << Spans{};
    }

    void buildChanStrokes()
    {
        QFETCH(QVector<ChanFractal>, fractals);
        QFETCH(Spans, strokes);
        Spans got;
        for (const ChanStroke &s : ::buildChanStrokes(fractals))
            got.append({double(s.startMergedIndex), s.startPrice, double(s.endMergedIndex), s.endPrice,
                        s.up ? 1.0 : 0.0});
        QCOMPARE(got, strokes);
    }

    void buildChanSegments_data()
    {
        QTest::addColumn<QVector<ChanStroke>>("strokes");
        QTest::addColumn<Spans>("segments"); // from bar, price, to bar, price, up

        // At least three strokes are needed before any segment is built.
        QTest::newRow("two strokes make none")
            << chain({bottom(0, 5), top(5, 10), bottom(10, 6)}) << Spans{};
        QTest::newRow("regular strokes give one segment each")
            << chain({bottom(0, 5), top(5, 10), bottom(10, 6), top(15, 12), bottom(20, 7)})
            << Spans{{0, 5, 5, 10, 1}, {5, 10, 10, 6, 0}, {10, 6, 15, 12, 1}, {15, 12, 20, 7, 0}};
        // The second stroke starts at a later, higher top than the first ended at.
        QTest::newRow("a stroke starting elsewhere joins the ends")
            << QVector<ChanStroke>{stroke(bottom(0, 5), top(5, 10)), stroke(top(7, 12), bottom(12, 4)),
                                   stroke(bottom(12, 4), top(17, 9))}
            << Spans{{0, 5, 5, 10, 1}, {5, 10, 12, 4, 0}, {12, 4, 17, 9, 1}};
        // The points used are the first start and then the end of each stroke: 5, 10, 11, 15. They
        // only rise, so 10 is no peak and 11 no trough, and one segment runs from the first point
        // to the last. The start at 12 plays no part.
        QTest::newRow("ends that are neither peak nor trough are skipped")
            << QVector<ChanStroke>{stroke(bottom(0, 5), top(5, 10)), stroke(top(7, 12), bottom(12, 11)),
                                   stroke(bottom(12, 11), top(17, 15))}
            << Spans{{0, 5, 17, 15, 1}};
        // The ends are 5, 10, 10, 10, 4. The top at bar 15 equals the one at bar 5 and wins as the
        // later one, so the turn moves to bar 15.
        QTest::newRow("a tied later top replaces the earlier")
            << chain({bottom(0, 5), top(5, 10), bottom(10, 10), top(15, 10), bottom(20, 4)})
            << Spans{{0, 5, 15, 10, 1}, {15, 10, 20, 4, 0}};
    }

    void buildChanSegments()
    {
        QFETCH(QVector<ChanStroke>, strokes);
        QFETCH(Spans, segments);
        QCOMPARE(spans(::buildChanSegments(strokes)), segments);
    }

    void centres_data()
    {
        QTest::addColumn<Spans>("legs"); // start price, end price; leg k runs from bar 5k to 5k+5
        QTest::addColumn<Spans>("centres"); // zg, zd, gg, dd, start, end, level

        // zg is the lowest of the leg highs, min(20, 20, 18) = 18, and zd the highest of the leg
        // lows, max(10, 12, 12) = 12. gg and dd are the outer extremes 20 and 10.
        QTest::newRow("three overlapping legs") << Spans{{10, 20}, {20, 12}, {12, 18}}
                                                << Spans{{18, 12, 20, 10, 0, 15, 0}};
        // The leg from 18 to 15 narrows the zone to 15..18, moves the end to bar 20 and raises the
        // level to 1.
        QTest::newRow("a fourth overlapping leg extends")
            << Spans{{10, 20}, {20, 12}, {12, 18}, {18, 15}} << Spans{{18, 15, 20, 10, 0, 20, 1}};
        // The fourth leg spans 18..30 and meets the zone 12..18 only at 18, so it cannot extend
        // it. It opens the second centre instead, with zg = min(30, 30, 25) = 25 and zd = 18.
        QTest::newRow("zones that only touch make two")
            << Spans{{10, 20}, {20, 12}, {12, 18}, {18, 30}, {30, 18}, {18, 25}}
            << Spans{{18, 12, 20, 10, 0, 15, 0}, {25, 18, 30, 18, 15, 30, 0}};
        // min(15, 20, 20) and max(10, 15, 15) are both 15, and a zone without height is no centre.
        QTest::newRow("zg equal to zd makes none") << Spans{{10, 15}, {15, 20}, {20, 15}} << Spans{};
        QTest::newRow("two legs make none") << Spans{{10, 20}, {20, 12}} << Spans{};
    }

    void centres()
    {
        QFETCH(Spans, legs);
        QFETCH(Spans, centres);
        QVector<ChanLeg> asLegs;
        QVector<ChanSegment> asSegments;
        for (int k = 0; k < legs.size(); ++k) {
            asLegs.append({5 * k, 5 * k + 5, legs[k][0], legs[k][1]});
            asSegments.append({5 * k, 5 * k + 5, legs[k][0], legs[k][1], legs[k][1] >= legs[k][0]});
        }
        // Stroke legs and segments carry the same ends here, so both functions must give the same
        // centres.
        for (const QVector<ChanCentre> &got : {computeBiCenters(asLegs), computeSegCenters(asSegments)}) {
            Spans flat;
            for (const ChanCentre &c : got)
                flat.append({c.zg, c.zd, c.gg, c.dd, double(c.startIndex), double(c.endIndex), double(c.level)});
            QCOMPARE(flat, centres);
        }
    }

    void drawChanCentreBoxAxisAndText()
    {
        const KLineList bars = barsOfCloses(QVector<double>(30, 10));
        // The box must use zg 18 and zd 12, not the outer extremes 20 and 10. Its start bar 2 also
        // ends the ids of the band, the axis and the label.
        ChanCentre c{18, 12, 20, 10, 2, 10, 0};
        QVector<OverlayLine> lines;
        QVector<OverlayBand> bands;
        QVector<OverlayLabel> labels;
        const QColor blue(QStringLiteral("#006BBE"));
        drawChanCentre(c, bars, QStringLiteral("X"), QStringLiteral("/BICENTER/"), blue, true, true,
                       QStringLiteral("笔中枢"), lines, bands, labels);

        QCOMPARE(bands.size(), 1);
        const OverlayBand &band = bands[0];
        QCOMPARE(band.id, QStringLiteral("X/BICENTER/2"));
        // Kept as its corners, not as series over the bars.
        QCOMPARE(boxedBars(band), (QVector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QVERIFY(band.upper.isEmpty() && band.lower.isEmpty());
        QCOMPARE(band.boxUpper, 18.0);
        QCOMPARE(band.boxLower, 12.0);
        QCOMPARE(band.colorPositive, blue);
        QCOMPARE(band.colorNegative, blue);

        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].id, QStringLiteral("X/BICENTER_AXIS/2"));
        QCOMPARE(lines[0].name, QStringLiteral("笔中枢中轴"));
        const QVector<double> axis = overlayLineValues(lines[0], bars.size());
        // The axis runs halfway between the box edges: (18 + 12) / 2 = 15.
        QCOMPARE(axis[2], 15.0);
        QCOMPARE(finiteIndices(axis), boxedBars(band));
        QCOMPARE(lines[0].color, QColor(255, 0, 255));
        QCOMPARE(lines[0].width, 1);
        QCOMPARE(lines[0].penStyle, 3);

        QCOMPARE(labels.size(), 1);
        const OverlayLabel &l = labels[0];
        QCOMPARE(l.id, QStringLiteral("X/BICENTER/_TXT/2"));
        // The label sits over the middle bar of the box, (2 + 10) / 2 = 6, at its upper edge.
        QCOMPARE(l.barIndex, 6);
        QCOMPARE(l.price, 18.0);
        QCOMPARE(l.text, QStringLiteral("笔中枢 基础"));
        QCOMPARE(l.color, blue);
        QVERIFY(l.above);
        QVERIFY(l.bold);
        QCOMPARE(l.pixelSize, 0);
        QVERIFY(!l.leftAligned);
        QVERIFY(!l.leader);
    }

    void drawChanCentreClipsToTheBars_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QVector<int>>("boxed"); // empty: nothing drawn

        QTest::newRow("end past the bars is cut")
            << 30 << 20 << 50 << QVector<int>{20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
        // Both ends are cut to the last bar, 29, which leaves a box without width, so nothing is
        // drawn.
        QTest::newRow("both past the bars meet") << 30 << 40 << 50 << QVector<int>{};
        QTest::newRow("start equal to end") << 30 << 5 << 5 << QVector<int>{};
        QTest::newRow("start after end") << 30 << 9 << 4 << QVector<int>{};
        // The start is raised to 0 rather than the centre being dropped, so bars 0 to 2 stay
        // boxed.
        QTest::newRow("negative start from 0") << 30 << -3 << 2 << QVector<int>{0, 1, 2};
        QTest::newRow("no bars") << 0 << 0 << 5 << QVector<int>{};
    }

    void drawChanCentreClipsToTheBars()
    {
        QFETCH(int, bars);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QVector<int>, boxed);
        QVector<OverlayLine> lines;
        QVector<OverlayBand> bands;
        QVector<OverlayLabel> labels;
        drawChanCentre({18, 12, 20, 10, start, end, 1}, barsOfCloses(QVector<double>(bars, 10)), QStringLiteral("X"),
                       QStringLiteral("/SEGCENTER/"), QColor(QStringLiteral("#FF8000")), false, true,
                       QStringLiteral("段中枢"), lines, bands, labels);
        // The axis switch is off in this call, so no line may appear for any row, drawn or not.
        QVERIFY(lines.isEmpty());
        if (boxed.isEmpty()) {
            QVERIFY(bands.isEmpty());
            QVERIFY(labels.isEmpty());
            return;
        }
        QCOMPARE(bands.size(), 1);
        QCOMPARE(boxedBars(bands[0]), boxed);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].text, QStringLiteral("段中枢 扩展"));
        // The label has to follow the clipped box. The middle of the uncut range 20..50 would be
        // bar 35, beyond the last bar, 29.
        QVERIFY(labels[0].barIndex >= boxed.first() && labels[0].barIndex <= boxed.last());
    }

    void localChanDrawsStrokesSegmentsAndCentres()
    {
        const KLineList bars = swingBars();
        const MainOverlays d = drawLocal(bars);
        QStringList lineIds{QStringLiteral("chan_theory-1/BI")};
        // The six stroke ends alternate between peak and trough, so each stroke becomes its own
        // segment. Only the stroke centre gets an axis, which makes 1 + 6 + 1 = 8 lines.
        for (int i = 0; i < 6; ++i)
            lineIds.append(QStringLiteral("chan_theory-1/SEG/%1").arg(i));
        lineIds.append(QStringLiteral("chan_theory-1/BICENTER_AXIS/6"));
        QCOMPARE(idsOf(d.lines), lineIds);

        const OverlayLine &bi = d.lines[0];
        QCOMPARE(bi.name, QStringLiteral("缠论笔"));
        QCOMPARE(bi.color, QColor(Qt::white));
        QCOMPARE(bi.width, 1);
        QVERIFY(bi.values.isEmpty()); // kept as its strokes
        const QVector<double> biValues = overlayLineValues(bi, bars.size());
        // Strokes from the first top (bar 6, high 17) to the last top (bar 38, high 21).
        QCOMPARE(finiteIndices(biValues).first(), 6);
        QCOMPARE(finiteIndices(biValues).last(), 38);
        QCOMPARE(biValues[38], 21.0);
        QCOMPARE(biValues[6], 17.0);
        QCOMPARE(biValues[10], 11.0);
        // Between its ends a stroke is a straight line: bar 8 is halfway from 17 at bar 6 to 11 at
        // bar 10, which gives 14.
        QCOMPARE(biValues[8], 14.0);

        const OverlayLine &seg = d.lines[1];
        QCOMPARE(seg.name, QStringLiteral("缠论线段"));
        QCOMPARE(seg.color, QColor(255, 0, 0));
        QCOMPARE(seg.width, 2);
        QCOMPARE(seg.legs, (QVector<OverlayLeg>{{6, 17, 10, 11}}));

        QCOMPARE(idsOf(d.bands),
                 (QStringList{"chan_theory-1/BICENTER/6", "chan_theory-1/SEGCENTER/6"}));
        QCOMPARE(d.bands[0].colorPositive, QColor(QStringLiteral("#006BBE")));
        QCOMPARE(d.bands[1].colorPositive, QColor(QStringLiteral("#FF8000")));
        QCOMPARE(d.labels.size(), 2);
        QCOMPARE(d.labels[0].text, QStringLiteral("笔中枢 扩展"));
        QCOMPARE(d.labels[1].text, QStringLiteral("段中枢 扩展"));
    }

    void localChanSwitches_data()
    {
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("labels");

        // Hiding the strokes removes only their own line, 8 - 1 = 7. They are still worked out,
        // since segments and centres are built on them.
        QTest::newRow("showBi off keeps segments and centres") << QJsonObject{{"showBi", false}} << 7 << 2 << 2;
        QTest::newRow("a switch that is no boolean means on") << QJsonObject{{"showBi", "no"}} << 8 << 2 << 2;
        QTest::newRow("no axis, no texts")
            << QJsonObject{{"showBiCenterAxis", false}, {"showLevelText", false}} << 7 << 2 << 0;
        // The axis and text switches remain on here but add nothing, because both belong to a
        // centre that is drawn.
        QTest::newRow("strokes only")
            << QJsonObject{{"showSeg", false}, {"showBiCenter", false}, {"showSegCenter", false}} << 1 << 0 << 0;
        QTest::newRow("all six off adds nothing")
            << QJsonObject{{"showBi", false}, {"showSeg", false}, {"showBiCenter", false},
                           {"showSegCenter", false}, {"showBiCenterAxis", false}, {"showLevelText", false}}
            << 0 << 0 << 0;
    }

    void localChanSwitches()
    {
        QFETCH(QJsonObject, params);
        QFETCH(int, lines);
        QFETCH(int, bands);
        QFETCH(int, labels);
        const MainOverlays d = drawLocal(swingBars(), params);
        QCOMPARE(d.lines.size(), lines);
        QCOMPARE(d.bands.size(), bands);
        QCOMPARE(d.labels.size(), labels);
    }
};

KELVANE_TEST(TestChanLocal)
#include "tst_chanlocal.moc"
