/*
 * Keeps the window of bars a candlestick chart shows and converts between bar index, time, price
 * and pixel. Setters store their data and request a repaint. Those that can move the window or the
 * bars go through recompute, which settles the window, the visible extremes, the last-price mark
 * and the right margin, in that order. Only after that may the crosshair be re-read, because its
 * bar and price are derived from its pixels through maps built on the window and margins. Signals
 * come after the state they report, so a slot that reads back gets the new values.
 */
#include "kchartwidget.h"

#include "chartscale.h"
#include "drawingrange.h"
#include "drawobject.h"

#include <QDebug>
#include <QDynamicPropertyChangeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The x of -1 is what receivers read as "no bar"; it is emitted together with a mouse x of -1.
const QPointF NoCrosshair(-1, 0);

// With count 0 this gives 0, not -1: min(i, -1) is -1 and max lifts it to 0. A caller must check
// for bars before using the result.
int clampIndex(int i, int count)
{
    return std::max(0, std::min(i, count - 1));
}

// The index in after of the bar with timeKey; -1 when after has no such bar.
int indexOfKey(const KLineList &after, qint64 timeKey)
{
    const int i = lowerBoundTimeKey(after, timeKey);
    // The lower bound may be a later bar or one past the end, so only an equal key counts as
    // found.
    return i < after.size() && after.at(i).timeKey == timeKey ? i : -1;
}

// Index i of before (past its last bar too) moved onto the same bar of
// after: older bars put in front, or the oldest dropped, shift every index.
// Unchanged when after does not hold the bar.
int sameBarIndex(const KLineList &before, const KLineList &after, int i)
{
    if (before.isEmpty() || i < 0)
        return i;
    // An index past the end is measured from the last bar. With 100 bars and i = 102, j is 99; if
    // 50 older bars now stand in front, k is 149 and the result is 149 + 3 = 152.
    const int j = std::min(i, before.size() - 1);
    const int k = indexOfKey(after, before.at(j).timeKey);
    return k < 0 ? i : k + (i - j);
}

// The replay limit's bar in after: the same bar, or the last one before its
// key when after skips that day; unchanged when after does not span the key
// (bars of another period are keyed otherwise).
int sameLimitIndex(const KLineList &before, const KLineList &after, int limit)
{
    // Also lets the "no replay" value -1 through untouched.
    if (limit < 0 || limit >= before.size() || after.isEmpty())
        return limit;
    const qint64 key = before.at(limit).timeKey;
    const int exact = indexOfKey(after, key);
    if (exact >= 0)
        return exact;
    if (key < after.constFirst().timeKey || key > after.constLast().timeKey)
        return limit;
    // The key lies strictly inside the span here, so the bound is at least 1 and the result is a
    // real bar. With keys 10, 20, 30 and key 25, the bound is 2 and the limit goes to index 1.
    return lowerBoundTimeKey(after, key) - 1;
}

} // namespace

KChartWidget::KChartWidget(QWidget *parent)
    : QWidget(parent)
{
    // Registered by name so that queued connections and QVariant can carry these types.
    qRegisterMetaType<AdjustType>("AdjustType");
    qRegisterMetaType<Qt::PenStyle>("Qt::PenStyle");
    // Qt no longer clears the widget before painting, so the paint code has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held, and a crosshair
    // could not follow a free mouse.
    setMouseTracking(true);
    setMinimumSize(300, 150);
    leftMargin = scaledPx(this, 10);
    rightMargin = scaledPx(this, 60);
    topMargin = scaledPx(this, 10);
    bottomMargin = scaledPx(this, 1);
}

KChartWidget::~KChartWidget()
{
    // The drawings are held by plain pointers outside Qt's parent-child ownership, so they must be
    // deleted by hand.
    deleteDrawings();
}

// --- Bars ---------------------------------------------------------------------

const KLineList &KChartWidget::sourceBars() const
{
    // An adjusted list still empty falls back to the raw bars, so the type may be chosen before
    // its bars are delivered.
    if (adjustType == AdjustForward && !forwardBars.isEmpty())
        return forwardBars;
    if (adjustType == AdjustBackward && !backwardBars.isEmpty())
        return backwardBars;
    return rawBars;
}

// Derives shownBars from the current source and the replay limit. Call it after either changes and
// before reading shownBars.size() for window arithmetic.
void KChartWidget::rebuildShownBars()
{
    const KLineList &source = sourceBars();
    const int limit = window.limitIndex;
    // A limit outside the source hides nothing, but limitIndex itself is left as it is.
    if (limit < 0 || limit >= source.size()) {
        // Every scroll and zoom comes here: the band series over a long
        // history cost more than the frame, so they stay while the same
        // bars are shown.
        if (!shownBars.isSharedWith(source) || shownBars.size() != source.size())
            bandsStale = true;
        shownBars = source; // shared, no copy
    } else {
        // The limit bar itself stays visible: limit 99 keeps 100 bars. mid builds a separate list
        // when it cuts, so the sharing test above cannot serve here and the bands are marked stale
        // each time.
        shownBars = source.mid(0, limit + 1);
        bandsStale = true;
    }
    window.clamp(shownBars.size());
}

// Pass true when the source list or the limit may have changed, false when shownBars is already
// current and only the window moved. Both ways clamp the window first, since everything below
// reads it.
void KChartWidget::recompute(bool rebuild)
{
    if (rebuild)
        rebuildShownBars();
    else
        window.clamp(shownBars.size());
    findVisibleExtremes();
    updateLastPriceMark();
    // Fitted last, from the prices of the settled window. The x map depends on this margin, so
    // pixels worked out before this call may be out of date.
    fitRightMargin(paintedPriceRange());
}

void KChartWidget::resetExtremes()
{
    extremesValid = false;
    highIndex = -1;
    lowIndex = -1;
    highPrice = 0;
    lowPrice = 0;
}

int KChartWidget::periodId() const
{
    // A dynamic property set from outside; unset, it reads as 0, which counts as a minute period
    // in the "<= 4" tests. event() reacts when it changes.
    return property("xPeriodId").toInt();
}

bool KChartWidget::realtimeMode() const
{
    return property("xRealtimeRequestMode").toBool();
}

void KChartWidget::findVisibleExtremes()
{
    // Reset first, so that an empty chart leaves no extremes from the previous bars.
    resetExtremes();
    if (shownBars.isEmpty())
        return;
    const ChartExtremes x = findExtremes(shownBars, window.firstDataSlot(),
                                         window.lastDataSlot(shownBars.size()), periodId() > 4);
    extremesValid = x.valid;
    highIndex = x.highIndex;
    lowIndex = x.lowIndex;
    highPrice = x.highPrice;
    lowPrice = x.lowPrice;
}

void KChartWidget::updateLastPriceMark()
{
    // Cleared before the conditions are tested, so each early return leaves the mark off.
    lastPriceValid = false;
    lastPrice = 0;
    lastPriceColor = QColor();
    // Only live charts of day and longer periods mark the last price.
    if (!realtimeMode() || periodId() <= 4 || window.limitIndex != -1 || shownBars.isEmpty())
        return;
    const int n = shownBars.size();
    lastPrice = shownBars.at(n - 1).close;
    lastPriceColor = QColor(128, 128, 128);
    if (n >= 2) {
        // The colour compares the last two closes: 10.00 then 10.20 takes the up colour. An equal
        // close, or a single bar, keeps the gray set above.
        const int trend = priceTrend(shownBars.at(n - 2).close, lastPrice);
        if (trend > 0)
            lastPriceColor = upColor;
        else if (trend < 0)
            lastPriceColor = downColor;
    }
    lastPriceValid = true;
}

// Replaces the raw bars. During a replay the view stays on its first bar where that bar still
// exists; without one it jumps to the latest bars. The old positions must be read before anything
// is overwritten, as they are indexes into the old list.
void KChartWidget::setBars(const KLineList &bars)
{
    resetExtremes();
    bool anchored = false;
    qint64 anchor = 0;
    // Remembered by time key, because an index would name another bar once older bars are loaded
    // in front.
    if (window.limitIndex != -1 && window.startIndex >= 0 && window.startIndex < shownBars.size()) {
        anchored = true;
        anchor = shownBars.at(window.startIndex).timeKey;
    }
    // Saved before the limit is remapped below; it later decides whether the view jumps to the
    // end.
    const int oldLimit = window.limitIndex;
    const int oldBlank = window.rightBlankBars;
    // Keeps the old list alive for the remapping, since rebuildShownBars replaces shownBars
    // further down.
    const KLineList before = shownBars; // shared, no copy

    if (!rawBars.isSharedWith(bars))
        rawBars = bars;
    bandsStale = true;

    // What is kept by bar index stays on its bar: older bars loaded in front
    // would otherwise move the replay's end, a pan or a drag onto other bars.
    if (!before.isSharedWith(bars)) {
        // The limit may settle on the bar before a missing day, while the pan and drag positions
        // need the very same bar and otherwise stay unchanged.
        window.limitIndex = sameLimitIndex(before, bars, window.limitIndex);
        if (panning)
            panStartIndex = sameBarIndex(before, bars, panStartIndex);
        if (dragObject)
            dragPressIndex = sameBarIndex(before, bars, dragPressIndex);
    }

    // Handled apart because the arithmetic below needs at least one bar. The view counts return to
    // their fresh values and viewChanged is not emitted on this path.
    if (bars.isEmpty()) {
        shownBars.clear();
        window.visibleCount = ChartViewWindow::MaxFreshVisibleCount;
        window.startIndex = 0;
        window.rightBlankBars = 0;
        update();
        if (crosshairOn && crosshairIndex >= 0) {
            // No bar under the line: the box would go on naming the old one.
            crosshairIndex = -1;
            emit crosshairChanged(NoCrosshair, -1);
        }
        return;
    }

    const int count = bars.size();
    if (window.visibleCount > count)
        window.visibleCount = count;
    if (window.visibleCount <= 0)
        window.visibleCount = std::min(count, int(ChartViewWindow::MaxFreshVisibleCount));

    // The furthest start allowed: 300 bars with 120 visible give 180. If the view had blank slots
    // on the right, the blank limit is added so that they are not scrolled away.
    const int latestStart
        = std::max(0, count - window.visibleCount + (oldBlank > 0 ? window.rightBlankLimit() : 0));
    bool kept = false;
    if (anchored) {
        // A replay keeps the bar that was first in view where it was.
        const int i = lowerBoundTimeKey(rawBars, anchor);
        // The anchor bar may be gone from the new list; then the start is only held to
        // latestStart.
        if (i < count && rawBars.at(i).timeKey == anchor) {
            window.startIndex = i;
            kept = true;
        }
    }
    if (!kept && window.startIndex > latestStart)
        window.startIndex = latestStart;

    rebuildShownBars();

    if (oldLimit == -1) {
        // Without a replay limit every new bar set shows its latest bars.
        const int n = shownBars.size();
        // Uses dataSlotCount rather than visibleCount, so blank slots at the right stay blank and
        // the last bar sits just before them.
        window.startIndex = (n == 0 || window.visibleCount <= 0)
            ? 0
            : std::max(0, n - window.dataSlotCount());
    }
    // The bars were rebuilt above and only the start has moved since, so no second rebuild is
    // needed.
    recompute(false);
    update();
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
}

void KChartWidget::setForwardAdjustedBars(const KLineList &bars)
{
    // Stored even when another adjustment is selected; setAdjustType then finds the list ready.
    // The chart is recomputed and signalled only if these bars are the ones on show.
    if (!forwardBars.isSharedWith(bars))
        forwardBars = bars;
    if (adjustType != AdjustForward)
        return;
    resetExtremes();
    recompute(true);
    update();
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
}

void KChartWidget::setBackwardAdjustedBars(const KLineList &bars)
{
    if (!backwardBars.isSharedWith(bars))
        backwardBars = bars;
    if (adjustType != AdjustBackward)
        return;
    resetExtremes();
    recompute(true);
    update();
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
}

void KChartWidget::setAdjustType(int type)
{
    if (type == adjustType)
        return;
    adjustType = type;
    // Kept in step with adjustType, so both must be written together.
    frontAdjusted = type == AdjustForward;
    resetExtremes();
    // The other list may differ in length as well as in prices, hence the full rebuild. It runs
    // before the signals, so slots already see the new bars.
    recompute(true);
    crosshairFollowsWindow();
    emit adjustTypeChanged(AdjustType(type));
    emit frontAdjustToggled(type == AdjustForward);
    update();
}

// The index counts in the shown bars, so a bar hidden by the replay limit is refused. On false,
// out is left untouched.
bool KChartWidget::barAt(int i, ChartShow::KLineData &out) const
{
    if (i < 0 || i >= shownBars.size())
        return false;
    out = shownBars.at(i);
    return true;
}

bool KChartWidget::rawBarAt(int i, ChartShow::KLineData &out) const
{
    // Tested against the shown bars too, so raw bars beyond the replay limit are not handed out.
    if (i < 0 || i >= shownBars.size() || i >= rawBars.size())
        return false;
    out = rawBars.at(i);
    return true;
}

// --- View window ----------------------------------------------------------------

void KChartWidget::setViewRange(int start, int count)
{
    window.startIndex = start;
    window.visibleCount = count;
    const int n = shownBars.size();
    // A request for too few slots is raised to the minimum, but never above the number of bars.
    // With no bars at all, the request is stored as given.
    if (n > 0) {
        if (window.visibleCount > n)
            window.visibleCount = n;
        if (window.visibleCount < ChartViewWindow::MinVisibleCount)
            window.visibleCount = std::min(n, int(ChartViewWindow::MinVisibleCount));
    }
    resetExtremes();
    recompute(true);
    update();
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
}

// Unlike setViewRange, this also restores the blank slots on the right and leaves the limits to
// window.clamp.
void KChartWidget::setViewState(int start, int count, int rightBlank)
{
    window.startIndex = start;
    window.visibleCount = count;
    window.rightBlankBars = rightBlank;
    resetExtremes();
    window.clamp(shownBars.size());
    recompute(true);
    update();
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
}

void KChartWidget::scrollToEnd()
{
    resetExtremes();
    window.rightBlankBars = 0;
    // 300 bars with 120 visible start at 180; with fewer bars than slots the start is 0.
    window.startIndex = std::max(0, shownBars.size() - window.visibleCount);
    recompute(false);
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
    update();
}

// Emits nothing, so the caller has to send NoCrosshair itself. crosshairPrice is kept.
void KChartWidget::switchCrosshairOff()
{
    crosshairOn = false;
    crosshairIndex = -1;
    crosshairX = -1;
    crosshairY = -1;
}

void KChartWidget::showLatest()
{
    // Read before the view moves, because the crosshair is put back on the same bar number and
    // price rather than on the same pixels.
    const bool wasOn = crosshairOn;
    const int oldIndex = crosshairIndex;
    const double oldPrice = crosshairPrice;

    resetExtremes();
    // Ends the replay. This must precede the rebuild, or the bars would be cut again.
    window.limitIndex = -1;
    rebuildShownBars();
    window.rightBlankBars = 0;
    const int n = shownBars.size();
    window.startIndex = std::max(0, n - window.visibleCount);
    recompute(false);

    if (wasOn && oldIndex < 0 && n > 0) {
        // Hidden, it names no bar: it stays hidden, not put on the first bar.
        crosshairIndex = -1;
        crosshairX = -1;
        crosshairY = -1;
        emit crosshairChanged(NoCrosshair, -1);
    } else if (wasOn && n > 0) {
        crosshairOn = true;
        // Clamped only for the case that there are fewer bars now. The pixels are worked out after
        // recompute, since both maps follow the new window.
        crosshairIndex = clampIndex(oldIndex, n);
        crosshairPrice = oldPrice;
        crosshairX = indexToX(crosshairIndex);
        crosshairY = roundPixel(priceToY(crosshairPrice));
        emit crosshairChanged(QPointF(crosshairIndex, crosshairPrice), crosshairX);
    } else {
        switchCrosshairOff();
        emit crosshairChanged(NoCrosshair, -1);
    }
    emit viewChanged(window.startIndex, window.visibleCount);
    update();
}

void KChartWidget::applyZoom(int steps)
{
    if (steps == 0)
        return;
    window.zoom(steps, shownBars.size());
    recompute(false);
    update();

    // The line stays at its pixels while the bars spread or close up under it, so it now names
    // another bar.
    if (crosshairOn)
        rereadCrosshair();
    else
        emit crosshairChanged(NoCrosshair, -1);
    emit viewChanged(window.startIndex, window.visibleCount);
}

void KChartWidget::zoom(int steps)
{
    applyZoom(steps);
}

// The pixels are the source and the index and price are derived from them. A coordinate of -1
// means "not set" and leaves its counterpart as it was.
void KChartWidget::rereadCrosshair()
{
    if (crosshairX >= 0)
        crosshairIndex = clampIndex(xToIndex(crosshairX), shownBars.size());
    if (crosshairY >= 0)
        crosshairPrice = yToPrice(crosshairY);
    emit crosshairChanged(QPointF(crosshairIndex, crosshairPrice), crosshairX);
}

void KChartWidget::crosshairFollowsWindow()
{
    // A crosshair hidden or off the plot names no bar, and keeps naming none.
    if (!crosshairOn || crosshairX < 0 || crosshairIndex < 0 || shownBars.isEmpty())
        return;
    // Only the bar is dropped; the crosshair stays on and keeps its pixels. With the index at -1,
    // later calls return early until the crosshair is set anew.
    if (crosshairX < leftMargin || crosshairX > width() - rightMargin) {
        // The plot's edge passed the line: as the mouse gone past it.
        crosshairIndex = -1;
        emit crosshairChanged(NoCrosshair, -1);
        return;
    }
    rereadCrosshair();
}

void KChartWidget::resizeEvent(QResizeEvent *event)
{
    // The margins and the window are unchanged by a resize, but the maps depend on width and
    // height, so the crosshair may now be over another bar.
    QWidget::resizeEvent(event);
    // The line keeps its pixels while the slots under it change.
    crosshairFollowsWindow();
}

bool KChartWidget::event(QEvent *event)
{
    if (event->type() == QEvent::DynamicPropertyChange) {
        // The period and the live mode decide the last-price mark and which
        // of tied extremes is labelled: both follow a switch at once, not
        // only when the next bars come.
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
        // Bars and window stay the same, so recompute is not needed, only the two results that
        // read these properties.
        if (name == "xPeriodId" || name == "xRealtimeRequestMode") {
            findVisibleExtremes();
            updateLastPriceMark();
            update();
        }
    }
    // Passed on even when handled above, so the base class still sees the event.
    return QWidget::event(event);
}

// --- Replay limit -------------------------------------------------------------------

void KChartWidget::stepLimit(int delta)
{
    resetExtremes();
    const int n = sourceBars().size();
    if (n == 0)
        return;
    // 64 bits keep the sum from overflowing for a large delta. With 100 bars and no limit, a step
    // of -1 goes from 99 to 98 and shows 99 bars; a step of +1 from there reaches 99 and ends the
    // replay.
    const qint64 from = window.limitIndex != -1 ? window.limitIndex : n - 1;
    const qint64 next = std::max<qint64>(0, from + delta);
    // Stepping onto or past the last bar ends the replay.
    window.limitIndex = next >= n - 1 ? -1 : int(next);
    rebuildShownBars();
    const int last = window.limitIndex != -1 ? window.limitIndex : shownBars.size() - 1;
    // Done after the rebuild, so the window ends at a bar that is really shown: the limit bar, or
    // the newest one when the replay is over.
    window.endAt(last);
    recompute(false);
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
    update();
}

void KChartWidget::clearLimit()
{
    if (window.limitIndex == -1)
        return;
    resetExtremes();
    lastPriceValid = false;
    lastPrice = 0;
    lastPriceColor = QColor();
    window.limitIndex = -1;
    // Brings back the bars cut by the limit. The start is kept apart from clamping, whereas
    // showLatest moves to the end.
    recompute(true);
    crosshairFollowsWindow();
    emit viewChanged(window.startIndex, window.visibleCount);
    update();
}

void KChartWidget::locateDate(const QString &date, bool asLimit, bool setCrosshair)
{
    const KLineList &source = sourceBars();
    if (source.isEmpty())
        return;
    // Searched in the source rather than the shown bars, so a date hidden by the current replay
    // limit is still found. A date not found leaves view, limit and crosshair as they were.
    const int match = findBarByDate(source, date);
    if (match < 0) {
        qDebug().noquote() << "Date not found:" << date;
        return;
    }
    locateIndex(match, asLimit, setCrosshair);
}

void KChartWidget::locateIndex(int match, bool asLimit, bool setCrosshair)
{
    if (match < 0 || match >= sourceBars().size())
        return;
    // As a limit, bar 200 becomes the last one shown: 201 bars with 120 visible start at 81.
    // Otherwise any replay ends and the bar is put in the middle, starting at 200 - 60 = 140.
    if (asLimit) {
        window.limitIndex = match;
        rebuildShownBars();
        window.startIndex = std::max(0, shownBars.size() - window.visibleCount);
    } else {
        window.limitIndex = -1;
        rebuildShownBars();
        window.startIndex = match - window.visibleCount / 2;
    }
    window.rightBlankBars = 0;
    // Near the oldest bars the centred start can be negative (20 - 60 = -40); the clamp in here
    // deals with it before the crosshair is placed.
    recompute(false);

    if (setCrosshair) {
        crosshairOn = true;
        crosshairIndex = match;
        if (match < shownBars.size())
            crosshairPrice = shownBars.at(match).close;
        // Needs the final start and right margin, so it comes after recompute.
        crosshairX = indexToX(match);
        crosshairY = toPixel(priceToY(crosshairPrice));
        emit crosshairChanged(QPointF(match, crosshairPrice), crosshairX);
    } else {
        switchCrosshairOff();
        emit crosshairChanged(NoCrosshair, -1);
    }
    emit viewChanged(window.startIndex, window.visibleCount);
    update();
}

// --- Maps -----------------------------------------------------------------------

int KChartWidget::plotWidth() const
{
    return width() - rightMargin - leftMargin;
}

int KChartWidget::plotHeight() const
{
    return height() - bottomMargin - topMargin;
}

ChartXMap KChartWidget::xMap() const
{
    // Built anew on each call, so it cannot lag behind a change of width, margin or window.
    return ChartXMap(leftMargin, width() - rightMargin, window.startIndex, window.visibleCount);
}

int KChartWidget::indexToX(int i) const
{
    return xMap().indexToX(i);
}

int KChartWidget::xToIndex(int x) const
{
    return xMap().xToIndex(x, shownBars.size());
}

qint64 KChartWidget::indexToTime(int i) const
{
    // Past the bars of a day to year chart the slots are days to come, so a
    // point drawn there keeps its day when they come.
    const qint64 day = calendarIndexToTime(sourceBars(), periodId(), i);
    // No positive calendar day means the slot is keyed by its bar instead. Both look at the source
    // bars, so a point beyond the replay limit is keyed by the bar hidden there.
    return day > 0 ? day : barIndexToTime(sourceBars(), i);
}

// The way back from indexToTime: the calendar is tried first, then the bars. Both functions must
// use the same source and order, or a drawing would shift when its key is turned back into an
// index.
int KChartWidget::timeToIndex(qint64 timeKey) const
{
    int i = 0;
    return calendarTimeToIndex(sourceBars(), periodId(), timeKey, &i) ? i : barTimeToIndex(sourceBars(), timeKey);
}

int KChartWidget::timeToX(qint64 timeKey) const
{
    return indexToX(timeToIndex(timeKey));
}

double KChartWidget::priceTop() const
{
    const int first = window.startIndex;
    // May run past the last bar when the window does, so the drawings get it cut to the last
    // existing index.
    const int last = first + window.dataSlotCount() - 1;
    const double top = visibleBarRange.highest(shownBars, first, last);
    return widenTopByDrawings(top, first, std::min(last, shownBars.size() - 1));
}

double KChartWidget::priceBottom() const
{
    const int first = window.startIndex;
    const int last = first + window.dataSlotCount() - 1;
    const double bottom = visibleBarRange.lowest(shownBars, first, last);
    return widenBottomByDrawings(bottom, first, std::min(last, shownBars.size() - 1));
}

double KChartWidget::widenTopByDrawings(double top, int first, int last) const
{
    // The top does not depend on the bottom, so any bottom will do.
    return widenRangeByDrawings(drawings, dragObject, {top, top}, first, last, this).top;
}

double KChartWidget::widenBottomByDrawings(double bottom, int first, int last) const
{
    return widenRangeByDrawings(drawings, dragObject, {bottom, bottom}, first, last, this).bottom;
}

void KChartWidget::deleteDrawings()
{
    // Cleared before the objects are deleted so it cannot be left dangling. It is not deleted
    // itself; only the list and pendingDrawing are.
    dragObject = nullptr;
    dragHandle = 0;
    qDeleteAll(drawings);
    drawings.clear();
    delete pendingDrawing;
    pendingDrawing = nullptr;
}

PriceRange KChartWidget::widenedPriceRange() const
{
    return widenPriceRange(priceTop(), priceBottom(), scaleMode == 1);
}

// Both directions go through this one map, so a price turned into y and back uses the same range.
// That range follows the visible bars and drawings, so a price's y changes when either does.
PriceAxisMap KChartWidget::priceAxisMap() const
{
    const PriceRange r = widenedPriceRange();
    return PriceAxisMap(r.top, r.bottom, plotHeight(), topMargin, scaleMode == 1);
}

double KChartWidget::mapPriceToY(double price, double top, double bottom, int height) const
{
    // The leading :: selects the free function; without it the name would resolve to this member
    // and the extra arguments would not fit.
    return ::mapPriceToY(price, top, bottom, height, topMargin, scaleMode == 1);
}

double KChartWidget::mapYToPrice(double y, double top, double bottom, int height) const
{
    return ::mapYToPrice(y, top, bottom, height, topMargin, scaleMode == 1);
}

double KChartWidget::priceToY(double price) const
{
    return priceAxisMap().priceToY(price);
}

double KChartWidget::yToPrice(double y) const
{
    return priceAxisMap().yToPrice(y);
}

QString KChartWidget::priceText(double price)
{
    return ::priceText(price);
}

// --- Overlays and look ------------------------------------------------------------

void KChartWidget::setExRightsEvents(const QVector<XdxrEvent> &events)
{
    exRightsEvents = events;
    // Emptied with the events, so nothing kept for the old ones is used again.
    exRightsBars.clear();
    update();
}

void KChartWidget::setTradeMarkers(const QVector<TradeMarker> &markers)
{
    tradeMarkers = markers;
    update();
}

void KChartWidget::clearTradeMarkers()
{
    if (tradeMarkers.isEmpty())
        return;
    // Skipped above when already empty, which saves a repaint.
    tradeMarkers.clear();
    update();
}

void KChartWidget::setWaveLines(const QVector<OverlayLine> &lines)
{
    overlayLines = lines;
    update();
}

void KChartWidget::setOverlayBoxes(const QVector<OverlayBand> &bands)
{
    overlayFills = bands;
    update();
}

void KChartWidget::setBarColorMarks(const QVector<BarColorMark> &marks)
{
    barColorMarks = marks;
    update();
}

void KChartWidget::setTextLabels(const QVector<OverlayLabel> &labels)
{
    overlayTexts = labels;
    // The text, and with it the layout, may have changed, so none is reused.
    labelLayouts.clear();
    update();
}

void KChartWidget::setWatermarkText(const QString &code, const QString &name)
{
    // Trimmed before comparing, so texts that differ only in outer spaces cause no repaint.
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    if (c == watermarkCode && n == watermarkName)
        return;
    watermarkCode = c;
    watermarkName = n;
    update();
}

void KChartWidget::setWatermarkStyle(const StockWatermarkStyle &style)
{
    if (style == watermarkStyle)
        return;
    watermarkStyle = style;
    update();
}

void KChartWidget::setWatermarkEnabled(bool on)
{
    if (on == watermarkEnabled)
        return;
    watermarkEnabled = on;
    update();
}

void KChartWidget::setThemeMode(int mode)
{
    if (mode == themeMode)
        return;
    themeMode = mode;
    update();
}

void KChartWidget::setBandsEnabled(bool on)
{
    if (on == bandsEnabled)
        return;
    bandsEnabled = on;
    update();
}

void KChartWidget::setDailyBandsVisible(bool on)
{
    if (on == dailyBandsVisible)
        return;
    dailyBandsVisible = on;
    update();
}

void KChartWidget::setIntradayBandVisible(bool on)
{
    if (on == intradayBandVisible)
        return;
    intradayBandVisible = on;
    update();
}

void KChartWidget::setPriceScaleMode(int mode)
{
    if (mode == scaleMode)
        return;
    scaleMode = mode;
    update();
    crosshairFollowsWindow(); // another price under the line
}

void KChartWidget::setBackgroundColor(const QColor &color)
{
    if (!color.isValid() || color == backgroundColor)
        return;
    backgroundColor = color;
    // Any alpha below 255 counts as translucent. Setting an opaque colour later switches both
    // attributes off again.
    const bool translucent = color.alpha() < 255;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setAutoFillBackground(false);
    update();
}

// An invalid colour means "keep the present one", so a single colour can be changed alone; filled
// is taken over in each call.
void KChartWidget::setCandleColors(const QColor &up, const QColor &down, bool filled, const QColor &upFill)
{
    if (up.isValid())
        upColor = up;
    if (down.isValid())
        downColor = down;
    upFilled = filled;
    if (upFill.isValid())
        upFillColor = upFill;
    update();
}

void KChartWidget::setNoticeText(const QString &text)
{
    noticeText = text;
    update();
}

// --- Crosshair slots --------------------------------------------------------------

void KChartWidget::onSubchartCrosshairYChanged(int y)
{
    if (!crosshairOn)
        return;
    // y counts from the top of the area below, so it lands beneath this widget's own bottom edge:
    // at a height of 400, y = 30 becomes 430. Price and bar stay, and nothing is emitted.
    crosshairY = y + height();
    update();
}

// Moves the line alone: the price is not recalculated and no signal is sent.
void KChartWidget::setCrosshairY(int y)
{
    crosshairY = y;
    update();
}

// Takes the values as given, without clamping or checking that they agree, so the caller must pass
// an index and price that match x and y.
void KChartWidget::setCrosshair(int idx, double price, int x, int y)
{
    crosshairX = x;
    crosshairIndex = idx;
    crosshairPrice = price;
    crosshairY = y;
    crosshairOn = true;
    update();
    emit crosshairChanged(QPointF(idx, price), x);
}

// crosshairOn stays set, unlike in switchCrosshairOff; an index of -1 with the flag on is how
// showLatest recognises a hidden crosshair.
void KChartWidget::hideCrosshair()
{
    if (!crosshairOn)
        return;
    crosshairIndex = -1;
    crosshairX = -1;
    crosshairY = -1;
    emit crosshairChanged(NoCrosshair, -1);
    update();
}

// pos is in the widget's coordinates, for finding the marker; globalPos is on the screen, as
// QToolTip expects.
void KChartWidget::showMarkerTooltip(const QPoint &pos, const QPoint &globalPos)
{
    const QString text = markerTooltipText(pos);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, text, this);
    update();
}
