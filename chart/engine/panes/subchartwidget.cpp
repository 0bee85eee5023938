/*
 * Shows one indicator below a chart: it holds the bars, the indicator's settings, its computed
 * series, the view window and the crosshair, and paints them. Setters that change what the
 * computation reads run recompute before asking for a repaint; the others only repaint or store. A
 * paint works out the visible range, builds the title, lays out the plot from the title's height,
 * and hands the frame to the drawing for the type id. Mouse moves and right clicks leave as
 * signals, while crosshair and view changes come in through setters and slots.
 */
#include "subchartwidget.h"

#include "chartscale.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

SubChartWidget::SubChartWidget(QWidget *parent)
    : QWidget(parent), leftMargin(scaledPx(this, 10)), rightMargin(scaledPx(this, 60))
{
    // Qt no longer clears the widget before a paint, so paintEvent has to fill the background
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumHeight(scaledPx(this, 20));
    // Without tracking, move events arrive only while a button is held, and the crosshair would
    // not follow a plain hover.
    setMouseTracking(true);
}

int SubChartWidget::leastHeight() const
{
    // The title, the gaps layOut leaves and two scale labels: a pane lower
    // than that shows bars too flat to see and labels cut.
    const QFontMetrics fm(paneFont());
    // The 10 matches layOut: 4 px around the title and 6 px above and below the plot. A font
    // height of 15 gives 15 + 10 + 2 * 16 = 57.
    return std::max(scaledPx(this, 20), fm.height() + 10 + 2 * (fm.height() + 1));
}

void SubChartWidget::setHoldsLabels(bool on)
{
    // Remembered so that changeEvent can measure again when the font changes; the plain minimum
    // does not depend on the font.
    holdsLabels = on;
    setMinimumHeight(on ? leastHeight() : scaledPx(this, 20));
}

void SubChartWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && holdsLabels)
        setMinimumHeight(leastHeight());
}

void SubChartWidget::setRightMargin(int margin)
{
    // Bounded before the comparison, so repeated requests below the minimum cause no repaint.
    margin = std::max(margin, scaledPx(this, 60));
    if (margin == rightMargin)
        return;
    rightMargin = margin;
    update();
}

SubChartWidget::~SubChartWidget() = default;

void SubChartWidget::recompute()
{
    series = recomputeIndicator(bars, floatShares, typeId, params);
}

void SubChartWidget::setBars(const QVector<ChartShow::KLineData> &newBars)
{
    bars = newBars;
    recompute();
    update();
}

void SubChartWidget::setFloatSharesSeries(const QVector<double> &shares)
{
    // Stored even when the current indicator does not read them, so that a later setIndicator
    // computes with the current shares.
    floatShares = shares;
    if (!indicatorReadsFloatShares(typeId))
        return;
    recompute();
    update();
}

void SubChartWidget::setIndicator(const QString &id, const QJsonObject &newParams, const QColor &newColor,
                                  int newWidth, int newPenStyle)
{
    // Only an empty id is replaced. An unknown one is kept, and paintEvent draws it as volume too.
    // Type and params must both be set before recompute, which reads them.
    typeId = id.isEmpty() ? QStringLiteral("vol") : id;
    params = newParams;
    color = newColor.isValid() ? newColor : QColor(Qt::cyan);
    penWidth = std::max(1, newWidth);
    penStyle = newPenStyle;
    recompute();
    update();
}

void SubChartWidget::setCandleColors(const QColor &up, const QColor &down, int filled, const QColor &upFill)
{
    // An invalid colour keeps the one already set, so a caller can change some colours and leave
    // others.
    if (up.isValid())
        upColor = up;
    if (down.isValid())
        downColor = down;
    if (upFill.isValid())
        upFillColor = upFill;
    upFilled = filled != 0;
    update();
}

void SubChartWidget::setThemeMode(int newTheme)
{
    if (newTheme == theme)
        return;
    theme = newTheme;
    update();
}

void SubChartWidget::setBackgroundColor(const QColor &newBackground)
{
    if (!newBackground.isValid() || newBackground == background)
        return;
    background = newBackground;
    // Both attributes follow the alpha, so returning to an opaque colour switches them off again.
    const bool translucent = background.alpha() < 255;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setAutoFillBackground(false);
    update();
}

void SubChartWidget::setIndexIntradayMode(bool on)
{
    if (on == indexIntraday)
        return;
    indexIntraday = on;
    update();
}

void SubChartWidget::setSubIndex(int index)
{
    // The number goes out with the context menu request to tell which pane was clicked.
    paneIndex = std::clamp(index, 1, 4);
}

void SubChartWidget::setCrosshairPos(int x, int y)
{
    crossX = x;
    crossY = y;
    crosshairOn = true;
    // With no bar index, subChartRange falls back to the last visible bar for the title, although
    // the crosshair lines are drawn.
    crosshairIndex = -1;
    update();
}

void SubChartWidget::setCrosshairX(int x)
{
    crossX = x;
    update();
}

void SubChartWidget::setCrosshairY(int y)
{
    crossY = y;
    update();
}

void SubChartWidget::onCrosshairChanged(QPointF pos, int mouseX)
{
    crossX = mouseX;
    // pos.x() carries a bar index, not a pixel; the pixel comes in mouseX. A negative index
    // switches the crosshair off. The old index may then stay, because subChartRange ignores it
    // while the crosshair is off.
    const int index = int(pos.x());
    crosshairOn = index >= 0;
    if (crosshairOn)
        crosshairIndex = index;
    update();
}

void SubChartWidget::onViewChanged(int start, int count)
{
    viewStart = start;
    viewCount = count;
    // -1 lifts the cut a previous onViewStateChanged made, so all bars count again.
    displaySize = -1;
    update();
}

void SubChartWidget::onViewStateChanged(int start, int count, int shownBars)
{
    viewStart = start;
    viewCount = count;
    displaySize = shownBars;
    update();
}

void SubChartWidget::hideSubchartCrosshair()
{
    // -1 lies above the plot, so drawCrosshair drops the horizontal line and value box but still
    // draws the vertical line.
    crossY = -1;
    update();
}

void SubChartWidget::mousePressEvent(QMouseEvent *event)
{
    // The owner may remove this pane from the menu it opens here: nothing of
    // the pane is touched after the signal.
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit indicatorContextMenuRequested(paneIndex, event->globalPos());
        return;
    }
    QWidget::mousePressEvent(event);
}

void SubChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Without slots in view there is no bar under the mouse.
    if (!crosshairOn || viewCount <= 0)
        return;
    const int x = event->pos().x();
    const int index = subChartIndexAtX(x, leftMargin, width() - leftMargin - rightMargin, viewStart, viewCount);
    if (index < 0)
        return;
    crossX = x;
    // A slot may delete this pane during either signal. The guarded pointer then turns null, and
    // no member may be touched after that. The pane's own crossY is not stored here, only sent
    // out.
    QPointer<SubChartWidget> self(this);
    emit subchartMouseMove(index, x);
    if (!self)
        return;
    emit crosshairYChanged(event->pos().y(), this);
    if (self)
        update();
}

SubChartRange SubChartWidget::currentRange() const
{
    return subChartRange(bars.size(), displaySize, viewStart, viewCount, crosshairOn, crosshairIndex);
}

QString SubChartWidget::titleText() const
{
    const SubChartRange r = currentRange();
    if (!r.valid)
        return QString();
    QString measured;
    QString text;
    for (const TitlePiece &piece : title(r.valueIndex, measured))
        text += piece.text;
    return text;
}

QFont SubChartWidget::paneFont() const
{
    // Measuring and painting both start from this font; a different size in either would put the
    // title and labels out of place.
    QFont f = font();
    f.setPointSizeF(scaledTextSize(this, 9));
    return f;
}

QRect SubChartWidget::plotRect() const
{
    const SubChartRange r = currentRange();
    QString measured;
    title(r.valid ? r.valueIndex : 0, measured);
    // layOut only measures, so it works without a painter. This must take the same title text and
    // font as paintEvent, or the rectangle would differ from the painted plot.
    Frame f{nullptr, r, SubChartPlot(), subChartColors(theme), paneFont(), 0, 0};
    layOut(f, measured);
    return f.plot.plot;
}

void SubChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The fill comes before the range check, so a pane without bars still shows its background.
    if (background.alpha() > 0)
        p.fillRect(rect(), background);
    const SubChartRange range = currentRange();
    if (!range.valid)
        return;

    // The widget's font, which the painter starts with, at the pane's size.
    Frame f{&p, range, SubChartPlot(), subChartColors(theme), paneFont(), 0, 0};
    p.setFont(f.font);
    QString measured;
    const QVector<TitlePiece> pieces = title(range.valueIndex, measured);
    if (!layOut(f, measured))
        return;

    if (typeId == QLatin1String("rsi"))
        drawRsi(f, pieces);
    else if (typeId == QLatin1String("main_force_control"))
        drawMainForce(f, pieces);
    else if (typeId == QLatin1String("mystery_fund"))
        drawMysteryFund(f, pieces);
    else if (typeId == QLatin1String("short_covering"))
        drawShortCovering(f, pieces);
    else if (typeId == QLatin1String("tdw_top_bottom"))
        drawTdw(f, pieces);
    else if (typeId == QLatin1String("macd"))
        drawMacd(f, pieces);
    else if (typeId == QLatin1String("chip_follow"))
        drawChipFollow(f, pieces);
    else
        drawVolume(f, pieces);
}

// --- Frame pieces shared by the drawings ---

bool SubChartWidget::layOut(Frame &f, const QString &measured) const
{
    const QFontMetrics fm(f.font);
    const QRect tight = fm.tightBoundingRect(measured);
    const int titleHeight = tight.height() + 4;
    // tight.top() is negative, counted up from the baseline, so this puts the glyph tops 2 px
    // below the pane's edge. With top -9, text height 11 and a 100 px pane, the baseline is 11 and
    // the plot starts at 18 with height 79, leaving 3 px below.
    f.titleBaseline = 2 - tight.top();
    const int plotWidth = width() - leftMargin - rightMargin;
    f.plot.plot = QRect(leftMargin, titleHeight + 3, plotWidth, std::max(1, height() - titleHeight - 6));
    f.plot.viewStart = viewStart;
    f.plot.viewCount = viewCount;
    f.plot.first = f.range.first;
    f.axisX = width() - rightMargin + 10;
    // A pane narrower than its margins has no plot to draw in.
    return plotWidth > 0;
}

void SubChartWidget::drawAxisLine(Frame &f) const
{
    f.painter->setPen(QPen(f.colors.grid, 1, Qt::DotLine));
    f.painter->drawLine(f.axisX, f.plot.plot.top(), f.axisX, f.plot.bottom());
}

void SubChartWidget::drawTitle(Frame &f, const QVector<TitlePiece> &pieces) const
{
    QPainter &p = *f.painter;
    const QFontMetrics fm(f.font);
    int x = 2;
    for (const TitlePiece &piece : pieces) {
        p.setPen(QPen(piece.color.isValid() ? piece.color : f.colors.text, 1, Qt::SolidLine));
        p.drawText(x, f.titleBaseline, piece.text);
        // Each piece starts where the previous one's advance ends, so differently coloured pieces
        // read as one line of text.
        x += fm.horizontalAdvance(piece.text);
    }
}

void SubChartWidget::drawLevel(Frame &f, int y, const QString &label) const
{
    QPainter &p = *f.painter;
    p.setPen(QPen(f.colors.grid, 1, Qt::DotLine));
    p.drawLine(leftMargin, y, f.axisX, y);
    if (label.isEmpty())
        return;
    p.setPen(QPen(f.colors.text, 1, Qt::SolidLine));
    // Text is placed by its baseline; half the ascent below the line centres the label on it.
    p.drawText(f.axisX + 5, y + QFontMetrics(f.font).ascent() / 2, label);
}

void SubChartWidget::drawZeroLabel(Frame &f, int y) const
{
    f.painter->setPen(QPen(f.colors.text, 1, Qt::SolidLine));
    f.painter->drawText(f.axisX + 5, y, QStringLiteral("0"));
}

QPen SubChartWidget::linePen(const QColor &c) const
{
    // Styles outside the five the dialogs offer would hide the line.
    const Qt::PenStyle style = penStyle >= 1 && penStyle <= 5 ? Qt::PenStyle(penStyle) : Qt::SolidLine;
    return QPen(c, penWidth, style, Qt::SquareCap, Qt::BevelJoin);
}

void SubChartWidget::drawLine(Frame &f, const Series &s, double lo, double hi, const QColor &c, bool breaking,
                              bool topAnchored) const
{
    QPainter &p = *f.painter;
    p.setPen(linePen(c));
    QPolygonF points;
    points.reserve(f.range.end - f.range.first);
    // Draws the run collected so far and starts a new one; a single point between two gaps leaves
    // no mark.
    const auto flush = [&] {
        if (points.size() >= 2)
            p.drawPolyline(points);
        points.clear();
    };
    for (int i = f.range.first; i < f.range.end; ++i) {
        const double v = seriesAt(s, i);
        if (!std::isfinite(v)) {
            // For 1, 2, NaN, 4, 5 a breaking line draws 1-2 and 4-5 apart; otherwise 2 is joined
            // straight to 4.
            if (breaking)
                flush();
            continue;
        }
        const int y = topAnchored ? f.plot.yDown(v, lo, hi) : f.plot.yUp(v, lo, hi);
        points.append(QPointF(f.plot.centreX(i), y));
    }
    // The last run, or the whole line when nothing broke it, is drawn only here.
    flush();
}

void SubChartWidget::drawBars(Frame &f, const Series &s, double lo, double hi, const QColor &c,
                              bool signedBars) const
{
    QPainter &p = *f.painter;
    // Bars grow from the zero line. When zero lies outside the scale, yUp bounds it to the plot's
    // edge and they grow from there.
    const int y0 = f.plot.yUp(0, lo, hi);
    for (int i = f.range.first; i < f.range.end; ++i) {
        const double v = seriesAt(s, i);
        if (!std::isfinite(v) || (!signedBars && v <= 0))
            continue;
        const int y = f.plot.yUp(v, lo, hi);
        int x = 0;
        int w = 0;
        f.plot.barBody(i, x, w);
        int h = std::abs(y - y0);
        // A signed bar keeps one pixel so that a value at zero still shows; an unsigned one may
        // shrink to nothing.
        if (signedBars)
            h = std::max(1, h);
        p.fillRect(x, std::min(y, y0), w, h, c);
    }
}

void SubChartWidget::drawCrosshair(Frame &f, double lo, double hi, bool narrowBox, bool boldBox,
                                   qint64 volumeDivisor) const
{
    if (!crosshairOn)
        return;
    QPainter &p = *f.painter;
    const SubChartPlot &plot = f.plot;
    p.setPen(QPen(f.colors.crosshair, 1, Qt::SolidLine));
    if (crossX >= leftMargin && crossX <= width() - rightMargin)
        p.drawLine(crossX, plot.plot.top(), crossX, plot.bottom());
    // Outside the plot's height there is no value to show, but the vertical line is already drawn.
    if (crossY < plot.plot.top() || crossY > plot.bottom())
        return;
    p.drawLine(leftMargin, crossY, f.axisX, crossY);

    const double value = plot.valueAtY(crossY, lo, hi);
    const QString text =
        volumeDivisor > 0 ? formatVolumeLabel(value, volumeDivisor) : QString::number(value, 'f', 2);
    QFont font = f.font;
    if (boldBox)
        font.setWeight(QFont::Bold);
    // The box holds its whole text, and moves left where the pane's edge
    // would cut the text.
    const int textWidth = QFontMetrics(font, this).horizontalAdvance(text);
    const int boxWidth = std::max(narrowBox ? 50 : 60, textWidth + 6);
    const int boxHeight = 18;
    // The 18 px box is centred on the line, then pushed inside the plot. In a plot lower than the
    // box the bottom edge wins and the box sticks out at the top.
    int y = std::max(crossY - 9, plot.plot.top());
    if (plot.bottom() < y + boxHeight)
        y = plot.bottom() - boxHeight;
    int x = f.axisX + 3;
    // The right end of the centred text, rounded up. In a 500 px pane with the axis at 450, x is
    // 453; a 60 px box with 50 px of text ends at 509, so the box moves left by 9 to 444.
    const int textRight = x + (boxWidth + textWidth + 1) / 2 + 1;
    if (textRight > width())
        x = std::max(leftMargin, x - (textRight - width()));
    const QRect box(x, y, boxWidth, boxHeight);
    p.setPen(QPen(f.colors.boxBorder, 1));
    p.setBrush(f.colors.boxFill);
    // A one-pixel pen draws a rectangle's outline one pixel beyond its width and height, so the
    // size is reduced to keep the border inside the box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
    p.setFont(font);
    p.setPen(f.colors.boxText);
    p.drawText(box, Qt::AlignCenter, text);
    // Restores the pane's font, which may have been made bold, for whatever is drawn next.
    p.setFont(f.font);
}
