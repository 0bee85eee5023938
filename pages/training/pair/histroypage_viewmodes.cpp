// The three view modes of the chart pair (single, multi-period, compare),
// the compare reference line over both views and 对齐股票.

#include "histroypage.h"

#include "chartservice.h"
#include "chartview.h"
#include "globals.h"
#include "guardscope.h"
#include "pairview.h"
#include "prompts.h"
#include "scaledpx.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QPainter>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

// The dotted reference line of compare mode with its marker circle. Mouse
// input passes through to the chart below.
class CompareReferenceOverlay : public QWidget
{
public:
    explicit CompareReferenceOverlay(QWidget *parent)
        : QWidget(parent)
    {
        // Lets clicks and drags reach the chart under the overlay. The two attributes after it
        // keep Qt from filling a background, so only the line and the circle cover the chart.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Position across the width, from 0 at the left edge to 1 at the right. setCompareRatio gives
    // both overlays the same value, which keeps the two lines at the same relative place even if
    // the hosts differ in width.
    double ratio = 0.5;
    QColor color = QColor(255, 255, 255, 160);

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (width() < 1 || height() < 1)
            return;
        QPainter p(this);
        // Smoothing is off for the upright line, which keeps its edges sharp, and is switched on
        // further down for the circle.
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(color, 2, Qt::DotLine, Qt::RoundCap);
        p.setPen(pen);
        // One less than the width, so that a ratio of 1 falls on the last pixel column. A width of
        // 101 gives a span of 100: ratio 0.5 draws at 50 and ratio 1 at 100.
        const int span = width() - 1 > 0 ? width() - 1 : 0;
        const int x = qRound(ratio * span);
        p.drawLine(x, 0, x, height());
        const int d = std::max(8, int(10 * uiScaleFactor));
        const int r = d / 2;
        // Sets the circle just above the bottom edge, but not past the top on a low chart. At
        // scale 1 the diameter is 10 and the radius 5, so height 200 gives 200 - 8 - 5 = 187.
        // Height 10 would give -3, and the lower bound of 7 applies.
        const int cy = std::max(r + 2, height() - std::max(6, int(8 * uiScaleFactor)) - r);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        QColor fill = color;
        // The fill has a quarter of the line's opacity, so bars stay visible through the circle.
        fill.setAlphaF(std::min(1.0, std::max(0.0, color.alphaF() * 0.25)));
        p.setBrush(fill);
        p.drawEllipse(QRect(x - r, cy - r, d, d));
    }
};

namespace {

// Overlay retries while the hosts have no size yet: bounded, so a page that
// is never laid out does not spin for good.
constexpr int maxOverlayRetries = 50;

} // namespace

void HistroyPage::onViewModeActionTriggered(QAction *action)
{
    // The position in the group is the mode: 0 single, 1 multi-period, 2 compare. The actions must
    // therefore keep this order. An action outside the group gives -1 and is ignored.
    const int mode = viewModeGroup->actions().indexOf(action);
    if (mode == 2 && realtimeMode) {
        Prompts::instance().information(this, tr("提示"), tr("比对模式暂不支持实时模式。"));
        checkCompareRealtimeConflict();
        // The group checked 股票比对 already: the mode stays as it was.
        const QSignalBlocker block(viewModeGroup);
        viewModeGroup->actions().value(viewMode)->setChecked(true);
        return;
    }
    if (mode >= 0)
        setViewMode(mode, true);
}

void HistroyPage::restoreViewMode()
{
    int mode = chartSettings ? chartSettings->value(QStringLiteral("StoneRoom/ViewMode"), 0).toInt() : 0;
    // Not saved again, as the value was just read. A number outside 0 to 2 becomes single mode in
    // setViewMode. The check that follows leaves compare mode if the page is in realtime.
    setViewMode(mode, false);
    checkCompareRealtimeConflict();
}

// Brings the splitter, overlays, menu check, second view and focus in line with the mode. It also
// runs when the mode is unchanged, so it can be used to restore the state at start.
void HistroyPage::setViewMode(int mode, bool save)
{
    if (mode < 0 || mode > 2)
        mode = 0;
    const int old = viewMode;
    // Saved before viewMode changes and before the second view is hidden, while the splitter still
    // has the sizes of the old mode.
    if (old == 1 || old == 2)
        saveChartSplitSizes(old);
    viewMode = mode;
    if (save && chartSettings)
        chartSettings->setValue(QStringLiteral("StoneRoom/ViewMode"), mode);
    // True only when compare mode is entered or left. The next overlay update then puts the line
    // back at its starting place, while a switch between modes 0 and 1 leaves it alone.
    if ((old == 2) != (mode == 2))
        compareRatioInitialised = false;
    dragReferenceLine = false;
    for (CompareReferenceOverlay *overlay : {compareOverlayMain.data(), compareOverlaySub.data()}) {
        if (overlay)
            overlay->setVisible(mode == 2);
    }
    if (viewModeGroup) {
        // Blocks the group's signals, so that setting the check mark here is not taken for a
        // choice by the user.
        const QSignalBlocker block(viewModeGroup);
        viewModeGroup->actions().at(mode)->setChecked(true);
    }
    if (subContainer)
        subContainer->setVisible(mode != 0);

    bool focusMain = mode == 0;
    if (mode == 0 && chartSplitter)
        chartSplitter->setSizes({1, 0});
    if (mode != 0) {
        // Delayed until control returns to the event loop, when the second container has been made
        // visible. It reads viewMode at that time, so after two quick switches the sizes of the
        // later mode are used.
        if (chartSplitter)
            QTimer::singleShot(0, this, [this] { restoreChartSplitSizes(viewMode); });
        PairView *main = mainView();
        PairView *sub = subView();
        if (chartService && main && sub) {
            if (mode == 1) {
                // Loaded before for another stock or date (the main view went
                // on alone while the room showed one view), it loads again.
                const bool otherStock = !showSameInstrument(sub, main);
                if (!main->code().isEmpty()) {
                    // The instruments were compared before this line, because setting the symbol
                    // makes both views equal and would hide the need to load again.
                    sub->setSymbol(main->code(), main->name());
                    refreshTradeMarkers(sub);
                }
                // A valid period chosen earlier is kept: 3 stays 3, while -1 or 10 is replaced.
                if (sub->periodId() < 0 || sub->periodId() > 9)
                    sub->setPeriod(PeriodM5);
                const bool moved = copyMainAnchorToSub();
                loadViewIfNeeded(subViewId(), otherStock || moved);
            } else {
                placeCompareSub();
            }
        }
    }
    // Single mode hides the second view, so a focus left on it would send later commands to a
    // chart nobody sees.
    if (focusMain && chartCmdWindowId != mainViewId()) {
        chartCmdWindowId = mainViewId();
        onFocusedChartChanged(mainViewId());
    }
    if (layout())
        layout()->invalidate();
    updateGeometry();
    updateReplayControls();
    if (mode == 2) {
        // The mode is tested again when the timer fires, since it may have changed in the
        // meantime.
        QTimer::singleShot(0, this, [this] {
            if (viewMode == 2)
                updateCompareOverlays();
        });
    }
}

// Fills an empty second view with the main stock, limits it to the replay date, gives it the main
// period and then loads it. The load comes last so that it uses the new anchor and period.
void HistroyPage::placeCompareSub()
{
    PairView *main = mainView();
    PairView *sub = subView();
    if (!main || !sub)
        return;
    giveSubTheMainStock(true);
    // The compared stock keeps its own, but never a later date than the
    // replay's.
    const QString replayDate = realtimeMode ? QString() : anchorDates.value(mainViewId());
    const bool behind = standsAfter(sub, replayDate);
    if (behind)
        anchorDates.insert(subViewId(), replayDate);
    bool changed = false;
    if (!periodSyncGuard) {
        // Compared before setPeriod makes the two equal. The result decides whether the view is
        // loaded again.
        changed = sub->periodId() != main->periodId();
        GuardScope guard(periodSyncGuard);
        sub->setPeriod(main->periodId());
    }
    loadViewIfNeeded(subViewId(), changed || behind);
}

void HistroyPage::checkCompareRealtimeConflict()
{
    if (compareModeAction)
        compareModeAction->setEnabled(!realtimeMode);
    if (realtimeMode && viewMode == 2) {
        // The mode is changed before the message opens, so the page behind the box is already in
        // single mode. The change is saved, so the next start does not return to compare mode.
        setViewMode(0, true);
        Prompts::instance().information(this, tr("提示"), tr("比对模式暂不支持实时模式，已切回单窗口模式。"));
    }
}

// Gives the other view the focused view's period, right-hand date and number of visible bars.
// Everything is checked before the first change, so an early return leaves both views as they
// were.
void HistroyPage::alignCompareViews()
{
    if (viewMode != 2 || !chartService)
        return;
    PairView *source = focusedPairView();
    PairView *main = mainView();
    PairView *sub = subView();
    if (!source || !main || !sub)
        return;
    PairView *target = source == main ? sub : main;
    const auto tip = [this](const QString &text) { QToolTip::showText(QCursor::pos(), text, this); };
    if (target->code().isEmpty()) {
        // Nothing to line up: sent to a date it would only say it has no stock.
        tip(tr("另一窗口尚未加载K线数据"));
        return;
    }
    const int n = source->visibleCount();
    if (n <= 0) {
        tip(tr("当前窗口无有效K线数量"));
        return;
    }
    QString date = source->cursorTime();
    if (date.isEmpty())
        date = anchorDates.value(source->viewId());
    if (date.isEmpty()) {
        tip(tr("当前窗口无有效右侧日期"));
        return;
    }
    if (target->periodId() != source->periodId() && !periodSyncGuard) {
        GuardScope guard(periodSyncGuard);
        target->setPeriod(source->periodId());
    }
    source->setInitialVisibleCount(n);
    anchorDates.insert(target->viewId(), date);
    // The jump comes before the visible count is set, so the count applies to bars ending at the
    // new date.
    target->jumpToDate(date);
    target->setInitialVisibleCount(n);
    // The view answers with the number it really shows, and the tip reports that number: if 120
    // are asked for and 90 come back, it says 90. Less than 1 means there are no bars to line up
    // yet.
    const int shown = target->setVisibleCount(n);
    if (shown < 1) {
        tip(tr("另一窗口尚未加载K线数据"));
        return;
    }
    QString right = target->cursorTime();
    if (right.isEmpty())
        right = date;
    // Replaces the anchor set before the jump with the date the view really reached, which can
    // differ if the stock has no bar at the wanted one.
    anchorDates.insert(target->viewId(), right);
    loadedViews.insert(mainViewId());
    loadedViews.insert(subViewId());
    tip(tr("已对齐：%1 根K线，右侧日期 %2").arg(shown).arg(right));
}

// Allows one waiting retry at a time, so several calls in one pass count once. The pending flag is
// cleared before the update runs, because that update may need to post the next retry.
void HistroyPage::postOverlayRetry()
{
    if (overlayRetryPending || overlayRetries >= maxOverlayRetries)
        return;
    overlayRetryPending = true;
    ++overlayRetries;
    QTimer::singleShot(0, this, [this] {
        overlayRetryPending = false;
        updateCompareOverlays();
    });
}

void HistroyPage::updateCompareOverlays()
{
    // Only the outermost call works (a resize it causes comes back here).
    static thread_local bool running = false;
    if (running)
        return;
    GuardScope guard(running);
    if (!mainHost || !subHost)
        return;
    // Widgets may be touched only from the main thread, so a call from another thread is queued to
    // the page's own thread and arrives as a retry.
    if (QThread::currentThread() != qApp->thread()) {
        QMetaObject::invokeMethod(this, [this] { postOverlayRetry(); }, Qt::QueuedConnection);
        return;
    }
    const auto usable = [](const QWidget *host) { return host->width() >= 2 && host->height() >= 2; };
    const bool compare = viewMode == 2;
    const bool wantSub = compare || (subHost->isVisible() && usable(subHost));
    // Waits only where an overlay has yet to be created and its host is under 2 pixels in a
    // direction. An overlay that exists is handled below whatever the size.
    if ((!compareOverlayMain && !usable(mainHost)) || (wantSub && !compareOverlaySub && !usable(subHost))) {
        postOverlayRetry();
        return;
    }
    // Both hosts can be used now, so a later wait starts with the full number of retries.
    overlayRetries = 0;
    const auto inPlace = [compare](const CompareReferenceOverlay *overlay, const QWidget *host) {
        return overlay && overlay->geometry() == host->rect() && overlay->isVisibleTo(host) == compare;
    };
    // Nothing is touched when the needed overlays already match their hosts in size and
    // visibility, which spares repaints on repeated calls.
    if (inPlace(compareOverlayMain, mainHost) && (!wantSub || inPlace(compareOverlaySub, subHost)))
        return;
    const auto make = [](QWidget *host, const char *name) {
        // The host is the parent and so owns the overlay. It starts hidden and is shown after it
        // has been given its place.
        auto *overlay = new CompareReferenceOverlay(host);
        overlay->setObjectName(QLatin1String(name));
        overlay->hide();
        return overlay;
    };
    if (!compareOverlayMain && usable(mainHost))
        compareOverlayMain = make(mainHost, "compareRefOverlayMain");
    if (wantSub && !compareOverlaySub && usable(subHost))
        compareOverlaySub = make(subHost, "compareRefOverlaySub");
    if (compare && (!compareOverlayMain || !compareOverlaySub))
        postOverlayRetry();
    const QColor color = skinIndex == 0 ? QColor(0, 0, 0, 120) : QColor(255, 255, 255, 160);
    const QList<QPair<CompareReferenceOverlay *, QWidget *>> pairs{{compareOverlayMain.data(), mainHost.data()},
                                                                    {compareOverlaySub.data(), subHost.data()}};
    for (const auto &pair : pairs) {
        if (!pair.first)
            continue;
        pair.first->setGeometry(pair.second->rect());
        // Child widgets added to the host later would otherwise lie above the line.
        pair.first->raise();
        pair.first->setVisible(compare);
        pair.first->color = color;
        pair.first->update();
    }
    // Once per entry into compare mode the line starts at the right edge. After that the stored
    // ratio is kept through resizes.
    if (compare && !compareRatioInitialised && mainHost->width() > 1) {
        compareRatioInitialised = true;
        compareRatio = 1.0;
    }
    // Hands the ratio to overlays just created, which would otherwise draw at their default of
    // 0.5.
    setCompareRatio(compareRatio);
}

void HistroyPage::setCompareRatio(double ratio)
{
    // Limits the ratio to the range 0 to 1: 1.3 becomes 1 and -0.2 becomes 0. A value that is not
    // a number fails both comparisons and becomes 0.
    compareRatio = ratio > 1 ? 1.0 : (ratio > 0 ? ratio : 0.0);
    for (CompareReferenceOverlay *overlay : {compareOverlayMain.data(), compareOverlaySub.data()}) {
        if (overlay) {
            overlay->ratio = compareRatio;
            overlay->update();
        }
    }
}

void HistroyPage::loadTacticResultIntoCharts(const QString &code, const QString &name, const QString &date)
{
    if (!chartService)
        return;
    PairView *main = mainView();
    PairView *sub = subView();
    PairView *target = viewMode == 1 && main ? main : focusedPairView();
    // The symbol is set first, because the trade markers are refreshed for the stock the view
    // holds.
    const auto load = [this](PairView *view, const QString &c, const QString &n, const QString &d) {
        view->setSymbol(c, n);
        refreshTradeMarkers(view);
        view->jumpToDate(d);
        anchorDates.insert(view->viewId(), d);
        loadedViews.insert(view->viewId());
    };
    if (target) {
        if (target == main)
            rememberHeaderCode(code, name);
        load(target, code, name, date);
    }
    if (main && sub) {
        // In multi-period mode both views get the result. In compare mode an empty second view is
        // filled only when the main view was the target, and a stock already there is kept.
        if (viewMode == 1)
            load(sub, code, name, date);
        else if (viewMode == 2 && target == main && sub->code().isEmpty())
            load(sub, code, name, date);
    }
    if (realtimeMode)
        switchRealtimeSource();
}
