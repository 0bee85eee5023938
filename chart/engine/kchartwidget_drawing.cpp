// The hand-drawn objects on KChartWidget: the drawing mode, placing objects
// point by point, snapping to candle highs and lows, selecting and dragging,
// the last drawing style, and saving and loading the set as JSON.

#include "kchartwidget.h"

#include "channellineobj.h"
#include "drawgeometry.h"
#include "drawobject.h"
#include "drawobjectfactory.h"
#include "hlineobj.h"
#include "prompts.h"
#include "textobj.h"
#include "threepointtargetobj.h"
#include "trendlineobj.h"
#include "twowavecallbackobj.h"
#include "vlineobj.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

#include <cmath>
#include <cstdlib>

namespace {

// Sets anchor point n (1 to 3) of an object that keeps its points as anchors.
void setPoint(DrawObject *object, int n, qint64 time, double price)
{
    // The arithmetic needs the handle ids of points 1 to 3 to be consecutive: n = 3 becomes
    // HandlePoint1 + 2.
    object->setHandlePoint(HandlePoint1 + n - 1, time, price);
}

// The casts in the overload below select this template, because an exact pointer type beats a
// conversion to the base class. A plain DrawObject pointer goes to the overload instead.
template <typename Obj>
bool secondPointMoved(const Obj *o)
{
    // Times are compared exactly and prices with a tolerance, so a move within one bar counts
    // through its price alone.
    return o->time2 != o->time1 || std::abs(o->price2 - o->price1) > 0.000001;
}

// Whether point 2 of a three-point object has left point 1.
bool secondPointMoved(const DrawObject *object)
{
    // Each cast relies on type() naming the object's real class. A type without a case here
    // reports no movement, so a drag could not advance its placing stage in releasePending.
    switch (object->type()) {
    case DrawThreePointTarget: return secondPointMoved(static_cast<const ThreePointTargetObj *>(object));
    case DrawTwoWaveCallback: return secondPointMoved(static_cast<const TwoWaveCallbackObj *>(object));
    case DrawChannelLine: return secondPointMoved(static_cast<const ChannelLineObj *>(object));
    default: return false;
    }
}

// These types stay pending after the mouse button is released. The list has to match the cases of
// secondPointMoved and the staged case in pressWithDrawTool.
bool placedByThreePoints(int type)
{
    return type == DrawThreePointTarget || type == DrawTwoWaveCallback || type == DrawChannelLine;
}

} // namespace

// --- Mode and style ---------------------------------------------------------------

bool KChartWidget::hasLevelLadder() const
{
    // Looking at finished objects is enough, since a ladder is placed by a single press and is not
    // held in pendingDrawing.
    for (const DrawObject *object : drawings) {
        if (object->type() == DrawDoubleLine)
            return true;
    }
    return false;
}

void KChartWidget::setDrawTool(int type)
{
    if (type == DrawDoubleLine && hasLevelLadder()) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("每张图表只能绘制一张筑基图，请先删除旧的筑基图。"));
        return;
    }
    // Type 0 passes this check as well as the one above, so finishDrawing can still leave the mode
    // after appending the object that fills the list, the 1000th.
    if (type != 0 && drawings.size() >= MaxDrawings) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("这张图表的画线已有 %1 个，达到上限，请先删除不用的画线。")
                                        .arg(drawings.size()));
        return;
    }
    // A half-placed object would otherwise stay on the chart with no way to
    // finish it: the new mode starts its stages afresh.
    discardPending();
    // From here the mode is accepted; both refusals above return before any state is touched, so a
    // half-placed object survives them.
    drawTool = type;
    pendingStage = 0;
    if (type == 0) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    setCursor(Qt::CrossCursor);
    // Read before the two fields are cleared, so the followers are told only when the crosshair
    // was naming a bar.
    const bool told = crosshairOn && crosshairIndex >= 0;
    crosshairOn = false;
    crosshairIndex = -1;
    update();
    // The box, the axis and the panes would go on naming the bar.
    if (told)
        emit crosshairChanged(QPointF(-1, 0), -1);
}

void KChartWidget::setLastDrawStyle(const QColor &color, int width, int penStyle)
{
    const QColor c = color.isValid() ? color : QColor(Qt::white);
    const int w = DrawObject::checkedWidth(width);
    const int style = DrawObject::checkedPenStyle(penStyle);
    // The checked values are compared, so an input that checks to the current style emits nothing.
    // The fields are stored before the signal, so a slot that reads them back gets the new style.
    const bool changed = c != lastDrawColor || w != lastDrawWidth || style != lastDrawPenStyle;
    lastDrawColor = c;
    lastDrawWidth = w;
    lastDrawPenStyle = style;
    if (changed)
        emit lastDrawStyleChanged(c, w, Qt::PenStyle(style));
}

// The caller receives ownership and has to pass the object on to drawings or pendingDrawing. The
// type must be one that createDrawObject can build.
DrawObject *KChartWidget::newStyledObject(int type) const
{
    DrawObject *object = createDrawObject(type).release();
    Q_ASSERT(object);
    object->color = lastDrawColor;
    object->width = lastDrawWidth;
    object->penStyle = lastDrawPenStyle;
    return object;
}

// --- Snapping -----------------------------------------------------------------------

void KChartWidget::updateSnapPoint(const QPoint &pos)
{
    // Cleared first so that each early return leaves snapping off. The other snap fields keep old
    // values then and mean something only while snapActive is true.
    snapActive = false;
    const int n = shownBars.size();
    if (n == 0)
        return;
    const int i = xToIndex(pos.x());
    if (i < 0 || i >= n)
        return;
    const ChartShow::KLineData &bar = shownBars.at(i);
    const int x = indexToX(i);
    // The high is tried first, so it wins when both ends of a short candle are within reach. Only
    // the bar under the mouse is tried, not its neighbours.
    for (double price : {double(bar.high), double(bar.low)}) {
        const int yPrice = toPixel(priceToY(price));
        // The distance is the sum of both offsets and must stay below the radius. With a radius of
        // 8, a mouse 4 pixels across and 3 down (7) snaps, while 4 and 4 (8) does not.
        if (std::abs(pos.x() - x) + std::abs(pos.y() - yPrice) < snapRadius) {
            snapActive = true;
            snapIndex = i;
            snapPrice = price;
            snapX = x;
            snapY = yPrice;
            return;
        }
    }
}

// This reads the state left by the last updateSnapPoint, so that has to have run for the same
// mouse position. A snap replaces both the time and the price.
KChartWidget::DrawPoint KChartWidget::drawPointAt(int mouseIndex, double mousePrice) const
{
    if (snapActive)
        return {indexToTime(snapIndex), snapPrice};
    return {indexToTime(mouseIndex), mousePrice};
}

// --- Placing ------------------------------------------------------------------------

void KChartWidget::discardPending()
{
    // Deleting null does nothing, so this may be called with no object pending.
    delete pendingDrawing;
    pendingDrawing = nullptr;
}

// The object must not be the one already pending, which is deleted before the pointer is stored.
void KChartWidget::replacePending(DrawObject *object)
{
    discardPending();
    pendingDrawing = object;
}

void KChartWidget::finishDrawing(DrawObject *object)
{
    // The pending pointer has to be dropped before setDrawTool runs: that call discards whatever
    // is pending and would otherwise delete the object just put in the list. Objects placed by one
    // press come here without having been pending.
    if (object == pendingDrawing)
        pendingDrawing = nullptr;
    drawings.append(object);
    setDrawTool(0);
    // Emitted after the append and the return to mode 0, so a listener that reads the drawings
    // finds the new one among them.
    emit drawingsUpdated();
    update();
}

// Handles a press in drawing mode. One-click objects are finished at once, two-point objects
// become pending until the release, and three-point objects collect a point per stage in
// pendingStage.
void KChartWidget::pressWithDrawTool(int index, double price)
{
    const DrawPoint at = drawPointAt(index, price);
    switch (drawTool) {
    case DrawTrendLine:
    case DrawRect: {
        DrawObject *object = newStyledObject(drawTool);
        // Both points start at the press. pendingFollows then moves point 2 with the mouse, and
        // releasePending completes the object.
        setPoint(object, 1, at.time, at.price);
        setPoint(object, 2, at.time, at.price);
        replacePending(object);
        update();
        return;
    }
    case DrawHLine: {
        auto *line = static_cast<HLineObj *>(newStyledObject(DrawHLine));
        line->price = at.price;
        finishDrawing(line);
        return;
    }
    case DrawVLine: {
        auto *line = static_cast<VLineObj *>(newStyledObject(DrawVLine));
        line->time = at.time;
        finishDrawing(line);
        return;
    }
    case DrawText: {
        // The prompt runs an event loop: the chart may go, and another
        // stock's drawings may come, meanwhile. The text then belongs to
        // none of them.
        QPointer<KChartWidget> self(this);
        // Taken before the prompt opens, like the position in at, so the text lands where the user
        // clicked even if the mouse has moved since.
        const int generation = drawingsGeneration;
        QString text;
        const bool given = Prompts::instance().getText(QWidget::window(), QStringLiteral("添加文本"),
                                                       QStringLiteral("输入文本:"), &text)
            && !text.isEmpty();
        // The widget was destroyed during the prompt, so no member may be touched from here on.
        if (!self)
            return;
        if (given && generation != drawingsGeneration) {
            qInfo().noquote() << QStringLiteral("添加文本：输入期间图表已换了绘图，未添加");
        } else if (given) {
            auto *label = new TextObj;
            label->time = at.time;
            label->price = at.price;
            label->text = text;
            label->color = lastDrawColor;
            // Appended directly and not through finishDrawing, because the mode is left below for
            // a cancelled or dropped text too.
            drawings.append(label);
            emit drawingsUpdated();
        }
        setDrawTool(0);
        update();
        return;
    }
    case DrawCallbackLine:
    case DrawReboundLine: {
        // A further press leaves a pending rebound line as it is, whereas a pending callback line
        // is replaced by a new one.
        if (drawTool == DrawReboundLine && pendingDrawing) {
            update();
            return;
        }
        DrawObject *object = createDrawObject(drawTool).release();
        // These two kinds have fixed colours and do not take the last drawing style.
        object->color = drawTool == DrawCallbackLine ? QColor(0, 255, 255) : QColor(255, 0, 255);
        setPoint(object, 1, at.time, at.price);
        setPoint(object, 2, at.time, at.price);
        replacePending(object);
        update();
        return;
    }
    case DrawThreePointTarget:
    case DrawTwoWaveCallback:
    case DrawChannelLine: {
        // Stage 1 means point 1 is fixed and stage 2 that point 2 is fixed as well; the press in
        // stage 2 fixes point 3 and finishes. Of the three kinds only the channel takes the last
        // drawing style.
        if (!pendingDrawing) {
            DrawObject *object = drawTool == DrawChannelLine ? newStyledObject(drawTool)
                                                              : createDrawObject(drawTool).release();
            if (drawTool == DrawThreePointTarget)
                object->color = QColor(255, 0, 255);
            else if (drawTool == DrawTwoWaveCallback)
                object->color = QColor(0, 191, 255);
            // All three points get the first position, so the object has defined coordinates for
            // painting before the later points are chosen.
            for (int n = 1; n <= 3; ++n)
                setPoint(object, n, at.time, at.price);
            pendingDrawing = object;
            pendingStage = 1;
        } else if (pendingStage == 1) {
            setPoint(pendingDrawing, 2, at.time, at.price);
            pendingStage = 2;
        } else if (pendingStage == 2) {
            setPoint(pendingDrawing, 3, at.time, at.price);
            finishDrawing(pendingDrawing);
            return;
        }
        update();
        return;
    }
    case DrawDoubleLine: {
        // The ladder has a fixed look and needs only point 1, so one press completes it.
        DrawObject *ladder = createDrawObject(DrawDoubleLine).release();
        ladder->color = QColor(QStringLiteral("#55aaff"));
        ladder->penStyle = Qt::DotLine;
        setPoint(ladder, 1, at.time, at.price);
        finishDrawing(ladder);
        return;
    }
    default:
        update();
        return;
    }
}

// Moves the points not yet fixed along with the mouse. It needs a pending object, as the pointer
// is used unchecked.
void KChartWidget::pendingFollows(int index, double price, bool ctrl)
{
    const DrawPoint at = drawPointAt(index, price);
    switch (pendingDrawing->type()) {
    case DrawTrendLine: {
        auto *line = static_cast<TrendLineObj *>(pendingDrawing);
        line->time2 = at.time;
        // Ctrl keeps the segment level, unless the point snapped to a candle.
        line->price2 = (!snapActive && ctrl) ? line->price1 : at.price;
        break;
    }
    case DrawRect:
    case DrawCallbackLine:
    case DrawReboundLine:
        setPoint(pendingDrawing, 2, at.time, at.price);
        break;
    case DrawThreePointTarget:
    case DrawTwoWaveCallback:
        // In stage 1 points 2 and 3 move together, so point 3 lies on point 2 until that is fixed.
        // In stage 2 only point 3 moves.
        if (pendingStage == 1)
            setPoint(pendingDrawing, 2, at.time, at.price);
        if (pendingStage == 1 || pendingStage == 2)
            setPoint(pendingDrawing, 3, at.time, at.price);
        break;
    case DrawChannelLine: {
        auto *channel = static_cast<ChannelLineObj *>(pendingDrawing);
        if (pendingStage == 1) {
            // A channel of width 0 until the third point is placed.
            setPoint(channel, 2, at.time, at.price);
            setPoint(channel, 3, channel->time1, channel->price1);
        } else if (pendingStage == 2) {
            setPoint(channel, 3, at.time, at.price);
        }
        break;
    }
    default:
        break;
    }
    update();
}

bool KChartWidget::releasePending()
{
    // A first click without movement stays in stage 1, and the next press then sets point 2. So
    // these objects take either three clicks or one drag and a click. A pending object is required
    // here.
    if (placedByThreePoints(pendingDrawing->type())) {
        // A drag from the first click has set point 2; the next click sets point 3.
        if (pendingStage == 1 && secondPointMoved(pendingDrawing))
            pendingStage = 2;
        return true;
    }
    // Two-point objects are complete once the button is released. The pointer is passed by value,
    // so it stays usable after finishDrawing clears the member.
    finishDrawing(pendingDrawing);
    return false;
}

// --- Selecting and dragging -------------------------------------------------------------

void KChartWidget::startDrag(DrawObject *object, int handle, int index, double price)
{
    // The press position is kept because dragFollows passes on the whole offset since the press,
    // not the step since the last mouse move. beginDrag has to come before the first of those
    // moves.
    dragObject = object;
    dragHandle = handle;
    dragPressIndex = index;
    dragPressPrice = price;
    object->beginDrag();
    update();
}

bool KChartWidget::pressOnDrawings(const QPoint &pos, int index, double price, bool ctrl)
{
    // Objects already selected get the first chance, so their handles win
    // over an object below.
    for (DrawObject *object : qAsConst(drawings)) {
        if (!object->selected)
            continue;
        const int handle = object->hitHandle(pos, this);
        if (handle > 0) {
            startDrag(object, handle, index, price);
            return true;
        }
    }
    // Searched from first to last, so where unselected objects overlap the one drawn earliest is
    // taken.
    for (DrawObject *object : qAsConst(drawings)) {
        const int handle = object->hitHandle(pos, this);
        if (handle < 1)
            continue;
        object->selected = true;
        // With Ctrl the object joins the existing selection. Even then just this one is dragged,
        // as dragObject holds a single pointer.
        if (!ctrl) {
            for (DrawObject *other : qAsConst(drawings)) {
                if (other != object)
                    other->selected = false;
            }
        }
        startDrag(object, handle, index, price);
        return true;
    }
    // A plain press beside all objects clears the selection, and repaints only if there was one.
    // With Ctrl the selection stays.
    if (!ctrl) {
        bool anySelected = false;
        for (DrawObject *object : qAsConst(drawings)) {
            anySelected = anySelected || object->selected;
            object->selected = false;
        }
        if (anySelected)
            update();
    }
    return false;
}

void KChartWidget::dragFollows(int index, double price, bool ctrl)
{
    DrawObject *object = dragObject;
    // The body handle moves the whole object; other handles move a single point.
    if (dragHandle == HandleBody) {
        const int barIndex = snapActive ? snapIndex : index;
        const double toPrice = snapActive ? snapPrice : price;
        // The offset runs from the pressed bar to the snapped one if there is a snap: pressed on
        // bar 100 and snapped to 103 gives 3.
        const int dIndex = barIndex - dragPressIndex;
        if (object->type() == DrawHLine) {
            // The lock is tested here because the field is written directly, without going through
            // a method of the object. A horizontal line takes the target price itself, not an
            // offset.
            if (!object->locked)
                static_cast<HLineObj *>(object)->price = toPrice;
        } else if (object->type() == DrawVLine) {
            if (!object->locked)
                static_cast<VLineObj *>(object)->time = indexToTime(barIndex);
        } else if (scaleMode == 1) {
            // Equal distances on a log axis are equal ratios, so the move is passed as a factor:
            // from 10 to 12 it is 1.2, where the linear branch passes 2. A press price of 0 would
            // divide by zero and gives the neutral factor 1.
            object->dragMoveLog(dIndex, dragPressPrice == 0 ? 1.0 : toPrice / dragPressPrice, this);
        } else {
            object->dragMove(dIndex, toPrice - dragPressPrice, this);
        }
    } else {
        DrawPoint at = drawPointAt(index, price);
        if (!snapActive && ctrl && object->type() == DrawTrendLine) {
            // Ctrl keeps the segment level: the moved end takes the other's price.
            const auto *line = static_cast<const TrendLineObj *>(object);
            if (dragHandle == HandlePoint1)
                at.price = line->price2;
            else if (dragHandle == HandlePoint2)
                at.price = line->price1;
        }
        object->setHandlePoint(dragHandle, at.time, at.price);
    }
    update();
}

// --- Helpers for the menus ----------------------------------------------------------------

DrawObject *KChartWidget::drawingAt(const QPoint &pos) const
{
    for (int i = drawings.size() - 1; i >= 0; --i) {
        if (drawings.at(i)->hitHandle(pos, this) != HandleNone)
            return drawings.at(i);
    }
    return nullptr;
}

DrawObject *KChartWidget::selectedDrawing() const
{
    for (DrawObject *object : drawings) {
        if (object->selected)
            return object;
    }
    return nullptr;
}

bool KChartWidget::deleteDrawing(DrawObject *object)
{
    // The search compares addresses only, so a pointer not in the list is turned away without
    // being dereferenced.
    const int i = drawings.indexOf(object);
    if (i < 0)
        return false;
    drawings.removeAt(i);
    // Raised before the object is freed and before the signal, so a slot already sees the new
    // generation.
    ++drawingsGeneration;
    // A drag still pointing at the object would have the next mouse move write into freed memory.
    if (dragObject == object) {
        dragObject = nullptr;
        dragHandle = 0;
    }
    delete object;
    update();
    emit drawingsUpdated();
    return true;
}

void KChartWidget::setDrawingLocked(DrawObject *object, bool on)
{
    // The list is checked before the pointer is used, so an object that is not on this chart is
    // ignored without a signal.
    if (!drawings.contains(object))
        return;
    object->locked = on;
    update();
    emit drawingsUpdated();
}

void KChartWidget::drawingEdited()
{
    update();
    emit drawingsUpdated();
}

// --- Storage -------------------------------------------------------------------------------

QJsonArray KChartWidget::drawingsToJson() const
{
    QJsonArray array;
    // Only finished objects are written; one still being placed is left out.
    for (const DrawObject *object : drawings)
        array.append(object->toJson());
    return array;
}

void KChartWidget::loadDrawings(const QJsonArray &array)
{
    // The mode is left only when an object was half placed; a tool chosen but not yet used stays
    // active. pendingStage may keep its old value, since the first press of a three-point object
    // sets it to 1.
    if (pendingDrawing) {
        discardPending();
        drawTool = 0;
        setCursor(Qt::ArrowCursor);
    }
    deleteDrawings();
    // Raised even for an empty array, which is how the text prompt in pressWithDrawTool notices
    // that the set was replaced while it was open.
    ++drawingsGeneration;
    // The number of elements is not checked against MaxDrawings here, so keeping to it is up to
    // the caller.
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            continue;
        std::unique_ptr<DrawObject> object = drawObjectFromJson(value.toObject(), this);
        // A stored text without characters shows nothing and takes no click:
        // it could never be selected, edited or deleted.
        const auto *label = dynamic_cast<const TextObj *>(object.get());
        // The object can be null, and the cast above then yields null too. Ownership passes to the
        // list only on append; a skipped object is freed by its unique_ptr.
        if (object && !(label && label->text.isEmpty()))
            drawings.append(object.release());
    }
    update();
}
