#pragma once

#include <QVector>

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QPen>
#include <QPoint>
#include <QString>

class KChartWidget;
class QPainter;

// Kind of a drawn object; also the chart's drawing mode while the user places
// one (0: no drawing mode).
enum DrawType {
    DrawNone = 0,
    DrawTrendLine = 1,
    DrawHLine = 2,
    DrawVLine = 3,
    DrawText = 4,
    DrawRect = 5,
    DrawCallbackLine = 6,
    DrawThreePointTarget = 7,
    DrawTwoWaveCallback = 8,
    DrawReboundLine = 9,
    DrawChannelLine = 10,
    DrawDoubleLine = 11,
};

// What a mouse point touches on an object: nothing, the body, or one of its
// anchor points. setHandlePoint takes the same numbers.
enum DrawHandle {
    HandleNone = 0,
    HandleBody = 1,
    HandlePoint1 = 2,
    HandlePoint2 = 3,
    HandlePoint3 = 4,
};

// A hand-drawn object on the main chart.
//
// Every anchor point is a bar time key plus a price, never a pixel, so a
// drawing stays on its bars when the chart scrolls, zooms, changes its scale
// or is reloaded. A point is set when its time key is greater than 0; an
// object whose required points are not all set draws nothing and is never
// hit. Pixels come from the chart's maps on every paint and hit test.
//
// The chart owns its objects and passes itself to every operation that needs
// it; an object keeps no pointer to the chart. Operations that move points by
// bars do nothing without a chart. A locked object ignores every move and
// point change; beginDrag still copies the origins.
//
// The chart writes the public fields directly while the user places or edits
// an object. GUI thread only.
class DrawObject
{
public:
    virtual ~DrawObject();

    virtual int type() const = 0;
    virtual void draw(QPainter *painter, const KChartWidget *chart) const = 0;
    // "type" plus the class's keys; the selection and the drag origins are
    // never written.
    virtual QJsonObject toJson() const = 0;
    // Reads the keys toJson writes. A missing time key falls back to the
    // older bar index key ("idx1".. or "idx") through the chart when one is
    // given; otherwise it keeps its value. Prices are always read (missing: 0);
    // a point whose price is not finite is unset. Colour, pen and lock only
    // when present; width and pen style clamped as for a new drawing.
    virtual void fromJson(const QJsonObject &json, const KChartWidget *chart) = 0;
    // pos in widget pixels.
    virtual bool hitTest(const QPoint &pos, const KChartWidget *chart) const = 0;
    // A DrawHandle; here HandleBody when hitTest holds, else HandleNone.
    virtual int hitHandle(const QPoint &pos, const KChartWidget *chart) const;

    // Each anchor moves dIndex bars on from its bar and by dPrice.
    virtual void moveBy(int dIndex, double dPrice, const KChartWidget *chart);
    // Handle 2, 3 or 4 sets the first, second or third point.
    virtual void setHandlePoint(int handle, qint64 time, double price);
    // Copies every anchor into its origin; the drag operations start there.
    virtual void beginDrag();
    // Each anchor becomes its origin moved dIndex bars and by dPrice ...
    virtual void dragMove(int dIndex, double dPrice, const KChartWidget *chart);
    // ... or, on the logarithmic scale, its origin price times ratio.
    virtual void dragMoveLog(int dIndex, double ratio, const KChartWidget *chart);
    // Not used by the chart; reports no range (-1, -1).
    virtual void anchorRange(int *first, int *last) const;

    // The pen of the object's own lines: yellow and one pixel wider while
    // selected. A style outside Qt's pen styles draws solid.
    QPen linePen() const;

    // The looks every drawing keeps, new or read back: widths 1..10, a pen
    // style outside Qt's (NoPen..CustomDashLine) becomes a solid line.
    static constexpr int MinWidth = 1;
    static constexpr int MaxWidth = 10;
    static int checkedWidth(int width);
    static int checkedPenStyle(int style);
    // A colour that cannot be read is white, as the edit dialogs take it: an
    // invalid one would draw black, unseen on the dark charts.
    static QColor checkedColor(const QColor &color);

    bool selected = false; // never saved
    QColor color = Qt::white;
    int penStyle = Qt::SolidLine; // a Qt::PenStyle value
    int width = 1;
    bool locked = false;

    static bool isSet(qint64 time) { return time > 0; }

protected:
    DrawObject() = default;
    DrawObject(const DrawObject &) = default;
    DrawObject &operator=(const DrawObject &) = default;

    // One anchor point and its drag origin, as the common rules see it. The
    // n-th anchor (from 0) is handle n + 2 and is saved under "time<n+1>",
    // "price<n+1>" (older files: "idx<n+1>").
    struct AnchorRef
    {
        qint64 *time;
        double *price;
        qint64 *originTime;
        double *originPrice;
    };
    static constexpr int MaxAnchors = 3;
    // The anchors the common movement and JSON rules act on, in point order;
    // returns how many were written to out. None here.
    virtual int anchorRefs(AnchorRef *out);

    // Pixel position of a point: x of its bar's slot, y of its price.
    static QPoint pixelAt(const KChartWidget *chart, qint64 time, double price);
    // Pixel positions of the anchors, in point order; empty unless every
    // anchor is set and a chart is given.
    QVector<QPoint> anchorPixels(const KChartWidget *chart) const;
    // The pen's tolerance around the polyline through the anchors.
    bool hitAnchorPolyline(const QPoint &pos, const KChartWidget *chart) const;
    // A point handle within radius (Manhattan) of pos, else the body when
    // hitTest says so; nothing while an anchor is unset.
    int hitAnchorHandle(const QPoint &pos, const KChartWidget *chart, int radius = 10) const;
    // Filled yellow disc of radius 4 on each given point.
    static void drawHandle(QPainter *painter, const QPoint &at);

    // Which pen keys a class uses in its JSON.
    enum PenKeys { PlainPenKeys, LinePenKeys }; // "width"/"style" or "lineWidth"/"penStyle"
    void writeAnchors(QJsonObject &json) const;
    // {"type": typeName} with the anchors and the look: the whole JSON of a
    // class that has no keys of its own.
    QJsonObject anchoredJson(const QString &typeName, PenKeys keys) const;
    void readAnchors(const QJsonObject &json, const KChartWidget *chart);
    void writeLook(QJsonObject &json, PenKeys keys) const; // colour, pen and lock
    // Width and pen style are checked as a new drawing's are.
    void readLook(const QJsonObject &json, PenKeys keys);
    // A time key from key, else from the older index key through the chart.
    static void readTime(const QJsonObject &json, const QString &key, const QString &indexKey,
                         const KChartWidget *chart, qint64 *time);
    static void writeTime(QJsonObject &json, const QString &key, qint64 time);
    // A stored time key; one that is no number of 64-bit range reads as 0 (unset).
    static qint64 timeKeyFrom(const QJsonValue &value);
    // A point read with a price that is not finite has no place: it is unset.
    static void unsetIfNoPrice(qint64 *time, double *price);
    // The time key of the bar dIndex bars after the bar of time.
    static qint64 shiftTime(const KChartWidget *chart, qint64 time, int dIndex);
};
