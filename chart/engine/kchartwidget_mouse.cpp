// The mouse on KChartWidget: crosshair, panning, wheel zoom, the right-button
// range zoom, and the order in which a mouse event tries drawing, dragging,
// panning, the crosshair and the marker tooltips.

#include "kchartwidget.h"

#include "chartviewwindow.h"

#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Takes the place of (bar index, price) in crosshairChanged when no bar is marked; its -1 matches
// the cleared crosshairIndex.
const QPointF NoCrosshair(-1, 0);

bool ctrlHeld(const QMouseEvent *event)
{
    return event->modifiers() & Qt::ControlModifier;
}

} // namespace

// Pixels per visible slot: a plot 800 wide with 100 slots gives 8.0. The fallback of 1.0 for an
// empty window or a plot without width keeps the callers' divisions from dividing by zero.
double KChartWidget::slotWidthOrOne() const
{
    if (window.visibleCount <= 0)
        return 1.0;
    const double w = double(plotWidth()) / window.visibleCount;
    return w > 0 ? w : 1.0;
}

// May return an index before the first bar or past the last, which a point being drawn or dragged
// needs. Rounding goes down, not toward zero: with 8-pixel slots and startIndex 0, 4 pixels left
// of the margin give -1, not 0. So -1 alone does not prove that there are no bars.
int KChartWidget::unclampedIndexAt(int x) const
{
    if (shownBars.isEmpty())
        return -1;
    return window.startIndex + int(std::floor((x - leftMargin) / slotWidthOrOne()));
}

void KChartWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    if (event->button() == Qt::RightButton) {
        // With a tool chosen or the crosshair on, no range selection starts, so the release does
        // not zoom.
        if (drawTool != 0 || crosshairOn)
            return;
        const bool inPlot = pos.x() >= leftMargin && pos.x() <= width() - rightMargin && pos.y() >= topMargin
            && pos.y() <= height() - bottomMargin;
        if (inPlot) {
            selecting = true;
            selectX0 = selectX1 = pos.x();
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    const int index = xToIndex(pos.x());
    const double price = yToPrice(pos.y());
    updateSnapPoint(pos);

    if (drawTool != 0) {
        pressWithDrawTool(index, price);
        return;
    }
    // Drawings get the press before panning does; a press they take must not also move the chart.
    if (pressOnDrawings(pos, index, price, ctrlHeld(event)))
        return;

    panning = true;
    panPressX = pos.x();
    panPressY = pos.y();
    // panTo measures each move from this index and the press position, not from the previous move,
    // so rounding to whole slots does not add up during a drag.
    panStartIndex = window.startIndex;
}

void KChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    const bool editing = pendingDrawing || dragObject;
    const int index = editing ? unclampedIndexAt(pos.x()) : xToIndex(pos.x());
    const double price = yToPrice(pos.y());
    updateSnapPoint(pos);

    // No return here, unlike the drag below: the crosshair still follows the mouse while an object
    // is being placed.
    if (pendingDrawing)
        pendingFollows(index, price, ctrlHeld(event));
    if (dragObject) {
        dragFollows(index, price, ctrlHeld(event));
        return;
    }
    if (selecting && (event->buttons() & Qt::RightButton)) {
        selectX1 = pos.x();
        update();
        return;
    }
    if (panning) {
        // A move event at the press position itself leaves the crosshair on; the first real
        // movement turns it off, and panTo then announces that.
        if (pos != QPoint(panPressX, panPressY) && crosshairOn) {
            crosshairOn = false;
            crosshairIndex = -1;
        }
        panTo(pos.x());
        return;
    }

    if (drawTool != 0)
        update();
    else
        setCursor(Qt::ArrowCursor);

    if (crosshairOn) {
        QToolTip::hideText();
        moveCrosshair(pos);
    } else {
        emit hideSubchartCrosshair();
        showMarkerTooltip(pos, event->globalPos());
    }
}

void KChartWidget::panTo(int x)
{
    // Dragging to the right shows older bars; to the left it may open the
    // blank area up to half the window.
    const int n = shownBars.size();
    // Parts of a slot are dropped: at 8 pixels per slot, 20 pixels to the right give 2, so the
    // view starts two bars earlier.
    const int shift = int((x - panPressX) / slotWidthOrOne());
    const int latest = std::max(0, window.rightBlankLimit() + n - window.visibleCount);
    window.startIndex = std::clamp(panStartIndex - shift, 0, latest);
    window.clamp(n);
    // The extremes and the last price mark follow the visible range, so they come after the window
    // has its final start.
    findVisibleExtremes();
    updateLastPriceMark();
    update();
    emit crosshairChanged(NoCrosshair, x);
    emit viewChanged(window.startIndex, window.visibleCount);
}

void KChartWidget::moveCrosshair(const QPoint &pos)
{
    const int plotBottom = topMargin + plotHeight();
    // There is no lower limit: below the plot the crosshair stays on its bar, with y and the price
    // held at the plot's bottom edge.
    if (pos.x() >= leftMargin && pos.x() <= width() - rightMargin && pos.y() >= topMargin) {
        const int y = std::min(pos.y(), plotBottom);
        crosshairIndex = xToIndex(pos.x());
        crosshairX = pos.x();
        crosshairY = y;
        crosshairPrice = yToPrice(y);
        emit crosshairChanged(QPointF(crosshairIndex, crosshairPrice), pos.x());
        emit hideSubchartCrosshair();
    } else {
        // The mode stays on; the lines come back with the mouse.
        crosshairIndex = -1;
        emit crosshairChanged(NoCrosshair, -1);
    }
    update();
}

void KChartWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (pendingDrawing && releasePending())
        return;
    if (selecting && event->button() == Qt::RightButton) {
        selecting = false;
        zoomToSelection(event->pos().x());
        return;
    }
    panning = false;
    // Sent for any held object, whether or not it moved.
    if (dragObject) {
        dragObject = nullptr;
        dragHandle = 0;
        emit drawingsUpdated();
    }
    snapActive = false;
    update();
}

void KChartWidget::zoomToSelection(int releaseX)
{
    const int plotLeft = leftMargin;
    const int plotRight = std::max(leftMargin, width() - rightMargin);
    int x0 = std::clamp(selectX0, plotLeft, plotRight);
    int x1 = std::clamp(releaseX, plotLeft, plotRight);
    if (x0 > x1)
        std::swap(x0, x1);
    const int n = shownBars.size();
    // Under 4 pixels counts as a plain click: the view stays, and suppressContextMenu is not set,
    // so the chart menu can open.
    if (x1 - x0 < 4 || n == 0) {
        update();
        return;
    }
    const int x1End = std::clamp(x1 - 1, plotLeft, plotRight);

    // The bars whose bodies the selection touches.
    const ChartXMap xs = xMap();
    const int lo = std::max(window.startIndex, 0);
    const int hi = std::min(n - 1, std::max(lo, window.startIndex + window.dataSlotCount() - 1));
    const double w = (plotWidth() < 1 || window.visibleCount < 1) ? 1.0 : double(plotWidth()) / window.visibleCount;
    // A body reaches 35% of a slot to each side of its centre: 3 pixels in a 10-pixel slot. A
    // narrow selection can thus fall between two bodies.
    const int halfBody = std::max(1, int(w * 0.35));
    int first = -1;
    int last = -1;
    if (hi >= lo) {
        for (int i = lo; i <= hi; ++i) {
            const int c = xs.indexToX(i);
            if (c + halfBody >= x0 && c - halfBody <= x1End) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
    }
    // No body was touched, so the bars at the two selection edges are taken instead.
    if (first < 0) {
        first = xToIndex(x0);
        last = xToIndex(x1End);
    }
    const int a = std::clamp(std::min(first, last), 0, n - 1);
    const int b = std::clamp(std::max(first, last), 0, n - 1);

    int start = 0;
    int slotCount = n;
    // With no more bars than the minimum, all are shown. Otherwise, of 100 bars, selecting 40 to
    // 44 gives 12 slots from 44 - 11 = 33; selecting 3 to 5 would start at -6, so it starts at 0.
    if (n > ChartViewWindow::MinVisibleCount) {
        const int k = std::max(1, b - a + 1);
        int from = a;
        if (k >= ChartViewWindow::MinVisibleCount) {
            slotCount = std::min(n, k);
        } else {
            // Too few bars: twelve slotCount that end at the last one selected.
            slotCount = ChartViewWindow::MinVisibleCount;
            from = b - (ChartViewWindow::MinVisibleCount - 1);
        }
        start = std::max(from, 0);
        if (start + slotCount > n)
            start = std::max(0, n - slotCount);
    }
    setViewRange(start, slotCount);
    // The context menu that this right-button release brings is not wanted.
    suppressContextMenu = true;
}

void KChartWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    crosshairOn = !crosshairOn;
    if (!crosshairOn) {
        crosshairIndex = -1;
        emit crosshairChanged(NoCrosshair, pos.x());
    } else {
        // Set from the click itself, so the lines appear before the mouse moves again.
        crosshairIndex = xToIndex(pos.x());
        crosshairX = pos.x();
        crosshairY = pos.y();
        crosshairPrice = yToPrice(pos.y());
        emit crosshairChanged(QPointF(crosshairIndex, crosshairPrice), pos.x());
    }
    update();
}

void KChartWidget::wheelEvent(QWheelEvent *event)
{
    // One step per notch of 120; finer steps of high-resolution wheels do nothing.
    applyZoom(event->angleDelta().y() / 120);
    // Accepted even when the step is 0, so that a parent widget does not scroll instead.
    event->accept();
}

// Only the tooltip goes; the crosshair keeps its mode and last position.
void KChartWidget::leaveEvent(QEvent *event)
{
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}
