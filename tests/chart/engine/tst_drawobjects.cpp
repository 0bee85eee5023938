/*
 * Exercises the drawing objects as a chart uses them: created by the factory, saved and reloaded
 * as JSON, moved, locked, hit and painted. Many tests start from filled, which builds an object of
 * a given type on fixed anchors, and use bodyPoint for a pixel where that type should be both
 * painted and hit. drawn and anyLit tell whether something is visible, hitAnywhere whether
 * something reacts, and the two answers are often held against each other. Another group feeds in
 * damaged or older stored data and checks what the loaded object makes of it.
 */
#include "testmain.h"

#include "drawfixtures.h"

#include "callbacklineobj.h"
#include "channellineobj.h"
#include "doublelineobj.h"
#include "drawgeometry.h"
#include "drawlevels.h"
#include "drawobjectfactory.h"
#include "hlineobj.h"
#include "rectobj.h"
#include "reboundlineobj.h"
#include "textobj.h"
#include "threepointtargetobj.h"
#include "trendlineobj.h"
#include "twowavecallbackobj.h"
#include "vlineobj.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using DrawFixtures::Chart;
using DrawFixtures::litInRow;

namespace {

// The names are those the factory accepts and toJson writes under the type key. Several tests loop
// over this list, so a new drawing type belongs here and in pointCount, and in setPoint if it
// ignores setHandlePoint.
const QStringList allTypes = {"trend", "hline", "vline", "text", "rect", "callback",
                              "threepoint", "twowave", "rebound", "channel", "doubleline"};

// The anchors every filled object gets: p1 (bar 10, 15), p2 (bar 20, 5), p3 (bar 30, 10).
struct Anchor
{
    int index;
    double price;
};
const Anchor P1{10, 15.0};
const Anchor P2{20, 5.0};
const Anchor P3{30, 10.0};

// Counts the points that carry a time key. The horizontal line falls to the default of 0 because
// it has a price but no time.
int pointCount(const DrawObject &o)
{
    switch (o.type()) {
    case DrawTrendLine:
    case DrawRect:
    case DrawCallbackLine:
    case DrawReboundLine:
        return 2;
    case DrawThreePointTarget:
    case DrawTwoWaveCallback:
    case DrawChannelLine:
        return 3;
    case DrawVLine:
    case DrawText:
    case DrawDoubleLine:
        return 1;
    default:
        return 0;
    }
}

// Sets point n (0-based) of any class; time 0 unsets it.
void setPoint(DrawObject &o, int n, qint64 time, double price)
{
    // A text and a horizontal line ignore setHandlePoint, as handlePoints shows, so these three
    // classes are written through their own fields. The ladder also has a single point but takes
    // it as HandlePoint1 like the remaining classes.
    if (auto *v = dynamic_cast<VLineObj *>(&o)) {
        v->time = time;
    } else if (auto *t = dynamic_cast<TextObj *>(&o)) {
        t->time = time;
        t->price = price;
    } else if (auto *h = dynamic_cast<HLineObj *>(&o)) {
        h->price = price;
    } else {
        // Needs HandlePoint1 to HandlePoint3 to be consecutive, so that n = 2 reaches
        // HandlePoint3. A locked object would ignore the call, so tests set the lock after the
        // points.
        o.setHandlePoint(HandlePoint1 + n, time, price);
    }
}

std::unique_ptr<DrawObject> filled(const QString &type, const Chart &c)
{
    std::unique_ptr<DrawObject> o = createDrawObject(type);
    const Anchor points[3] = {P1, P2, P3};
    // The minimum of 1 is for the horizontal line: its point count is 0, but its price still has
    // to be set, here to 15.
    for (int n = 0; n < std::max(1, pointCount(*o)); ++n)
        setPoint(*o, n, c.key(points[n].index), points[n].price);
    // An empty text is neither painted nor hit, so the object needs some letters to take part in
    // the common tests.
    if (auto *t = dynamic_cast<TextObj *>(o.get()))
        t->text = QStringLiteral("WWWW");
    // The pixel tests compare with exactly this green, and an older-key test expects it as
    // #00ff00.
    o->color = Qt::green;
    return o;
}

QImage drawn(const DrawObject &o, const Chart &c)
{
    QImage image = c.blank();
    QPainter p(&image);
    // A text takes its family, and with size 0 also its size, from the base font. The painter
    // therefore has to start with the chart's font, or the painted text and its hit area would not
    // match.
    p.setFont(c.get()->font());
    o.draw(&p, c.get());
    return image;
}

bool anyLit(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        if (litInRow(image, y, 0, image.width() - 1))
            return true;
    }
    return false;
}

// Scans the widget and a narrow rim around it. The 3 px step is smaller than the 5 px that a thin
// line reaches to either side, so a hit band cannot slip between two probes.
bool hitAnywhere(const DrawObject &o, const Chart &c)
{
    for (int y = -2; y < 402; y += 3) {
        for (int x = -2; x < 802; x += 3) {
            if (o.hitTest(QPoint(x, y), c.get()) || o.hitHandle(QPoint(x, y), c.get()))
                return true;
        }
    }
    return false;
}

// A point on the object's body where it is drawn and hit.
QPoint bodyPoint(const DrawObject &o, const Chart &c)
{
    // Only the type and the fixed anchors are used, not the object's own coordinates. The result
    // therefore still names the original place after a test has unset or damaged a point.
    const QPoint p1 = c.at(P1.index, P1.price);
    const QPoint p2 = c.at(P2.index, P2.price);
    switch (o.type()) {
    case DrawHLine:
        return QPoint(400, p1.y());
    case DrawVLine:
        return QPoint(p1.x(), 200);
    case DrawText:
        // The anchor is the left end of the baseline, so a step right and up leads into the first
        // letter.
        return p1 + QPoint(3, -3);
    case DrawRect:
        // The middle of the edge through p1, because a large rectangle does not react inside.
        return QPoint((p1.x() + p2.x()) / 2, p1.y());
    case DrawDoubleLine:
        // The ladder's first level runs to the right from its point at the point's own price.
        return QPoint(p1.x() + 60, p1.y());
    default:
        return (p1 + p2) / 2;
    }
}

} // namespace

// The drawing objects on a real chart: JSON, validity, lock, moves, hits and
// what they paint.
class DrawObjectTest : public QObject
{
    Q_OBJECT
private slots:
    void jsonRoundTrip_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("keys");
        // Channel and ladder write lineWidth and penStyle where the other pen-drawn classes write
        // width and style. A key under the wrong name reads as absent and falls back to its
        // default, so drawings already stored depend on these spellings.
        const QStringList plain = {"color", "width", "style", "locked", "type"};
        const QStringList line = {"color", "lineWidth", "penStyle", "locked", "type"};
        const QStringList two = {"time1", "price1", "time2", "price2"};
        const QStringList three = two + QStringList{"time3", "price3"};
        QTest::newRow("trend") << "trend" << two + plain;
        QTest::newRow("hline has no time") << "hline" << QStringList{"price"} + plain;
        QTest::newRow("vline has no price") << "vline" << QStringList{"time"} + plain;
        QTest::newRow("text without pen keys")
            << "text" << QStringList{"time", "price", "text", "color", "fontSize", "locked", "type"};
        QTest::newRow("rect") << "rect" << two + plain;
        QTest::newRow("callback") << "callback" << two + plain;
        QTest::newRow("threepoint") << "threepoint" << three + plain;
        QTest::newRow("twowave") << "twowave" << three + plain;
        QTest::newRow("rebound") << "rebound" << two + plain;
        QTest::newRow("channel saves lineWidth and penStyle") << "channel" << three + line;
        QTest::newRow("ladder saves lineWidth and penStyle")
            << "doubleline" << QStringList{"time1", "price1"} + line;
    }
    void jsonRoundTrip()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, keys);
        Chart c;
        std::unique_ptr<DrawObject> o = filled(type, c);
        // The looks are set away from their defaults, since a value equal to the default would
        // hide a key that is not read back.
        o->color = QColor(0x12, 0x34, 0xab);
        o->width = 3;
        o->penStyle = Qt::DashDotLine;
        o->selected = true;
        if (auto *t = dynamic_cast<TextObj *>(o.get()))
            t->fontSize = 17;
        o->locked = true;

        const QJsonObject json = o->toJson();
        QStringList got = json.keys();
        got.sort();
        // Both lists are sorted so that the table may name the keys in any order. The comparison
        // is exact, so an extra key fails as well as a missing one.
        keys.sort();
        QCOMPARE(got, keys);
        QCOMPARE(json.value("type").toString(), type);
        QCOMPARE(drawTypeName(o->type()), type);

        // Through text, as the store keeps it, and without a chart.
        const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(json).toJson()).object();
        // The JSON says locked, yet the points have to come back, so loading must fill them in
        // despite the lock. No chart is needed because the points are stored as time keys and not
        // as bar numbers.
        std::unique_ptr<DrawObject> back = drawObjectFromJson(reread, nullptr);
        QVERIFY(back);
        QCOMPARE(back->type(), o->type());
        QCOMPARE(back->toJson(), json);
        QVERIFY(!back->selected);
        QVERIFY(back->locked);
        QCOMPARE(back->color, QColor(0x12, 0x34, 0xab));
        // A text saves no pen keys, so its width and style would come back as defaults.
        if (type != "text") {
            QCOMPARE(back->width, 3);
            QCOMPARE(back->penStyle, int(Qt::DashDotLine));
        }
    }

    void jsonKeepsFullTimeKeys()
    {
        // Packed minute keys need more than 32 bits.
        TrendLineObj o;
        // The shifts bind tighter than the bitwise or, so 570 fills the low 16 bits. The result is
        // about 7.7e13, while 32 bits end near 4.3e9.
        o.time1 = (qint64(35) << 25 | qint64(3) << 21 | qint64(7) << 16) << 16 | 570;
        // This is 992 below 2^53, up to which a double holds every integer. A key in this range
        // survives even where a JSON number is kept as a double.
        o.time2 = 9007199254740000LL;
        TrendLineObj back;
        back.fromJson(QJsonDocument::fromJson(QJsonDocument(o.toJson()).toJson()).object(), nullptr);
        QCOMPARE(back.time1, o.time1);
        QCOMPARE(back.time2, o.time2);
    }

    void absentKeysKeepDefaults()
    {
        for (const QString &type : allTypes) {
            // An object that names only its type must still load. Its points stay unset, but its
            // looks need usable values because later edits and saves start from them.
            std::unique_ptr<DrawObject> o = drawObjectFromJson(QJsonObject{{"type", type}}, nullptr);
            QVERIFY2(o, qPrintable(type));
            QCOMPARE(o->color, QColor(Qt::white));
            QCOMPARE(o->width, 1);
            QCOMPARE(o->penStyle, int(Qt::SolidLine));
            QVERIFY(!o->locked);
        }
        QVERIFY(!drawObjectFromJson(QJsonObject{{"type", "circle"}}, nullptr));
        QVERIFY(!drawObjectFromJson(QJsonObject{}, nullptr));
        // drawTypeForTool hands out 1 to 11, so 0 and 12 are the nearest ids without a class.
        // Callers have to expect null from the factory, for ids as well as for names.
        QVERIFY(!createDrawObject(0));
        QVERIFY(!createDrawObject(12));
        // A colour text that does not parse reads as white, as the dialogs take it.
        std::unique_ptr<DrawObject> bad = drawObjectFromJson(QJsonObject{{"type", "trend"}, {"color", "#zz"}}, nullptr);
        QCOMPARE(bad->color, QColor(Qt::white));
    }

    // Stored drawings come back with the looks a new drawing may have, and a
    // point without a usable price or time is unset rather than drawn at
    // some random row.
    void storedDrawingsAreChecked_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // These two columns hold what must come out. Rows that damage something else expect 1 and
        // 1, the default width and the solid pen that filled leaves in place.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("penStyle");
        QTest::addColumn<bool>("shown"); // drawn and hit
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Widths are brought into 1 to 10 from both sides: 0 and -3 become 1, 50 becomes 10.
        // Unknown pen styles are not moved to the nearest valid one but become solid.
        QTest::newRow("width 0 becomes 1") << "trend" << "width" << QJsonValue(0) << 1 << 1 << true;
        QTest::newRow("width 50 becomes 10") << "rect" << "width" << QJsonValue(50) << 10 << 1 << true;
        QTest::newRow("width -3 becomes 1") << "hline" << "width" << QJsonValue(-3) << 1 << 1 << true;
        QTest::newRow("lineWidth 50 becomes 10") << "channel" << "lineWidth" << QJsonValue(50) << 10 << 1 << true;
        QTest::newRow("pen style 99 is solid") << "trend" << "style" << QJsonValue(99) << 1 << 1 << true;
        QTest::newRow("pen style -1 is solid") << "doubleline" << "penStyle" << QJsonValue(-1) << 1 << 1 << true;
        QTest::newRow("pen style 3 is kept") << "vline" << "style" << QJsonValue(3) << 1 << 3 << true;
        // NaN and infinity are put into the QJsonValue directly, because JSON text has no notation
        // for them.
        QTest::newRow("NaN price unsets its point") << "trend" << "price2" << QJsonValue(nan) << 1 << 1 << false;
        QTest::newRow("infinite price unsets its point")
            << "threepoint" << "price1" << QJsonValue(-inf) << 1 << 1 << false;
        QTest::newRow("NaN price unsets a text") << "text" << "price" << QJsonValue(nan) << 1 << 1 << false;
        QTest::newRow("NaN price unsets a horizontal line") << "hline" << "price" << QJsonValue(nan) << 1 << 1 << false;
        QTest::newRow("missing point is unset") << "rect" << "time2" << QJsonValue(QJsonValue::Undefined) << 1 << 1
                                                << false;
        // 1e30 is far beyond the 64-bit limit of about 9.2e18. Converting such a double to qint64
        // is undefined in C++, so the range has to be checked before the cast.
        QTest::newRow("time key past 64 bits is unset") << "trend" << "time1" << QJsonValue(1e30) << 1 << 1 << false;
    }
    void storedDrawingsAreChecked()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, width);
        QFETCH(int, penStyle);
        QFETCH(bool, shown);
        Chart c;
        QJsonObject json = filled(type, c)->toJson();
        // An undefined value stands for a key that is to be missing, so the key is taken out
        // instead of being set.
        if (value.isUndefined())
            json.remove(key);
        else
            json.insert(key, value);

        std::unique_ptr<DrawObject> o = drawObjectFromJson(json, c.get());
        QVERIFY(o);
        QCOMPARE(o->width, width);
        QCOMPARE(o->penStyle, penStyle);
        QCOMPARE(anyLit(drawn(*o, c)), shown);
        // Visible and hit must agree: a drawing that cannot be seen must not catch the mouse at
        // the place where it used to be.
        QCOMPARE(o->hitTest(bodyPoint(*o, c), c.get()), shown);

        // The whole chart paints them, selected or not, and saves them again.
        c.get()->loadDrawings(QJsonArray{json, json});
        // Selecting one of the two copies sends the same data through both the plain and the
        // selected painting. grab renders the widget off screen; comparing sizes is just a simple
        // way to make that happen. Both drawings are saved again afterwards, even if neither was
        // visible.
        c.get()->drawingList().first()->selected = true;
        QCOMPARE(c.get()->grab().size(), c.get()->size());
        QCOMPARE(c.get()->drawingsToJson().size(), 2);
    }

    void newDrawingsTakeTheSameChecks()
    {
        Chart c;
        // The signal has to carry the checked values, or a listener would hold another style than
        // the chart. Argument 2 is the pen style, so the 99 passed in must arrive as solid.
        QSignalSpy spy(c.get(), &KChartWidget::lastDrawStyleChanged);
        c.get()->setLastDrawStyle(Qt::red, 50, 99);
        QCOMPARE(c.get()->lastDrawStyleWidth(), 10);
        QCOMPARE(c.get()->lastDrawStylePen(), int(Qt::SolidLine));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(2).value<Qt::PenStyle>(), Qt::SolidLine);
    }

    // Older drawings name their points by bar number, under idx for a class with plain time and
    // price keys and under idx1 to idx3 for the others. The horizontal line is absent because it
    // has no time.
    void olderIndexKeys_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("indexKeys");
        QTest::newRow("trend") << "trend" << QStringList{"idx1", "idx2"};
        QTest::newRow("vline") << "vline" << QStringList{"idx"};
        QTest::newRow("text") << "text" << QStringList{"idx"};
        QTest::newRow("rect") << "rect" << QStringList{"idx1", "idx2"};
        QTest::newRow("callback") << "callback" << QStringList{"idx1", "idx2"};
        QTest::newRow("rebound") << "rebound" << QStringList{"idx1", "idx2"};
        QTest::newRow("threepoint") << "threepoint" << QStringList{"idx1", "idx2", "idx3"};
        QTest::newRow("twowave") << "twowave" << QStringList{"idx1", "idx2", "idx3"};
        QTest::newRow("channel") << "channel" << QStringList{"idx1", "idx2", "idx3"};
        QTest::newRow("doubleline") << "doubleline" << QStringList{"idx1"};
    }
    void olderIndexKeys()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, indexKeys);
        Chart c;
        const int indices[3] = {P1.index, P2.index, P3.index};
        const double prices[3] = {P1.price, P2.price, P3.price};
        // The colour equals the green that filled sets and the other looks stay at their defaults,
        // so the JSON of both objects can be compared whole. The text key is extra for the other
        // classes and must not show up in what they save.
        QJsonObject json{{"type", type}, {"text", "WWWW"}, {"color", "#00ff00"}};
        for (int n = 0; n < indexKeys.size(); ++n) {
            json.insert(indexKeys.at(n), indices[n]);
            // idx goes with a plain price key, while idx1 to idx3 go with price1 to price3. The
            // ladder has one point but still uses the numbered form.
            const QString priceKey = indexKeys.at(n) == "idx" ? QString("price") : "price" + QString::number(n + 1);
            json.insert(priceKey, prices[n]);
        }

        // With a chart the index becomes that bar's time key.
        std::unique_ptr<DrawObject> withChart = drawObjectFromJson(json, c.get());
        std::unique_ptr<DrawObject> expected = filled(type, c);
        QCOMPARE(withChart->toJson(), expected->toJson());
        QVERIFY(anyLit(drawn(*withChart, c)));

        // Without a chart the points stay unset: nothing drawn, nothing hit.
        std::unique_ptr<DrawObject> withoutChart = drawObjectFromJson(json, nullptr);
        // Only a chart can turn a bar number into a time key. Without one the prices are read but
        // the times stay unset, and that is enough to hide the object.
        QVERIFY(!anyLit(drawn(*withoutChart, c)));
        QVERIFY(!hitAnywhere(*withoutChart, c));

        // A time key wins over the older index key.
        const QString timeKey = indexKeys.first() == "idx" ? QString("time") : QString("time1");
        // Bar 3 differs from the first anchor's bar 10, so the result shows which of the two keys
        // was used.
        json.insert(timeKey, QJsonValue(c.key(3)));
        std::unique_ptr<DrawObject> both = drawObjectFromJson(json, c.get());
        // Read through QVariant as 64 bits, because toInt cannot return a key that needs more than
        // 32.
        QCOMPARE(both->toJson().value(timeKey).toVariant().toLongLong(), c.key(3));
    }

    void unsetPointsHideAndDisarm_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("point");
        for (const QString &type : allTypes) {
            // Its price has no unset value, so the horizontal line has nothing to test here;
            // horizontalLineHasNoUnsetState covers it.
            if (type == "hline")
                continue;
            std::unique_ptr<DrawObject> o = createDrawObject(type);
            // A channel is still painted without its third point, so only the first two are
            // required for it.
            const int required = type == "channel" ? 2 : pointCount(*o);
            for (int n = 0; n < required; ++n)
                QTest::addRow("%s p%d", qPrintable(type), n + 1) << type << n;
        }
    }
    void unsetPointsHideAndDisarm()
    {
        QFETCH(QString, type);
        QFETCH(int, point);
        Chart c;
        std::unique_ptr<DrawObject> o = filled(type, c);
        // Selected on purpose: handles are painted and hit separately from the body, and they have
        // to disappear as well.
        o->selected = true;
        QVERIFY(anyLit(drawn(*o, c)));
        QVERIFY(o->hitTest(bodyPoint(*o, c), c.get()));

        // Zero and negative times both count as unset. The price of 7.0 is usable, so it is the
        // time alone that hides the object.
        for (qint64 unset : {qint64(0), qint64(-5)}) {
            setPoint(*o, point, unset, 7.0);
            QVERIFY(!anyLit(drawn(*o, c)));
            QVERIFY(!hitAnywhere(*o, c));
        }
    }

    void defaultObjectsAreUnset()
    {
        Chart c;
        for (const QString &type : allTypes) {
            if (type == "hline")
                continue;
            std::unique_ptr<DrawObject> o = createDrawObject(type);
            QVERIFY2(!anyLit(drawn(*o, c)), qPrintable(type));
            QVERIFY2(!hitAnywhere(*o, c), qPrintable(type));
        }
    }

    void channelWithoutThirdPointDrawsButIsNotHit()
    {
        Chart c;
        std::unique_ptr<DrawObject> o = filled("channel", c);
        // Visible and hit part ways here. With p3 unset the channel is painted, but neither its
        // body nor its handles react, so code that looks for a drawing under the mouse will not
        // find it.
        setPoint(*o, 2, 0, 0);
        QVERIFY(anyLit(drawn(*o, c)));
        QVERIFY(!hitAnywhere(*o, c));
    }

    void horizontalLineHasNoUnsetState()
    {
        // The axis starts at -5 so that a price of 0 has a row inside the image. Zero is an
        // ordinary price for this class and not a sign for unset.
        Chart c(50, -5.0, 20.0);
        HLineObj o;
        o.color = Qt::green;
        QCOMPARE(o.price, 0.0);
        const QImage image = drawn(o, c);
        QVERIFY(litInRow(image, c.y(0), 0, 799) > 700);
        // A pen of width 1 has a tolerance of 5.5 px, so 5 px away still hits and 6 px does not.
        QVERIFY(o.hitTest(QPoint(5, c.y(0) + 5), c.get()));
        QVERIFY(!o.hitTest(QPoint(5, c.y(0) + 6), c.get()));
    }

    void lockedIgnoresMoves_data()
    {
        QTest::addColumn<QString>("type");
        for (const QString &type : allTypes)
            QTest::newRow(qPrintable(type)) << type;
    }
    void lockedIgnoresMoves()
    {
        QFETCH(QString, type);
        Chart c;
        std::unique_ptr<DrawObject> o = filled(type, c);
        o->locked = true;
        const QJsonObject before = o->toJson();
        o->moveBy(3, 1.5, c.get());
        // The loop offers each type three points, including those it does not have. Neither the
        // lock nor a missing point may let one of them through.
        for (int handle = HandlePoint1; handle <= HandlePoint3; ++handle)
            o->setHandlePoint(handle, c.key(40), 2.0);
        o->beginDrag();
        o->dragMove(4, 1.0, c.get());
        o->dragMoveLog(4, 1.5, c.get());
        QCOMPARE(o->toJson(), before);

        // Unlocked, the same calls do move it.
        o->locked = false;
        // This can work only because beginDrag copied the origins while the object was still
        // locked, as dragMove counts from them. Each type reacts to at least one of the two
        // shifts: the horizontal line to the price, the vertical line to the bars.
        o->dragMove(4, 1.0, c.get());
        QVERIFY(o->toJson() != before);
    }

    void lockedStillCopiesOrigins()
    {
        Chart c;
        TrendLineObj o;
        o.time1 = c.key(5);
        o.price1 = 8;
        o.locked = true;
        // The lock stops the moves, not the bookkeeping. If beginDrag skipped a locked object, its
        // origins would be left over from an earlier drag or still empty.
        o.beginDrag();
        QCOMPARE(o.originTime1, c.key(5));
        QCOMPARE(o.originPrice1, 8.0);
    }

    void commonMoves()
    {
        Chart c;
        ThreePointTargetObj o;
        o.setHandlePoint(HandlePoint1, c.key(10), 15);
        o.setHandlePoint(HandlePoint2, c.key(20), 5);
        o.setHandlePoint(HandlePoint3, c.key(30), 10);

        o.moveBy(2, 0.5, c.get());
        QCOMPARE(o.time1, c.key(12));
        QCOMPARE(o.time3, c.key(32));
        QCOMPARE(o.price2, 5.5);

        o.beginDrag();
        // The origins are bar 12 at 15.5 for p1 and bar 22 at 5.5 for p2. dragMove takes the whole
        // distance since beginDrag, so -4 and -1.0 give bar 8 at 14.5, and the next call with 1
        // and 0 gives bar 13 at 15.5, not bar 9.
        o.dragMove(-4, -1.0, c.get());
        QCOMPARE(o.time1, c.key(8));
        QCOMPARE(o.price1, 14.5);
        o.dragMove(1, 0, c.get()); // from the origin again, not from the last move
        QCOMPARE(o.time1, c.key(13));
        QCOMPARE(o.price1, 15.5);
        // The log variant multiplies the origin price where dragMove adds to it: 5.5 * 2.0 = 11.
        // The bar shift works the same in both.
        o.dragMoveLog(0, 2.0, c.get());
        QCOMPARE(o.time2, c.key(22));
        QCOMPARE(o.price2, 11.0);

        // Past the last bar the keys are extrapolated, and they come back.
        o.beginDrag();
        o.dragMove(30, 0, c.get());
        // p3 started this drag on bar 32, and 32 + 30 = 62 lies beyond the fixture's bars. The
        // invented key must translate back to the same index, or a drag past the end would lose
        // the point's place.
        QCOMPARE(c.get()->timeToIndex(o.time3), 62);
        o.dragMove(0, 0, c.get());
        QCOMPARE(o.time3, c.key(32));

        // Without a chart, bar moves do nothing.
        const QJsonObject before = o.toJson();
        // The price part is dropped together with the bar part, so a call without a chart cannot
        // move the points by half.
        o.moveBy(1, 1, nullptr);
        o.dragMove(1, 1, nullptr);
        o.dragMoveLog(1, 2, nullptr);
        QCOMPARE(o.toJson(), before);
    }

    void handlePoints()
    {
        Chart c;
        TrendLineObj t;
        // The key is stored as given; no chart is asked whether it belongs to one of its bars.
        t.setHandlePoint(HandlePoint2, 20200105, 3.5);
        QCOMPARE(t.time2, qint64(20200105));
        QCOMPARE(t.price2, 3.5);
        t.setHandlePoint(HandlePoint3, 1, 1); // a segment has no third point
        t.setHandlePoint(HandleBody, 1, 1);
        QCOMPARE(t.time1, qint64(0));

        DoubleLineObj ladder;
        // A ladder has a single point, so the call must not fall through to it.
        ladder.setHandlePoint(HandlePoint2, 5, 5);
        QCOMPARE(ladder.time1, qint64(0));
        ladder.setHandlePoint(HandlePoint1, 7, 9);
        QCOMPARE(ladder.time1, qint64(7));

        HLineObj h;
        h.setHandlePoint(HandlePoint1, 7, 9);
        QCOMPARE(h.price, 0.0);
        TextObj text;
        text.setHandlePoint(HandlePoint1, 7, 9);
        QCOMPARE(text.time, qint64(0));

        // Starting from 0, a valid bar index, shows that the call writes both outputs. -1 in both
        // means that the object reports no bars; here its first point is unset.
        int first = 0, last = 0;
        t.anchorRange(&first, &last);
        QCOMPARE(first, -1);
        QCOMPARE(last, -1);
    }

    void lineMoves()
    {
        Chart c;
        HLineObj h;
        h.price = 10;
        h.moveBy(5, 1.5, nullptr); // needs no chart
        QCOMPARE(h.price, 11.5);
        h.beginDrag();
        // The origin is 11.5, so -1.0 gives 10.5 and the factor 2.0 gives 23. Counting from the
        // last move would have given 21.
        h.dragMove(3, -1.0, nullptr);
        QCOMPARE(h.price, 10.5);
        h.dragMoveLog(3, 2.0, nullptr);
        QCOMPARE(h.price, 23.0);

        VLineObj v;
        v.time = c.key(10);
        v.moveBy(2, 100, c.get());
        QCOMPARE(v.time, c.key(12));
        v.beginDrag();
        v.dragMoveLog(3, 7.0, c.get()); // the ratio plays no part
        QCOMPARE(v.time, c.key(15));
        // Again from the origin at bar 12: the earlier step led to bar 15, this one leads to bar
        // 10 and not 13.
        v.dragMove(-2, 7.0, c.get());
        QCOMPARE(v.time, c.key(10));

        TextObj t;
        t.time = c.key(10);
        t.price = 4;
        t.moveBy(1, 1, c.get());
        QCOMPARE(t.time, c.key(11));
        QCOMPARE(t.price, 5.0);
        t.beginDrag();
        // A text moves in both directions: from bar 11 at 5.0, one bar back is bar 10 and the
        // factor 3.0 gives 15.
        t.dragMoveLog(-1, 3.0, c.get());
        QCOMPARE(t.time, c.key(10));
        QCOMPARE(t.price, 15.0);
    }

    void distanceToSegment_data()
    {
        QTest::addColumn<QVector<int>>("args"); // px py x1 y1 x2 y2
        QTest::addColumn<double>("distance");
        // With equal end points the squared length is zero, and dividing by it to find the foot
        // would fail, so the distance is taken to the point itself: 3 and 4 give 5.
        QTest::newRow("zero length: to the end point") << QVector<int>{3, 4, 0, 0, 0, 0} << 5.0;
        QTest::newRow("beyond the first end") << QVector<int>{-3, 4, 0, 0, 10, 0} << 5.0;
        QTest::newRow("beyond the second end") << QVector<int>{13, -4, 0, 0, 10, 0} << 5.0;
        QTest::newRow("perpendicular") << QVector<int>{5, 7, 0, 0, 10, 0} << 7.0;
        QTest::newRow("on the line") << QVector<int>{4, 2, 0, 0, 10, 5} << 0.0;
        // The foot lies at 20 / 58 of the segment, about (1.03, 2.41), and becomes (1, 2) in whole
        // pixels. From (2, 2) that is exactly 1, where the true distance would be about 1.05.
        QTest::newRow("foot truncated toward zero") << QVector<int>{2, 2, 0, 0, 3, 7} << 1.0;
        // The squared length is 1800000 * 1800000 = 3.24e12, which does not fit into 32 bits, so
        // the products need a wider type than int.
        QTest::newRow("far off screen does not overflow")
            << QVector<int>{0, 0, -900000, 900000, 900000, 900000} << 900000.0;
    }
    void distanceToSegment()
    {
        QFETCH(QVector<int>, args);
        QFETCH(double, distance);
        // The leading :: is needed because the slot has the same name and would hide the global
        // function.
        QCOMPARE(::distanceToSegment(args[0], args[1], args[2], args[3], args[4], args[5]), distance);
    }

    void toleranceGrowsWithWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("hitsAt");
        QTest::addColumn<int>("missesAt");
        // The tolerance is half the pen width plus 5, and a distance equal to it misses: width 4
        // gives 7 px, so 6 hits and 7 does not.
        QTest::newRow("width 1: 5.5 px") << 1 << 5 << 6;
        QTest::newRow("width 4: 7 px") << 4 << 6 << 7;
        QTest::newRow("width 5: 7.5 px") << 5 << 7 << 8;
    }
    void toleranceGrowsWithWidth()
    {
        QFETCH(int, width);
        QFETCH(int, hitsAt);
        QFETCH(int, missesAt);
        Chart c;
        QCOMPARE(lineTolerance(1), 5.5);
        QCOMPARE(lineTolerance(4), 7.0);
        TrendLineObj o;
        o.width = width;
        o.setHandlePoint(HandlePoint1, c.key(10), 10);
        o.setHandlePoint(HandlePoint2, c.key(30), 10);
        const QPoint mid = (c.at(10, 10) + c.at(30, 10)) / 2;
        QVERIFY(o.hitTest(mid + QPoint(0, hitsAt), c.get()));
        QVERIFY(o.hitTest(mid - QPoint(0, hitsAt), c.get()));
        QVERIFY(!o.hitTest(mid + QPoint(0, missesAt), c.get()));
        // The midpoint is ten bars away from either end, out of reach of the point handles, so
        // only the body can answer.
        QCOMPARE(o.hitHandle(mid + QPoint(0, hitsAt), c.get()), int(HandleBody));
    }

    void pointHandlesComeFirst()
    {
        Chart c;
        std::unique_ptr<DrawObject> o = filled("twowave", c);
        const QPoint p1 = c.at(P1.index, P1.price);
        const QPoint p3 = c.at(P3.index, P3.price);
        // This spot is also close to the segment that starts at p1. The point has to be tried
        // before the body, or an end could not be grabbed to reshape the drawing.
        QCOMPARE(o->hitHandle(p1 + QPoint(4, 5), c.get()), int(HandlePoint1));
        QCOMPARE(o->hitHandle(p3 + QPoint(-3, 2), c.get()), int(HandlePoint3));
        // 12 px beside p3 is out of reach of its handle and of the lines, so neither a point nor
        // the body may answer.
        QCOMPARE(o->hitHandle(p3 + QPoint(12, 0), c.get()), int(HandleNone));
        // Levels and connectors are never hit.
        const QPoint level(p3.x() + 5, c.y(twoWaveLevels(P1.price, P2.price).level1));
        QVERIFY(!o->hitTest(level, c.get()));
    }

    void rectangleHitsOnlyAlongItsEdge()
    {
        Chart c;
        RectObj r;
        r.setHandlePoint(HandlePoint1, c.key(10), 15);
        r.setHandlePoint(HandlePoint2, c.key(17), 10);
        const QPoint a = c.at(10, 15);
        const QPoint b = c.at(17, 10);
        // Guards the setup: the box must be large enough for its centre to lie far from the bands
        // along its edges, or the misses below would prove nothing.
        QVERIFY(b.x() - a.x() > 90 && b.y() - a.y() > 80);
        const QPoint centre = (a + b) / 2;
        QVERIFY(!r.hitTest(centre, c.get()));
        QCOMPARE(r.hitHandle(centre, c.get()), int(HandleNone));
        // m = 1 / 2 + 5 = 5: the grown box counts its edge, the shrunk box
        // too, so the band reaches 5 px out and 4 px in.
        QVERIFY(r.hitTest(QPoint(centre.x(), a.y() + 4), c.get()));
        QVERIFY(r.hitTest(QPoint(centre.x(), a.y() - 5), c.get()));
        QVERIFY(!r.hitTest(QPoint(centre.x(), a.y() + 5), c.get()));
        QVERIFY(!r.hitTest(QPoint(centre.x(), a.y() - 6), c.get()));
        QVERIFY(r.hitTest(QPoint(b.x() + 4, centre.y()), c.get()));
        QCOMPARE(r.hitHandle(QPoint(centre.x(), b.y()), c.get()), int(HandleBody));
        QCOMPARE(r.hitHandle(b + QPoint(-2, 3), c.get()), int(HandlePoint2));

        // Corners swapped hit alike.
        RectObj swapped;
        swapped.setHandlePoint(HandlePoint1, c.key(17), 10);
        swapped.setHandlePoint(HandlePoint2, c.key(10), 15);
        // Taken straight from these corners, a QRect would have negative width and height, and
        // growing or shrinking it would go wrong. The result must not depend on which corner was
        // set first.
        for (const QPoint &p : {centre, QPoint(centre.x(), a.y() + 5), QPoint(b.x() + 4, centre.y())})
            QCOMPARE(swapped.hitTest(p, c.get()), r.hitTest(p, c.get()));

        // Wider pens widen the band: width 4 gives m = 7.
        r.width = 4;
        // Here m is 4 / 2 + 5 = 7, so the band reaches 7 px out and, as the shrunk box counts its
        // own edge, 6 px in.
        QVERIFY(r.hitTest(QPoint(centre.x(), a.y() + 6), c.get()));
        QVERIFY(r.hitTest(QPoint(centre.x(), a.y() - 7), c.get()));
    }

    void smallRectangleHitsInside()
    {
        Chart c;
        RectObj r;
        // Adjacent bars at close prices: corners less than 10 px apart.
        r.setHandlePoint(HandlePoint1, c.key(10), 10.0);
        r.setHandlePoint(HandlePoint2, c.key(10), 10.3);
        const QPoint a = c.at(10, 10.0);
        const QPoint b = c.at(10, 10.3);
        QVERIFY(std::abs(a.y() - b.y()) < 10);
        // Taking 5 px off each side of a box less than 10 px high leaves nothing. With no inner
        // box to exclude, the centre hits, so a tiny rectangle can still be selected.
        QVERIFY(r.hitTest((a + b) / 2, c.get()));
        // Wide but flat: the shrunk box is empty, so its inside hits too.
        r.setHandlePoint(HandlePoint2, c.key(20), 10.2);
        QVERIFY(r.hitTest(QPoint((a.x() + c.at(20, 10).x()) / 2, (a.y() + c.y(10.2)) / 2), c.get()));
    }

    void channelOutOfViewIsNeitherDrawnNorHit()
    {
        Chart c(100);
        // Bars 50 to 99 are in view, which holds the three points at 60, 65 and 70. Pixel
        // positions depend on the view, so they are read only after it is set.
        c.get()->setViewRange(50, 50);
        ChannelLineObj o;
        o.color = Qt::green;
        o.setHandlePoint(HandlePoint1, c.key(60), 8);
        o.setHandlePoint(HandlePoint2, c.key(70), 12);
        o.setHandlePoint(HandlePoint3, c.key(65), 5);
        QVERIFY(anyLit(drawn(o, c)));
        const QPoint p1 = c.at(60, 8);
        QCOMPARE(o.hitHandle(p1, c.get()), int(HandlePoint1));
        QCOMPARE(o.hitHandle(c.at(65, 5) + QPoint(2, 2), c.get()), int(HandlePoint3));
        // The parallel runs from p3 along p2 - p1; its finite part is hit.
        const QPoint onParallel = c.at(65, 5) + (c.at(70, 12) - p1) / 2;
        // Half of p2 - p1 added to p3 is the middle of the finite part, well away from the handle
        // at p3.
        QCOMPARE(o.hitHandle(onParallel, c.get()), int(HandleBody));
        QVERIFY(!o.hitTest(onParallel + QPoint(0, 6), c.get())); // a fixed 5 px, not the pen's

        // Scrolled so that p1 leaves the view.
        c.get()->setViewRange(0, 50);
        QVERIFY(!anyLit(drawn(o, c)));
        QVERIFY(!hitAnywhere(o, c));
        // Only p3 out of view hides it as well.
        c.get()->setViewRange(58, 20);
        // Bars 58 to 77 are in view now, so p1 at 60 and p2 at 70 are inside and p3 at 90 is not.
        o.setHandlePoint(HandlePoint3, c.key(90), 5);
        QVERIFY(!anyLit(drawn(o, c)));
        QVERIFY(!hitAnywhere(o, c));
        // Back in view.
        o.setHandlePoint(HandlePoint3, c.key(65), 5);
        QVERIFY(anyLit(drawn(o, c)));

        // A chart without bars shows no channel.
        Chart empty(0);
        QVERIFY(!anyLit(drawn(o, empty)));
    }

    void channelWithCoincidentPointsDrawsOnlyHandles()
    {
        Chart c;
        ChannelLineObj o;
        o.color = Qt::green;
        o.setHandlePoint(HandlePoint1, c.key(10), 8);
        // p2 - p1 is zero, so the channel has no direction and neither the ray nor the parallel
        // can be drawn. The handles must still work, as they are the way to pull the points apart
        // again.
        o.setHandlePoint(HandlePoint2, c.key(10), 8);
        o.setHandlePoint(HandlePoint3, c.key(20), 5);
        QVERIFY(!anyLit(drawn(o, c)));
        o.selected = true;
        const QImage image = drawn(o, c);
        QCOMPARE(image.pixel(c.at(10, 8)), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(c.at(20, 5)), qRgb(255, 255, 0));
        const int disc = litInRow(image, c.y(8), 0, 799); // the disc only
        // The limit of 9 pixels shows that the row holds a handle and no line.
        QVERIFY(disc > 0 && disc <= 9);
        QCOMPARE(o.hitHandle(c.at(20, 5), c.get()), int(HandlePoint3));
    }

    void channelRunsPastTheWidget()
    {
        Chart c;
        ChannelLineObj o;
        o.color = Qt::green;
        o.setHandlePoint(HandlePoint1, c.key(10), 10);
        o.setHandlePoint(HandlePoint2, c.key(20), 10);
        o.setHandlePoint(HandlePoint3, c.key(15), 5);
        // p1 and p2 have the same price, so both lines are level and each can be counted in one
        // row.
        const QImage image = drawn(o, c);
        const QPoint p1 = c.at(10, 10);
        // A ray from p1 to the right edge; nothing left of p1.
        QCOMPARE(litInRow(image, p1.y(), p1.x(), 799), 800 - p1.x());
        QCOMPARE(litInRow(image, p1.y(), 0, p1.x() - 1), 0);
        // The parallel runs both ways through p3.
        QCOMPARE(litInRow(image, c.y(5), 0, 799), 800);
    }

    void ladderLevels()
    {
        Chart c(50, 0.5, 60.0);
        DoubleLineObj o;
        o.color = Qt::green;
        o.setHandlePoint(HandlePoint1, c.key(10), 10);
        const QImage image = drawn(o, c);
        const int x = c.at(10, 10).x();
        const int xRight = c.get()->width() - c.get()->marginRight();
        // The base of 10 times the ratios 1, 1.25, 1.45, 1.85, 2, 3 and 5. The axis goes up to 60
        // so that the last level has a row inside the image.
        const double prices[] = {10, 12.5, 14.5, 18.5, 20, 30, 50};
        for (double price : prices) {
            const int y = c.y(price);
            // Column x and column xRight both belong to the line, hence the + 1. The right margin
            // of the chart stays free.
            QVERIFY2(litInRow(image, y, x, xRight) == xRight - x + 1, qPrintable(QString::number(price)));
            QVERIFY(o.hitTest(QPoint(x + 200, y + 4), c.get()));
            QVERIFY(!o.hitTest(QPoint(x - 1, y), c.get())); // never left of its start
        }
        QCOMPARE(litInRow(image, c.y(10), 0, x - 1), 0);
        QCOMPARE(litInRow(image, c.y(10), xRight + 1, 799), 0);
        QCOMPARE(o.hitHandle(c.at(10, 10) + QPoint(2, 2), c.get()), int(HandlePoint1));
        QCOMPARE(o.hitHandle(QPoint(x + 100, c.y(30)), c.get()), int(HandleBody));
        // Midway between the 3x and the 5x level nothing answers: only the lines are hit, not the
        // area between them.
        QCOMPARE(o.hitHandle(QPoint(x + 100, (c.y(30) + c.y(50)) / 2), c.get()), int(HandleNone));

        QCOMPARE(ladderName(0), QStringLiteral("恶道"));
        QCOMPARE(ladderName(6), QStringLiteral("四禅"));
    }

    void ladderSkipsLevelsFarOffTheWidget()
    {
        Chart c;
        DoubleLineObj o;
        o.color = Qt::green;
        // Base chosen so that the 3x level lies 30 px above the widget.
        const double base = c.get()->yToPrice(-30) / 3;
        o.setHandlePoint(HandlePoint1, c.key(10), base);
        // The image is taller than the widget and the painter is moved down by 400, so widget row
        // y lands in image row y + 400. Levels painted above or below the widget can then be seen.
        QImage image(800, 1000, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        p.translate(0, 400);
        o.draw(&p, c.get());
        p.end();
        const int x = c.at(10, base).x() + 100;
        for (int level = 0; level < LadderLevelCount; ++level) {
            const int y = c.y(base * ladderRatio(level));
            // Levels are painted up to 50 px beyond the widget's 400 rows, both limits included.
            // The 3x level at about -30 is therefore still painted.
            const bool shown = y >= -50 && y <= 450;
            QCOMPARE(litInRow(image, y + 400, x, x) == 1, shown);
        }
        // Confirms that the setup has both cases: a level above the widget but within 50 px, and
        // one beyond that.
        QVERIFY(c.y(base * 3) < 0 && c.y(base * 5) < -50);
        // Hit testing counts off-screen levels too.
        QVERIFY(o.hitTest(QPoint(x, c.y(base * 5)), c.get()));
    }

    void everyClassPaintsWhereItIsHit_data()
    {
        QTest::addColumn<QString>("type");
        for (const QString &type : allTypes)
            QTest::newRow(qPrintable(type)) << type;
    }
    void everyClassPaintsWhereItIsHit()
    {
        QFETCH(QString, type);
        Chart c;
        std::unique_ptr<DrawObject> o = filled(type, c);
        const QPoint body = bodyPoint(*o, c);
        QVERIFY(o->hitTest(body, c.get()));
        QImage image = drawn(*o, c);
        int green = 0;
        // A square of 7 by 7 pixels around the body point allows for rounding and for gaps between
        // letter strokes. The colour has to match exactly, so blended edge pixels do not count.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                green += image.pixel(body + QPoint(dx, dy)) == qRgb(0, 255, 0);
        QVERIFY(green > 0);

        // Selected: yellow, and a yellow handle on the first point.
        o->selected = true;
        image = drawn(*o, c);
        int yellow = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                yellow += image.pixel(body + QPoint(dx, dy)) == qRgb(255, 255, 0);
        QVERIFY(yellow > 0);
        // These three are left out because they show selection differently: the lines have a small
        // handle halfway along the widget and the text has a frame.
        if (type != "hline" && type != "vline" && type != "text")
            QCOMPARE(image.pixel(c.at(P1.index, P1.price)), qRgb(255, 255, 0));
    }

    void selectedLinesUseSmallHandles()
    {
        Chart c;
        HLineObj h;
        h.price = 10;
        h.selected = true;
        QImage image = drawn(h, c);
        // The handle begins at the middle column, 400, and extends to the right, so 2 px to the
        // left stays black. The vertical line's handle likewise begins at row 200 and extends
        // downwards.
        QCOMPARE(image.pixel(400 + 2, c.y(10) + 2), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(400 - 2, c.y(10) + 2), qRgb(0, 0, 0));
        VLineObj v;
        v.time = c.key(10);
        v.selected = true;
        image = drawn(v, c);
        // Only x is taken from this point, so the price of 0 does not matter.
        const int x = c.at(10, 0).x();
        QCOMPARE(image.pixel(x + 2, 200 + 2), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(x + 2, 200 - 2), qRgb(0, 0, 0));
        QVERIFY(v.hitTest(QPoint(x + 5, 3), c.get()));
        QVERIFY(!v.hitTest(QPoint(x + 6, 3), c.get()));
    }

    void textFontAndHits()
    {
        Chart c;
        TextObj t;
        t.time = c.key(10);
        t.price = 10;
        QJsonObject json = t.toJson();
        QVERIFY(!json.contains("fontFamily"));
        QCOMPARE(json.value("fontSize").toInt(), 12);
        t.fontSize = 0;
        QVERIFY(!t.toJson().contains("fontSize"));

        // An empty text draws nothing and is not hit.
        t.selected = true;
        QVERIFY(!anyLit(drawn(t, c)));
        QVERIFY(!hitAnywhere(t, c));

        // Size 0 keeps the base font's size; a missing size reads as 12.
        QFont base = c.get()->font();
        base.setPointSize(21);
        QCOMPARE(t.textFont(base).pointSize(), 21);
        TextObj loaded;
        loaded.fromJson(QJsonObject{{"time", 1}, {"text", "x"}}, nullptr);
        QCOMPARE(loaded.fontSize, 12);
        QCOMPARE(loaded.textFont(base).family(), base.family());
        loaded.fromJson(QJsonObject{{"fontSize", 0}, {"fontFamily", "Serif"}}, nullptr);
        QCOMPARE(loaded.fontSize, 0);
        QCOMPARE(loaded.textFont(base).family(), QStringLiteral("Serif"));

        // The selection frame is the hit area.
        t.fontSize = 12;
        t.text = QStringLiteral("涨停 W");
        // QFontMetrics::boundingRect measures from the left end of the baseline, so moving the box
        // to the anchor puts the letters mostly above it.
        const QRect box
            = QFontMetrics(t.textFont(c.get()->font())).boundingRect(t.text).translated(c.at(10, 10));
        QVERIFY(t.hitTest(box.topLeft(), c.get()));
        QVERIFY(t.hitTest(box.bottomRight(), c.get()));
        // The right edge of a QRect is its last column inside, so one pixel further has to miss.
        QVERIFY(!t.hitTest(box.bottomRight() + QPoint(1, 0), c.get()));
        QCOMPARE(t.hitHandle(box.center(), c.get()), int(HandleBody));
        const QImage image = drawn(t, c);
        QCOMPARE(image.pixel(box.topLeft()), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(box.right(), box.top()), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(box.left(), box.bottom()), qRgb(255, 255, 0));
    }

    // A stored size goes through the text dialog's range. A hand-edited size
    // of 2000 points made one text cover the chart, so every press dragged
    // it and every right click opened its menu; at 100000 points the font
    // gave up and the text could be neither seen nor hit where it stands.
    void storedTextSizesKeepTheDialogsRange_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("size");
        // Sizes are brought into 6 to 72, while 0 lies outside that range and is kept because it
        // has a meaning of its own.
        QTest::newRow("2000 points: 72") << 2000 << 72;
        QTest::newRow("100000 points: 72") << 100000 << 72;
        QTest::newRow("3 points: 6") << 3 << 6;
        QTest::newRow("40 points stay") << 40 << 40;
        QTest::newRow("0 keeps the chart's size") << 0 << 0;
    }
    void storedTextSizesKeepTheDialogsRange()
    {
        QFETCH(int, stored);
        QFETCH(int, size);
        Chart c;
        const QJsonObject json{{"type", "text"}, {"time", c.key(10)}, {"price", 10.0}, {"text", "x"},
                               {"fontSize", stored}};
        c.get()->loadDrawings(QJsonArray{json});
        QFont font = c.get()->font();
        // The font has to be the one the text is expected to use, since its box gives the spot to
        // probe. For 0 the chart's own size stays.
        if (size > 0)
            font.setPointSize(size);
        const QPoint onTheText = c.at(10, 10) + QFontMetrics(font).boundingRect("x").center();
        // Bar 40 at price 2 is far from the text at bar 10 and price 10, so only a text that kept
        // a huge size could answer here.
        QVERIFY(!c.get()->drawingAt(c.at(40, 2)));
        QVERIFY(c.get()->drawingAt(onTheText));
        QCOMPARE(static_cast<const TextObj *>(c.get()->drawingList().first())->fontSize, size);
    }

    // A stored colour that cannot be read is white, as the edit dialogs take
    // it: it drew black, unseen on the dark chart, and was saved so.
    void storedColoursThatCannotBeReadAreWhite_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QString>("color");
        QTest::newRow("segment, a word") << "trend" << QJsonValue("nonsense") << "#ffffff";
        // A colour is read from a string only, so a number counts as unreadable whatever its
        // value.
        QTest::newRow("segment, a number") << "trend" << QJsonValue(16711680) << "#ffffff";
        QTest::newRow("text, a word") << "text" << QJsonValue("nonsense") << "#ffffff";
        QTest::newRow("segment, red stays") << "trend" << QJsonValue("#ff0000") << "#ff0000";
        QTest::newRow("text, red stays") << "text" << QJsonValue("#ff0000") << "#ff0000";
    }
    void storedColoursThatCannotBeReadAreWhite()
    {
        QFETCH(QString, type);
        QFETCH(QJsonValue, stored);
        QFETCH(QString, color);
        Chart c;
        QJsonObject json = filled(type, c)->toJson();
        json.insert("color", stored);
        std::unique_ptr<DrawObject> o = drawObjectFromJson(json, c.get());
        QVERIFY(o);
        QCOMPARE(o->color.name(), color);
        // White is also what gets saved, so an unreadable value is gone after the next save.
        QCOMPARE(o->toJson().value("color").toString(), color);
    }

    void toolIdsMapToTypes()
    {
        // Indexed by tool id. Tools and types are numbered in different orders: tool 4 makes type
        // 5, tool 6 type 9 and tool 11 type 4. Tool 0 and ids past the end give 0, for which
        // createDrawObject returns null.
        const int want[] = {0, 1, 2, 3, 5, 6, 9, 7, 8, 10, 11, 4, 0};
        for (int tool = 0; tool <= 12; ++tool)
            QCOMPARE(drawTypeForTool(tool), want[tool]);
        QCOMPARE(drawTypeForTool(100), 0);
    }
};
KELVANE_TEST(DrawObjectTest)

#include "tst_drawobjects.moc"
