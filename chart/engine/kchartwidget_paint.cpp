// Painting of KChartWidget: every layer in its order, and the tooltips of the
// markers it paints.

#include "kchartwidget.h"

#include "candlepainter.h"
#include "chartoverlaygeometry.h"
#include "chartscale.h"
#include "charttheme.h"
#include "drawobject.h"
#include "overlaypainter.h"
#include "overlaymarks.h"
#include "seriespyramid.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QtAlgorithms>
#include <QVarLengthArray>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QToolTip>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace {

QPen plainPen(const QColor &color, int width = 1, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

const QString ChartFontFamily = QStringLiteral("JetBrains Mono");

// Some leg reaches into the bars first .. last.
bool legsMeet(const QVector<OverlayLeg> &legs, qint64 first, qint64 last)
{
    for (const OverlayLeg &leg : legs) {
        if (std::max(leg.startIndex, leg.endIndex) >= first && std::min(leg.startIndex, leg.endIndex) <= last)
            return true;
    }
    return false;
}

// The same, with the bars of first .. last the legs span (from .. to).
bool legsMeet(const QVector<OverlayLeg> &legs, int first, qint64 last, int &from, int &to)
{
    qint64 lo = last + 1, hi = qint64(first) - 1;
    for (const OverlayLeg &leg : legs) {
        const int a = std::min(leg.startIndex, leg.endIndex), b = std::max(leg.startIndex, leg.endIndex);
        if (b >= first && a <= last) {
            lo = std::min<qint64>(lo, a);
            hi = std::max<qint64>(hi, b);
        }
    }
    if (lo > hi)
        return false;
    from = int(std::max<qint64>(lo, first));
    to = int(std::min(hi, last));
    return true;
}

} // namespace

// What every layer of one paint reads: the maps and colours of this frame.
struct KChartWidget::PaintFrame
{
    ChartXMap xs;
    PriceAxisMap ys; // over the widened range
    ChartThemeColors colors;
    int plotHeight = 0;
    int plotRight = 0; // widget width - right margin
    int halfBody = 1;
    int firstData = 0; // visible data slots that hold bars
    int lastData = -1;
    int startIndex = 0; // the window
    int visibleCount = 0;

    QRect plotRect() const { return QRect(xs.left(), ys.topMargin(), std::max(1, plotRight - xs.left()), std::max(1, plotHeight)); }
    bool inDataSlots(int i) const { return i >= firstData && i <= lastData; }
    // The pixel columns of the slots in view, and the slots one by one, made
    // when a layer first asks.
    const BarColumns &columns() const { return columnsOf(m_columns, true); }
    const BarColumns &barByBar() const { return columnsOf(m_barByBar, false); }

private:
    const BarColumns &columnsOf(std::optional<BarColumns> &cache, bool merge) const
    {
        if (!cache) {
            const qint64 end = std::min<qint64>(qint64(startIndex) + visibleCount, std::numeric_limits<int>::max());
            cache.emplace(xs, std::max(0, startIndex), int(end), merge);
        }
        return *cache;
    }
    mutable std::optional<BarColumns> m_columns;
    mutable std::optional<BarColumns> m_barByBar;
};

void KChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A fault in one paint must not take the event loop down.
    try {
        paintChart(p);
    } catch (...) {
        qCritical("Exception in paintEvent");
    }
}

void KChartWidget::paintChart(QPainter &p)
{
    if (backgroundColor.alpha() > 0)
        p.fillRect(rect(), backgroundColor);
    if (shownBars.isEmpty())
        return;

    const bool logScale = scaleMode == 1;
    const PriceRange range = paintedPriceRange();
    fitRightMargin(range);

    PaintFrame f;
    f.plotHeight = plotHeight();
    f.plotRight = width() - rightMargin;
    f.xs = xMap();
    f.ys = PriceAxisMap(range.top, range.bottom, f.plotHeight, topMargin, logScale);
    f.colors = chartThemeColors(themeMode);
    f.halfBody = f.xs.halfBodyWidth();
    f.firstData = window.firstDataSlot();
    f.lastData = window.lastDataSlot(shownBars.size());
    f.startIndex = window.startIndex;
    f.visibleCount = window.visibleCount;
    skippedLabels = 0;
    skippedTradeMarkers = 0;

    p.save();
    paintGrid(p, f);
    paintWatermark(p, f);
    if (showIndicators)
        paintOverlayFills(p, f);
    paintCandles(p, f);
    paintBands(p, f);
    if (lastPriceValid)
        paintLastPrice(p, f);
    if (extremesValid)
        paintExtremeLabels(p, f);
    if (showIndicators) {
        paintOverlayLines(p, f);
        paintOverlayTexts(p, f);
    }
    // Pyramids of series that were replaced go.
    seriesPyramids.sweep();
    paintDrawings(p, f);
    paintTradeMarkers(p, f);
    if (selecting)
        paintSelection(p, f);
    if (!noticeText.isEmpty())
        paintNotice(p, f);
    paintExRightsMarkers(p, f);
    paintPriceAxis(p, f);
    paintCrosshair(p, f);
    p.restore();
}

void KChartWidget::paintGrid(QPainter &p, const PaintFrame &f)
{
    const double top = f.ys.top(), bottom = f.ys.bottom();
    const int count = tickCount(f.plotHeight, 60);
    const QVector<double> ticks = f.ys.logScale() ? logTicks(top, bottom, count) : linearTicks(top, bottom, count);
    p.setPen(plainPen(f.colors.grid, 1, Qt::DotLine));
    for (double tick : gridTicks(ticks, top, bottom)) {
        const int y = valueToY(tick, top, bottom, f.plotHeight, topMargin, f.ys.logScale());
        p.drawLine(leftMargin, y, f.plotRight + 10, y);
    }
}

void KChartWidget::paintWatermark(QPainter &p, const PaintFrame &f)
{
    if (!watermarkEnabled)
        return;
    QString primary = watermarkStyle.showName ? watermarkName.trimmed() : QString();
    const QString secondary = watermarkStyle.showCode ? watermarkCode.trimmed() : QString();
    if (primary.isEmpty())
        primary = secondary; // a code shown alone fills both lines
    if (primary.isEmpty())
        return;
    const QRect box(leftMargin, topMargin, std::max(0, f.plotRight - leftMargin), std::max(0, f.plotHeight));
    if (box.width() < 120 || box.height() < 120)
        return;

    const int opacity = std::clamp(watermarkStyle.opacity, 4, 80);
    QColor ink = f.colors.watermarkInk;
    ink.setAlpha(std::clamp(opacity * 255 / 100, 10, 160));

    QFont primaryFont = p.font();
    primaryFont.setWeight(QFont::Bold);
    const int primarySize = watermarkStyle.nameSize > 0 ? watermarkStyle.nameSize
                                                        : std::max(28, std::min(box.width() / 5, box.height() / 4));
    primaryFont.setPixelSize(primarySize);
    QFont secondaryFont = primaryFont;
    secondaryFont.setWeight(QFont::Normal);
    secondaryFont.setPixelSize(watermarkStyle.codeSize > 0 ? watermarkStyle.codeSize
                                                           : std::max(20, primarySize * 2 / 3));
    const int gap = std::max(8, primarySize / 6);
    const int primaryHeight = QFontMetrics(primaryFont).height();
    const int secondaryHeight = QFontMetrics(secondaryFont).height();
    const bool both = !secondary.isEmpty();
    const int block = both ? primaryHeight + gap + secondaryHeight : primaryHeight;

    // Letters this large are filled as outlines on every paint: they are
    // drawn once into a picture of the box and then copied while nothing
    // they depend on changes.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringList{primary, secondary, primaryFont.toString(), secondaryFont.toString(),
                                    QString::number(ink.rgba()), QString::number(box.width()),
                                    QString::number(box.height()), QString::number(ratio)}
                            .join(QLatin1Char('\n'));
    if (key != watermarkKey || watermarkImage.isNull()) {
        watermarkKey = key;
        watermarkImage = QImage((QSizeF(box.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        watermarkImage.setDevicePixelRatio(ratio);
        watermarkImage.fill(Qt::transparent);
        QPainter wp(&watermarkImage);
        wp.setRenderHints(p.renderHints());
        wp.setRenderHint(QPainter::TextAntialiasing, true);
        wp.setPen(ink);
        int y = (box.height() - block) / 2;
        wp.setFont(primaryFont);
        wp.drawText(QRect(0, y, box.width(), primaryHeight), Qt::AlignCenter, primary);
        if (both) {
            y += primaryHeight + gap;
            wp.setFont(secondaryFont);
            wp.drawText(QRect(0, y, box.width(), secondaryHeight), Qt::AlignCenter, secondary);
        }
        wp.end();
        // Bands of 32 rows parted at gaps of 48 columns leave about half of
        // the letters' rectangle out in a few dozen pieces. A picture at
        // another pixel ratio is blended whole, so that no piece lands
        // between pixels.
        const bool whole = ratio != 1.0;
        watermarkInk = inkedPieces(watermarkImage, whole ? watermarkImage.height() : 32,
                                   whole ? watermarkImage.width() : 48);
    }
    // Only the pieces with ink are blended: the rest of the picture is clear
    // and would cost a pass over the whole plot.
    for (const QRect &piece : qAsConst(watermarkInk))
        p.drawImage(QPointF(box.topLeft()) + QPointF(piece.topLeft()) / ratio, watermarkImage, QRectF(piece));
}

void KChartWidget::paintCandles(QPainter &p, const PaintFrame &f)
{
    CandleColors colors;
    colors.up = upColor;
    colors.down = downColor;
    colors.doji = f.colors.dojiOutline;
    colors.upFill = upFillColor;
    colors.upFilled = upFilled;
    const qint64 end = std::min<qint64>(qint64(window.startIndex) + window.visibleCount, shownBars.size());
    drawCandles(p, shownBars, window.startIndex, int(end), f.xs, f.ys, f.halfBody, colors, barColorMarks);
}

void KChartWidget::computeBands()
{
    // The series depend only on the shown bars, so they are rebuilt when
    // those change rather than on every paint.
    if (!bandsStale && bandLine1.size() == shownBars.size())
        return;
    LowPriceBands bands = computeLowPriceBands(shownBars);
    bandLine1 = std::move(bands.line1);
    bandLine2 = std::move(bands.line2);
    bandLine3 = std::move(bands.line3);
    bandsStale = false;
}

void KChartWidget::paintBandLine(QPainter &p, const PaintFrame &f, const QVector<double> &series)
{
    // Runs of one series never cross one another: one path.
    drawPolylines(p, bandLineRuns(series, f.columns(), f.ys, height(), &seriesPyramids), f.columns().merges());
}

void KChartWidget::paintBands(QPainter &p, const PaintFrame &f)
{
    p.setBrush(Qt::NoBrush);
    // The series cost a pass over every bar loaded: only when they show.
    if (!bandsEnabled || (!dailyBandsVisible && !intradayBandVisible))
        return;
    computeBands();
    const bool light = themeMode == 1;
    const QColor yellow = light ? Qt::darkYellow : Qt::yellow;
    if (dailyBandsVisible) {
        p.setPen(plainPen(light ? Qt::magenta : Qt::white, 2));
        paintBandLine(p, f, bandLine1);
        if (labaLineVisible) {
            p.setPen(plainPen(yellow, 1));
            paintBandLine(p, f, bandLine2);
        }
    }
    if (intradayBandVisible) {
        p.setPen(plainPen(yellow, 1));
        paintBandLine(p, f, bandLine3);
    }
}

void KChartWidget::paintLastPrice(QPainter &p, const PaintFrame &f)
{
    const double y = f.ys.priceToY(lastPrice);
    const int xEnd = std::min(f.plotRight, f.xs.indexToX(shownBars.size() - 1) - f.halfBody - 2);
    if (xEnd <= leftMargin || !(y >= topMargin && y <= topMargin + f.plotHeight))
        return;
    p.save();
    p.setPen(plainPen(lastPriceColor, 1, Qt::DashLine));
    p.drawLine(QPointF(leftMargin, y), QPointF(xEnd, y));
    QFont font = p.font();
    font.setPixelSize(std::max(10, scaledPx(this, 10)));
    p.setFont(font);
    p.setPen(lastPriceColor);
    const int baseline = std::max(topMargin + 10, std::min(roundPixel(y), topMargin + f.plotHeight) - 2);
    shapedTexts.draw(p, p.font(), QPoint(leftMargin + 2, baseline), QString::number(lastPrice, 'f', 2));
    p.restore();
}

void KChartWidget::paintExtremeLabels(QPainter &p, const PaintFrame &f)
{
    p.save();
    QFont font = p.font();
    font.setPixelSize(std::max(10, scaledPx(this, 10)));
    p.setFont(font);
    p.setPen(plainPen(f.colors.extremeLabel));
    // Bars without prices (NaN) have no extreme to point at.
    if (std::isfinite(highPrice))
        paintExtremeLabel(p, f, highIndex, highPrice, true);
    if (std::isfinite(lowPrice) && (std::abs(highPrice - lowPrice) > 0.000001 || highIndex != lowIndex))
        paintExtremeLabel(p, f, lowIndex, lowPrice, false);
    p.restore();
}

void KChartWidget::paintExtremeLabel(QPainter &p, const PaintFrame &f, int index, double price, bool isHigh)
{
    const int X = f.xs.indexToX(index);
    const int Y = roundPixel(f.ys.priceToY(price));
    const QString text = QString::number(price, 'f', 2);
    const QFontMetrics fm(p.font());
    const int tw = shapedTexts.width(p, p.font(), text);
    const int mid = (leftMargin + f.plotRight) / 2;
    const int gap = scaledPx(this, 4);
    const int arrow = std::max(2, scaledPx(this, 3));
    const int leader = scaledPx(this, 14);
    const int plotBottom = topMargin + f.plotHeight;
    const bool right = X < mid;

    const bool minutes = periodId() >= 0 && periodId() <= 4;
    if (isHigh && minutes && priceTrend(price, shownBars.constLast().close) == 0) {
        // The high is the live price: label it below, with a slanted leader.
        const int reach = scaledPx(this, 12);
        const int textX = right ? X + reach + gap : X - reach - gap - tw;
        const int lineY = std::min(Y + scaledPx(this, 4), plotBottom - fm.height());
        const int baseline = std::clamp(lineY + fm.ascent(), topMargin + fm.ascent(),
                                        std::max(topMargin + fm.ascent(), plotBottom - fm.descent()));
        const int end = right ? textX - gap : textX + tw + gap;
        p.drawLine(end, lineY, X, Y);
        p.drawLine(X, Y, right ? X - arrow : X + arrow, Y);
        p.drawLine(X, Y, X, Y + arrow);
        shapedTexts.draw(p, p.font(), QPoint(textX, baseline), text);
        return;
    }

    int start, end, textX;
    if (right) {
        start = X + scaledPx(this, 2);
        end = std::min(X + leader, f.plotRight - gap - tw - scaledPx(this, 2));
        textX = end + gap;
    } else {
        start = X - scaledPx(this, 2);
        end = std::max(X - leader, leftMargin + scaledPx(this, 2) + gap + tw);
        textX = end - gap - tw;
    }
    const int baseline = std::clamp(Y + (fm.ascent() - fm.descent()) / 2, topMargin + fm.ascent(),
                                    std::max(topMargin + fm.ascent(), plotBottom - fm.descent()));
    const int toward = right ? arrow : -arrow;
    p.drawLine(start, Y, end, Y);
    p.drawLine(start, Y, start + toward, Y - arrow);
    p.drawLine(start, Y, start + toward, Y + arrow);
    shapedTexts.draw(p, p.font(), QPoint(textX, baseline), text);
}

void KChartWidget::paintOverlayFills(QPainter &p, const PaintFrame &f)
{
    if (overlayFills.isEmpty())
        return;
    p.save();
    p.setClipRect(f.plotRect());
    drawBandFills(p, overlayFills, window.startIndex, window.visibleCount, f.xs, f.ys);
    p.restore();
}

void KChartWidget::paintOverlayLines(QPainter &p, const PaintFrame &f)
{
    p.setBrush(Qt::NoBrush);
    // Lines that follow each other with one pen (the centre axes, a stroke's
    // pieces) are stroked as one path: the same pixels as one by one, dash
    // patterns included, for one pen change and one stroke.
    QVector<QVector<QPointF>> batch;
    QColor batchColor;
    int batchWidth = 0, batchStyle = 0;
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        p.setPen(plainPen(batchColor, batchWidth, Qt::PenStyle(batchStyle)));
        drawPolylines(p, batch, f.columns().merges());
        batch.clear();
    };
    const int first = std::max(0, f.startIndex);
    const qint64 last = qint64(f.startIndex) + f.visibleCount - 1;
    for (const OverlayLine &line : overlayLines) {
        if (line.values.isEmpty() && line.legs.isEmpty())
            continue;
        const int width = line.width < 2 ? 1 : line.width;
        if (line.color != batchColor || width != batchWidth || line.penStyle != batchStyle) {
            flush();
            batchColor = line.color;
            batchWidth = width;
            batchStyle = line.penStyle;
        }
        if (line.penStyle == Qt::SolidLine) {
            // Chan records over a long history are mostly lines of a leg or
            // two far from the view: those cost a range test, not a pass.
            if (line.values.isEmpty() && !legsMeet(line.legs, first, last))
                continue;
            batch += overlayLineRuns(line, f.columns(), f.columns(), f.ys, &seriesPyramids);
        } else if (line.values.isEmpty()) {
            // A dashed line of legs (a centre's axis) is drawn bar by bar:
            // only over the bars its legs span, not the whole view.
            int from, to;
            if (!legsMeet(line.legs, first, last, from, to))
                continue;
            batch += patternedLegLineRuns(line, f.xs, from, to, f.ys);
        } else {
            batch += overlayLineRuns(line, f.columns(), f.barByBar(), f.ys, &seriesPyramids);
        }
    }
    flush();
}

void KChartWidget::paintOverlayTexts(QPainter &p, const PaintFrame &f)
{
    if (overlayTexts.isEmpty())
        return;
    p.save();
    p.setClipRect(f.plotRect());
    LabelFontCache &fonts = labelFonts;
    fonts.useBase(p.font());
    // Design sizes scaled once each per paint.
    QVarLengthArray<QPair<int, int>, 8> scaled;
    auto scaledSize = [&](int design) {
        for (const auto &s : scaled) {
            if (s.first == design)
                return s.second;
        }
        scaled.append({design, scaledPx(this, design)});
        return scaled.last().second;
    };
    const int defaultSize = std::max(11, scaledSize(11));
    const int gap = std::max(4, scaledSize(4));
    const int defaultLeader = std::max(14, scaledSize(14));
    const int leaderGap = gap;
    const int plotBottom = topMargin + f.plotHeight;

    // Fonts, widths and leaders stay from frame to frame while the labels,
    // the fonts and the scale do: every label is measured once, not on
    // every scroll.
    bool layoutsHold = labelLayouts.size() == size_t(overlayTexts.size()) && labelLayoutsFonts == fonts.generation();
    for (int k = 0; layoutsHold && k < labelLayoutsSizes.size(); ++k)
        layoutsHold = scaledSize(labelLayoutsSizes.at(k).first) == labelLayoutsSizes.at(k).second;
    if (!layoutsHold) {
        labelLayouts.resize(size_t(overlayTexts.size()));
        for (int k = 0; k < overlayTexts.size(); ++k) {
            const OverlayLabel &label = overlayTexts.at(k);
            LabelLayout &at = labelLayouts[size_t(k)];
            at.font = fonts.find(label.pixelSize < 1 ? defaultSize : scaledSize(label.pixelSize), label.bold);
            at.width = fonts.width(at.font, label.text);
            at.leaderLen = 0;
            if (label.leader)
                at.leaderLen = label.leaderLength < 1 ? defaultLeader : scaledSize(label.leaderLength);
            at.ln = PriceAxisMap::lnOf(label.price);
        }
        labelLayoutsFonts = fonts.generation();
        labelLayoutsSizes = QVector<QPair<int, int>>(scaled.begin(), scaled.end());
        // The readable check takes labels by bar: handed over in that order,
        // it need not sort them on every frame.
        labelOrder.resize(size_t(overlayTexts.size()));
        std::iota(labelOrder.begin(), labelOrder.end(), 0);
        std::stable_sort(labelOrder.begin(), labelOrder.end(), [&](int a, int b) {
            return overlayTexts.at(a).barIndex < overlayTexts.at(b).barIndex;
        });
    }

    // Where each label in view goes, in list order.
    struct Placed
    {
        const OverlayLabel *label;
        int font;
        int y;
        int left;
        int leaderLen;
        QPoint text;
    };
    // The labels in view are one stretch of the labels by bar: a long
    // history's labels outside it are not visited.
    const int lastInView = std::min(f.lastData, shownBars.size() - 1);
    const auto inViewBegin = std::partition_point(labelOrder.begin(), labelOrder.end(), [&](int k) {
        return overlayTexts.at(k).barIndex < f.firstData;
    });
    const auto inViewEnd = std::partition_point(inViewBegin, labelOrder.end(), [&](int k) {
        return overlayTexts.at(k).barIndex <= lastInView;
    });
    const int inView = int(inViewEnd - inViewBegin);
    std::vector<Placed> placed;
    placed.reserve(size_t(std::min(inView, 4096)));
    labelSlots.resize(size_t(overlayTexts.size()));
    // Which labels are drawn, one bit each by list position, to draw them
    // in list order.
    std::vector<quint64> listed((size_t(overlayTexts.size()) + 63) / 64, 0);
    const bool logAxis = f.ys.logScale();
    // Judged as they are placed, the last bar's first, then by bar: a label
    // that cannot be read costs its box and no more.
    const int lastBar = shownBars.size() - 1;
    MarkPlacer readable(rect(), lastBar, f.xs.slotWidth(), std::min(inView, 4096));
    auto placeLabel = [&](int k) {
        const OverlayLabel &label = overlayTexts.at(k);
        const LabelLayout &layout = labelLayouts[size_t(k)];
        const int font = layout.font;
        const int ascent = fonts.ascent(font), descent = fonts.descent(font);
        const int x = f.xs.indexToX(label.barIndex);
        const double yPrice = !std::isfinite(label.price) ? qQNaN()
                              : logAxis                   ? f.ys.lnToY(layout.ln)
                                                          : f.ys.priceToY(label.price);
        const int y = std::isfinite(yPrice) ? std::clamp(roundPixel(yPrice), topMargin, plotBottom) : topMargin;
        const int tw = layout.width;
        const int leaderLen = layout.leaderLen;
        const int textGap = label.leader ? leaderGap : 0;
        const int total = tw + leaderLen + textGap;
        int baseline = label.above ? y - gap : y + (ascent - descent) / 2;
        baseline = std::clamp(baseline, topMargin + ascent, std::max(topMargin + ascent, plotBottom - descent));
        const int left = label.leftAligned ? x : x - total / 2;
        QRect box(left + leaderLen + textGap, baseline - ascent, tw, ascent + descent);
        if (label.leader && leaderLen > 0)
            box |= QRect(left, y, leaderLen, 1);
        if (!readable.place(box, label.barIndex))
            return;
        labelSlots[size_t(k)] = int(placed.size());
        listed[size_t(k) / 64] |= quint64(1) << (k % 64);
        placed.push_back({&label, font, y, left, leaderLen, QPoint(left + leaderLen + textGap, baseline)});
    };
    // The last bar's labels close the stretch by bar.
    auto lastBarsBegin = inViewEnd;
    while (lastBarsBegin != inViewBegin && overlayTexts.at(*(lastBarsBegin - 1)).barIndex == lastBar)
        --lastBarsBegin;
    for (auto it = lastBarsBegin; it != inViewEnd; ++it)
        placeLabel(*it);
    for (auto it = inViewBegin; it != lastBarsBegin; ++it)
        placeLabel(*it);
    skippedLabels = readable.skipped();

    QColor currentInk;
    bool inkSet = false;
    const int leaderWidth = std::max(1, scaledPx(this, 1));
    // Drawn in list order: where labels of one bar overlap, the later is on top.
    for (size_t word = 0; word < listed.size(); ++word) {
        for (quint64 bits = listed[word]; bits != 0; bits &= bits - 1) {
            const int i = labelSlots[word * 64 + size_t(qCountTrailingZeroBits(bits))];
            const Placed &at = placed[size_t(i)];
            const OverlayLabel &label = *at.label;
            const QColor color = label.color.isValid() ? label.color : QColor(Qt::white);
            if (label.leader && at.leaderLen > 0) {
                p.setPen(QPen(QBrush(color), leaderWidth, Qt::DashLine, Qt::FlatCap, Qt::BevelJoin));
                p.drawLine(at.left, at.y, at.left + at.leaderLen, at.y);
                inkSet = false;
            }
            if (!inkSet || color != currentInk) {
                p.setPen(color);
                currentInk = color;
                inkSet = true;
            }
            fonts.draw(p, at.font, at.text, label.text);
        }
    }
    p.restore();
}

void KChartWidget::paintDrawings(QPainter &p, const PaintFrame &f)
{
    p.save();
    p.setClipRect(f.plotRect());
    paintDrawingObjects(p);
    if (snapActive && (drawTool != 0 || dragObject)) {
        p.setPen(plainPen(Qt::cyan, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        const int r = scaledPx(this, 6);
        p.drawEllipse(QPoint(snapX, snapY), r, r);
    }
    p.restore();
}

void KChartWidget::paintDrawingObjects(QPainter &p)
{
    // Each object gets a fresh painter state: the level painters leave their
    // small font behind.
    for (const DrawObject *object : qAsConst(drawings)) {
        p.save();
        object->draw(&p, this);
        p.restore();
    }
    if (pendingDrawing) {
        p.save();
        pendingDrawing->draw(&p, this);
        p.restore();
    }
}

bool KChartWidget::tradeMarkerTip(const TradeMarker &marker, const ChartXMap &xs, const PriceAxisMap &ys,
                                  QPoint *tip) const
{
    const int i = marker.barIndex;
    if (i < window.firstDataSlot() || i > window.lastDataSlot(shownBars.size()))
        return false;
    const int x = xs.indexToX(i);
    if (x < leftMargin - 20 || x > width() - rightMargin + 20)
        return false;
    const int plotBottom = topMargin + plotHeight();
    const ChartShow::KLineData &bar = shownBars.at(i);
    int y;
    if (marker.side != 0) // sell: above the high, pointing down
        y = std::max(topMargin + 7, std::min(plotBottom, toPixel(ys.priceToY(bar.high)) - 10));
    else // buy: below the low, pointing up
        y = std::max(topMargin, std::min(plotBottom - 7, toPixel(ys.priceToY(bar.low)) + 10));
    *tip = QPoint(x, y);
    return true;
}

void KChartWidget::paintTradeMarkers(QPainter &p, const PaintFrame &f)
{
    if (tradeMarkers.isEmpty())
        return;
    struct Marker
    {
        QRect box;
        QPoint tip;
        int bar;
        bool sell;
    };
    std::vector<Marker> inView;
    QVector<PlacedMark> boxes;
    for (const TradeMarker &marker : tradeMarkers) {
        QPoint tip;
        if (!tradeMarkerTip(marker, f.xs, f.ys, &tip))
            continue;
        const bool sell = marker.side != 0;
        // Sells point down at the high, buys up at the low.
        const QRect box = sell ? QRect(tip.x() - 5, tip.y() - 7, 11, 8) : QRect(tip.x() - 5, tip.y(), 11, 8);
        inView.push_back({box, tip, marker.barIndex, sell});
        boxes.append({box, marker.barIndex});
    }
    const QVector<bool> drawn = readableMarks(boxes, shownBars.size() - 1, f.xs.slotWidth(), &skippedTradeMarkers);

    // The drawn triangles of different bars never overlap, so each side is
    // one path; triangles of one bar that overlap keep their list order.
    bool ordered = false;
    QHash<int, QRect> boxOfBar;
    for (size_t i = 0; i < inView.size() && !ordered; ++i) {
        if (!drawn.at(int(i)))
            continue;
        auto it = boxOfBar.find(inView[i].bar);
        if (it == boxOfBar.end())
            boxOfBar.insert(inView[i].bar, inView[i].box);
        else
            ordered = it.value().intersects(inView[i].box);
    }
    const QColor sellColor(0, 255, 0), buyColor(255, 0, 0);
    p.save();
    p.setClipRect(f.plotRect());
    p.setPen(Qt::NoPen);
    if (ordered) {
        for (size_t i = 0; i < inView.size(); ++i) {
            if (!drawn.at(int(i)))
                continue;
            p.setBrush(inView[i].sell ? sellColor : buyColor);
            p.drawPolygon(markerTriangle(inView[i].tip, inView[i].sell));
        }
    } else {
        QVector<QPoint> sellTips, buyTips;
        for (size_t i = 0; i < inView.size(); ++i) {
            if (drawn.at(int(i)))
                (inView[i].sell ? sellTips : buyTips).append(inView[i].tip);
        }
        fillMarkerTriangles(p, sellTips, true, sellColor);
        fillMarkerTriangles(p, buyTips, false, buyColor);
    }
    p.restore();
}

void KChartWidget::paintSelection(QPainter &p, const PaintFrame &f)
{
    int x0 = std::clamp(selectX0, leftMargin, std::max(leftMargin, f.plotRight));
    int x1 = std::clamp(selectX1, leftMargin, std::max(leftMargin, f.plotRight));
    if (x0 > x1)
        std::swap(x0, x1);
    if (x1 - x0 <= 1)
        return;
    p.save();
    p.setClipRect(f.plotRect());
    p.setPen(plainPen(QColor(0, 255, 255, 220), 1, Qt::DashLine));
    p.setBrush(QColor(0, 255, 255, 40));
    p.drawRect(QRect(x0, topMargin, x1 - x0, f.plotHeight).adjusted(0, 0, -1, -1));
    p.restore();
}

void KChartWidget::paintNotice(QPainter &p, const PaintFrame &)
{
    p.save();
    QFont font(ChartFontFamily);
    font.setPixelSize(10);
    p.setFont(font);
    const QFontMetrics fm(font);
    const QPoint at(leftMargin + 3, topMargin + 3);
    p.fillRect(QRect(at, QSize(shapedTexts.width(p, font, noticeText), fm.height())), Qt::black);
    p.setPen(QColor(200, 200, 200));
    shapedTexts.draw(p, p.font(), QPoint(at.x(), at.y() + fm.ascent()), noticeText);
    p.restore();
}

void KChartWidget::paintExRightsMarkers(QPainter &p, const PaintFrame &f)
{
    if (exRightsEvents.isEmpty())
        return;
    QFont font(ChartFontFamily);
    font.setPointSize(8);
    p.setFont(font);
    const int y = height() - bottomMargin - 10;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 224));
    // Each event finds its bar by bisection once per bar list; a frame only
    // asks whether that bar is in view, which is the bar the bisection among
    // the bars in view finds.
    const int n = shownBars.size();
    if (exRightsBars.size() != size_t(exRightsEvents.size()) || !exRightsBarsOf.isSharedWith(shownBars)
        || exRightsBarsOf.size() != n) {
        exRightsBars.resize(size_t(exRightsEvents.size()));
        for (int k = 0; k < exRightsEvents.size(); ++k)
            exRightsBars[size_t(k)] = exRightsBarForEvent(exRightsEvents.at(k), shownBars, 0, n - 1);
        exRightsBarsOf = shownBars;
    }
    const int first = std::max(0, f.firstData);
    const int last = f.lastData < 0 || f.lastData >= n ? n - 1 : f.lastData;
    QVector<QRect> marks;
    for (const int i : exRightsBars) {
        if (i >= first && i <= last)
            marks.append(QRect(f.xs.indexToX(i) - 4, y, 8, 8));
    }
    p.drawRects(marks);
    p.setBrush(Qt::NoBrush);
}

PriceRange KChartWidget::paintedPriceRange() const
{
    const PriceRange raw = paintablePriceRange(priceTop(), priceBottom());
    return widenPriceRange(raw.top, raw.bottom, scaleMode == 1);
}

QFont KChartWidget::priceAxisFont() const
{
    QFont font(ChartFontFamily);
    font.setPointSizeF(scaledTextSize(this, 9));
    return font;
}

QVector<double> KChartWidget::priceAxisTicks(const PriceRange &range) const
{
    const bool logScale = scaleMode == 1;
    const int count = tickCount(plotHeight(), scaledPx(this, 60));
    const QVector<double> ticks =
        logScale ? logTicks(range.top, range.bottom, count) : linearTicks(range.top, range.bottom, count);
    return gridTicks(ticks, range.top, range.bottom);
}

QStringList KChartWidget::priceAxisLabels() const
{
    QStringList labels;
    if (shownBars.isEmpty())
        return labels;
    for (double tick : priceAxisTicks(paintedPriceRange()))
        labels << priceText(tick);
    return labels;
}

int KChartWidget::priceBoxWidth(const QFontMetrics &bold, const QString &text) const
{
    return std::max(scaledPx(this, 48), bold.horizontalAdvance(text) + 2 * scaledPx(this, 2));
}

int KChartWidget::fittedRightMargin(const PriceRange &range) const
{
    const int least = scaledPx(this, 60);
    if (shownBars.isEmpty())
        return least;
    // Labels start 15 px right of the plot and keep 2 px off the edge; the
    // crosshair box starts 11 px right of it and leaves the last column free,
    // as at the design size. The box shows any price of the range, of which
    // the ends are the widest.
    const QFont font = priceAxisFont();
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QFontMetrics fm(font, this);
    const QFontMetrics fb(bold, this);
    int need = least;
    for (double tick : priceAxisTicks(range))
        need = std::max(need, scaledPx(this, 15) + fm.horizontalAdvance(priceText(tick)) + scaledPx(this, 2));
    for (double end : {range.top, range.bottom}) {
        if (std::isfinite(end))
            need = std::max(need, scaledPx(this, 10) + 2 + priceBoxWidth(fb, priceText(end)));
    }
    // Prices no chart holds would leave no plot: half the width at most.
    return std::min(need, std::max(least, width() / 2));
}

void KChartWidget::fitRightMargin(const PriceRange &range)
{
    const int margin = fittedRightMargin(range);
    if (margin == rightMargin)
        return;
    rightMargin = margin;
    update();
    emit rightMarginChanged(rightMargin);
}

void KChartWidget::paintPriceAxis(QPainter &p, const PaintFrame &f)
{
    const int A = f.plotRight + scaledPx(this, 10);
    const int plotBottom = topMargin + f.plotHeight;
    const QPen axisPen = plainPen(f.colors.axisLine);
    p.setPen(axisPen);
    p.drawLine(A, topMargin, A, plotBottom);

    const QFont font = priceAxisFont();
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    p.setFont(font);
    const QFontMetrics fm(font);

    const double top = f.ys.top(), bottom = f.ys.bottom();
    const bool logScale = f.ys.logScale();
    const QPen labelPen = plainPen(f.colors.axisText);
    for (double tick : priceAxisTicks({top, bottom})) {
        const int y = valueToY(tick, top, bottom, f.plotHeight, topMargin, logScale);
        p.setPen(axisPen);
        p.drawLine(A, y, A + scaledPx(this, 3), y);
        p.setPen(labelPen);
        shapedTexts.draw(p, p.font(), QPoint(A + scaledPx(this, 5), y + (fm.ascent() - fm.descent()) / 2),
                         priceText(tick));
    }

    if (crosshairOn && crosshairIndex >= 0 && crosshairX >= 0 && crosshairY >= topMargin
        && crosshairY <= plotBottom) {
        const QString text = priceText(f.ys.yToPrice(crosshairY));
        const int w = priceBoxWidth(QFontMetrics(bold, this), text);
        const int h = scaledPx(this, 18);
        int by = std::max(topMargin, crosshairY - h / 2);
        if (by + h > plotBottom)
            by = plotBottom - h;
        int bx = std::max(A + 1, leftMargin);
        if (bx + w > width())
            bx = std::max(leftMargin, width() - w);
        const QRect box = QRect(bx, by, w, h).adjusted(0, 0, -1, -1);
        p.setPen(plainPen(f.colors.crossBoxBorder));
        p.setBrush(f.colors.crossBoxFill);
        p.drawRect(box);
        p.setBrush(Qt::NoBrush);
        p.setPen(f.colors.crossBoxText);
        p.setFont(bold);
        p.drawText(box, Qt::AlignCenter, text);
    }
}

void KChartWidget::paintCrosshair(QPainter &p, const PaintFrame &f)
{
    const int plotBottom = topMargin + f.plotHeight;
    if (crosshairOn && crosshairX >= 0) {
        p.setPen(plainPen(f.colors.crosshair));
        if (crosshairX >= leftMargin && crosshairX <= f.plotRight) {
            p.drawLine(crosshairX, topMargin, crosshairX, height());
            if (crosshairY >= topMargin && crosshairY <= plotBottom)
                p.drawLine(leftMargin, crosshairY, f.plotRight + 10, crosshairY);
        }
    } else if (!crosshairOn && crosshairY > height()) {
        // A pointer over a sub-chart: a guide at its height inside this plot.
        const int y = crosshairY - height();
        if (y >= topMargin && y <= plotBottom) {
            p.setPen(plainPen(f.colors.crosshair));
            p.drawLine(leftMargin, y, f.plotRight + 10, y);
        }
    }
}

QString KChartWidget::markerTooltipText(const QPoint &pos) const
{
    const int n = shownBars.size();
    if (n == 0)
        return QString();
    const int plotBottom = height() - bottomMargin;
    const ChartXMap xs = xMap();
    if (!tradeMarkers.isEmpty() && pos.x() >= leftMargin && pos.x() <= width() - rightMargin
        && pos.y() >= topMargin && pos.y() <= plotBottom) {
        const PriceAxisMap ys = priceAxisMap();
        for (const TradeMarker &marker : tradeMarkers) {
            QPoint tip;
            if (!tradeMarkerTip(marker, xs, ys, &tip))
                continue;
            const QRect hit = marker.side != 0 ? QRect(tip.x() - 7, tip.y() - 9, 14, 11)
                                               : QRect(tip.x() - 7, tip.y() - 2, 14, 11);
            if (hit.contains(pos))
                return tradeTooltipText(marker);
        }
    }
    if (!exRightsEvents.isEmpty() && pos.y() >= plotBottom - 12 && pos.y() <= plotBottom) {
        const int i = xs.xToIndex(pos.x(), n);
        if (i < window.firstDataSlot() || i > window.lastDataSlot(n))
            return QString();
        const QRect hit = QRect(xs.indexToX(i) - 4, plotBottom - 10, 8, 8).adjusted(-2, -2, 2, 2);
        if (!hit.contains(pos))
            return QString();
        const int k = exRightsEventForBar(exRightsEvents, shownBars, i);
        if (k >= 0)
            return exRightsTooltipText(exRightsEvents.at(k));
    }
    return QString();
}
