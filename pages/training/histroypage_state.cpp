// What the training room keeps between runs in chartSettings: the view
// mode, the focused view, each view's stock, period and zoom, and the
// split between the two views per mode.

#include "histroypage.h"

#include "chartservice.h"
#include "globals.h"
#include "pairview.h"
#include "period.h"

#include <QSettings>
#include <QSplitter>
#include <QTimer>

namespace {

// Both the upper limit for a stored zoom and the value used when none is usable.
constexpr int maxVisibleCount = 420;

QString statePrefix(const QString &viewId)
{
    return QStringLiteral("StoneRoom/ChartState/") + viewId + QLatin1Char('/');
}

// Text that is no number converts to 0 and so gives the maximum: 80 stays 80, while 0, -5 and 500
// all become 420.
int storedVisibleCount(const QVariant &value)
{
    const int n = value.toInt();
    return n <= 0 || n > maxVisibleCount ? maxVisibleCount : n;
}

} // namespace

// Without settings the state comes back as constructed. hasPeriodId tells a stored period from the
// PeriodDay fallback, so restoreChartState can leave a view's period alone.
HistroyPage::StoredChartState HistroyPage::readChartState(const QString &viewId)
{
    StoredChartState state;
    if (!chartSettings)
        return state;
    const QString prefix = statePrefix(viewId);
    state.code = chartSettings->value(prefix + QStringLiteral("code")).toString();
    state.name = chartSettings->value(prefix + QStringLiteral("name")).toString();
    // A period the views have not got (the file edited by hand) counts as none stored.
    const QVariant period = chartSettings->value(prefix + QStringLiteral("periodId"));
    bool isNumber = false;
    const int periodId = period.toInt(&isNumber);
    // toInt gives 0 for text, so isNumber is needed to keep such text from being checked as period
    // 0.
    state.hasPeriodId = period.isValid() && isNumber && isValidPeriod(periodId);
    state.periodId = state.hasPeriodId ? periodId : int(PeriodDay);
    state.visibleCount = storedVisibleCount(chartSettings->value(prefix + QStringLiteral("visibleCount"),
                                                                 maxVisibleCount));
    return state;
}

void HistroyPage::saveChartState(const QString &viewId)
{
    PairView *view = pairView(viewId);
    if (!chartSettings || !chartService || !view)
        return;
    const QString prefix = statePrefix(viewId);
    chartSettings->setValue(prefix + QStringLiteral("viewId"), view->viewId());
    chartSettings->setValue(prefix + QStringLiteral("code"), view->code());
    chartSettings->setValue(prefix + QStringLiteral("name"), view->name());
    chartSettings->setValue(prefix + QStringLiteral("periodId"), view->periodId());
    const int shown = view->visibleCount();
    // A view that reports no count keeps the zoom already stored: shown 0 with 120 stored writes
    // 120 again, shown 500 writes 420.
    const int count = shown > 0 ? std::min(shown, maxVisibleCount)
                                : storedVisibleCount(chartSettings->value(prefix + QStringLiteral("visibleCount"),
                                                                          maxVisibleCount));
    chartSettings->setValue(prefix + QStringLiteral("visibleCount"), count);
    chartSettings->sync();
}

// Applies the stored states first, then the rule of the mode. Mode 0 works with the main view,
// mode 1 shows one stock in both views, and mode 2 gives both views the same period while each may
// have its own stock. The focus and the split come last.
void HistroyPage::restoreChartState()
{
    PairView *main = mainView();
    PairView *sub = subView();
    if (!chartSettings || !chartService || !main || !sub)
        return;
    const int stored = chartSettings->value(QStringLiteral("StoneRoom/ViewMode"), 0).toInt();
    viewMode = stored >= 0 && stored <= 2 ? stored : 0;
    StoredChartState mainState = readChartState(mainViewId());
    const StoredChartState subState = readChartState(subViewId());
    // In mode 1 the main view's stock decides for both, so a stock stored only for the sub view is
    // moved over first.
    if (viewMode == 1 && mainState.code.isEmpty() && !subState.code.isEmpty()) {
        mainState.code = subState.code;
        mainState.name = subState.name;
    }
    const QList<QPair<PairView *, StoredChartState>> views{{main, mainState}, {sub, subState}};
    for (const auto &entry : views) {
        // Zoom and period go in before the stock, so they are already in place when setSymbol
        // runs.
        entry.first->setInitialVisibleCount(entry.second.visibleCount);
        if (entry.second.hasPeriodId)
            entry.first->setPeriod(entry.second.periodId);
        if (!entry.second.code.isEmpty())
            entry.first->setSymbol(entry.second.code, entry.second.name);
    }
    if (!main->code().isEmpty()) {
        loadedViews.remove(mainViewId());
        loadedViews.remove(subViewId());
    }
    // The main view gets the focus here whatever FocusedViewId says, and no split is restored.
    if (viewMode == 0) {
        chartCmdWindowId = mainViewId();
        onFocusedChartChanged(mainViewId());
        return;
    }
    if (viewMode == 1) {
        if (!main->code().isEmpty())
            sub->setSymbol(main->code(), main->name());
        // A period stored for the sub view is kept; PeriodM5 is only the default.
        if (!subState.hasPeriodId)
            sub->setPeriod(PeriodM5);
    } else {
        // The sub view borrows the main stock only if it has none, but its period is replaced even
        // if one was stored.
        if (sub->code().isEmpty() && !main->code().isEmpty())
            sub->setSymbol(main->code(), main->name());
        sub->setPeriod(main->periodId());
    }
    chartCmdWindowId = chartSettings->value(QStringLiteral("StoneRoom/FocusedViewId"), mainViewId()).toString();
    // Only one of the two views can have the focus: steps and the tactic
    // pools act on the view it names.
    if (chartCmdWindowId != mainViewId() && chartCmdWindowId != subViewId())
        chartCmdWindowId = mainViewId();
    onFocusedChartChanged(chartCmdWindowId);
    // Waits for the event loop, so the layout can give the splitter its height first. The mode is
    // read when the timer fires, and the timer is dropped if the page is gone.
    if (chartSplitter)
        QTimer::singleShot(0, this, [this] { restoreChartSplitSizes(viewMode); });
}

void HistroyPage::saveStoneRoomState()
{
    if (!chartSettings || stateSaved)
        return;
    // Only the first call that has settings writes; later calls return while the flag is set.
    stateSaved = true;
    chartSettings->setValue(QStringLiteral("StoneRoom/ViewMode"), viewMode);
    chartSettings->setValue(QStringLiteral("StoneRoom/FocusedViewId"), chartCmdWindowId);
    saveChartState(mainViewId());
    saveChartState(subViewId());
    chartSettings->sync();
}

void HistroyPage::restoreChartSplitSizes(int mode)
{
    if ((mode != 1 && mode != 2) || !chartSettings || !chartSplitter)
        return;
    QString key = QStringLiteral("StoneRoom/HistoryChartSplitSizes/mode%1").arg(mode);
    // A mode without a split of its own starts from the one last saved in either mode.
    if (!chartSettings->contains(key))
        key = QStringLiteral("StoneRoom/HistoryChartSplitSizes/common");
    QList<int> sizes;
    for (const QVariant &v : chartSettings->value(key).toList())
        sizes << v.toInt();
    if (sizes.size() == 2 && sizes.at(0) > 0 && sizes.at(1) > 0) {
        chartSplitter->setSizes(sizes);
        return;
    }
    // With no usable sizes the split is 60 to 40 on at least 600 pixels: a height of 200 asks for
    // 360 and 240.
    const int h = std::max(600, chartSplitter->height());
    chartSplitter->setSizes({int(0.6 * h), int(0.4 * h)});
}

void HistroyPage::saveChartSplitSizes(int mode)
{
    if ((mode != 1 && mode != 2) || !chartSettings || !chartSplitter)
        return;
    // A hidden pane has no real size, so the stored split is left as it is.
    if (subContainer && subContainer->isHidden())
        return;
    const QList<int> sizes = chartSplitter->sizes();
    if (sizes.size() != 2 || sizes.at(0) <= 0 || sizes.at(1) <= 0)
        return;
    const QVariantList list{sizes.at(0), sizes.at(1)};
    chartSettings->setValue(QStringLiteral("StoneRoom/HistoryChartSplitSizes/mode%1").arg(mode), list);
    chartSettings->setValue(QStringLiteral("StoneRoom/HistoryChartSplitSizes/common"), list);
}
