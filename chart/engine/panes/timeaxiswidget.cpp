/*
 * Draws the strip of date and time labels under a chart, together with the crosshair line and its
 * time box. Setters and slots only store state and request a repaint; the layout is worked out
 * afresh in frame(), which paintEvent then draws without further decisions on position. frame()
 * asks the chart for bar positions and bar times, takes label candidates from the time axis rules
 * and keeps those that fit. Since it changes no member, it can also be called outside a paint to
 * learn what would be drawn.
 */
#include "timeaxiswidget.h"

#include "chartscale.h"
#include "chartviewwindow.h"
#include "kchartwidget.h"
#include "timeaxislabels.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Label and box colours by chart theme: 0 dark (and unknown), 1 light, 2 gray.
struct AxisColors
{
    QColor text;
    QColor crosshair;
    QColor boxBorder;
    QColor boxFill;
    QColor boxText;
};

AxisColors axisColors(int theme)
{
    if (theme == 1)
        return {QColor(48, 48, 48), QColor(0, 0, 0, 160), QColor(120, 120, 120), QColor(Qt::white),
                QColor(48, 48, 48)};
    if (theme == 2)
        return {QColor(212, 212, 212), QColor(220, 220, 220), QColor(QStringLiteral("#7A7A7A")), QColor(Qt::black),
                QColor(212, 212, 212)};
    return {QColor(Qt::red), QColor(Qt::white), QColor(255, 0, 0), QColor(Qt::black), QColor(Qt::white)};
}

} // namespace

TimeAxisWidget::TimeAxisWidget(KChartWidget *chart, QWidget *parent) : QWidget(parent), chart(chart)
{
    // Qt does not erase an opaque-paint widget before paintEvent, so with an opaque background it
    // is the fill there that removes the previous labels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(false);
    setMinimumHeight(scaledPx(this, 18));
}

void TimeAxisWidget::setPeriodId(int periodId)
{
    if (periodId == period)
        return;
    period = periodId;
    update();
}

void TimeAxisWidget::setThemeMode(int theme)
{
    if (theme == themeMode)
        return;
    themeMode = theme;
    update();
}

void TimeAxisWidget::setBackgroundColor(const QColor &color)
{
    // An invalid colour is ignored and the previous background stays.
    if (!color.isValid() || color == background)
        return;
    background = color;
    const bool translucent = background.alpha() < 255;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Qt sets this attribute itself when translucency is turned on but does not clear it when
    // translucency is turned off, so it is set explicitly both ways.
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setAutoFillBackground(false);
    update();
}

void TimeAxisWidget::setNamesTimesToCome(bool on)
{
    if (namesTimesToCome == on)
        return;
    namesTimesToCome = on;
    update();
}

void TimeAxisWidget::onViewChanged(int start, int count)
{
    // Stored unchecked; a count of zero or less makes frame() return an empty frame, and only the
    // background is painted.
    startIndex = start;
    visibleCount = count;
    update();
}

void TimeAxisWidget::onCrosshairChanged(QPointF pos, int mouseX)
{
    // The x of pos carries a bar index, not a pixel; the pixel comes separately in mouseX. A
    // negative index hides the crosshair, and both fields then go back to -1.
    crosshairIndex = int(pos.x());
    if (crosshairIndex < 0) {
        crosshairIndex = -1;
        crosshairX = -1;
    } else {
        crosshairX = mouseX;
    }
    update();
}

// Both frame() and paintEvent take their font from here; the measured widths match the drawn text
// only as long as they share it.
QFont TimeAxisWidget::axisFont() const
{
    // The embedded font, so the labels measure the same on every machine.
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPointSizeF(scaledTextSize(this, 9));
    return font;
}

// Works in three stages: plot edges and spacing from the chart, then the labels placed one by one,
// then the crosshair box. The early returns in the last stage leave crosshair false, so the labels
// are still drawn without it.
TimeAxisFrame TimeAxisWidget::frame() const
{
    TimeAxisFrame f;
    if (!chart || visibleCount <= 0)
        return f;
    f.empty = false;

    const double xA = chart->indexToX(startIndex);
    double xB = xA;
    if (visibleCount >= 2) {
        xB = chart->indexToX(startIndex + visibleCount - 1);
        // The mean distance between bar centres: 100 bars from x = 5 to x = 995 give 990 / 99 = 10
        // pixels.
        f.spacing = (xB - xA) / (visibleCount - 1);
        if (f.spacing <= 0.1)
            f.spacing = 1;
    } else {
        // A single bar offers no distance to measure, so a fixed width stands in.
        f.spacing = 10;
    }
    // The chart gives bar centres, so half a bar is added on each side to reach the plot's edges.
    // plotRight goes a little further, which lets the last label and the crosshair box extend past
    // the last bar.
    f.left = int(std::floor(xA - f.spacing / 2));
    f.rightEdge = int(std::ceil(xB + f.spacing / 2));
    f.plotRight = int(std::lround(xB + f.spacing / 2 + scaledPx(this, 10)));

    const QFontMetrics fm(axisFont());
    const TimeAxisFormats formats = timeAxisFormats(period);
    f.minGap = std::max(scaledPx(this, 60), fm.horizontalAdvance(formats.widthSample) + scaledPx(this, 10));
    f.step = timeAxisStep(f.minGap, f.spacing);
    // Centres the text's ascent and descent in the strip: height 18, ascent 10 and descent 3 give
    // baseline 12, so the text spans 2 to 15.
    f.baseline = (height() + fm.ascent() - fm.descent()) / 2;

    // The axis names the shown bars only: a replay hides the bars after its
    // cursor, and their days with them; its slots past the cursor stay
    // unnamed, since any time there is one the replay has not reached (a
    // live chart's blank slots extrapolate).
    const KLineList &shown = chart->shownBarList();
    // With no shown bars this is -1 in the limited case, which rules out every bar index from 0
    // up.
    const int lastNamed = chart->isLimited() || !namesTimesToCome ? int(shown.size()) - 1
                                                                 : std::numeric_limits<int>::max();
    const auto timeAt = [&shown](int i) { return barIndexToTime(shown, i); };
    const QVector<TimeAxisCandidate> candidates =
        timeAxisCandidates(period, startIndex, visibleCount, f.step, timeAt);
    const int margin = scaledPx(this, 2);
    const int textGap = scaledPx(this, 6);
    const bool dayLike = period > 4 && (period < 6 || period > 9);
    // Far enough left that the first candidate passes both the gap test and the overlap test.
    int lastX = -1000000;
    int lastTextRight = -1000000;
    for (const TimeAxisCandidate &candidate : candidates) {
        // Skips instead of stopping, because the minors follow the majors and start again from the
        // left of the view.
        if (candidate.index > lastNamed)
            continue;
        const int x = chart->indexToX(candidate.index);
        // One-sided: once the majors are placed, only minors right of the
        // last drawn label find room.
        if (x - lastX < f.minGap || x < f.left + margin || x > f.plotRight - margin)
            continue;
        QString text = candidate.text;
        int w = fm.horizontalAdvance(text);
        // Centres the text on the bar, then pushes it inside the plot: x = 1000, width 60 and
        // right edge 1010 move the start from 970 to 950. It captures w by reference, so w must be
        // updated before it is called again for a new text.
        const auto startOf = [&] {
            int textX = std::max(f.left, x - w / 2);
            if (textX + w > f.plotRight)
                textX = f.plotRight - w;
            return textX;
        };
        int textX = startOf();
        if (textX < lastTextRight + textGap) {
            // The texts would run into each other (a wide or edge-pushed
            // label). A day chart's lead only stands for the tail of a month
            // cut by the view's edge: the whole month that follows takes its
            // place and carries the year. Anything else yields to the label
            // already drawn.
            const bool replaceLead = dayLike && f.labels.size() == 1 && f.labels[0].index == startIndex
                                     && candidate.major && f.labels[0].major;
            if (!replaceLead)
                continue;
            const QDateTime t = timeAxisDateTime(timeAt(candidate.index), period);
            // The candidate's own text may be just month and day; with the lead gone it becomes
            // the first label and has to show the year, so "02-01" turns into "2024-02".
            text = t.toString(QStringLiteral("yyyy-MM"));
            w = fm.horizontalAdvance(text);
            textX = startOf();
            f.labels.clear();
        }
        f.labels.append({candidate.index, text, candidate.major, x, textX});
        lastX = x;
        lastTextRight = textX + w;
    }

    if (crosshairIndex < 0 || crosshairX < 0)
        return f;
    // A crosshair beyond the outer bars, give or take the small margin, gets neither line nor box.
    if (crosshairX < f.left - margin || crosshairX > f.rightEdge + margin)
        return f;
    const QDateTime t = timeAxisDateTime(timeAt(crosshairIndex), period);
    const QString text = t.isValid() ? t.toString(formats.crosshair) : QString();
    if (text.isEmpty())
        return f;
    const int padX = scaledPx(this, 6);
    const int padY = scaledPx(this, 2);
    const int boxWidth = fm.horizontalAdvance(text) + 2 * padX;
    const int boxHeight = fm.height() + 2 * padY;
    // A box taller than the strip starts at 0, so it is cut at the bottom and not at the top.
    int y = std::max(0, (height() - boxHeight) / 2);
    if (y + boxHeight > height())
        y = std::max(0, height() - boxHeight);
    // Near an edge the box shifts inward while the line stays under the crosshair: at x = 1000, a
    // box 80 wide with right edge 1010 starts at 930 instead of 960.
    int x = std::max(f.left, crosshairX - boxWidth / 2);
    if (x + boxWidth > f.plotRight)
        x = f.plotRight - boxWidth;
    f.crosshair = true;
    f.lineX = crosshairX;
    f.box = QRect(x, y, boxWidth, boxHeight);
    f.boxText = text;
    // drawText takes the baseline, hence the ascent on top of the padding.
    f.textPos = QPoint(x + padX, y + padY + fm.ascent());
    return f;
}

void TimeAxisWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The fill comes before the empty check, so that a view without bars still gets its
    // background.
    if (background.alpha() > 0)
        p.fillRect(rect(), background);
    const TimeAxisFrame f = frame();
    if (f.empty)
        return;
    const AxisColors colors = axisColors(themeMode);
    p.setFont(axisFont());
    p.setPen(QPen(colors.text, 1));
    for (const TimeAxisFrame::Label &label : f.labels)
        p.drawText(label.textX, f.baseline, label.text);
    if (!f.crosshair)
        return;
    p.setPen(QPen(colors.crosshair, 1));
    // Drawn after the labels and before the box, so the line crosses the labels while the filled
    // box covers the line.
    p.drawLine(f.lineX, 0, f.lineX, height() - 1);
    p.setPen(QPen(colors.boxBorder, 1));
    p.setBrush(colors.boxFill);
    // drawRect with a one-pixel pen paints one pixel more than the rectangle's width and height,
    // so the rectangle is shrunk to keep the border inside the box.
    p.drawRect(f.box.adjusted(0, 0, -1, -1));
    p.setPen(QPen(colors.boxText, 1));
    p.drawText(f.textPos, f.boxText);
}
