// The chart area of the market window: the views and their hosts, the
// layouts and splitters, the saved state, the stock header, and the stock,
// period and focus of the views.

#include "marketchartwindow.h"

#include "barconversion.h"
#include "chartpagekeys.h"
#include "chartpagestyle.h"
#include "chartpagetoolbar.h"
#include "chartservice.h"
#include "chartview.h"
#include "globals.h"
#include "keywizard.h"
#include "period.h"
#include "stocktable.h"
#include "topbar.h"

#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QHash>
#include <QLabel>
#include <QReadLocker>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <cmath>

namespace {

const QString layoutModeKey = QStringLiteral("chat/market_layout_mode");
const QString mainCodeKey = QStringLiteral("chat/market_main_code");
const QString mainNameKey = QStringLiteral("chat/market_main_name");

// A splitter's saved sizes: state bytes first, then the ratio text.
struct SplitterKeys
{
    // Settings key of the ratio text, and the stem of the second key: stateKey adds _state to it,
    // so chat/market_split_h2 goes with chat/market_split_h2_state.
    const char *ratio;
    const char *defaultRatio;
};
// The outer splitter has one entry for two views (h2) and another for four (h4), so dividing the
// window in one layout leaves the other layout's division alone.
const SplitterKeys h2{"chat/market_split_h2", "0.6000,0.4000"};
const SplitterKeys h4{"chat/market_split_h4", "0.5000,0.5000"};
const SplitterKeys v4Left{"chat/market_split_v4_left", "0.6000,0.4000"};
const SplitterKeys v4Right{"chat/market_split_v4_right", "0.5000,0.5000"};

QString stateKey(const SplitterKeys &keys)
{
    return QLatin1String(keys.ratio) + QStringLiteral("_state");
}

// Tries the saved sources in turn: state bytes that Qt accepts end the work, then the ratio text
// or its default is used, and text that does not parse gives way to the share in first. The caller
// must have checked chartSettings.
void restoreSplitter(QSplitter *splitter, const SplitterKeys &keys, int length, int minimum, double first)
{
    if (!splitter || splitter->count() < 2)
        return;
    const QByteArray state = chartSettings->value(stateKey(keys)).toByteArray();
    // restoreState returns false for bytes it does not recognise, so damaged state falls through
    // to the ratio text instead of ending the restore.
    if (!state.isEmpty() && splitter->restoreState(state))
        return;
    const QString text = chartSettings->value(QLatin1String(keys.ratio), QLatin1String(keys.defaultRatio)).toString();
    splitter->setSizes(restoredSplitterSizes(text, length, minimum, first));
}

void saveSplitter(QSplitter *splitter, const SplitterKeys &keys)
{
    if (!splitter || splitter->count() <= 1)
        return;
    // Sizes that are all zero give an empty text here. Read back, it splits into no parts, and
    // restoredSplitterSizes then uses its fallback shares.
    chartSettings->setValue(QLatin1String(keys.ratio), formatSplitterRatios(splitter->sizes(), 2));
    chartSettings->setValue(stateKey(keys), splitter->saveState());
}

// Every widget of the splitter taken out, first to last.
void emptySplitter(QSplitter *splitter, QWidget *holder)
{
    // Giving a widget another parent takes it out of the splitter, so the next one moves up to
    // index 0 and the count falls until the loop ends. An index that counted upwards would skip
    // every second widget.
    while (splitter && splitter->count() > 0) {
        QWidget *w = splitter->widget(0);
        w->hide();
        w->setParent(holder);
    }
}

} // namespace

// Writes the first count sizes as shares of their sum with four decimals: 300 and 200 become
// 0.6000,0.4000. Too few sizes, a count below one or a sum of zero give an empty string, so no
// division by zero can happen.
QString formatSplitterRatios(const QList<int> &sizes, int count)
{
    if (count <= 0 || sizes.size() < count)
        return QString();
    // A negative size counts as zero; otherwise it would lower the sum and push the other shares
    // above one.
    const auto part = [&sizes](int i) { return sizes.at(i) < 1 ? 0.0 : double(sizes.at(i)); };
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += part(i);
    if (sum <= 0)
        return QString();
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << QString::number(part(i) / sum, 'f', 4);
    return parts.join(QLatin1Char(','));
}

// Turns shares back into pixels: 0.6000,0.4000 over 1000 gives 600 and 400. It is all or nothing:
// a wrong number of parts, one part that is no finite number, or a total of zero or less returns
// the fallback whole.
QList<int> parseSplitterRatios(const QString &text, int total, int count, const QList<int> &fallback)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() != count || total <= 0)
        return fallback;
    QList<int> sizes;
    qint64 sum = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const double share = part.toDouble(&ok);
        if (!ok || !std::isfinite(share))
            return fallback;
        const double raw = total * share;
        // Each size is at least 1, also for a zero or negative share. The cap comes before the
        // cast because converting a double beyond the range of int is undefined.
        const int size = raw >= 1 ? int(std::min(raw, 1e9)) : 1;
        sizes.append(size);
        sum += size;
    }
    // The last size takes up what truncation lost: 0.6 and 0.4 of 401 give 240 and 160, one short,
    // so the last becomes 161. The 64-bit sum keeps large shares from overflowing before the clamp
    // brings the result back into int.
    sizes.last() = int(std::clamp<qint64>(sizes.last() + total - sum, -1000000000, 1000000000));
    return sizes;
}

QList<int> restoredSplitterSizes(const QString &ratioText, int length, int minimum, double firstShare)
{
    // The minimum replaces a length that is too small, as before the first layout. With length
    // 100, minimum 400 and a first share of 0.6 the fallback is 240 and 160; QSplitter treats such
    // sizes as weights and fits them to its real length.
    const int total = std::max(minimum, length);
    const QList<int> fallback{int(total * firstShare), int(total * (1.0 - firstShare))};
    return parseSplitterRatios(ratioText, total, 2, fallback);
}

// Settings are kept per view, so the four views can differ in periodId and visibleCount. Readers
// and writers both build their keys here; a change of the pattern orphans the values already
// saved.
QString viewSettingsKey(const QString &viewId, const QString &item)
{
    return QStringLiteral("chat/%1_%2").arg(viewId, item);
}

// ---------------------------------------------------------------------------
// Building

void MarketChartWindow::buildUi()
{
    // The first load waits for the first show.
    pendingFirstLoad = true;
    // The order below matters: createViews comes last because it needs the hosts and splitters of
    // buildChartArea, and through applyLayoutMode it also checks the layout actions and fills the
    // stock header.
    auto *layout = new QVBoxLayout(contentWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar(layout);
    buildStockHeader(layout);
    buildChartArea(layout);
    createViews();
}

void MarketChartWindow::buildStockHeader(QVBoxLayout *layout)
{
    stockHeader = new ChartStockHeader(false, contentWidget);
    // The labels are taken from the header widget, not made here, so these pointers hold only as
    // long as stockHeader does.
    codeLabel = stockHeader->codeLabel();
    nameLabel = stockHeader->nameLabel();
    priceLabel = stockHeader->priceLabel();
    changeLabel = stockHeader->changeLabel();
    percentLabel = stockHeader->percentLabel();
    applyStockHeaderStyle();
    layout->addWidget(stockHeader);
}

void MarketChartWindow::buildChartArea(QVBoxLayout *layout)
{
    // What a layout does not show waits here, hidden, still a child of the
    // window: closing the window takes every view with it.
    spareHolder = new QWidget(contentWidget);
    spareHolder->setObjectName(QStringLiteral("marketChartSpareHosts"));
    spareHolder->hide();
    for (int i = 0; i < 4; ++i) {
        // Host i belongs to the view with viewIds.at(i) for good. The layouts move hosts between
        // splitters and never touch the views inside them.
        viewHosts[i] = new QWidget(contentWidget);
        viewHosts[i]->setObjectName(QStringLiteral("marketChartHost_") + viewIds.at(i));
        viewHosts[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        viewHosts[i]->setAttribute(Qt::WA_StyledBackground);
        viewHosts[i]->setAutoFillBackground(true);
        viewHosts[i]->setPalette(contentWidget->palette());
    }
    outerSplitter = new QSplitter(Qt::Horizontal, contentWidget);
    outerSplitter->setObjectName(QStringLiteral("marketChartOuterSplitter"));
    // The outer splitter is only the starting parent of the two inner ones. applyLayoutMode moves
    // them to the spare holder and puts them back for the layout of four.
    leftSplitter = new QSplitter(Qt::Vertical, outerSplitter);
    leftSplitter->setObjectName(QStringLiteral("marketChartLeftSplitter"));
    rightSplitter = new QSplitter(Qt::Vertical, outerSplitter);
    rightSplitter->setObjectName(QStringLiteral("marketChartRightSplitter"));
    const QString handle =
        QStringLiteral("QSplitter::handle{background:%1;}").arg(marketChartWindowColors(skinIndex).separator.name());
    for (QSplitter *s : {outerSplitter, leftSplitter, rightSplitter}) {
        // Without this a drag of the handle could shrink a chart to nothing, leaving only a
        // one-pixel handle to bring it back.
        s->setChildrenCollapsible(false);
        s->setHandleWidth(1);
        s->setStyleSheet(handle);
    }
    layout->addWidget(outerSplitter, 1);
}

void MarketChartWindow::createViews()
{
    chartService = new ChartService(this);
    // Addresses of the four members, in the order of viewIds and viewHosts, let one loop make the
    // views and store each in its own member.
    QPointer<ChartView> *made[4] = {&mainView, &view2, &view3, &view4};
    for (int i = 0; i < 4; ++i) {
        *made[i] = chartService->createView(viewIds.at(i), viewHosts[i]);
        if (*made[i]) {
            (*made[i])->setWatermarkEnabled(false);
            // Four views share the window: a pane too low shows no bars.
            (*made[i])->setPanesHoldLabels(true);
        }
    }
    // The main view is a must: without it none is entered in views, so liveViews stays empty and
    // setStock returns at once.
    if (!mainView)
        return;
    for (int i = 0; i < 4; ++i) {
        if (*made[i])
            views.insert(viewIds.at(i), *made[i]);
    }

    const ChartPageColors colors = marketChartWindowColors(skinIndex);
    for (ChartView *view : liveViews()) {
        view->setRealtimeRequestMode(true);
        view->setRealtimeFollow(true);
        view->setTheme(colors.viewTheme, colors.viewBackground);
        view->setMinVisibleCount(80);
        int period = 5;
        int count = 420;
        if (chartSettings) {
            bool ok = false;
            // A missing key gives period 5, while a saved value that is no number gives -1, fails
            // the range check below and leaves the view on the period it has. A visibleCount that
            // is no number becomes 0 and is left to the clamp.
            period = chartSettings->value(viewSettingsKey(view->viewId(), QStringLiteral("periodId")), 5).toInt(&ok);
            if (!ok)
                period = -1;
            count = chartSettings->value(viewSettingsKey(view->viewId(), QStringLiteral("visibleCount")), 420).toInt();
        }
        if (period >= 0 && period <= 9)
            view->setPeriod(period);
        view->setInitialVisibleCount(clampChartVisibleCount(count));
    }

    // The saved stock is put into every view, but only if the code still passes isChartStockCode.
    // Its name comes from the settings, else from the stock table, else the code itself serves as
    // name.
    const QString code = chartSettings ? chartSettings->value(mainCodeKey).toString().trimmed() : QString();
    if (!code.isEmpty() && isChartStockCode(code)) {
        QString name = chartSettings->value(mainNameKey).toString().trimmed();
        if (name.isEmpty())
            name = lookupStockName(code);
        if (name.isEmpty())
            name = code;
        for (ChartView *view : liveViews()) {
            view->setSymbol(code, name);
            view->setUseWjfRealtime(wjfRealtimeEnabled);
            // A quote without figures: close 0 and the last flag false. onLatestDailyChanged
            // replaces it, with the flag true, once the view reports a daily bar.
            viewQuotes.insert(view->viewId(), ViewQuote{code.toUpper(), name, 0, false});
        }
    } else if (!code.isEmpty()) {
        qDebug() << "[MarketChart] saved code is no stock code, ignored:" << code;
    }

    const int mode = chartSettings ? chartSettings->value(layoutModeKey, 1).toInt() : 1;
    // applyLayoutMode ends by calling applyRealtimeSource, so the flag is up for this one call and
    // down again before any later layout change. The mode was just read from the settings, hence
    // persist is false.
    suppressRealtimeApply = true;
    applyLayoutMode(mode, false);
    suppressRealtimeApply = false;

    // applyLayoutMode returns early when a splitter or the first host is absent, so focus, period
    // actions and header are set here as well and do not depend on it.
    focusedViewId = mainView->viewId();
    syncPeriodActions();
    refreshStockHeader();
}

// Must run after buildUi: it connects the views, groups and splitters that exist at this moment
// and passes over null ones.
void MarketChartWindow::connectSignals()
{
    syncChanAction();
    if (topBar) {
        connect(topBar, &TopBar::minimizeClicked, this, &QWidget::showMinimized);
        connect(topBar, &TopBar::maximizeClicked, this, &MarketChartWindow::toggleMaximized);
        connect(topBar, &TopBar::closeClicked, this, &QWidget::close);
    }
    for (ChartView *view : liveViews()) {
        connect(view, &ChartView::periodChanged, this, &MarketChartWindow::onViewPeriodChanged);
        connect(view, &ChartView::focused, this, &MarketChartWindow::onViewFocused);
        connect(view, &ChartView::latestDailyChanged, this, &MarketChartWindow::onLatestDailyChanged);
        connect(view, &ChartView::addToFavoritePoolRequested, this, &MarketChartWindow::addToFavoritePoolRequested);
        connect(view, &ChartView::chanGlobalEnabledChanged, this, &MarketChartWindow::syncChanAction);
        connect(view, &ChartView::wjfLoadMoreRequested, this, &MarketChartWindow::onWjfLoadMore);
    }
    // 绘图, 缠论, Tarrow线 and 股道线 are the tool bar's: it acts on the
    // focused view (syncPeriodActions keeps it there), the Chan settings on
    // every view and Tarrow线 on the shown ones.
    if (periodGroup)
        connect(periodGroup, &QActionGroup::triggered, this, &MarketChartWindow::onPeriodActionTriggered);
    if (layoutGroup)
        connect(layoutGroup, &QActionGroup::triggered, this, &MarketChartWindow::onLayoutActionTriggered);
    for (QSplitter *s : {outerSplitter, leftSplitter, rightSplitter}) {
        if (!s)
            continue;
        // While applyLayoutMode runs, layoutMode already names the new layout but the sizes are
        // still changing, so a move reported then must not be saved under the new layout's keys.
        connect(s, &QSplitter::splitterMoved, this, [this] {
            if (!applyingLayout)
                saveSplitterSizes();
        });
    }
}

ChartView *MarketChartWindow::viewOf(const QString &viewId) const
{
    return views.value(viewId);
}

QList<ChartView *> MarketChartWindow::liveViews() const
{
    // The result follows the order of viewIds, whatever order the container keeps, and leaves out
    // ids without a view, so callers need no null check.
    QList<ChartView *> out;
    for (const QString &id : viewIds) {
        if (ChartView *view = views.value(id))
            out.append(view);
    }
    return out;
}

QList<ChartView *> MarketChartWindow::activeViews() const
{
    QList<ChartView *> out;
    for (ChartView *view : liveViews()) {
        if (isViewActive(view->viewId()))
            out.append(view);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Layouts

void MarketChartWindow::applyLayoutMode(int mode, bool persist)
{
    // The first host stands for all four, since buildChartArea makes them in one loop.
    if (!outerSplitter || !leftSplitter || !rightSplitter || !viewHosts[0])
        return;
    // The mode may come straight from the settings; a 3 or any other unknown number becomes the
    // single layout.
    if (mode != 1 && mode != 2 && mode != 4)
        mode = 1;
    applyingLayout = true;
    layoutMode = mode;

    // Everything is taken apart before anything is placed: hosts first, then the inner splitters,
    // then whatever a splitter still holds. Parked in spareHolder, the widgets survive with their
    // charts, and the new layout starts from empty splitters.
    for (QWidget *host : viewHosts) {
        host->hide();
        host->setParent(spareHolder);
    }
    for (QSplitter *s : {leftSplitter, rightSplitter}) {
        s->hide();
        s->setParent(spareHolder);
    }
    for (QSplitter *s : {outerSplitter, leftSplitter, rightSplitter})
        emptySplitter(s, spareHolder);

    // addWidget appends, so the order of the place calls is the order on screen, left to right or
    // top to bottom. show is needed because the hosts were hidden explicitly above and would stay
    // so.
    const auto place = [](QSplitter *splitter, QWidget *w) {
        if (!w)
            return;
        splitter->addWidget(w);
        w->show();
    };
    if (mode == 1) {
        place(outerSplitter, viewHosts[0]);
    } else if (mode == 2) {
        place(outerSplitter, viewHosts[0]);
        place(outerSplitter, viewHosts[1]);
    } else {
        // Hosts 0 and 2 form the left column, 1 and 3 the right one, so the top row shows the same
        // two views as the layout of two.
        place(leftSplitter, viewHosts[0]);
        place(leftSplitter, viewHosts[2]);
        place(rightSplitter, viewHosts[1]);
        place(rightSplitter, viewHosts[3]);
        place(outerSplitter, leftSplitter);
        place(outerSplitter, rightSplitter);
    }

    // setChecked does not make the action group emit triggered, so marking the action cannot start
    // onLayoutActionTriggered and a second layout change.
    if (singleLayoutAction)
        singleLayoutAction->setChecked(mode == 1);
    if (dualLayoutAction)
        dualLayoutAction->setChecked(mode == 2);
    if (quadLayoutAction)
        quadLayoutAction->setChecked(mode == 4);
    // Only now does each splitter in use hold its two widgets; restoreSplitter does nothing with
    // fewer.
    restoreSplitterSizes(mode);
    if (mainView) {
        // The view focused before may now be hidden. The main view is part of every layout, so the
        // focus returns to it.
        focusedViewId = mainView->viewId();
        syncPeriodActions();
        refreshStockHeader();
    }
    applyRealtimeSource(QString());
    applyingLayout = false;
    if (persist && chartSettings) {
        chartSettings->setValue(layoutModeKey, mode);
        chartSettings->sync();
    }
}

void MarketChartWindow::onLayoutActionTriggered(QAction *action)
{
    if (!action)
        return;
    // Any action other than the dual and quad ones counts as the single layout.
    int mode = 1;
    if (action == dualLayoutAction)
        mode = 2;
    else if (action == quadLayoutAction)
        mode = 4;
    applyLayoutMode(mode, true);
}

void MarketChartWindow::restoreSplitterSizes(int mode)
{
    if (!chartSettings || mode == 1)
        return;
    const int w = outerSplitter->width();
    const int h = outerSplitter->height();
    // The minimum is 400 for widths and 300 for heights. The last argument repeats the first share
    // of the entry's default text, 0.6 for 0.6000,0.4000, so the two have to be changed together.
    if (mode == 2) {
        restoreSplitter(outerSplitter, h2, w, 400, 0.6);
        return;
    }
    if (mode == 4) {
        restoreSplitter(outerSplitter, h4, w, 400, 0.5);
        restoreSplitter(leftSplitter, v4Left, h, 300, 0.6);
        restoreSplitter(rightSplitter, v4Right, h, 300, 0.5);
    }
}

void MarketChartWindow::saveSplitterSizes()
{
    if (!chartSettings)
        return;
    // Sizes go under the keys of the current layout only. The single layout has nothing to divide
    // and leaves the sizes of the other two as they were saved.
    if (layoutMode == 2) {
        saveSplitter(outerSplitter, h2);
    } else if (layoutMode == 4) {
        saveSplitter(outerSplitter, h4);
        saveSplitter(leftSplitter, v4Left);
        saveSplitter(rightSplitter, v4Right);
    }
}

void MarketChartWindow::saveWindowState()
{
    if (!chartSettings)
        return;
    ChartView *main = views.value(mainViewId);
    // Without a main view nothing is written, and the state saved earlier stays whole.
    if (!main)
        return;
    const QString code = main->code();
    QString name = main->name();
    // A name equal to the code is the last resort of setStock, so the table is asked again: it may
    // know the stock by now.
    if (!code.isEmpty() && (name.isEmpty() || name == code)) {
        const QString found = lookupStockName(code);
        name = found.isEmpty() ? code : found;
    }
    chartSettings->setValue(mainCodeKey, code);
    chartSettings->setValue(mainNameKey, name);
    for (ChartView *view : liveViews()) {
        chartSettings->setValue(viewSettingsKey(view->viewId(), QStringLiteral("periodId")), view->periodId());
        // A view without bars has no meaningful visible count; the one saved before is kept.
        if (view->barCount() > 0)
            chartSettings->setValue(viewSettingsKey(view->viewId(), QStringLiteral("visibleCount")),
                                    clampChartVisibleCount(view->visibleCount()));
    }
    chartSettings->setValue(layoutModeKey, layoutMode);
    saveSplitterSizes();
    chartSettings->sync();
}

// ---------------------------------------------------------------------------
// Focus and the header

ChartView *MarketChartWindow::focusedView() const
{
    // An unknown id or a vanished view falls back to the main view, which may itself be null, so
    // callers still check the result.
    if (ChartView *view = views.value(focusedViewId))
        return view;
    return mainView;
}

bool MarketChartWindow::isViewActive(const QString &viewId) const
{
    if (layoutMode == 1)
        return viewId == mainViewId;
    if (layoutMode == 2)
        return viewId == mainViewId || viewId == viewIds.at(1);
    return true;
}

QString MarketChartWindow::currentCode() const
{
    const ChartView *view = focusedView();
    return view ? view->code().trimmed() : QString();
}

QString MarketChartWindow::currentName() const
{
    const ChartView *view = focusedView();
    return view ? view->name().trimmed() : QString();
}

void MarketChartWindow::onViewFocused(const QString &viewId, bool in)
{
    // Losing focus changes nothing: a click on the tool bar takes the focus from the chart, yet
    // the tools must go on acting on that chart.
    if (!in)
        return;
    if (ChartView *view = views.value(viewId)) {
        focusedViewId = view->viewId();
        syncPeriodActions();
        refreshStockHeader();
    }
    syncPeriodActions();
}

void MarketChartWindow::onLatestDailyChanged(const QString &viewId, const QString &symbol, const QString &name,
                                             double close, double chg, double pct)
{
    // The bar's day decides whether the header sets its close against the
    // stock table's previous close (today) or shows its own change.
    const ChartView *view = views.value(viewId);
    ViewQuote quote{symbol, name, close, true};
    quote.date = view ? view->lastBarDate() : QString();
    quote.change = chg;
    quote.percent = pct;
    quote.minute = view && isMinutePeriod(view->periodId());
    // NaN marks a traded close that is not there, where 0 could be taken for a figure.
    quote.tradedClose = view ? view->latestTradedClose() : std::numeric_limits<double>::quiet_NaN();
    // The quote is stored for every view though the header shows just the focused one;
    // refreshStockHeader finds the others here when the focus moves.
    viewQuotes.insert(viewId, quote);
    if (viewId == focusedViewId)
        refreshStockHeader();
}

void MarketChartWindow::applyStockHeaderStyle()
{
    if (stockHeader)
        stockHeader->applyHeaderStyles();
}

void MarketChartWindow::refreshStockHeader()
{
    if (!stockHeader)
        return;
    // A view without a stored quote yields a default one, so the header can be drawn before the
    // first bar comes.
    const ViewQuote quote = viewQuotes.value(focusedViewId);
    StockHeaderViewState state;
    if (const ChartView *view = focusedView()) {
        state.hasView = true;
        state.code = view->code();
        state.name = view->name();
        state.indexSymbol = view->isIndexView() ? view->indexSymbol() : QString();
    }
    applyStockHeaderStyle();
    stockHeader->showTexts(computeQuoteHeaderTexts(quote, state));
}

// ---------------------------------------------------------------------------
// Stock and periods

void MarketChartWindow::setStock(const QString &codeIn, const QString &nameIn, const QString &market)
{
    if (views.isEmpty())
        return;
    const QString code = codeIn.trimmed();
    if (code.isEmpty())
        return;
    if (!isChartStockCode(code)) {
        qDebug() << "[MarketChart] not a stock code, ignored:" << code;
        return;
    }
    // Placed after the checks, so a rejected code leaves the first load pending.
    pendingFirstLoad = false;
    const bool indexRequest = market.contains(QStringLiteral("指数"));
    const QString canon = canonicalIndexCode(code, indexRequest);
    // Returns a copy of the name, made under the read lock, so nothing refers to the index table
    // once the lock is gone.
    const auto indexName = [](const QString &c) {
        if (c.isEmpty())
            return QString();
        QReadLocker lock(&stockTableLock);
        const auto it = indexMap.find(c);
        return it != indexMap.end() ? it->second.name : QString();
    };
    // An index request asks the index table first, because the same digits can stand for a stock
    // and an index. Then follow the caller's name, the stock table, the index table for any
    // request, and at last the code.
    QString name;
    if (indexRequest)
        name = indexName(canon);
    if (name.isEmpty())
        name = nameIn.trimmed();
    if (name.isEmpty())
        name = lookupStockName(code);
    if (name.isEmpty())
        name = indexName(canon);
    if (name.isEmpty())
        name = code;

    for (ChartView *view : liveViews()) {
        view->setSymbol(code, name);
        view->setUseWjfRealtime(wjfRealtimeEnabled);
        view->backToLatest();
        // The old quote is overwritten with an empty one, so the previous stock's price cannot
        // appear beside the new name.
        viewQuotes.insert(view->viewId(), ViewQuote{code.toUpper(), name, 0, false});
    }
    // The header names the new stock at once, from its table record: bars
    // may be slow to come, or never come.
    refreshStockHeader();
    applyRealtimeSource(QString());
    syncPeriodActions();
    if (chartSettings) {
        chartSettings->setValue(mainCodeKey, code);
        chartSettings->setValue(mainNameKey, name);
    }
    if (!isVisible())
        show();
}

// The type 个股 sets the stock of all views; any other type is a command for the focused view alone.
void MarketChartWindow::onKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                          const QString &market)
{
    if (type == QStringLiteral("个股")) {
        setStock(code, name, market);
        if (keyWizard)
            keyWizard->hide();
        return;
    }
    ChartView *view = focusedView();
    if (!view)
        return;
    // The type is tried as a view command first and as a period after that. A type that is neither
    // gives a negative period and changes nothing, but the wizard closes all the same.
    if (!runKeyWizardViewCommand(view, type)) {
        const int period = keyWizardPeriodOf(type);
        if (period >= 0)
            setFocusedPeriod(period);
    }
    if (keyWizard)
        keyWizard->hide();
}

void MarketChartWindow::setFocusedPeriod(int periodId)
{
    ChartView *view = focusedView();
    // The range 0 to 9 matches the ten period actions that syncPeriodActions picks from by id.
    if (!view || periodId < 0 || periodId > 9)
        return;
    view->setPeriod(periodId);
    view->setUseWjfRealtime(wjfRealtimeEnabled);
    view->backToLatest();
    applyRealtimeSource(view->viewId());
    if (chartSettings) {
        chartSettings->setValue(viewSettingsKey(view->viewId(), QStringLiteral("periodId")), periodId);
        chartSettings->sync();
    }
    syncPeriodActions();
}

void MarketChartWindow::onPeriodActionTriggered(QAction *action)
{
    const int index = periodActions.indexOf(action);
    // An action's position in periodActions is its period id. An action not in the list gives 5,
    // the default createViews uses as well.
    setFocusedPeriod(index < 0 ? 5 : index);
}

void MarketChartWindow::onViewPeriodChanged(const QString &viewId, Period period)
{
    Q_UNUSED(period) // the view is asked
    if (viewId == focusedViewId)
        syncPeriodActions();
    // The period is saved for whichever view changed, focused or not, so a change made inside a
    // chart is kept too.
    if (ChartView *view = views.value(viewId)) {
        if (chartSettings)
            chartSettings->setValue(viewSettingsKey(viewId, QStringLiteral("periodId")), view->periodId());
    }
}

void MarketChartWindow::syncPeriodActions()
{
    ChartView *view = focusedView();
    if (!periodGroup || !view || periodActions.size() < 10)
        return;
    int id = view->periodId();
    if (id < 0 || id > 9)
        id = 5;
    // With the group's signals blocked, checking the action cannot come back through
    // onPeriodActionTriggered and set the period again.
    const QSignalBlocker block(periodGroup);
    periodActions.at(id)->setChecked(true);
    // The tool bar's drawing tools act on the focused view.
    if (toolBarRow)
        toolBarRow->setView(view);
}
