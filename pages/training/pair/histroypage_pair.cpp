// The chart pair: its two views, their bookkeeping, reloads, focus, period
// changes travelling between the views, load-more and the header feed.

#include "histroypage.h"

#include "guardscope.h"

#include "chartservice.h"
#include "chartview.h"
#include "coloredtableview.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "historydates.h"
#include "limituprow.h"
#include "pairview.h"
#include "periodkeys.h"
#include "roomhelpers.h"
#include "userpick.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

const QString loadMoreConsumer = QStringLiteral("chart_load_more");

} // namespace

QString HistroyPage::mainViewId()
{
    return QStringLiteral("history_main");
}

QString HistroyPage::subViewId()
{
    return QStringLiteral("history_sub");
}

PairView *HistroyPage::pairView(const QString &viewId) const
{
    return pairViews.value(viewId).data();
}

PairView *HistroyPage::focusedPairView() const
{
    // 只显主窗 hides the lower chart: a click on it before the switch makes
    // it no target of a key, a drawing clean-up or a stock.
    if (viewMode != 1 && viewMode != 2)
        return mainView();
    if (chartService) {
        if (ChartView *focused = chartService->focusedView()) {
            if (PairView *view = pairView(focused->viewId()))
                return view;
        }
    }
    return pairView(chartCmdWindowId);
}

void HistroyPage::createChartArea()
{
    chartService = new ChartService(this);
    const auto make = [this](const QString &viewId, QWidget *host) -> PairView * {
        if (seams.makeView)
            return seams.makeView(this, viewId, host);
        ChartView *view = chartService->createView(viewId, host);
        return view ? new ChartPairView(view) : nullptr;
    };
    PairView *main = make(mainViewId(), mainHost);
    PairView *sub = make(subViewId(), subHost);
    pairViews.insert(mainViewId(), main);
    pairViews.insert(subViewId(), sub);
    if (main) {
        main->setMinVisibleCount(80);
        periodIndexByView.insert(mainViewId(), main->periodId());
    }
    if (sub) {
        sub->setWatermarkEnabled(false);
        sub->setMinVisibleCount(80);
        periodIndexByView.insert(subViewId(), sub->periodId());
    }
    if (main && sub) {
        for (PairView *view : {main, sub}) {
            if (skinIndex == 0)
                view->setTheme(1, QColor(QStringLiteral("#ffffff")));
            else if (skinIndex == 2)
                view->setTheme(2, QColor(0, 0, 0, 0));
            else
                view->setTheme(0, QColor(QStringLiteral("#000000")));
        }
    }
    refreshChanAction();

    if (main) {
        connect(main, &PairView::latestDailyChanged, this, &HistroyPage::onMainLatestDailyChanged);
        connect(main, &PairView::addToFavoritePoolRequested, this, &HistroyPage::addToFavoritePoolRequested);
        connect(main, &PairView::periodChanged, this, &HistroyPage::onMainPeriodChanged);
    }
    if (sub)
        connect(sub, &PairView::periodChanged, this, &HistroyPage::onSubPeriodChanged);
    for (PairView *view : {main, sub}) {
        if (!view)
            continue;
        connect(view, &PairView::chanGlobalEnabledChanged, this, &HistroyPage::refreshChanAction);
        connect(view, &PairView::wjfLoadMoreRequested, this, &HistroyPage::requestLoadMore);
        connect(view, &PairView::futureMinutesAppended, this, &HistroyPage::onFutureMinutesAppended);
        if (QWidget *w = view->widget())
            w->installEventFilter(this);
    }
    connect(chartService, &ChartService::focusedViewChanged, this, &HistroyPage::onFocusedChartChanged);
    for (QWidget *host : {mainHost.data(), subHost.data()}) {
        if (host)
            host->installEventFilter(this);
    }
    restoreChartState();
}

// --- Reloads -----------------------------------------------------------------------

void HistroyPage::requestChartReload(bool reload)
{
    if (!reloadArmed) {
        reloadArmed = true;
        loadedViews.clear();
    }
    if (!reload)
        return;
    if (isVisible()) {
        reloadChartPair();
        return;
    }
    if (reloadQueued)
        return;
    reloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        reloadQueued = false;
        if (isVisible())
            reloadChartPair();
    });
}

void HistroyPage::reloadChartPair()
{
    PairView *main = mainView();
    if (!reloadArmed || !chartService || !main)
        return;
    if (!anchorDates.contains(mainViewId()))
        anchorDates.insert(mainViewId(), QString());
    if (!anchorDates.contains(subViewId()))
        anchorDates.insert(subViewId(), QString());

    if (main->code().isEmpty()) {
        if (!hisLimitupRows.empty())
            showFirstLimitupRow(true);
        return;
    }
    loadViewIfNeeded(mainViewId(), false);
    PairView *sub = subView();
    if (viewMode == 0 || !sub)
        return;
    if (viewMode == 2) {
        placeCompareSub();
        return;
    }
    bool force = !showSameInstrument(sub, main);
    sub->setSymbol(main->code(), main->name());
    force = copyMainAnchorToSub() || force;
    if (!isValidPeriod(sub->periodId()))
        sub->setPeriod(PeriodM5);
    loadViewIfNeeded(subViewId(), force);
}

bool HistroyPage::copyMainAnchorToSub()
{
    const QString anchor = anchorDates.value(mainViewId());
    const QString old = anchorDates.value(subViewId());
    const PairView *main = mainView();
    const PairView *sub = subView();
    if (anchor.isEmpty()) {
        // The main view shows the latest bars (最新, or realtime): so does
        // the second one, wherever it was left.
        anchorDates.remove(subViewId());
        return sub && main
               && (!old.isEmpty()
                   || StoneRoom::normalizeDateKey(sub->lastBarDate()) != StoneRoom::normalizeDateKey(main->lastBarDate()));
    }
    anchorDates.insert(subViewId(), anchor);
    if (realtimeMode || !sub)
        return false;
    // The second view was loaded for another moment, or stands after this
    // one (stepped on alone): it has to load again for the replay's.
    const qint64 limit = replayMomentKey(anchor);
    return replayMomentKey(old) != limit || replayMomentKey(sub->cursorTime()) > limit;
}

void HistroyPage::loadViewIfNeeded(const QString &viewId, bool force)
{
    PairView *view = pairView(viewId);
    if (!reloadArmed || !view || view->code().isEmpty())
        return;
    view->setRealtimeRequestMode(realtimeMode);
    if (!force && loadedViews.contains(viewId))
        return;
    loadedViews.insert(viewId);
    const QString anchor = anchorDates.value(viewId);
    if (!anchor.isEmpty())
        view->jumpToDate(anchor);
    else
        view->backToLatest();
    refreshTradeMarkers(view);
}

void HistroyPage::showFirstLimitupRow(bool refill)
{
    if (!hisLimitupTable || !hisLimitupModel)
        return;
    if (refill) {
        limitupTableLoading = true;
        hisLimitupModel->setRows(hisLimitupRows);
        limitupTableLoading = false;
    }
    if (hisLimitupModel->rowCount() == 0)
        return;
    const QModelIndex first = hisLimitupModel->index(0, 0);
    // The room shows a stock when it has none; the user picked none, so
    // 通达信 and the order box keep theirs.
    UserPick::setCurrentRowQuietly(hisLimitupTable, 0);
    hisLimitupTable->scrollTo(first);
    showHisLimitupRow(first, false);
}

void HistroyPage::refreshTradeMarks(PairView *view, bool alsoSub)
{
    if (view)
        refreshTradeMarkers(view);
    if (alsoSub && viewMode == 1 && chartService)
        refreshTradeMarkers(subView());
}

// --- Focus and periods -------------------------------------------------------------------

void HistroyPage::onFocusedChartChanged(const QString &viewId)
{
    chartCmdWindowId = viewId;
    if (PairView *view = pairView(viewId)) {
        const int id = view->periodId();
        periodIndexByView.insert(viewId, id);
        if (id >= 0)
            highlightPeriodAction(id);
    } else if (periodIndexByView.contains(viewId)) {
        highlightPeriodAction(periodIndexByView.value(viewId));
    }
    updateReplayControls();
}

void HistroyPage::highlightPeriodAction(int periodId)
{
    if (periodId < 0 || periodId >= periodActions.size())
        return;
    const QSignalBlocker block(periodGroup);
    periodActions.at(periodId)->setChecked(true);
}

QString HistroyPage::replayDateOf(const QString &viewId) const
{
    const QString anchor = anchorDates.value(viewId);
    if (anchor.isEmpty())
        return QString();
    const PairView *view = pairView(viewId);
    // The cursor's moment: a minute replay switched to days or to another
    // minute period shows nothing after its minute.
    const QString shown = view ? view->cursorTime() : QString();
    return shown.isEmpty() ? anchor : shown;
}

void HistroyPage::switchKeepingDate(const QStringList &viewIds, int periodId)
{
    QStringList dates;
    for (const QString &id : viewIds)
        dates << replayDateOf(id);
    {
        GuardScope guard(periodSyncGuard);
        for (const QString &id : viewIds)
            pairView(id)->switchPeriod(periodId);
    }
    for (int i = 0; i < viewIds.size(); ++i) {
        PairView *view = pairView(viewIds.at(i));
        if (!dates.at(i).isEmpty()) {
            anchorDates.insert(viewIds.at(i), dates.at(i));
            view->jumpToDate(dates.at(i));
        } else {
            view->backToLatest();
        }
    }
}

void HistroyPage::onPeriodActionTriggered(QAction *action)
{
    for (QAction *other : qAsConst(periodActions)) {
        if (other != action)
            other->setChecked(false);
    }
    const int p = periodActions.indexOf(action);
    if (!chartCmdWindowId.isEmpty() && p >= 0)
        periodIndexByView.insert(chartCmdWindowId, p);
    PairView *focused = focusedPairView();
    if (!chartService || !focused || p < 0)
        return;
    PairView *main = mainView();
    PairView *sub = subView();
    const bool bothViews = main && sub;
    const bool subFocused = focused->viewId() == subViewId();

    if (realtimeMode && wjfRealtimeEnabled) {
        if (viewMode == 2 && bothViews && !periodSyncGuard) {
            {
                GuardScope guard(periodSyncGuard);
                main->switchPeriod(p);
                sub->switchPeriod(p);
            }
            reloadViewForPeriod(mainViewId());
            reloadViewForPeriod(subViewId());
        } else if (viewMode == 1 && subFocused) {
            focused->switchPeriod(p);
        } else {
            reloadViewForPeriod(focused->viewId(), p);
        }
        return;
    }
    // Replay, or live bars through the gateway: each view stays at its date.
    if (viewMode == 2 && bothViews && !periodSyncGuard)
        switchKeepingDate({mainViewId(), subViewId()}, p);
    else if (viewMode == 1 && subFocused)
        focused->switchPeriod(p);
    else
        switchKeepingDate({focused->viewId()}, p);
}

void HistroyPage::mirrorPeriodToOther(const QString &viewId, Period period)
{
    periodIndexByView.insert(viewId, period);
    if (viewId == chartCmdWindowId)
        highlightPeriodAction(period);
    updateReplayControls();
    if (viewMode != 2 || periodSyncGuard || !chartService)
        return;
    PairView *other = pairView(viewId == mainViewId() ? subViewId() : mainViewId());
    if (!other || other->periodId() == period)
        return;
    // The other stock's bars of the old period go with it: it loads the new
    // one where it stood (a replay at its moment), as a period chosen on
    // the bar loads both. Compare mode is never live.
    const QString date = replayDateOf(other->viewId());
    {
        GuardScope guard(periodSyncGuard);
        other->setPeriod(period);
    }
    if (other->code().isEmpty())
        return;
    if (!date.isEmpty()) {
        anchorDates.insert(other->viewId(), date);
        other->jumpToDate(date);
    } else {
        other->backToLatest();
    }
    loadedViews.insert(other->viewId());
}

void HistroyPage::onMainPeriodChanged(const QString &viewId, Period period)
{
    mirrorPeriodToOther(viewId, period);
    if (!realtimeMode)
        return;
    if (!wjfRealtimeEnabled) {
        switchRealtimeSource();
        return;
    }
    reloadViewForPeriod(mainViewId());
    PairView *sub = subView();
    if (viewMode == 2 && sub && sub->periodId() == period)
        reloadViewForPeriod(subViewId());
}

void HistroyPage::onSubPeriodChanged(const QString &viewId, Period period)
{
    mirrorPeriodToOther(viewId, period);
    if (viewMode == 1 && viewId == subViewId() && chartService) {
        PairView *main = mainView();
        PairView *sub = subView();
        if (!main || !sub || main->code().isEmpty() || !showSameInstrument(main, sub))
            return;
        if (realtimeMode) {
            anchorDates.remove(subViewId());
            sub->backToLatest();
            loadedViews.insert(subViewId());
            switchRealtimeSource();
            return;
        }
        const QString anchor = anchorDates.value(mainViewId());
        if (anchor.isEmpty()) {
            anchorDates.remove(subViewId());
            sub->backToLatest();
        } else {
            const QString shown = main->cursorTime();
            const QString date = shown.isEmpty() ? anchor : shown;
            anchorDates.insert(subViewId(), date);
            sub->jumpToDate(date);
        }
        loadedViews.insert(subViewId());
        return;
    }
    if (!realtimeMode)
        return;
    if (!wjfRealtimeEnabled) {
        switchRealtimeSource();
        return;
    }
    reloadViewForPeriod(subViewId());
    PairView *main = mainView();
    if (viewMode == 2 && main && main->periodId() == period)
        reloadViewForPeriod(mainViewId());
}

// --- Minutes, show, load-more ----------------------------------------------------------

void HistroyPage::onFutureMinutesAppended(const QString &viewId, const QString &symbol, const KLineList &minutes)
{
    // The step that asked for these minutes noted the moment it left from:
    // the replay now stands where they end, and a reload brings it back there.
    if (!realtimeMode && !anchorDates.value(viewId).isEmpty()) {
        PairView *view = pairView(viewId);
        const QString moment = view ? view->cursorTime() : QString();
        if (!moment.isEmpty())
            anchorDates.insert(viewId, moment);
    }
    PairView *main = mainView();
    PairView *sub = subView();
    if (viewMode == 2 && !realtimeMode && chartService && main && sub) {
        // A compare step past the driver's history placed the other stock
        // at the moment the step left from; it comes to the one reached.
        PairView *driver = pairView(viewId);
        PairView *follower = driver == main ? sub : driver == sub ? main : nullptr;
        if (follower && !follower->code().isEmpty())
            compareFollow(driver, follower);
        return;
    }
    if (viewMode != 1 || !chartService || minuteSyncGuard || !main || !sub || symbol.isEmpty())
        return;
    if (main->code().isEmpty() && !sub->code().isEmpty()) {
        main->setSymbol(sub->code(), sub->name());
        refreshTradeMarks(main, false);
    } else if (sub->code().isEmpty() && !main->code().isEmpty()) {
        sub->setSymbol(main->code(), main->name());
        refreshTradeMarks(sub, false);
    }
    if (main->code().isEmpty() || !showSameInstrument(main, sub) || main->code() != symbol)
        return;
    GuardScope guard(minuteSyncGuard);
    if (viewId == mainViewId())
        sub->appendMinuteBars(minutes);
    else if (viewId == subViewId())
        main->appendMinuteBars(minutes);
}

void HistroyPage::syncSubViewOnShow()
{
    PairView *main = mainView();
    PairView *sub = subView();
    if (!isVisible() || viewMode != 1 || !chartService || !main || !sub)
        return;
    if (main->code().isEmpty()) {
        if (hisLimitupModel && hisLimitupModel->rowCount() > 0)
            showFirstLimitupRow(false);
        return;
    }
    if (sub->code().isEmpty() || !showSameInstrument(sub, main)) {
        sub->setSymbol(main->code(), main->name());
        refreshTradeMarks(sub, false);
    }
    QString date = anchorDates.value(mainViewId());
    if (date.isEmpty())
        date = main->cursorTime();
    if (date.isEmpty())
        anchorDates.remove(subViewId());
    else
        anchorDates.insert(subViewId(), date);
    loadViewIfNeeded(subViewId(), true);
    if (sub->code().isEmpty() && hisLimitupModel && hisLimitupModel->rowCount() > 0)
        showFirstLimitupRow(false);
}

void HistroyPage::requestLoadMore(const QString &viewId)
{
    // Whatever the room cannot send lets the view go, so it asks again at
    // its next scroll to the edge, never waiting for an answer that will not
    // come (the channel switched off, its history not in yet, or a request
    // of the room's own whose answer the view stopped waiting for).
    const auto release = [this, &viewId] {
        if (PairView *view = pairView(viewId))
            view->cancelLoadMore();
    };
    if (!wjfRealtimeEnabled || !chartStates.contains(viewId)) {
        release();
        return;
    }
    ChartPageState &state = chartStates[viewId];
    if (state.code.isEmpty() || state.period.isEmpty() || state.loadMorePending) {
        release();
        return;
    }
    if (exhaustedHistory.value(viewId) == StoneRoom::wjfBufferKey(state.code, state.period)) {
        // Nothing older: the view stops asking.
        if (ChartView *view = chartViewOf(viewId))
            view->prependHistoryBars(KLineList());
        return;
    }
    const int base = StoneRoom::baseBarCount(state.period);
    const int count = base + std::max(base, int(state.largestAnswer));
    state.loadMorePending = true;
    loadMoreAsked.insert(viewId, count);
    const int generation = ++loadMoreGeneration[viewId];
    if (!seams.requestChartData(state.code, state.period, false, loadMoreConsumer, count)) {
        // Nothing went out (or it merged into a request whose answer may
        // be gone): the next scroll to the edge may ask again.
        state.loadMorePending = false;
        if (PairView *view = pairView(viewId))
            view->cancelLoadMore();
        return;
    }
    QTimer::singleShot(loadMoreTimeoutMs, this, [this, viewId, generation] {
        if (loadMoreGeneration.value(viewId) != generation)
            return;
        const auto it = chartStates.find(viewId);
        if (it == chartStates.end() || !it->loadMorePending)
            return;
        it->loadMorePending = false;
        if (PairView *view = pairView(viewId))
            view->cancelLoadMore();
    });
}

void HistroyPage::finishLoadMore(const QString &viewId, int received)
{
    ++loadMoreGeneration[viewId];
    const auto it = chartStates.find(viewId);
    if (it == chartStates.end())
        return;
    it->loadMorePending = false;
    it->largestAnswer = std::max(it->largestAnswer, qint32(received));
    if (received < loadMoreAsked.value(viewId))
        exhaustedHistory.insert(viewId, StoneRoom::wjfBufferKey(it->code, it->period));
}

// --- Header feed and current stock ------------------------------------------------------

void HistroyPage::rememberHeaderCode(const QString &code, const QString &name)
{
    Q_UNUSED(name)
    if (!realtimeMode)
        return;
    const QString bare = StoneRoom::stripMarketPrefix(code);
    if (bare.isEmpty())
        return;
    headerCodePending = true;
    pendingHeaderCode = bare;
}

void HistroyPage::onMainLatestDailyChanged(const QString &viewId, const QString &symbol, const QString &name,
                                           double close, double chg, double pct)
{
    if (viewId != mainViewId())
        return;
    if (headerCodePending && StoneRoom::stripMarketPrefix(symbol) != pendingHeaderCode)
        return; // a late update of the stock shown before
    headerCodePending = false;
    pendingHeaderCode.clear();
    QString shownName = name;
    if (realtimeMode) {
        const PairView *main = mainView();
        double previousClose = 0;
        // Only a previous close of a cent or more is a price to reckon from;
        // anything else keeps the view's own figures.
        // The bar shown is the latest; after midnight that is the day
        // before's, which keeps its own change. Against the day's previous
        // close goes the price the bar traded at, whatever prices the chart
        // shows (后复权 adjusts the latest close too).
        if (lookupQuoteBase(symbol, main && main->isIndexView(), &shownName, &previousClose,
                            main ? main->cursorTime() : QString())
            && previousClose >= 0.005) {
            const ChartView *chart = main ? main->chartView() : nullptr;
            const double traded = chart ? chart->latestTradedClose() : std::numeric_limits<double>::quiet_NaN();
            if (traded > 0)
                close = traded;
            chg = close - previousClose;
            pct = chg / previousClose * 100;
        }
    }
    updateStockHeader(symbol, shownName, close, chg, pct);
}

QString HistroyPage::currentCode() const
{
    PairView *view = focusedPairView();
    if (!view)
        view = mainView();
    return chartService && view ? view->code().trimmed() : QString();
}

QString HistroyPage::currentName() const
{
    PairView *view = focusedPairView();
    if (!view)
        view = mainView();
    return chartService && view ? view->name().trimmed() : QString();
}
