/*
 * Drives a chart widget with synthetic mouse events and checks what its drawing tools produce. A
 * typical test picks a tool with setDrawTool, presses, moves and releases at pixels derived from
 * bar indexes and prices, then reads the result back from drawingList or its JSON. A QSignalSpy on
 * drawingsUpdated separates previews and loads, which must stay silent, from finished edits, which
 * must signal once. Prompts are answered by scripted fakes, which have to be created and queued
 * before the click that opens the dialog. Tests share only the chart fixture, which is rebuilt for
 * each run.
 */
#include "testmain.h"

#include "drawfixtures.h"
#include "drawobject.h"
#include "hlineobj.h"
#include "mousefixtures.h"
#include "scriptedprompts.h"
#include "textobj.h"
#include "trendlineobj.h"
#include "vlineobj.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace MouseFixtures;

namespace {

// One anchor as saved: "time<n>" and "price<n>".
struct Anchor
{
    qint64 time;
    double price;
};

// Goes through toJson, so one helper serves every object with numbered anchors without a cast to
// its class. A missing key yields 0 instead of an error, so objects saved with a plain "time" or
// "price", such as horizontal lines, are read through their own type instead.
Anchor anchorOf(const DrawObject *object, int n)
{
    const QJsonObject json = object->toJson();
    // The time goes through QVariant because QJsonValue::toInt falls back to 0 for numbers outside
    // the int range.
    return {json.value(QStringLiteral("time%1").arg(n)).toVariant().toLongLong(),
            json.value(QStringLiteral("price%1").arg(n)).toDouble()};
}

// Only the type and the anchors are given; colour, width, style and lock are left out, and
// loadDrawings accepts such an object.
QJsonObject trendJson(qint64 t1, double p1, qint64 t2, double p2)
{
    return QJsonObject{{"type", "trend"}, {"time1", t1}, {"price1", p1}, {"time2", t2}, {"price2", p2}};
}

} // namespace

// Placing, snapping, selecting and dragging drawings with the mouse, and the
// drawing store of the chart. The chart is 800 x 400 on the linear scale with
// 50 bars that all run from 0.5 to 20, so slots are 14.6 pixels wide and
// every candle's high and low sit on the same two rows.
class DrawingPlacementTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row as well as each plain test, so no
    // drawing, tool mode, selection or view range carries over from one row to the next.
    void init() { c.reset(new DrawFixtures::Chart(50, 0.5, 20.0)); }
    void cleanup() { c.reset(); }

    // The distance is |dx| + |dy|, not the straight line. The two refused rows prove it: (5, 3)
    // and (4, 4) are only about 5.8 and 5.7 pixels away in a straight line, yet both sum to 8.
    void aPointSnapsWithinSevenPixels_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<double>("candlePrice");
        QTest::addColumn<bool>("snaps");
        QTest::newRow("4 left, 3 above the high: distance 7 snaps") << -4 << -3 << 20.0 << true;
        QTest::newRow("5 left, 3 above the high: distance 8 does not") << -5 << -3 << 20.0 << false;
        QTest::newRow("7 below the low snaps") << 0 << 7 << 0.5 << true;
        QTest::newRow("4 right, 4 below the low does not") << 4 << 4 << 0.5 << false;
    }
    // A plain click is enough to store a segment, so its first anchor shows whether the point
    // snapped. The time is the key of bar 20 in every row, since a shift of at most 5 pixels stays
    // inside half a slot (7.3).
    void aPointSnapsWithinSevenPixels()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(double, candlePrice);
        QFETCH(bool, snaps);
        KChartWidget *chart = c->get();
        const QPoint candle(chart->indexToX(20), c->y(candlePrice));
        const QPoint at = candle + QPoint(dx, dy);
        // Taken before the click, as the expected price when the point does not snap: the price at
        // the mouse row itself.
        const double mousePrice = chart->yToPrice(at.y());
        chart->setDrawTool(DrawTrendLine);
        click(chart, at);
        QCOMPARE(chart->drawingList().size(), 1);
        const Anchor p1 = anchorOf(chart->drawingList().first(), 1);
        QCOMPARE(p1.time, c->key(20));
        QCOMPARE(p1.price, snaps ? candlePrice : mousePrice);
    }

    // Ctrl and snapping compete for the end's price. The third row fixes the order: a snap to a
    // candle wins over the level rule.
    void ctrlKeepsASegmentLevel_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("toTheHigh");
        QTest::newRow("with Ctrl the end keeps the start's price") << true << false;
        QTest::newRow("without Ctrl the end follows the mouse") << false << false;
        QTest::newRow("with Ctrl an end snapped to a high takes the high") << true << true;
    }
    void ctrlKeepsASegmentLevel()
    {
        QFETCH(bool, ctrl);
        QFETCH(bool, toTheHigh);
        KChartWidget *chart = c->get();
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        const QPoint from(chart->indexToX(10), 200);
        // Two pixels below the row of the highs on the exact column of bar 30 gives distance 2,
        // well within the limit of 7. Row 120 is used where no snap is wanted.
        const QPoint to(chart->indexToX(30), toTheHigh ? c->y(20.0) + 2 : 120);
        const double fromPrice = chart->yToPrice(from.y());
        const double toPrice = toTheHigh ? 20.0 : chart->yToPrice(to.y());
        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        chart->setDrawTool(DrawTrendLine);
        press(chart, from, Qt::LeftButton, mods);
        move(chart, (from + to) / 2, Qt::LeftButton, mods);
        move(chart, to, Qt::LeftButton, mods);
        // Until the release the segment exists only as the pending object, and nothing has been
        // signalled for saving.
        QVERIFY(chart->pendingDrawingObject());
        QCOMPARE(updated.count(), 0);
        release(chart, to, Qt::LeftButton, mods);

        QCOMPARE(updated.count(), 1);
        QCOMPARE(chart->currentDrawTool(), 0);
        QVERIFY(!chart->pendingDrawingObject());
        QCOMPARE(chart->drawingList().size(), 1);
        const DrawObject *line = chart->drawingList().first();
        QCOMPARE(anchorOf(line, 1).price, fromPrice);
        QCOMPARE(anchorOf(line, 2).time, c->key(30));
        // The start's price is expected only with Ctrl held and no snap. A snapped end expects
        // 20.0, a free end the price under the mouse.
        QCOMPARE(anchorOf(line, 2).price, ctrl && !toTheHigh ? fromPrice : toPrice);
    }

    void threePointObjectsByClicksAndByDrag_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("byDrag");
        QTest::addColumn<QString>("color");
        // Both ways of placing must give the same object, so each type runs twice against the same
        // expectations.
        for (bool byDrag : {false, true}) {
            const char *how = byDrag ? "a drag and a click" : "three clicks";
            QTest::addRow("three-point target by %s", how) << int(DrawThreePointTarget) << byDrag << "#ff00ff";
            QTest::addRow("two-wave callback by %s", how) << int(DrawTwoWaveCallback) << byDrag << "#00bfff";
            // The channel takes the last drawing style (green here).
            QTest::addRow("channel by %s", how) << int(DrawChannelLine) << byDrag << "#00ff00";
        }
    }
    // The first two points come either from one drag or from two clicks; the third always needs a
    // click of its own. The object stays pending until then.
    void threePointObjectsByClicksAndByDrag()
    {
        QFETCH(int, type);
        QFETCH(bool, byDrag);
        QFETCH(QString, color);
        KChartWidget *chart = c->get();
        // Green is set for every row so that the target and the callback, which expect their own
        // fixed colours, show that they ignore the last style while the channel takes it.
        chart->setLastDrawStyle(Qt::green, 2, Qt::DashLine);
        const QPoint p1(chart->indexToX(10), 200), p2(chart->indexToX(20), 150), p3(chart->indexToX(30), 250);
        const double price1 = chart->yToPrice(p1.y()), price2 = chart->yToPrice(p2.y()),
                     price3 = chart->yToPrice(p3.y());
        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        chart->setDrawTool(type);

        if (byDrag) {
            press(chart, p1);
            move(chart, (p1 + p2) / 2, Qt::LeftButton);
            move(chart, p2, Qt::LeftButton);
            // The release ends the drag by fixing the second point; it must not finish the object,
            // as it would for a two-point segment.
            release(chart, p2);
        } else {
            click(chart, p1);
            move(chart, (p1 + p2) / 2);
            click(chart, p2);
        }
        move(chart, (p2 + p3) / 2);
        // Hovers 20 pixels away from the third point on both axes before the click, so an object
        // that kept the last hover position instead of the click position would fail the check on
        // the third price.
        move(chart, p3 + QPoint(20, 20));
        QCOMPARE(chart->drawingList().size(), 0);
        QVERIFY(chart->pendingDrawingObject());
        QCOMPARE(updated.count(), 0);
        click(chart, p3);

        QCOMPARE(updated.count(), 1);
        QCOMPARE(chart->currentDrawTool(), 0);
        QVERIFY(!chart->pendingDrawingObject());
        QCOMPARE(chart->drawingList().size(), 1);
        const DrawObject *object = chart->drawingList().first();
        QCOMPARE(object->type(), type);
        QCOMPARE(object->color.name(), color);
        const Anchor a1 = anchorOf(object, 1), a2 = anchorOf(object, 2), a3 = anchorOf(object, 3);
        QCOMPARE(a1.time, c->key(10));
        QCOMPARE(a1.price, price1);
        QCOMPARE(a2.time, c->key(20));
        QCOMPARE(a2.price, price2);
        QCOMPARE(a3.time, c->key(30));
        QCOMPARE(a3.price, price3);
    }

    // Switching tools has to discard the points already taken. If the first click survived, the
    // callback would be complete after the second of the three clicks below.
    void aChangeOfModeDropsAHalfPlacedObject()
    {
        KChartWidget *chart = c->get();
        chart->setDrawTool(DrawThreePointTarget);
        click(chart, QPoint(chart->indexToX(10), 200));
        QVERIFY(chart->pendingDrawingObject());
        chart->setDrawTool(DrawTwoWaveCallback);
        QVERIFY(!chart->pendingDrawingObject());
        // The new mode starts from its first point.
        click(chart, QPoint(chart->indexToX(12), 200));
        click(chart, QPoint(chart->indexToX(14), 180));
        click(chart, QPoint(chart->indexToX(16), 220));
        QCOMPARE(chart->drawingList().size(), 1);
        QCOMPARE(chart->drawingList().first()->type(), int(DrawTwoWaveCallback));
    }

    // One-point drawings are complete as soon as the button goes down, unlike segments, which wait
    // for the release.
    void linesAndTheLadderFinishOnThePress()
    {
        KChartWidget *chart = c->get();
        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        const QPoint at(chart->indexToX(25), 180);
        const double price = chart->yToPrice(at.y());

        chart->setDrawTool(DrawHLine);
        press(chart, at);
        // Checked between press and release to prove which of the two finishes the line. The total
        // of 3 further down then shows that the releases add no extra signal.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(chart->currentDrawTool(), 0);
        release(chart, at);
        chart->setDrawTool(DrawVLine);
        click(chart, at);
        chart->setDrawTool(DrawDoubleLine);
        click(chart, at);

        QCOMPARE(updated.count(), 3);
        QCOMPARE(chart->drawingList().size(), 3);
        // The casts rely on the list keeping the order of placement: horizontal line, vertical
        // line, ladder.
        QCOMPARE(static_cast<const HLineObj *>(chart->drawingList().at(0))->price, price);
        QCOMPARE(static_cast<const VLineObj *>(chart->drawingList().at(1))->time, c->key(25));
        const DrawObject *ladder = chart->drawingList().at(2);
        QCOMPARE(anchorOf(ladder, 1).time, c->key(25));
        QCOMPARE(anchorOf(ladder, 1).price, price);
        // No last style is set in this test; the ladder is expected with a fixed look of its own,
        // a thin dotted line.
        QCOMPARE(ladder->color.name(), QStringLiteral("#55aaff"));
        QCOMPARE(ladder->penStyle, int(Qt::DotLine));
        QCOMPARE(ladder->width, 1);
    }

    // A chart holds at most one ladder. The refusal comes from setDrawTool itself, before any
    // click, so the user never starts placing a second one.
    void aSecondLevelLadderIsRefused()
    {
        ScriptedPrompts prompts;
        KChartWidget *chart = c->get();
        chart->setDrawTool(DrawDoubleLine);
        click(chart, QPoint(chart->indexToX(25), 180));
        QCOMPARE(chart->drawingList().size(), 1);
        QVERIFY(prompts.calls().isEmpty());

        // Another tool is switched on first so the check can tell "the previous mode is kept" from
        // "the mode is reset to 0".
        chart->setDrawTool(DrawTrendLine);
        chart->setDrawTool(DrawDoubleLine);
        const QList<ScriptedPrompts::Call> warnings = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().messageKind, Prompts::Warning);
        QCOMPARE(warnings.first().title, QStringLiteral("提示"));
        QCOMPARE(warnings.first().text, QStringLiteral("每张图表只能绘制一张筑基图，请先删除旧的筑基图。"));
        // The segment mode stays on.
        QCOMPARE(chart->currentDrawTool(), int(DrawTrendLine));
        QCOMPARE(chart->cursor().shape(), Qt::CrossCursor);
    }

    // The click opens a text prompt, and the answer becomes a text object at the clicked bar. Only
    // the colour of the last style is used; the font size is 12 although the last width is 3.
    void aTextIsAskedForAndTakesTheLastColour()
    {
        ScriptedPrompts prompts;
        KChartWidget *chart = c->get();
        chart->setLastDrawStyle(Qt::red, 3, Qt::DashLine);
        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        const QPoint at(chart->indexToX(20), 180);

        // The answer has to be queued before the click, because the prompt is answered while the
        // click is being handled.
        prompts.queueText(QStringLiteral("突破"));
        chart->setDrawTool(DrawText);
        click(chart, at);
        QCOMPARE(chart->drawingList().size(), 1);
        const auto *text = static_cast<const TextObj *>(chart->drawingList().first());
        QCOMPARE(text->text, QStringLiteral("突破"));
        QCOMPARE(text->color, QColor(Qt::red));
        QCOMPARE(text->fontSize, 12);
        QCOMPARE(text->time, c->key(20));
        QCOMPARE(updated.count(), 1);
        const ScriptedPrompts::Call ask = prompts.calls(ScriptedPrompts::TextCall).first();
        QCOMPARE(ask.title, QStringLiteral("添加文本"));
        QCOMPARE(ask.text, QStringLiteral("输入文本:"));
        QCOMPARE(ask.initial, QString());

        // Cancelled or empty: nothing is made, and the mode ends all the same.
        prompts.queueTextCancel();
        prompts.queueText(QString());
        // The first round meets the cancel, the second the empty answer, in the order they were
        // queued.
        for (int i = 0; i < 2; ++i) {
            chart->setDrawTool(DrawText);
            click(chart, at);
            QCOMPARE(chart->currentDrawTool(), 0);
        }
        QCOMPARE(chart->drawingList().size(), 1);
        // Still the one signal from the successful text: an abandoned prompt must not trigger a
        // save.
        QCOMPARE(updated.count(), 1);
    }

    // The 添加文本 prompt opens on stock A; stock B's drawings may come
    // while it waits. A's text then joins nothing and nothing is saved.
    void aTextPromptOutlivedByAReloadAddsNothing_data()
    {
        QTest::addColumn<QString>("reloadTo"); // B's drawing; empty: no reload
        QTest::newRow("reload to a text") << "text";
        QTest::newRow("reload to a line") << "hline";
        QTest::newRow("no reload: the text joins A's drawings") << "";
    }
    // Handling the click is interrupted by the prompt, and the drawing list may be replaced before
    // it resumes. The code after the prompt must therefore notice that the drawings it started
    // from are gone.
    void aTextPromptOutlivedByAReloadAddsNothing()
    {
        QFETCH(QString, reloadTo);
        KChartWidget *chart = c->get();
        const QJsonArray mine{trendJson(c->key(5), 10, c->key(25), 12)};
        // The row without a reload also fills this array through the else branch, but never loads
        // it.
        QJsonArray theirs;
        if (reloadTo == "text")
            theirs.append(QJsonObject{{"type", "text"}, {"time", c->key(30)}, {"price", 4.0}, {"text", "B"}});
        else
            theirs.append(QJsonObject{{"type", "hline"}, {"price", 4.0}});
        chart->loadDrawings(mine);
        // Created after the first load, so it counts only what the click and the prompt cause.
        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        SteppingPrompts prompts({ScriptedPrompts::ConfirmCall, ScriptedPrompts::TextCall, ScriptedPrompts::ColorCall});
        prompts.queueText(QStringLiteral("突破"));
        // The callback stands for the reload during the wait. It captures by reference, which
        // works because the chart and the array both outlive the click.
        if (!reloadTo.isEmpty())
            prompts.meanwhile = [&] { chart->loadDrawings(theirs); };

        chart->setDrawTool(DrawText);
        click(chart, QPoint(chart->indexToX(20), 180));
        QCOMPARE(prompts.calls(ScriptedPrompts::TextCall).size(), 1);
        QCOMPARE(chart->currentDrawTool(), 0);
        if (!reloadTo.isEmpty()) {
            // Exactly one drawing, of B's type. In the row where B itself holds a text, the size
            // check is what would reveal A's text being appended.
            QCOMPARE(chart->drawingsToJson().size(), 1);
            QCOMPARE(chart->drawingsToJson().at(0).toObject()["type"].toString(), reloadTo);
            QCOMPARE(updated.count(), 0);
            return;
        }
        QCOMPARE(chart->drawingList().size(), 2);
        QCOMPARE(chart->drawingsToJson().at(0).toObject()["type"].toString(), QStringLiteral("trend"));
        const auto *text = static_cast<const TextObj *>(chart->drawingList().at(1));
        QCOMPARE(text->text, QStringLiteral("突破"));
        QCOMPARE(text->time, c->key(20));
        QCOMPARE(updated.count(), 1);
    }

    // loadDrawings replaces the whole list, drops a half-placed object, ends the tool mode and
    // sends no drawingsUpdated, since loaded drawings need no saving back.
    void loadDrawingsSkipsUnknownTypes()
    {
        KChartWidget *chart = c->get();
        chart->loadDrawings(QJsonArray{trendJson(c->key(1), 5, c->key(2), 6), trendJson(c->key(3), 5, c->key(4), 6)});
        chart->setDrawTool(DrawTrendLine);
        press(chart, QPoint(chart->indexToX(10), 200)); // half placed
        QVERIFY(chart->pendingDrawingObject());

        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        const QJsonObject trend = trendJson(c->key(5), 8, c->key(9), 12);
        // Four entries, one survivor: an unknown type, a number and a string are passed over
        // without stopping the load, so the valid segment behind them still arrives.
        chart->loadDrawings(QJsonArray{QJsonObject{{"type", "circle"}, {"time1", c->key(5)}}, 42, "trend", trend});
        QCOMPARE(chart->drawingList().size(), 1);
        QCOMPARE(chart->drawingList().first()->type(), int(DrawTrendLine));
        QVERIFY(!chart->pendingDrawingObject());
        QCOMPARE(chart->currentDrawTool(), 0);
        QCOMPARE(updated.count(), 0);
        // The button was still down when the load came. The late release must not finish the
        // dropped segment and add a second drawing.
        release(chart, QPoint(chart->indexToX(10), 200));
        QCOMPARE(chart->drawingList().size(), 1);

        // Saved back in the same order and form.
        const QJsonObject second{{"type", "hline"}, {"price", 7.5}, {"color", "#ff0000"}, {"width", 2},
                                 {"style", 1},      {"locked", true}};
        chart->loadDrawings(QJsonArray{trend, second});
        const QJsonArray saved = chart->drawingsToJson();
        QCOMPARE(saved.size(), 2);
        QCOMPARE(saved.at(0).toObject().value("type").toString(), QStringLiteral("trend"));
        // Comparing with the object's own toJson ties the saved form to it, while the following
        // lines check that the loaded price and lock survived the round trip.
        QCOMPARE(saved.at(1).toObject(), chart->drawingList().at(1)->toJson());
        QCOMPARE(saved.at(1).toObject().value("price").toDouble(), 7.5);
        QVERIFY(saved.at(1).toObject().value("locked").toBool());
    }

    // The style is normalised before it is stored: widths are held between 1 and 10, and an
    // invalid colour becomes white. The signal carries the corrected values.
    void lastDrawStyle()
    {
        KChartWidget *chart = c->get();
        QSignalSpy changed(chart, &KChartWidget::lastDrawStyleChanged);
        chart->setLastDrawStyle(Qt::green, 0, Qt::DashLine);
        QCOMPARE(chart->lastDrawStyleWidth(), 1);
        // Repeating the call changes nothing, so the count stays at 1. The comparison has to use
        // the corrected width 1, not the 0 passed in, or this would count as a change.
        chart->setLastDrawStyle(Qt::green, 0, Qt::DashLine);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).value<QColor>(), QColor(Qt::green));
        QCOMPARE(changed.first().at(1).toInt(), 1);
        QCOMPARE(changed.first().at(2).value<Qt::PenStyle>(), Qt::DashLine);

        chart->setLastDrawStyle(QColor(), 11, Qt::DashLine);
        QCOMPARE(chart->lastDrawStyleColor(), QColor(Qt::white));
        QCOMPARE(chart->lastDrawStyleWidth(), 10);
        QCOMPARE(changed.count(), 2);

        // New segments take it.
        chart->setDrawTool(DrawTrendLine);
        click(chart, QPoint(chart->indexToX(10), 200));
        const DrawObject *line = chart->drawingList().first();
        QCOMPARE(line->color, QColor(Qt::white));
        QCOMPARE(line->width, 10);
        QCOMPARE(line->penStyle, int(Qt::DashLine));
    }

    // A press on the body of a segment selects it, and a move shifts both ends together. The
    // change is signalled once, on release, so a drag does not cause a save for every mouse move.
    void draggingASegmentMovesItAndSavesOnRelease()
    {
        KChartWidget *chart = c->get();
        chart->loadDrawings(QJsonArray{trendJson(c->key(10), 5, c->key(30), 15)});
        const int start = chart->startIndex();
        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        QSignalSpy view(chart, &KChartWidget::viewChanged);
        // Bar 20 at price 10 is the midpoint of a segment from (10, 5) to (30, 15), far from both
        // ends, so the press takes the whole line and not one end.
        const QPoint grab = c->at(20, 10);
        const QPoint drop(chart->indexToX(25), grab.y() - 40);
        // On the linear scale 40 pixels are worth the same price difference at any height, so one
        // delta applies to both ends.
        const double dPrice = chart->yToPrice(drop.y()) - chart->yToPrice(grab.y());

        press(chart, grab);
        QVERIFY(chart->drawingList().first()->selected);
        move(chart, drop, Qt::LeftButton);
        QCOMPARE(updated.count(), 0);
        release(chart, drop);

        QCOMPARE(updated.count(), 1);
        QCOMPARE(view.count(), 0); // no pan
        QCOMPARE(chart->startIndex(), start);
        const DrawObject *line = chart->drawingList().first();
        QVERIFY(line->selected);
        // Grabbed at bar 20 and dropped at bar 25, the ends move five bars: 10 to 15 and 30 to 35.
        QCOMPARE(anchorOf(line, 1).time, c->key(15));
        QCOMPARE(anchorOf(line, 2).time, c->key(35));
        QVERIFY(qFuzzyCompare(anchorOf(line, 1).price, 5 + dPrice));
        QVERIFY(qFuzzyCompare(anchorOf(line, 2).price, 15 + dPrice));
    }

    // Older bars that land during a drag (a load asked for before it) leave
    // the moved object on the bars under the mouse.
    void olderBarsDuringADragLeaveItOnTheBarsUnderTheMouse_data()
    {
        QTest::addColumn<int>("older");
        QTest::newRow("20 older bars arrive") << 20;
        QTest::newRow("the same bars again") << 0;
    }
    // Bar indexes shift when older bars are put in front, so a drag that remembered its start as
    // an index would jump by the number of new bars. The row with 0 covers a bar update that
    // shifts nothing.
    void olderBarsDuringADragLeaveItOnTheBarsUnderTheMouse()
    {
        QFETCH(int, older);
        KChartWidget *chart = c->get();
        const KLineList all = DrawFixtures::spanBars(70, 0.5, 20.0);
        // The chart starts with the last 50 of the 70 bars, so chart index 10 is all.at(30) and
        // index 30 is all.at(50).
        chart->setBars(all.mid(20));
        const qint64 key10 = all.at(30).timeKey;
        chart->loadDrawings(QJsonArray{trendJson(key10, 5, all.at(50).timeKey, 15)});
        const QPoint grab = c->at(20, 10);
        press(chart, grab);
        move(chart, QPoint(chart->indexToX(25), grab.y()), Qt::LeftButton);
        chart->setBars(all.mid(20 - older)); // the same bars stay in view
        // After the update the target index is 27 + older. That is all.at(47) in both rows, so the
        // expectations below need no case split.
        move(chart, QPoint(chart->indexToX(27 + older), grab.y()), Qt::LeftButton);
        release(chart, QPoint(chart->indexToX(27 + older), grab.y()));
        const DrawObject *line = chart->drawingList().first();
        // From bar 20 to bar 27 is a move of seven bars. The ends go from 10 to 17 and from 30 to
        // 37, and the offset of 20 turns these into positions in the full list.
        QCOMPARE(anchorOf(line, 1).time, all.at(20 + 17).timeKey);
        QCOMPARE(anchorOf(line, 2).time, all.at(20 + 37).timeKey);
    }

    // A press on an end moves that end only. With Ctrl it takes the price of the other end, here
    // 15, whatever row the mouse is on.
    void draggingASegmentEndWithCtrlKeepsItLevel()
    {
        KChartWidget *chart = c->get();
        chart->loadDrawings(QJsonArray{trendJson(c->key(10), 5, c->key(30), 15)});
        const QPoint to(chart->indexToX(5), 150);
        press(chart, c->at(10, 5));
        move(chart, to, Qt::LeftButton, Qt::ControlModifier);
        // Released without the modifier: the level price set by the last move must hold and not be
        // worked out again from row 150.
        release(chart, to);
        const DrawObject *line = chart->drawingList().first();
        QCOMPARE(anchorOf(line, 1).time, c->key(5));
        QCOMPARE(anchorOf(line, 1).price, 15.0);
        QCOMPARE(anchorOf(line, 2).time, c->key(30));

        // Without Ctrl the end goes where the mouse is.
        press(chart, c->at(30, 15));
        move(chart, QPoint(chart->indexToX(40), 100), Qt::LeftButton);
        release(chart, QPoint(chart->indexToX(40), 100));
        QCOMPARE(anchorOf(line, 2).time, c->key(40));
        QCOMPARE(anchorOf(line, 2).price, chart->yToPrice(100));
    }

    // A horizontal line follows the mouse row straight from the press, with no need to select it
    // first. A locked line can still be selected but keeps its price.
    void horizontalLinesAreMovedDirectlyUnlessLocked()
    {
        KChartWidget *chart = c->get();
        const QJsonObject hline{{"type", "hline"}, {"price", 10.0}};
        QJsonObject locked = hline;
        locked.insert("price", 14.0);
        locked.insert("locked", true);
        chart->loadDrawings(QJsonArray{hline, locked});
        const auto *free = static_cast<const HLineObj *>(chart->drawingList().at(0));
        const auto *fixed = static_cast<const HLineObj *>(chart->drawingList().at(1));

        drag(chart, QPoint(300, c->y(10.0)), QPoint(320, 120));
        QCOMPARE(free->price, chart->yToPrice(120));
        drag(chart, QPoint(300, c->y(14.0)), QPoint(320, 300));
        QCOMPARE(fixed->price, 14.0);
        QVERIFY(fixed->selected);
        // Pressing the locked line without Ctrl moved the selection away from the line dragged
        // before.
        QVERIFY(!free->selected);
    }

    // The two level segments lie at prices 5 and 15 over bars 5 to 15, so bar 30 at price 10
    // counts as empty chart.
    void selectionWithAndWithoutCtrl()
    {
        KChartWidget *chart = c->get();
        chart->loadDrawings(QJsonArray{trendJson(c->key(5), 5, c->key(15), 5), trendJson(c->key(5), 15, c->key(15), 15)});
        DrawObject *low = chart->drawingList().at(0);
        DrawObject *high = chart->drawingList().at(1);
        click(chart, c->at(10, 5));
        click(chart, c->at(10, 15), Qt::ControlModifier);
        QVERIFY(low->selected && high->selected);
        // With several objects selected this returns the lower segment, the first in the list,
        // although the other was clicked last.
        QCOMPARE(chart->selectedDrawing(), low);
        // A press on a selected object keeps the others selected.
        click(chart, c->at(10, 15));
        QVERIFY(low->selected && high->selected);
        // A press on empty chart with Ctrl keeps them; without Ctrl clears them.
        click(chart, c->at(30, 10), Qt::ControlModifier);
        QVERIFY(low->selected && high->selected);
        click(chart, c->at(30, 10));
        QVERIFY(!low->selected && !high->selected);
        QCOMPARE(chart->selectedDrawing(), nullptr);
        click(chart, c->at(10, 15));
        QVERIFY(!low->selected && high->selected);

        // ... and starts a pan.
        chart->setViewRange(20, 20);
        press(chart, c->at(30, 10));
        QVERIFY(!high->selected);
        move(chart, c->at(30, 10) + QPoint(80, 0), Qt::LeftButton);
        QCOMPARE(chart->startIndex(), 18);
        release(chart, c->at(30, 10));
    }

    // Later drawings lie on top. The two segments overlap from bar 10 to 25, where the hit test
    // returns the later one; at bar 7 only the earlier one can be hit.
    void menuHelpersActOnTheTopmostObject()
    {
        KChartWidget *chart = c->get();
        chart->loadDrawings(QJsonArray{trendJson(c->key(5), 10, c->key(25), 10), trendJson(c->key(10), 10, c->key(30), 10)});
        DrawObject *bottom = chart->drawingList().at(0);
        DrawObject *top = chart->drawingList().at(1);
        QCOMPARE(chart->drawingAt(c->at(20, 10)), top);
        QCOMPARE(chart->drawingAt(c->at(7, 10)), bottom);
        QCOMPARE(chart->drawingAt(QPoint(400, 30)), nullptr);

        QSignalSpy updated(chart, &KChartWidget::drawingsUpdated);
        chart->setDrawingLocked(top, true);
        QVERIFY(top->locked);
        QCOMPARE(updated.count(), 1);
        // The lock blocks dragging, not deletion: the object was locked just above and is still
        // removed.
        QVERIFY(chart->deleteDrawing(top));
        QCOMPARE(updated.count(), 2);
        QCOMPARE(chart->drawingList().size(), 1);
        QCOMPARE(chart->drawingAt(c->at(20, 10)), bottom);
        // An object no longer in the list gives false and no signal, so the count stays at 2.
        QVERIFY(!chart->deleteDrawing(top)); // gone already
        QCOMPARE(updated.count(), 2);
    }

    void targetLevelsWidenThePriceRange()
    {
        // Bars up to 20: a three-point target from 10 to 20 raises the top to its D3.
        KChartWidget *chart = c->get();
        // The baseline: without drawings the top of the scale is the highest high, which shows
        // that the rise below comes from the target alone.
        QCOMPARE(chart->priceTop(), 20.0);
        chart->loadDrawings(QJsonArray{QJsonObject{{"type", "threepoint"}, {"time1", c->key(20)}, {"price1", 10.0},
                                                   {"time2", c->key(25)}, {"price2", 20.0}, {"time3", c->key(30)},
                                                   {"price3", 15.0}}});
        // Scaled by 100 and rounded to compare two decimals, so 3268 stands for a top of 32.68.
        QCOMPARE(qRound(chart->priceTop() * 100), 3268);

        // A two-wave callback from 20 to 10 lowers the bottom to 6.24.
        DrawFixtures::Chart narrow(50, 9.0, 21.0);
        narrow.get()->loadDrawings(QJsonArray{QJsonObject{{"type", "twowave"}, {"time1", narrow.key(20)},
                                                          {"price1", 20.0}, {"time2", narrow.key(25)},
                                                          {"price2", 10.0}, {"time3", narrow.key(30)},
                                                          {"price3", 15.0}}});
        QCOMPARE(qRound(narrow.get()->priceBottom() * 100), 624);
    }

    void drawingsAndTheObjectBeingPlacedArePainted()
    {
        KChartWidget *chart = c->get();
        const int y = c->y(10.0);
        // The candles cross this row too, so their lit pixels are counted first and the test looks
        // only at the increase.
        const int plain = DrawFixtures::litInRow(chart->grab().toImage(), y, 10, 739);
        chart->loadDrawings(QJsonArray{QJsonObject{{"type", "hline"}, {"price", 10.0}}});
        QVERIFY(DrawFixtures::litInRow(chart->grab().toImage(), y, 10, 739) > plain + 300);

        // A segment being placed is drawn too.
        const int y2 = c->y(15.0);
        const int before = DrawFixtures::litInRow(chart->grab().toImage(), y2, 10, 739);
        chart->setDrawTool(DrawTrendLine);
        press(chart, QPoint(chart->indexToX(5), y2));
        // From bar 5 to bar 45 is 40 slots, about 584 pixels, so a gain of more than 300 leaves
        // room for columns that were lit before.
        move(chart, QPoint(chart->indexToX(45), y2), Qt::LeftButton);
        QVERIFY(DrawFixtures::litInRow(chart->grab().toImage(), y2, 10, 739) > before + 300);
        release(chart, QPoint(chart->indexToX(45), y2));
    }

private:
    // Empty between runs: it is valid only from init to cleanup, and objects taken from the chart
    // must not be used after that.
    std::unique_ptr<DrawFixtures::Chart> c;
};
KELVANE_TEST(DrawingPlacementTest)

#include "tst_drawingplacement.moc"
