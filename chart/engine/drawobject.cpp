/*
 * Implements the movement, hit testing, JSON and pen rules that drawings share. A subclass exposes
 * its points through anchorRefs, and the common code then reads or writes the subclass's own
 * fields through those pointers, so a class that returns 0 anchors gets no common movement or
 * anchor keys. A drag is beginDrag once, then dragMove or dragMoveLog with offsets measured from
 * that start. Painting and hit tests both go through anchorPixels, which turns bar times and
 * prices into pixels afresh on each call.
 */
#include "drawobject.h"

#include "drawgeometry.h"
#include "kchartwidget.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>

DrawObject::~DrawObject() = default;

int DrawObject::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    return hitTest(pos, chart) ? HandleBody : HandleNone;
}

int DrawObject::anchorRefs(AnchorRef *)
{
    return 0;
}

// Works from the current position, so repeated calls add up, unlike dragMove, which restarts from
// the origins.
void DrawObject::moveBy(int dIndex, double dPrice, const KChartWidget *chart)
{
    if (locked || !chart)
        return;
    AnchorRef refs[MaxAnchors];
    const int n = anchorRefs(refs);
    for (int i = 0; i < n; ++i) {
        // An unset point stays unset: moving it would place it at random.
        if (!isSet(*refs[i].time))
            continue;
        *refs[i].time = shiftTime(chart, *refs[i].time, dIndex);
        *refs[i].price += dPrice;
    }
}

void DrawObject::setHandlePoint(int handle, qint64 time, double price)
{
    if (locked)
        return;
    AnchorRef refs[MaxAnchors];
    const int n = anchorRefs(refs);
    // HandlePoint1 is 2, so handle 3 gives index 1; HandleNone and HandleBody give negative
    // indices and are ignored. There is no isSet test, so this can also place a point that was
    // unset.
    const int i = handle - HandlePoint1;
    if (i < 0 || i >= n)
        return;
    *refs[i].time = time;
    *refs[i].price = price;
}

void DrawObject::beginDrag()
{
    AnchorRef refs[MaxAnchors];
    const int n = anchorRefs(refs);
    for (int i = 0; i < n; ++i) {
        *refs[i].originTime = *refs[i].time;
        *refs[i].originPrice = *refs[i].price;
    }
}

// The offsets are totals since beginDrag, not steps: calls with dIndex 3 and then 5 leave an
// anchor 5 bars from its origin, not 8. Rounding errors therefore don't pile up during a long
// drag.
void DrawObject::dragMove(int dIndex, double dPrice, const KChartWidget *chart)
{
    if (locked || !chart)
        return;
    AnchorRef refs[MaxAnchors];
    const int n = anchorRefs(refs);
    for (int i = 0; i < n; ++i) {
        // The origin is tested rather than the current time because the new position is computed
        // from it; without a beginDrag that copied a set point, the anchor stays put.
        if (!isSet(*refs[i].originTime))
            continue;
        *refs[i].time = shiftTime(chart, *refs[i].originTime, dIndex);
        *refs[i].price = *refs[i].originPrice + dPrice;
    }
}

// Equal distances on a logarithmic scale are equal price ratios, so one factor keeps the drawing's
// shape: with ratio 1.1, origins of 100 and 200 become 110 and 220.
void DrawObject::dragMoveLog(int dIndex, double ratio, const KChartWidget *chart)
{
    if (locked || !chart)
        return;
    AnchorRef refs[MaxAnchors];
    const int n = anchorRefs(refs);
    for (int i = 0; i < n; ++i) {
        if (!isSet(*refs[i].originTime))
            continue;
        *refs[i].time = shiftTime(chart, *refs[i].originTime, dIndex);
        *refs[i].price = *refs[i].originPrice * ratio;
    }
}

void DrawObject::anchorRange(int *first, int *last) const
{
    if (first)
        *first = -1;
    if (last)
        *last = -1;
}

int DrawObject::checkedWidth(int width)
{
    return std::clamp(width, MinWidth, MaxWidth);
}

QColor DrawObject::checkedColor(const QColor &color)
{
    return color.isValid() ? color : QColor(Qt::white);
}

int DrawObject::checkedPenStyle(int style)
{
    return style >= Qt::NoPen && style <= Qt::CustomDashLine ? style : int(Qt::SolidLine);
}

QPen DrawObject::linePen() const
{
    // The public width can be written without checkedWidth, so a negative value is raised to 0
    // here; Qt draws a pen of width 0 one pixel wide.
    const int w = std::max(0, width);
    return QPen(selected ? QColor(Qt::yellow) : color, selected ? w + 1 : w, Qt::PenStyle(checkedPenStyle(penStyle)));
}

// Uses chart without a test, so callers must have ruled out null.
QPoint DrawObject::pixelAt(const KChartWidget *chart, qint64 time, double price)
{
    return QPoint(chart->timeToX(time), toPixel(chart->priceToY(price)));
}

QVector<QPoint> DrawObject::anchorPixels(const KChartWidget *chart) const
{
    QVector<QPoint> points;
    if (!chart)
        return points;
    AnchorRef refs[MaxAnchors];
    // anchorRefs only hands out pointers; nothing is written through them here.
    const int n = const_cast<DrawObject *>(this)->anchorRefs(refs);
    for (int i = 0; i < n; ++i) {
        // One unset anchor empties the whole list, so a half-placed object has neither a line nor
        // handles to hit.
        if (!isSet(*refs[i].time))
            return {};
        points.append(pixelAt(chart, *refs[i].time, *refs[i].price));
    }
    return points;
}

bool DrawObject::hitAnchorPolyline(const QPoint &pos, const KChartWidget *chart) const
{
    const QVector<QPoint> points = anchorPixels(chart);
    // For width 2 the tolerance is 6 pixels, and a distance of exactly 6 is a miss. With fewer
    // than two points the loop doesn't run and the result is false.
    const double tolerance = lineTolerance(width);
    for (int i = 1; i < points.size(); ++i) {
        const QPoint &a = points.at(i - 1);
        const QPoint &b = points.at(i);
        if (distanceToSegment(pos.x(), pos.y(), a.x(), a.y(), b.x(), b.y()) < tolerance)
            return true;
    }
    return false;
}

int DrawObject::hitAnchorHandle(const QPoint &pos, const KChartWidget *chart, int radius) const
{
    const QVector<QPoint> points = anchorPixels(chart);
    if (points.isEmpty())
        return HandleNone;
    // Points are tried before the body, because a point usually lies on the body too and would
    // otherwise never be grabbed. Where two points overlap, the earlier anchor wins.
    for (int i = 0; i < points.size(); ++i) {
        if (manhattanDistance(pos, points.at(i)) < radius)
            return HandlePoint1 + i;
    }
    return hitTest(pos, chart) ? HandleBody : HandleNone;
}

QJsonObject DrawObject::anchoredJson(const QString &typeName, PenKeys keys) const
{
    QJsonObject json{{QStringLiteral("type"), typeName}};
    writeAnchors(json);
    writeLook(json, keys);
    return json;
}

void DrawObject::drawHandle(QPainter *painter, const QPoint &at)
{
    // The pen and brush stay changed on the painter, so a caller must set its own again before
    // drawing more lines or shapes.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::yellow, Qt::SolidPattern));
    painter->drawEllipse(at, 4, 4);
}

qint64 DrawObject::shiftTime(const KChartWidget *chart, qint64 time, int dIndex)
{
    // The step is added to the bar index, not to the key, so it counts bars however far apart
    // their times are. The chart must not be null.
    return chart->indexToTime(chart->timeToIndex(time) + dIndex);
}

void DrawObject::writeTime(QJsonObject &json, const QString &key, qint64 time)
{
    json.insert(key, QJsonValue(time));
}

qint64 DrawObject::timeKeyFrom(const QJsonValue &value)
{
    const QVariant v = value.toVariant();
    if (v.userType() == QMetaType::Double) {
        // A fraction or a number beyond any key; too large for a 64-bit key is unset.
        const double d = v.toDouble();
        // The range is checked before the cast because converting a double beyond 64 bits is
        // undefined; 9.0e18 lies just below that limit of about 9.22e18. A fraction is cut off, so
        // 1234.9 reads as 1234.
        return std::isfinite(d) && std::abs(d) < 9.0e18 ? qint64(d) : 0;
    }
    return v.toLongLong();
}

void DrawObject::readTime(const QJsonObject &json, const QString &key, const QString &indexKey,
                          const KChartWidget *chart, qint64 *time)
{
    // A stored time key wins over the index key, even when it reads as 0. With neither present,
    // *time isn't touched.
    if (json.contains(key))
        *time = timeKeyFrom(json.value(key));
    else if (chart && json.contains(indexKey))
        *time = chart->indexToTime(json.value(indexKey).toInt());
}

void DrawObject::unsetIfNoPrice(qint64 *time, double *price)
{
    // Clearing the time is what makes isSet false; the price becomes 0 so that no NaN or infinity
    // reaches later arithmetic.
    if (!std::isfinite(*price)) {
        *time = 0;
        *price = 0;
    }
}

void DrawObject::writeAnchors(QJsonObject &json) const
{
    AnchorRef refs[MaxAnchors];
    const int n = const_cast<DrawObject *>(this)->anchorRefs(refs);
    for (int i = 0; i < n; ++i) {
        // Key numbers start at 1, so anchor 0 is saved as time1 and price1. Changing the order in
        // which a class lists its anchors would swap its stored points.
        const QString number = QString::number(i + 1);
        writeTime(json, QStringLiteral("time") + number, *refs[i].time);
        json.insert(QStringLiteral("price") + number, *refs[i].price);
    }
}

void DrawObject::readAnchors(const QJsonObject &json, const KChartWidget *chart)
{
    AnchorRef refs[MaxAnchors];
    const int n = anchorRefs(refs);
    for (int i = 0; i < n; ++i) {
        const QString number = QString::number(i + 1);
        readTime(json, QStringLiteral("time") + number, QStringLiteral("idx") + number, chart, refs[i].time);
        *refs[i].price = json.value(QStringLiteral("price") + number).toDouble();
        // Must follow both reads, since it judges the new price and may clear the time just read.
        unsetIfNoPrice(refs[i].time, refs[i].price);
    }
}

void DrawObject::writeLook(QJsonObject &json, PenKeys keys) const
{
    // QColor::name() gives #rrggbb without alpha, so a translucent colour reads back opaque.
    json.insert(QStringLiteral("color"), color.name());
    json.insert(keys == LinePenKeys ? QStringLiteral("lineWidth") : QStringLiteral("width"), width);
    json.insert(keys == LinePenKeys ? QStringLiteral("penStyle") : QStringLiteral("style"), penStyle);
    json.insert(QStringLiteral("locked"), locked);
}

// A key that is absent leaves its field as it was. A stored width of 50 becomes 10 and a width of
// 0 becomes 1. The keys argument must match the one given to writeLook, or width and style aren't
// found.
void DrawObject::readLook(const QJsonObject &json, PenKeys keys)
{
    const QString widthKey = keys == LinePenKeys ? QStringLiteral("lineWidth") : QStringLiteral("width");
    const QString styleKey = keys == LinePenKeys ? QStringLiteral("penStyle") : QStringLiteral("style");
    if (json.contains(QLatin1String("color")))
        color = checkedColor(QColor(json.value(QLatin1String("color")).toString()));
    // Stored looks pass the checks a new drawing's look passes.
    if (json.contains(widthKey))
        width = checkedWidth(json.value(widthKey).toInt());
    if (json.contains(styleKey))
        penStyle = checkedPenStyle(json.value(styleKey).toInt());
    if (json.contains(QLatin1String("locked")))
        locked = json.value(QLatin1String("locked")).toBool();
}
