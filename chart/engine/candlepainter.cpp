#include "candlepainter.h"

#include "chartoverlaygeometry.h"
#include "chartscale.h"
#include "overlaypainter.h"
#include "pixelfill.h"

#include <QBrush>
#include <QPainter>
#include <QPointF>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

QPen candlePen(const QColor &color, int width = 1)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The colour mark a bar is drawn in: that of the last record marking it,
// unless that record's colour is invalid.
struct MarkStyle
{
    bool on = false;
    QColor color;
    int width = 1;

    bool operator==(const MarkStyle &o) const
    {
        return on == o.on && (!on || (width == o.width && color == o.color));
    }
};

MarkStyle markAt(const QVector<BarColorMark> &marks, int i)
{
    MarkStyle style;
    bool marked = false;
    for (const BarColorMark &mark : marks) {
        if (i < mark.marks.size() && mark.marks.at(i) != 0) {
            style.color = mark.marks.at(i) > 0 ? mark.colorPositive : mark.colorNegative;
            style.width = std::max(1, mark.penWidth);
            marked = true;
        }
    }
    style.on = marked && style.color.isValid();
    return style;
}

int signAt(const QVector<int> &v, int i)
{
    return i < v.size() ? (v.at(i) > 0) - (v.at(i) < 0) : 0;
}

// Bars whose records carry the same signs get the same mark.
bool sameSigns(const QVector<BarColorMark> &marks, int a, int b)
{
    for (const BarColorMark &mark : marks) {
        if (signAt(mark.marks, a) != signAt(mark.marks, b))
            return false;
    }
    return true;
}

// Pen and brush of the candle being drawn, set only when they change, so a
// run of candles of one colour costs one state change.
class CandleInk
{
public:
    CandleInk(QPainter &p, const CandleColors &colors)
        : m_p(p)
        , m_upPen(candlePen(colors.up))
        , m_downPen(candlePen(colors.down))
        , m_dojiPen(candlePen(colors.doji))
        , m_upBrush(colors.upFilled ? QBrush(colors.upFill) : QBrush(Qt::NoBrush))
        , m_downBrush(colors.down)
    {
    }

    void rising() { use(Rising, m_upPen, m_upBrush); }
    void falling() { use(Falling, m_downPen, m_downBrush); }
    void doji() { use(Doji, m_dojiPen, QBrush(Qt::NoBrush)); }
    // The painter's pen and brush were changed behind this ink's back.
    void reset() { m_kind = None; }
    void marked(const MarkStyle &mark)
    {
        if (m_kind == Marked && m_mark == mark)
            return;
        m_mark = mark;
        m_kind = Marked;
        m_p.setPen(candlePen(mark.color, mark.width));
        m_p.setBrush(mark.color);
    }

private:
    enum Kind { None, Rising, Falling, Doji, Marked };

    void use(Kind kind, const QPen &pen, const QBrush &brush)
    {
        if (m_kind == kind)
            return;
        m_kind = kind;
        m_p.setPen(pen);
        m_p.setBrush(brush);
    }

    QPainter &m_p;
    Kind m_kind = None;
    MarkStyle m_mark;
    const QPen m_upPen;
    const QPen m_downPen;
    const QPen m_dojiPen;
    const QBrush m_upBrush;
    const QBrush m_downBrush;
};

// Filled rectangles of one colour after another, filled per run of a colour
// (written into the image where PixelFill can): the same pixels in the same
// order as one fillRect each, for a fraction of the painter's set-up per
// rectangle.
class RectBatch
{
public:
    RectBatch(QPainter &p, CandleInk &ink)
        : m_ink(ink)
        , m_fill(p)
    {
    }
    void fill(const QRect &r, const QColor &color) { rectsIn(color).append(r); }
    // The rectangles still to fill, to append those of one colour to.
    QVector<QRect> &rectsIn(const QColor &color)
    {
        if (color != m_color)
            flush();
        m_color = color;
        return m_rects;
    }
    void flush()
    {
        if (m_rects.isEmpty())
            return;
        m_fill.fill(m_rects, m_color);
        m_rects.clear();
        if (!m_fill.direct())
            m_ink.reset();
    }

private:
    CandleInk &m_ink;
    PixelFill m_fill;
    QColor m_color;
    QVector<QRect> m_rects;
};

// A sum in double of four floats overflows nowhere: it is finite exactly
// when each of them is.
bool finitePrices(const ChartShow::KLineData &bar)
{
    return std::isfinite(double(bar.open) + bar.high + bar.low + bar.close);
}

// One candle to draw: one bar, or the bars of one pixel column that share a
// colour mark.
struct Candle
{
    int x = 0;
    MarkStyle mark;
    float open = 0;  // of the first bar
    float close = 0; // of the last bar
    float high = 0;
    float low = 0;
    float bodyHigh = 0; // the highest and lowest body edge of its bars
    float bodyLow = 0;
    int bars = 0;

    void start(const ChartShow::KLineData &bar, int column, const MarkStyle &style)
    {
        x = column;
        mark = style;
        open = bar.open;
        close = bar.close;
        high = bar.high;
        low = bar.low;
        bodyHigh = std::max(bar.open, bar.close);
        bodyLow = std::min(bar.open, bar.close);
        bars = 1;
    }
    // Adds the bars from .. end - 1 of the candle's column that have the
    // sign of its bars (under a single record; any, without one), in one
    // tight loop; returns the first that has not.
    int addRun(const ChartShow::KLineData *all, int from, int end, const QVector<int> *single, int sign);
};

int Candle::addRun(const ChartShow::KLineData *all, int from, int end, const QVector<int> *single, int sign)
{
    float c = close, h = high, l = low, top = bodyHigh, bottom = bodyLow;
    int count = bars, i = from;
    const int *signs = single ? single->constData() : nullptr;
    const int signed_ = single ? single->size() : 0;
    for (; i < end; ++i) {
        const ChartShow::KLineData &bar = all[i];
        if (!finitePrices(bar))
            continue;
        if (signs && (i < signed_ ? (signs[i] > 0) - (signs[i] < 0) : 0) != sign)
            break;
        c = bar.close;
        h = std::max(h, bar.high);
        l = std::min(l, bar.low);
        top = std::max(top, std::max(bar.open, bar.close));
        bottom = std::min(bottom, std::min(bar.open, bar.close));
        ++count;
    }
    close = c;
    high = h;
    low = l;
    bodyHigh = top;
    bodyLow = bottom;
    bars = count;
    return i;
}

// A marked candle in an opaque ink and a pen wider than a pixel goes through
// the painter's general stroker, several times the cost of the candle's
// pixels. Filled as the rectangles of those pixels instead, it looks the same.
bool fillWideMark(RectBatch &batch, const Candle &c, double x, double yHigh, double yLow, double bodyTop,
                  double bodyBottom, int halfBody)
{
    if (halfBody == 0 && bodyTop == bodyBottom)
        return false; // the outline of a point
    if (c.bars > 1 && yHigh == yLow)
        return false; // a line without length has a cap of its own
    QVector<QRect> &rects = batch.rectsIn(c.mark.color);
    if (c.bars > 1) {
        appendUprightLine(rects, x, yHigh, yLow, c.mark.width);
    } else {
        if (yHigh < bodyTop)
            appendUprightLine(rects, x, yHigh, bodyTop, c.mark.width);
        if (yLow > bodyBottom)
            appendUprightLine(rects, x, bodyBottom, yLow, c.mark.width);
    }
    appendOutlinedRect(rects, QRectF(x - halfBody, bodyTop, 2 * halfBody, bodyBottom - bodyTop), c.mark.width);
    return true;
}

// The inks of a candle drawn with a one-pixel pen: outline and wicks, and the
// body's inside (invalid when hollow).
struct ThinInk
{
    QColor pen;
    QColor body;
};

ThinInk thinInkOf(const Candle &c, const CandleColors &colors)
{
    if (c.mark.on)
        return {c.mark.color, c.mark.color};
    const int trend = priceTrend(c.open, c.close);
    if (trend > 0)
        return {colors.up, colors.upFilled ? colors.upFill : QColor()};
    if (trend == 0)
        return {colors.doji, QColor()};
    return {colors.down, colors.down};
}

// A one-pixel pen draws a line from y1 to y2 (y1 < y2) down rows
// floor(y1) .. floor(y2) of its column, and a rectangle's outline along rows
// floor(top) and floor(bottom) and its side columns; the brush shows on the
// columns and rows between. Thousands of candles a frame stroked one by one
// cost several times these fills, which cover exactly those pixels in opaque
// inks. False (nothing drawn) where the pixels are not known this way.
// A body on two rows is one of those: there the outline's bottom edge
// covers a part of its row that depends on where it lies within it.
bool fillThinCandle(RectBatch &batch, const Candle &c, const ThinInk &ink, int x, double yHigh, double yLow,
                    double bodyTop, double bodyBottom, int halfBody)
{
    if (ink.pen.alpha() != 255 || (ink.body.isValid() && ink.body.alpha() != 255))
        return false;
    if (c.bars > 1 && !(yHigh < yLow))
        return false; // a line without length is placed by rounding
    const int top = int(std::floor(bodyTop)), bottom = int(std::floor(bodyBottom));
    if (bottom == top + 1)
        return false;
    const int left = x - halfBody, right = x + halfBody;
    QVector<QRect> &pen = batch.rectsIn(ink.pen);
    if (c.bars > 1) {
        pen.append(QRect(QPoint(x, int(std::floor(yHigh))), QPoint(x, int(std::floor(yLow)))));
    } else {
        if (yHigh < bodyTop)
            pen.append(QRect(QPoint(x, int(std::floor(yHigh))), QPoint(x, top)));
        if (yLow > bodyBottom)
            pen.append(QRect(QPoint(x, bottom), QPoint(x, int(std::floor(yLow)))));
    }
    if (bottom - top < 2 || (ink.body.isValid() && ink.body == ink.pen)) {
        pen.append(QRect(QPoint(left, top), QPoint(right, bottom)));
        return true;
    }
    pen.append(QRect(QPoint(left, top), QPoint(right, top)));
    pen.append(QRect(QPoint(left, bottom), QPoint(right, bottom)));
    pen.append(QRect(QPoint(left, top + 1), QPoint(left, bottom - 1)));
    pen.append(QRect(QPoint(right, top + 1), QPoint(right, bottom - 1)));
    if (ink.body.isValid() && right - left > 1)
        batch.fill(QRect(QPoint(left + 1, top + 1), QPoint(right - 1, bottom - 1)), ink.body);
    return true;
}

// Rows of the candles' prices. On a log axis the prices of one frame repeat
// (a random walk in cents crosses the same prices again and again), so each
// price's logarithm is kept in a small table for the frame, keyed by the
// price's bits: the same rows as priceToY, without a logarithm for most.
class CandleRows
{
public:
    explicit CandleRows(const PriceAxisMap &ys)
        : m_ys(ys)
    {
        if (ys.logScale())
            m_slots.assign(Slots, Slot{});
    }
    // The row of a finite price, clamped as the painter takes it.
    double y(float price)
    {
        if (m_slots.empty())
            return clampPixel(m_ys.priceToY(price));
        quint32 bits;
        std::memcpy(&bits, &price, sizeof bits);
        Slot &slot = m_slots[(bits ^ (bits >> 13)) & (Slots - 1)];
        if (slot.bits != bits) {
            slot.bits = bits;
            slot.ln = PriceAxisMap::lnOf(price);
        }
        return clampPixel(m_ys.lnToY(slot.ln));
    }

private:
    static constexpr quint32 Slots = 4096;
    struct Slot
    {
        quint32 bits = 0xffffffffu; // a NaN: no finite price has these bits
        double ln = 0;
    };
    const PriceAxisMap &m_ys;
    std::vector<Slot> m_slots;
};

void drawCandle(QPainter &p, CandleInk &ink, RectBatch &batch, const Candle &c, int halfBody, CandleRows &rows,
                bool fillWide, const CandleColors *fillThin)
{
    // Candles are not clipped: clamped rows keep far-off prices within what
    // the painter handles without changing what shows.
    const double x = c.x;
    const double yHigh = rows.y(c.high);
    const double yLow = rows.y(c.low);
    const double bodyTop = rows.y(c.bodyHigh);
    const double bodyBottom = rows.y(c.bodyLow);
    if (fillWide && c.mark.on && c.mark.width > 1 && c.mark.color.alpha() == 255
        && fillWideMark(batch, c, x, yHigh, yLow, bodyTop, bodyBottom, halfBody))
        return;
    if (fillThin && (!c.mark.on || c.mark.width == 1)
        && fillThinCandle(batch, c, thinInkOf(c, *fillThin), c.x, yHigh, yLow, bodyTop, bodyBottom, halfBody))
        return;
    batch.flush();

    // Rising candles are hollow unless filled; a doji is outlined only.
    if (c.mark.on)
        ink.marked(c.mark);
    else if (priceTrend(c.open, c.close) > 0)
        ink.rising();
    else if (priceTrend(c.open, c.close) == 0)
        ink.doji();
    else
        ink.falling();
    if (c.bars > 1) {
        // Bars drawn one over another cover their column from the highest
        // high to the lowest low, hollow bodies included.
        p.drawLine(QPointF(x, yHigh), QPointF(x, yLow));
    } else {
        if (yHigh < bodyTop)
            p.drawLine(QPointF(x, yHigh), QPointF(x, bodyTop));
        if (yLow > bodyBottom)
            p.drawLine(QPointF(x, bodyBottom), QPointF(x, yLow));
    }
    p.drawRect(QRectF(x - halfBody, bodyTop, 2 * halfBody, bodyBottom - bodyTop));
}


} // namespace

void drawCandles(QPainter &p, const KLineList &bars, int first, int end, const ChartXMap &xs,
                 const PriceAxisMap &ys, int halfBody, const CandleColors &colors,
                 const QVector<BarColorMark> &marks, bool mergeColumns, bool fillPixels)
{
    first = std::max(0, first);
    end = std::min(end, bars.size());
    CandleInk ink(p, colors);
    const bool anyMarks = !marks.isEmpty();
    // Filled pixels match the stroker's only without antialiasing and with
    // whole-pixel offsets.
    const bool pixelExact = fillPixels && paintsWholePixels(p);
    const bool fillWide = anyMarks && pixelExact;
    const CandleColors *fillThin = pixelExact ? &colors : nullptr;
    CandleRows rows(ys);
    RectBatch batch(p, ink);
    // Slots of a pixel or more give every bar a column of its own, so the
    // merge below only joins bars when they are narrower than a pixel.
    Candle c;
    bool pending = false;
    // The columns are found from the map a column at a time on dense frames,
    // and a bar's mark is looked up only where some record's sign changes,
    // so each bar costs a few compares.
    const BarColumns columns(xs, first, end, mergeColumns);
    int signsAt = -1; // the bar whose signs `mark` was built from
    // One record, the usual case: a bar's signs are one value.
    const QVector<int> *single = marks.size() == 1 ? &marks.front().marks : nullptr;
    int singleSign = 0;
    MarkStyle mark;
    for (const BarColumns::Column &col : columns.columns()) {
        for (int i = col.first; i < col.end; ++i) {
            const ChartShow::KLineData &bar = bars.at(i);
            if (!finitePrices(bar))
                continue;
            // A bar with the signs of the bar before it has its mark, which
            // is that of the candle it went into.
            bool newMark = false;
            if (anyMarks) {
                if (single) {
                    const int sign = signAt(*single, i);
                    newMark = signsAt < 0 || sign != singleSign;
                    singleSign = sign;
                } else {
                    newMark = signsAt < 0 || !sameSigns(marks, signsAt, i);
                }
            }
            if (newMark) {
                mark = markAt(marks, i);
                signsAt = i;
            }
            if (pending && mergeColumns && col.x == c.x && (!newMark || mark == c.mark)) {
                c.addRun(bars.constData(), i, i + 1, nullptr, 0);
            } else {
                if (pending)
                    drawCandle(p, ink, batch, c, halfBody, rows, fillWide, fillThin);
                c.start(bar, col.x, mark);
                pending = true;
            }
            if (mergeColumns && (single || !anyMarks))
                i = c.addRun(bars.constData(), i + 1, col.end, single, singleSign) - 1;
        }
    }
    if (pending)
        drawCandle(p, ink, batch, c, halfBody, rows, fillWide, fillThin);
    batch.flush();
    p.setBrush(Qt::NoBrush);
}
