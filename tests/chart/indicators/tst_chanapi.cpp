/*
 * Tests how a Chan theory reply in JSON becomes chart overlays, and the settings and dialog that
 * style them. The helpers build small replies against ten known bars, and build() passes them with
 * a style to buildChanApiOverlays(), collecting lines, bands and labels in a Built to compare by
 * id, position, price and look. The settings tests go through the global chartSettings store and
 * clear its ChanApi group after each function. The dialog tests set a style, read it back, and
 * answer colour prompts from a script. Expected values follow from the bar formula in tenBars(),
 * so a change there shifts many of them.
 */
#include "testmain.h"
#include "overlayfixtures.h"

#include "chanapisettingsdialog.h"
#include "chantheorysettings.h"
#include "chartindicatorcontroller.h"
#include "chartoverlaygeometry.h"
#include "globals.h"
#include "scriptedprompts.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>

#include <cmath>

using OverlayFixtures::dayBar;

namespace {

// Ten day bars from 2024-01-02: bar i has high 20 + i, low 10 + i, close 15 + i.
KLineList tenBars()
{
    KLineList bars;
    for (int i = 0; i < 10; ++i)
        bars.append(dayBar(i, 15 + i, 20 + i, 10 + i, 15 + i));
    return bars;
}

// The key of bar i as yyyymmdd: ts(4) is 20240106. The index has to be 0 to 9, since at() does not
// allow one outside the list.
qint64 ts(int i)
{
    return tenBars().at(i).timeKey;
}

// A point on bar i; with a value unless value is NaN.
QJsonObject point(qint64 time, double value = OverlayFixtures::NaN, const QString &kind = QString())
{
    // NaN leaves "value" out altogether, so the price has to come from the bar. An empty kind is
    // left out in the same way.
    QJsonObject p{{QStringLiteral("ts"), time}};
    if (!std::isnan(value))
        p.insert(QStringLiteral("value"), value);
    if (!kind.isEmpty())
        p.insert(QStringLiteral("kind"), kind);
    return p;
}

// A stretch between two bars with a price at each end, the form used for both bis and segments.
QJsonObject leg(int from, double fromValue, int to, double toValue)
{
    return QJsonObject{{QStringLiteral("start"), point(ts(from), fromValue)},
                       {QStringLiteral("end"), point(ts(to), toValue)}};
}

// The edges object brings the price keys, and an id where a test needs one. The two ends carry a
// time only, since a hub's height comes from its edges.
QJsonObject hub(int from, int to, const QJsonObject &edges)
{
    QJsonObject h = edges;
    h.insert(QStringLiteral("start"), point(ts(from)));
    h.insert(QStringLiteral("end"), point(ts(to)));
    return h;
}

// What one build produced. ids() joins the three lists as lines, bands, labels, so an expected id
// list fixes the order inside each list but says nothing about the order in which the kinds were
// made.
struct Built
{
    QVector<OverlayLine> lines;
    QVector<OverlayBand> bands;
    QVector<OverlayLabel> labels;

    QStringList ids() const
    {
        QStringList out;
        for (const OverlayLine &l : lines)
            out << l.id;
        for (const OverlayBand &b : bands)
            out << b.id;
        for (const OverlayLabel &l : labels)
            out << l.id;
        return out;
    }
};

// Runs the builder with one switch for all five kinds: bis, segments, fractals and both sorts of
// hub are on or off together. base is the chart background, which matters when the style has no
// valid bi colour.
Built build(const QJsonObject &result, const KLineList &bars = tenBars(), const ChanTheoryStyle &s = {},
            const QColor &base = Qt::black, bool on = true)
{
    Built b;
    ChartIndicatorController::buildChanApiOverlays(
        result, bars, base, on, on, on, on, on, s.fractalTopTextColor, s.fractalBottomTextColor, s.biColor,
        s.biWidth, s.biPenStyle, s.segmentUpColor, s.segmentDownColor, s.segmentWidth, s.segmentPenStyle,
        s.biHubColor, s.segmentHubColor, b.lines, b.bands, b.labels);
    return b;
}

// Text that is not valid JSON gives an empty object, so a slip in an expected string shows up as a
// failed comparison.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Covers loading and saving of the switches and the render style. Each function starts without any
// ChanApi key, because cleanup() removes the whole group.
class ChanTheorySettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Removing a group name removes the keys below it too, here both Render and RenderStyle.
        chartSettings->remove(QStringLiteral("ChanApi"));
    }

    void defaultsWithoutAnyKey()
    {
        const ChanTheoryFlags f = loadChanTheoryFlags();
        QVERIFY(f.enabled && f.showFractals && f.showBis && f.showSegments && f.showBiHubs && f.showSegmentHubs);
        // Compared as JSON, so one check covers all style fields, with colours and pen styles in
        // their stored spelling.
        QCOMPARE(chanTheoryStyleToJson(loadChanTheoryStyle()),
                 parse("{\"biColor\":\"#ffffff\",\"biHubColor\":\"#ffb347\",\"biPenStyle\":\"Solid\",\"biWidth\":1,"
                 "\"fractalBottomTextColor\":\"#00c853\",\"fractalTopTextColor\":\"#ffb020\",\"segmentDownColor\":\"#48a8ff\","
                 "\"segmentHubColor\":\"#a855f7\",\"segmentPenStyle\":\"Solid\",\"segmentUpColor\":\"#ff5b5b\","
                 "\"segmentWidth\":2}"));
    }

    // What a hand-edited or older file may hold, and what loading makes of it.
    void storedValuesAreRepaired_data()
    {
        // Each row stores one key as text, the way an INI file holds it, and looks at that key
        // alone. The other fields stay at their defaults.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QJsonValue>("loaded");
        // Widths are held to 1 to 10: 0 and -3 become 1, and 15 becomes 10.
        QTest::newRow("width 0 is 1") << "biWidth" << "0" << QJsonValue(1);
        QTest::newRow("width 1 stays") << "biWidth" << "1" << QJsonValue(1);
        QTest::newRow("width 15 is 10") << "biWidth" << "15" << QJsonValue(10);
        QTest::newRow("negative width is 1") << "segmentWidth" << "-3" << QJsonValue(1);
        // Unreadable text gives the lower bound 1 and not the segment default, which is 2. A
        // colour that cannot be read does keep its default, as the last row shows.
        QTest::newRow("unreadable width is 1") << "segmentWidth" << "thick" << QJsonValue(1);
        QTest::newRow("width 7 stays") << "segmentWidth" << "7" << QJsonValue(7);
        // Pen style names are matched with their exact case; a name that does not match falls back
        // to Solid.
        QTest::newRow("lower-case dash is solid") << "biPenStyle" << "dash" << QJsonValue("Solid");
        QTest::newRow("Dash") << "biPenStyle" << "Dash" << QJsonValue("Dash");
        QTest::newRow("DashDotDot") << "segmentPenStyle" << "DashDotDot" << QJsonValue("DashDotDot");
        // Eight hex digits are read as alpha first: 80 is the alpha and is dropped, 123456 is the
        // colour that remains.
        QTest::newRow("colour with alpha reads opaque") << "biColor" << "#80123456" << QJsonValue("#123456");
        QTest::newRow("named colour") << "segmentUpColor" << "red" << QJsonValue("#ff0000");
        QTest::newRow("invalid colour keeps the default") << "biHubColor" << "nocolour" << QJsonValue("#ffb347");
    }
    void storedValuesAreRepaired()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QJsonValue, loaded);
        chartSettings->setValue(QStringLiteral("ChanApi/RenderStyle/") + key, stored);
        QCOMPARE(chanTheoryStyleToJson(loadChanTheoryStyle()).value(key), loaded);
    }

    void saveWritesTheFileFormAndLoadsBack()
    {
        // Mixes plain values with two that cannot be stored as they are, the alpha of 40 and pen
        // style 9, to see them changed on the way into the file and not only on loading.
        ChanTheoryStyle s;
        s.fractalTopTextColor = QColor(1, 2, 3, 40); // alpha is not kept
        s.biColor = QColor(QStringLiteral("#ABCDEF"));
        s.biWidth = 4;
        s.biPenStyle = 3;
        s.segmentPenStyle = 9; // out of range: written as solid
        s.segmentWidth = 10;
        saveChanTheoryStyle(s);
        ChanTheoryFlags f;
        f.showBis = false;
        f.showSegmentHubs = false;
        saveChanTheoryFlags(f);

        // What another program (or the next start) reads from the file.
        QSettings file(chartSettings->fileName(), QSettings::IniFormat);
        // Reading through a second QSettings on the same path shows the stored text itself:
        // lower-case colours without alpha, and pen styles by name and not by number.
        QCOMPARE(file.value(QStringLiteral("ChanApi/RenderStyle/fractalTopTextColor")).toString(),
                 QStringLiteral("#010203"));
        QCOMPARE(file.value(QStringLiteral("ChanApi/RenderStyle/biColor")).toString(), QStringLiteral("#abcdef"));
        QCOMPARE(file.value(QStringLiteral("ChanApi/RenderStyle/biPenStyle")).toString(), QStringLiteral("Dot"));
        QCOMPARE(file.value(QStringLiteral("ChanApi/RenderStyle/segmentPenStyle")).toString(),
                 QStringLiteral("Solid"));
        QCOMPARE(file.value(QStringLiteral("ChanApi/Render/showBis")).toBool(), false);
        QCOMPARE(file.value(QStringLiteral("ChanApi/Render/enabled")).toBool(), true);

        const ChanTheoryStyle back = loadChanTheoryStyle();
        QCOMPARE(back.fractalTopTextColor, QColor(1, 2, 3));
        QCOMPARE(back.biWidth, 4);
        QCOMPARE(back.biPenStyle, 3);
        // Written as Solid, so it comes back as 1 and not as the 9 that was saved.
        QCOMPARE(back.segmentPenStyle, 1);
        QCOMPARE(back.segmentWidth, 10);
        QCOMPARE(chanTheoryFlagsToJson(loadChanTheoryFlags()),
                 parse("{\"enabled\":true,\"showBiHubs\":true,\"showBis\":false,\"showFractals\":true,"
                 "\"showSegmentHubs\":false,\"showSegments\":true}"));
        // The global switch follows the saved "enabled" flag. Saving the flags again with it off
        // has to show at once, without a restart.
        QVERIFY(isChanGlobalEnabled());
        f.enabled = false;
        saveChanTheoryFlags(f);
        QVERIFY(!isChanGlobalEnabled());
    }

    // With a null chartSettings, loading has to return the defaults and saving has to do nothing.
    void withoutSettingsLoadsGiveDefaultsAndSavesNothing()
    {
        // Stored as false, against the default true. If the load below gives true, the value came
        // from the defaults and not from the store.
        chartSettings->setValue(QStringLiteral("ChanApi/Render/enabled"), false);
        QSettings *saved = chartSettings;
        chartSettings = nullptr;
        ChanTheoryFlags off;
        off.showFractals = false;
        saveChanTheoryFlags(off);
        saveChanTheoryStyle(ChanTheoryStyle());
        // Only taken here and checked later. A failing QVERIFY leaves the function at once, and
        // cleanup() would then use a chartSettings that is still null.
        const bool enabled = loadChanTheoryFlags().enabled;
        chartSettings = saved;
        QVERIFY(enabled);
        QVERIFY(!chartSettings->contains(QStringLiteral("ChanApi/Render/showFractals")));
        QVERIFY(!chartSettings->contains(QStringLiteral("ChanApi/RenderStyle/biColor")));
    }
};
KELVANE_TEST(ChanTheorySettingsTest)

class ChanApiOverlaysTest : public QObject
{
    Q_OBJECT
private slots:
    // One reply with every kind of element, checked for ids, order, values and look. The widths
    // are chosen outside 1 to 10 and the pen styles differ from the defaults, so a field that is
    // not passed on or not bounded shows up.
    void everyKindInItsOrderWithItsLook()
    {
        ChanTheoryStyle s;
        s.biWidth = 0;        // drawn 1
        s.segmentWidth = 15;  // drawn 10
        s.biPenStyle = 2;
        s.segmentPenStyle = 4;
        QJsonObject result;
        // The second bi shares bar 4 with the first and wins it.
        result.insert(QStringLiteral("bis"), QJsonArray{leg(0, 10, 4, 30), leg(4, 25, 8, 12)});
        QJsonObject down = leg(2, 28, 7, 13);
        // "向下" selects the down colour. The segment before it has no direction and rises, and is
        // expected in the up colour.
        down.insert(QStringLiteral("direction"), QStringLiteral("向下"));
        // The first segment cannot be placed but keeps its number.
        result.insert(QStringLiteral("segments"), QJsonArray{leg(3, 1, 3, 2), leg(1, 11, 5, 29), down});
        // This hub has the first-choice edges "zg" and "zd"; the segment hub below has only "high"
        // and "dd", so its edges come from the keys that stand in for them.
        result.insert(QStringLiteral("bi_hubs"),
                      QJsonArray{hub(1, 5, QJsonObject{{QStringLiteral("zg"), 20}, {QStringLiteral("zd"), 14}})});
        result.insert(QStringLiteral("segment_hubs"),
                      QJsonArray{hub(2, 6, QJsonObject{{QStringLiteral("high"), 22}, {QStringLiteral("dd"), 12}})});
        // The first fractal has its own price of 30; the second has none and has to take one from
        // bar 8.
        result.insert(QStringLiteral("fractals"),
                      QJsonArray{point(ts(4), 30, QStringLiteral("顶分型")), point(ts(8), OverlayFixtures::NaN,
                                                                                   QStringLiteral("底分型"))});
        const Built b = build(result, tenBars(), s);

        // Lines come first, then boxes, then labels. Within the lines the order is bi, segments,
        // bi hub axes, segment hub axes.
        QCOMPARE(b.ids(), (QStringList{"chan_api/BI", "chan_api/SEG/1", "chan_api/SEG/2", "chan_api/BI_HUB_AXIS/0",
                                       "chan_api/SEG_HUB_AXIS/0", "chan_api/BI_HUB/0", "chan_api/SEG_HUB/0",
                                       "chan_api/BI_HUB_TXT/0", "chan_api/SEG_HUB_TXT/0", "chan_api/FRACTAL/0",
                                       "chan_api/FRACTAL/1"}));
        const OverlayLine &bi = b.lines[0];
        QCOMPARE(bi.name, QStringLiteral("接口缠论笔"));
        QCOMPARE(bi.legs.size(), 2); // kept as its legs, not a value per bar
        const QVector<double> biValues = overlayLineValues(bi, 10);
        // Between its ends a leg is a straight line. Bar 2 is halfway from 10 to 30, so 20; bar 6
        // is halfway from 25 to 12, so 18.5. Bar 4 is 25 from the second leg, not 30, and bar 9
        // lies past the last leg and has no value.
        QCOMPARE(biValues[0], 10.0);
        QCOMPARE(biValues[2], 20.0);
        QCOMPARE(biValues[4], 25.0);
        QCOMPARE(biValues[6], 18.5);
        QVERIFY(std::isnan(biValues[9]));
        QCOMPARE(bi.color, QColor(Qt::white));
        // The style asked for 0; the line is drawn at the lower bound.
        QCOMPARE(bi.width, 1);
        QCOMPARE(bi.penStyle, 2);

        QCOMPARE(b.lines[1].name, QStringLiteral("接口缠论线段"));
        QCOMPARE(b.lines[1].color, s.segmentUpColor);
        QCOMPARE(b.lines[2].color, s.segmentDownColor);
        QCOMPARE(b.lines[2].width, 10);
        QCOMPARE(b.lines[2].penStyle, 4);
        // The down leg runs from bar 2 to bar 7, so it ends on 13 at bar 7 and has no value at bar
        // 1.
        QCOMPARE(overlayLineValues(b.lines[2], 10)[7], 13.0);
        QVERIFY(std::isnan(overlayLineValues(b.lines[2], 10)[1]));

        const OverlayLine &axis = b.lines[3];
        QCOMPARE(axis.name, QStringLiteral("接口缠论笔中枢中轴"));
        // The axis runs at the middle of the edges, (20 + 14) / 2 = 17, on bars 1 to 5, both ends
        // included, and has no value elsewhere.
        const QVector<double> axisValues = overlayLineValues(axis, 10);
        for (int i = 0; i < 10; ++i)
            QVERIFY2(i >= 1 && i <= 5 ? axisValues[i] == 17 : std::isnan(axisValues[i]), qPrintable(QString::number(i)));
        QCOMPARE(axis.color, s.biHubColor);
        // Width and pen style of an axis are fixed at 1 and 3, whatever the style says about bis
        // and segments.
        QCOMPARE(axis.width, 1);
        QCOMPARE(axis.penStyle, 3);
        QCOMPARE(b.lines[4].name, QStringLiteral("接口缠论段中枢中轴"));
        QCOMPARE(overlayLineValues(b.lines[4], 10)[4], 17.0); // high 22, dd 12

        // The box is kept as its corners: bars 1 to 5, 14 to 20.
        const OverlayBand &box = b.bands[0];
        QVERIFY(box.isBox());
        QCOMPARE(box.boxStart, 1);
        QCOMPARE(box.boxEnd, 5);
        QCOMPARE(box.boxUpper, 20.0);
        QCOMPARE(box.boxLower, 14.0);
        QColor fill = s.biHubColor;
        // The box is filled with the hub colour at alpha 70. Both colours of the band are the
        // same, so the fill does not depend on a sign.
        fill.setAlpha(70);
        QCOMPARE(box.colorPositive, fill);
        QCOMPARE(box.colorNegative, fill);
        // rgb() leaves the alpha out, so only the colour itself is compared here.
        QCOMPARE(b.bands[1].colorPositive.rgb(), s.segmentHubColor.rgb());

        // The caption sits over the middle bar, (1 + 5) / 2 = 3, at the upper edge of the box.
        // Without an id in the reply its number is the hub's place in the list plus one.
        const OverlayLabel &caption = b.labels[0];
        QCOMPARE(caption.text, QStringLiteral("笔中枢1"));
        QCOMPARE(caption.barIndex, 3);
        QCOMPARE(caption.price, 20.0);
        QVERIFY(caption.above && caption.bold && !caption.leftAligned && !caption.leader);
        QCOMPARE(caption.pixelSize, 0);
        QCOMPARE(b.labels[1].text, QStringLiteral("段中枢1"));
        QCOMPARE(b.labels[1].color, s.segmentHubColor);

        // The label shows "顶" for the kind "顶分型". It sits above its point and has a size of 12,
        // where hub captions have 0.
        const OverlayLabel &top = b.labels[2];
        QCOMPARE(top.text, QStringLiteral("顶"));
        QCOMPARE(top.price, 30.0);
        QCOMPARE(top.color, s.fractalTopTextColor);
        QVERIFY(top.above && top.bold);
        QCOMPARE(top.pixelSize, 12);
        const OverlayLabel &bottom = b.labels[3];
        QCOMPARE(bottom.text, QStringLiteral("底"));
        // Bar 8 has low 10 + 8 = 18.
        QCOMPARE(bottom.price, 18.0); // no value: the low of bar 8
        QCOMPARE(bottom.color, s.fractalBottomTextColor);
        QVERIFY(!bottom.above);
    }

    // Bis that cannot be placed on the bars. Each is the only element of its reply, so nothing at
    // all may be drawn, not even an empty line.
    void unplaceableBisDrawNothing_data()
    {
        QTest::addColumn<QJsonObject>("bi");
        QTest::newRow("one bar") << leg(3, 10, 3, 20);
        QTest::newRow("reversed") << leg(5, 10, 2, 20);
        QJsonObject past = leg(7, 10, 9, 20);
        // Bar 10 would be the day after the last of the ten bars. Its key is a real date but
        // matches no bar.
        past.insert(QStringLiteral("end"), point(dayBar(10, 1, 1, 1, 1).timeKey, 20));
        QTest::newRow("ends after the last bar") << past;
        // A number stands where an object with a time is expected, so the start has no bar.
        QTest::newRow("start not an object") << QJsonObject{{QStringLiteral("start"), 5},
                                                             {QStringLiteral("end"), point(ts(4), 1)}};
    }
    void unplaceableBisDrawNothing()
    {
        QFETCH(QJsonObject, bi);
        const Built b = build(QJsonObject{{QStringLiteral("bis"), QJsonArray{bi}}});
        QVERIFY(b.lines.isEmpty());
        QVERIFY(b.bands.isEmpty() && b.labels.isEmpty());
    }

    // A point's price: its "value" (a number or a numeric text), else its
    // bar's high, low or close by kind.
    void pointPrices_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("price");
        // The rows use bar 3, which has high 23, low 13 and close 18, so the price tells which of
        // the three was taken.
        QTest::newRow("top without value: high") << QJsonValue() << "顶分型" << 23.0;
        QTest::newRow("bottom without value: low") << QJsonValue() << "底" << 13.0;
        QTest::newRow("neither: close") << QJsonValue() << "other" << 18.0;
        // Numeric text counts as a number, with spaces around it allowed. It wins over the high of
        // 23 that the kind would give.
        QTest::newRow("numeric text") << QJsonValue(" 12.5 ") << "顶" << 12.5;
        QTest::newRow("text that is no number: by kind") << QJsonValue("abc") << "底" << 13.0;
        QTest::newRow("number") << QJsonValue(7.25) << "底" << 7.25;
    }
    void pointPrices()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, kind);
        QFETCH(double, price);
        QJsonObject f{{QStringLiteral("ts"), ts(3)}, {QStringLiteral("kind"), kind}};
        // A null value in the table means that the key is absent from the reply, not that it is
        // present as null.
        if (!value.isUndefined() && !value.isNull())
            f.insert(QStringLiteral("value"), value);
        const Built b = build(QJsonObject{{QStringLiteral("fractals"), QJsonArray{f}}});
        QCOMPARE(b.labels.size(), 1);
        QCOMPARE(b.labels[0].price, price);
        // The bi line prices its ends the same way.
        const QJsonObject bi{{QStringLiteral("start"), f}, {QStringLiteral("end"), point(ts(6), 1)}};
        QCOMPARE(overlayLineValues(build(QJsonObject{{QStringLiteral("bis"), QJsonArray{bi}}}).lines.at(0), 10)[3],
                 price);
    }

    // Which keys give a hub its edges, and where the number in its caption comes from. The tested
    // hub is second in the list, so a caption ending in 2 means that its place was used.
    void hubEdgesAndNumbers_data()
    {
        QTest::addColumn<QJsonObject>("edges");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::addColumn<QString>("caption");
        // Builds an object from a list of pairs, so each row can leave out keys or mix types.
        const auto o = [](std::initializer_list<QPair<QString, QJsonValue>> items) {
            QJsonObject e;
            for (const auto &i : items)
                e.insert(i.first, i.second);
            return e;
        };
        // The larger value always becomes the upper edge, so 10 and 12 still give a box from 10 to
        // 12.
        QTest::newRow("zg below zd is swapped")
            << o({{"zg", 10}, {"zd", 12}, {"id", 4}}) << 12.0 << 10.0 << "笔中枢4";
        QTest::newRow("whole id as a number") << o({{"zg", 12}, {"zd", 10}, {"id", 7.0}}) << 12.0 << 10.0
                                             << "笔中枢7";
        // Only a whole number is taken as the hub's own number. 3.5 and the text "7" are both
        // passed over for the place in the list.
        QTest::newRow("fractional id: position + 1") << o({{"zg", 12}, {"zd", 10}, {"id", 3.5}}) << 12.0 << 10.0
                                                    << "笔中枢2";
        QTest::newRow("text id: position + 1") << o({{"zg", 12}, {"zd", 10}, {"id", "7"}}) << 12.0 << 10.0
                                              << "笔中枢2";
        // "low" is given as text and still counts, since edges accept numeric text as point prices
        // do.
        QTest::newRow("high and low stand in") << o({{"high", 15}, {"low", "11"}}) << 15.0 << 11.0 << "笔中枢2";
        // "zg" is no number, so it is passed over, and with no "high" present the upper edge comes
        // from "gg".
        QTest::newRow("gg and dd last") << o({{"zg", "x"}, {"gg", 16}, {"dd", 9}}) << 16.0 << 9.0 << "笔中枢2";
    }
    void hubEdgesAndNumbers()
    {
        QFETCH(QJsonObject, edges);
        QFETCH(double, upper);
        QFETCH(double, lower);
        QFETCH(QString, caption);
        // The first hub has no edges and is skipped, keeping its place.
        const QJsonArray hubs{hub(0, 3, QJsonObject()), hub(2, 6, edges)};
        const Built b = build(QJsonObject{{QStringLiteral("bi_hubs"), hubs}});
        QCOMPARE(b.bands.size(), 1); // without "hubs" there are no segment centres
        // The id uses the place in the list, counted from 0, in every row. Only the caption
        // follows an "id" from the reply.
        QCOMPARE(b.bands[0].id, QStringLiteral("chan_api/BI_HUB/1"));
        QCOMPARE(b.bands[0].boxUpper, upper);
        QCOMPARE(b.bands[0].boxLower, lower);
        // Bar 4 is the middle of bars 2 to 6. The axis value there is halfway between the edges:
        // 11 for 12 and 10.
        QCOMPARE(overlayLineValues(b.lines[0], 10)[4], (upper + lower) / 2);
        QCOMPARE(b.labels[0].text, caption);
        QCOMPARE(b.labels[0].price, upper);
        QCOMPARE(b.labels[0].barIndex, 4);
    }

    // A fractal's text is built from up to three parts: a sign for the kind, the strength, and "M"
    // for a MACD match.
    void fractalTexts_data()
    {
        QTest::addColumn<QJsonObject>("fractal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("above");
        const QJsonObject base{{QStringLiteral("ts"), ts(2)}, {QStringLiteral("value"), 15}};
        QJsonObject neither = base;
        neither.insert(QStringLiteral("kind"), QStringLiteral("inner"));
        neither.insert(QStringLiteral("strength"), QStringLiteral("2…"));
        neither.insert(QStringLiteral("macd_match"), true);
        // A kind that is neither top nor bottom gets "分" and is treated like a bottom: below its
        // point and in the bottom colour. Of the strength "2…" only the 2 is shown.
        QTest::newRow("neither kind, strength and macd") << neither << "分2M" << false;
        QJsonObject top = base;
        top.insert(QStringLiteral("kind"), QStringLiteral("顶分型"));
        // Strength counts only as text and the match only as the JSON value true, so neither adds
        // anything and "顶" stands alone.
        top.insert(QStringLiteral("strength"), 3);          // not a text
        top.insert(QStringLiteral("macd_match"), "true");   // not the value true
        QTest::newRow("top, number strength, text macd") << top << "顶" << true;
        QJsonObject bottom = base;
        bottom.insert(QStringLiteral("kind"), QStringLiteral("底"));
        bottom.insert(QStringLiteral("strength"), QStringLiteral("强"));
        QTest::newRow("bottom with strength") << bottom << "底强" << false;
    }
    void fractalTexts()
    {
        QFETCH(QJsonObject, fractal);
        QFETCH(QString, text);
        QFETCH(bool, above);
        const ChanTheoryStyle s;
        const Built b = build(QJsonObject{{QStringLiteral("fractals"), QJsonArray{fractal}}});
        QCOMPARE(b.labels.size(), 1);
        QCOMPARE(b.labels[0].text, text);
        QCOMPARE(b.labels[0].above, above);
        QCOMPARE(b.labels[0].color, above ? s.fractalTopTextColor : s.fractalBottomTextColor);
    }

    // A reply (or the cached one) may list thousands of elements for the
    // bars shown; what is drawn is no more than the bars, the first ones.
    void listsPastTheBarsAreCut_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("drawn"); // overlays made
        QTest::newRow("20000 fractals on 10 bars") << "fractals" << 20000 << 10;
        QTest::newRow("20000 segments on 10 bars") << "segments" << 20000 << 10;
        // Each hub is drawn twice, as bi hub and as segment hub, and each time gives an axis, a
        // box and a caption. Ten hubs make 10 * 2 * 3 = 60 overlays.
        QTest::newRow("20000 hubs on 10 bars") << "hubs" << 20000 << 10 * 2 * 3;
        // All bis share one line, so the number of overlays cannot show the cut; the number of
        // legs is checked at the end instead.
        QTest::newRow("20000 bis on 10 bars (one line)") << "bis" << 20000 << 1;
        QTest::newRow("control: 5 fractals") << "fractals" << 5 << 5;
        QTest::newRow("control: 5 hubs") << "hubs" << 5 << 5 * 2 * 3;
    }
    void listsPastTheBarsAreCut()
    {
        QFETCH(QString, key);
        QFETCH(int, listed);
        QFETCH(int, drawn);
        QJsonArray list;
        for (int i = 0; i < listed; ++i) {
            // at runs from 0 to 8, so at + 1 stays within the ten bars. Every element could be
            // drawn, and only the limit can reduce their number.
            const int at = i % 9;
            if (key == QLatin1String("fractals"))
                list.append(QJsonObject{{QStringLiteral("ts"), ts(at)}, {QStringLiteral("value"), 15},
                                        {QStringLiteral("kind"), QStringLiteral("顶")}});
            else if (key == QLatin1String("hubs"))
                list.append(hub(at, at + 1, QJsonObject{{QStringLiteral("zg"), 20}, {QStringLiteral("zd"), 12}}));
            else
                list.append(leg(at, 12, at + 1, 18));
        }
        // The cut is reported with a warning. An expected message that does not arrive fails the
        // test, so this also checks that the warning is given.
        if (listed > 10)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[ChanApi\\]")));
        // One expectation covers one message, so the second cut of the shared list needs its own.
        if (key == QLatin1String("hubs") && listed > 10) // bi and segment hubs share the list
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[ChanApi\\]")));
        const Built b = build(QJsonObject{{key, list}});
        QCOMPARE(b.lines.size() + b.bands.size() + b.labels.size(), drawn);
        if (key == QLatin1String("bis"))
            QCOMPARE(b.lines.first().legs.size(), 10);
    }

    void sharedHubsServeBothKindsUnlessOwnOnesAreThere()
    {
        const QJsonArray hubs{hub(1, 4, QJsonObject{{QStringLiteral("zg"), 20}, {QStringLiteral("zd"), 15}})};
        // Neither kind has a list of its own here, so the one shared hub appears as both, with the
        // same number in both captions.
        Built b = build(QJsonObject{{QStringLiteral("hubs"), hubs}});
        QCOMPARE(b.ids(), (QStringList{"chan_api/BI_HUB_AXIS/0", "chan_api/SEG_HUB_AXIS/0", "chan_api/BI_HUB/0",
                                       "chan_api/SEG_HUB/0", "chan_api/BI_HUB_TXT/0", "chan_api/SEG_HUB_TXT/0"}));
        QCOMPARE(b.labels[1].text, QStringLiteral("段中枢1"));
        // An empty or mistyped own list also falls back; a filled one does not.
        b = build(QJsonObject{{QStringLiteral("hubs"), hubs},
                              {QStringLiteral("bi_hubs"), QJsonArray()},
                              {QStringLiteral("segment_hubs"), QJsonArray{hub(5, 8, QJsonObject{
                                                                   {QStringLiteral("zg"), 30},
                                                                   {QStringLiteral("zd"), 25}})}}});
        // The bi box comes from the shared hub at bars 1 to 4, since its own list is empty. The
        // segment box comes from its own list at bars 5 to 8, and the shared hub is not added to
        // it.
        QCOMPARE(b.bands.size(), 2);
        QCOMPARE(b.bands[0].boxStart, 1);
        QCOMPARE(b.bands[0].boxUpper, 20.0);
        QCOMPARE(b.bands[1].boxStart, 5);
        QCOMPARE(b.bands[1].boxUpper, 30.0);
    }

    void switchesColoursAndEmptyInput()
    {
        QJsonObject result{{QStringLiteral("bis"), QJsonArray{leg(0, 10, 4, 30)}},
                           {QStringLiteral("fractals"), QJsonArray{point(ts(4), 30, QStringLiteral("顶"))}}};
        // With all switches off a full reply draws nothing. The same holds without bars, and for a
        // "bis" entry that is not an array.
        QVERIFY(build(result, tenBars(), {}, Qt::black, false).ids().isEmpty());
        QVERIFY(build(result, KLineList()).ids().isEmpty());
        QVERIFY(build(QJsonObject{{QStringLiteral("bis"), QStringLiteral("not an array")}}).ids().isEmpty());

        // Without a bi colour the line contrasts with the chart background;
        // other invalid colours take their defaults.
        ChanTheoryStyle s;
        // An invalid QColor stands for "not set". The default bi colour is white, so it has to be
        // cleared for the background to decide.
        s.biColor = QColor();
        s.fractalTopTextColor = QColor();
        // On a nearly black background the line turns white, on a white one black.
        QCOMPARE(build(result, tenBars(), s, QColor(20, 20, 20)).lines[0].color, QColor(Qt::white));
        const Built light = build(result, tenBars(), s, QColor(Qt::white));
        QCOMPARE(light.lines[0].color, QColor(Qt::black));
        QCOMPARE(light.labels[0].color, ChanTheoryStyle().fractalTopTextColor);
    }
};
KELVANE_TEST(ChanApiOverlaysTest)

class ChanApiSettingsDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // The dialog bounds a style when it is set, so what it shows and what style() returns agree
    // even if the caller passes values out of range.
    void setStyleBoundsWhatItShows()
    {
        ChanApiSettingsDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("缠论设置"));
        // The controls are told apart by their order alone: bi before segment, for the widths and
        // for the pen styles. Adding another spin or combo box to the dialog changes what these
        // indices mean.
        const QList<QSpinBox *> spins = d.findChildren<QSpinBox *>();
        const QList<QComboBox *> combos = d.findChildren<QComboBox *>();
        QCOMPARE(spins.size(), 2);
        QCOMPARE(combos.size(), 2);
        // Entries count from 0, so this is the fifth one.
        QCOMPARE(combos[0]->itemText(4), QStringLiteral("点点划线"));

        ChanTheoryStyle s;
        s.biWidth = 0;
        s.segmentWidth = 25;
        // 7 is not an offered pen style. It is shown as the solid line and read back as 1.
        s.biPenStyle = 7;
        s.segmentPenStyle = 4;
        s.segmentDownColor = QColor(QStringLiteral("#123456"));
        d.setStyle(s);
        QCOMPARE(spins[0]->value(), 1);
        QCOMPARE(spins[1]->value(), 10);
        QCOMPARE(combos[0]->currentText(), QStringLiteral("实线"));
        QCOMPARE(combos[1]->currentText(), QStringLiteral("点划线"));

        const ChanTheoryStyle back = d.style();
        QCOMPARE(back.biWidth, 1);
        QCOMPARE(back.segmentWidth, 10);
        QCOMPARE(back.biPenStyle, 1);
        QCOMPARE(back.segmentPenStyle, 4);
        QCOMPARE(back.segmentDownColor, QColor(QStringLiteral("#123456")));
        // A colour that was not touched passes through the dialog unchanged, here the default of
        // the bi hub.
        QCOMPARE(chanTheoryStyleToJson(back).value(QStringLiteral("biHubColor")), QJsonValue("#ffb347"));
    }

    // Clicks two colour buttons, one with a cancelled prompt and one with a choice, and follows
    // the result to the button and to style().
    void colourChoiceAndCancel()
    {
        ScriptedPrompts prompts;
        ChanApiSettingsDialog d;
        // The buttons in form order: top, bottom, bi, up, down, bi hub, segment hub.
        const QList<QPushButton *> all = d.findChildren<QPushButton *>();
        QList<QPushButton *> buttons;
        // The dialog may hold other push buttons. Those that show a colour are known by their
        // style sheet, and they have to be exactly seven for the indices below to be right.
        for (QPushButton *b : all) {
            if (b->styleSheet().startsWith(QStringLiteral("background-color:")))
                buttons << b;
        }
        QCOMPARE(buttons.size(), 7);
        QPushButton *bi = buttons[2];
        QCOMPARE(bi->styleSheet(), QStringLiteral("background-color:#ffffff;"));
        // The button has no text; its background is what shows the colour.
        QVERIFY(bi->text().isEmpty());

        // An invalid colour is the answer of a cancelled prompt. The prompt is still recorded with
        // its title, but the button and the style keep white.
        prompts.queueColor(QColor());
        bi->click();
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).last().title, QStringLiteral("选择笔颜色"));
        QCOMPARE(bi->styleSheet(), QStringLiteral("background-color:#ffffff;"));
        QCOMPARE(d.style().biColor, QColor(Qt::white));

        prompts.queueColor(QColor(QStringLiteral("#0A0B0C")));
        buttons[6]->click();
        // last() is the prompt of the click just made, so the title shows that this button belongs
        // to the segment hub.
        QCOMPARE(prompts.calls(ScriptedPrompts::ColorCall).last().title, QStringLiteral("选择段中枢颜色"));
        // The chosen colour is written in lower case, whatever case it was given in.
        QCOMPARE(buttons[6]->styleSheet(), QStringLiteral("background-color:#0a0b0c;"));
        QCOMPARE(d.style().segmentHubColor, QColor(QStringLiteral("#0a0b0c")));
    }
};
KELVANE_TEST(ChanApiSettingsDialogTest)

#include "tst_chanapi.moc"
