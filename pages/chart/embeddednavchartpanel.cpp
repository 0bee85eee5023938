/*
 * Hosts one chart view under a tool bar and a stock header and turns each choice of stock or
 * period into a fresh start of the feed. A stock choice is resolved to a code and name, the feed's
 * old state is dropped, the view gets the symbol, and then the realtime source is applied; signals
 * from the view and the feed refresh the header in return. Stock and period go into chartSettings
 * as they are chosen, the visible count only when the state is saved. The settings object and the
 * view may both be missing, so code that uses either checks for it first where that can happen.
 */
#include "embeddednavchartpanel.h"

#include "barconversion.h"
#include "chartpagefeed.h"
#include "chartpagekeys.h"
#include "chartpagestyle.h"
#include "chartpagetoolbar.h"
#include "chartservice.h"
#include "chartstockheader.h"
#include "chartview.h"
#include "globals.h"
#include "period.h"
#include "stockcode.h"
#include "stocktable.h"

#include <QApplication>
#include <QDebug>
#include <QHash>
#include <QReadLocker>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

const QString EmbeddedNavChartPanel::viewIdText = QStringLiteral("market_embedded_nav");

namespace {

// A word found anywhere in the name is enough, so 上证指数 and 中证500 both count; a market text
// containing 指数 decides it without looking at the name.
bool namesAnIndex(const QString &name, const QString &market)
{
    if (market.contains(QStringLiteral("指数")))
        return true;
    for (const char *word : {"指数", "中证", "沪深", "深证", "上证", "创业板", "科创"})
        if (name.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

// The name is copied out while the read lock is held, so the caller keeps nothing that points into
// indexMap once the lock is released.
QString indexNameOf(const QString &canonical)
{
    if (canonical.isEmpty())
        return QString();
    QReadLocker lock(&stockTableLock);
    const auto it = indexMap.find(canonical);
    return it != indexMap.end() ? it->second.name : QString();
}

} // namespace

int EmbeddedNavChartPanel::clampVisibleCount(int count)
{
    return clampChartVisibleCount(count);
}

EmbeddedNavChartPanel::EmbeddedNavChartPanel(const QString &settingsPrefix, QWidget *parent)
    : QWidget(parent)
    , prefix(settingsPrefix)
{
    // The widgets come first: the feed needs chartView, and the connections below need toolBar and
    // header.
    buildUi();
    pageFeed = new ChartPageFeed(QStringLiteral("[EmbeddedNavGateway]"), this);
    pageFeed->setView(chartView);
    connect(pageFeed, &ChartPageFeed::realtimeSourceApplied, toolBar, &ChartPageToolBar::placeLineActions);
    connect(pageFeed, &ChartPageFeed::stockHeaderRefreshRequested, this, &EmbeddedNavChartPanel::refreshHeader);
    connectSignals();
    applyTheme();
    // The first load waits for the host to have placed and activated us.
    QTimer::singleShot(0, this, [this] {
        // Three empty texts make resolveStock take the saved stock, or 999999 when none is saved.
        // A panel switched inactive before the event loop runs this loads nothing.
        if (chartView && active)
            setStock(QString(), QString(), QString());
    });
    // The filter sits on the application, not on this widget, so typed text is noticed whichever
    // child widget has the focus.
    qApp->installEventFilter(this);
}

EmbeddedNavChartPanel::~EmbeddedNavChartPanel()
{
    // The filter goes first so that no event enters eventFilter during the teardown. The feed is a
    // child object and is deleted only after this body, so it can still be told to unsubscribe
    // here.
    qApp->removeEventFilter(this);
    saveState();
    pageFeed->unsubscribeAll();
    pageFeed->resetRequestState();
}

ChartView *EmbeddedNavChartPanel::view() const
{
    return chartView;
}

QString EmbeddedNavChartPanel::key(const char *name) const
{
    // With the prefix "Market/embedded_nav", key("code") gives "Market/embedded_nav/code".
    return prefix + QLatin1Char('/') + QLatin1String(name);
}

void EmbeddedNavChartPanel::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The market page narrows the panel (the side pop-up): the tools wrap.
    ChartPageToolBarLook look;
    look.wrapTools = true;
    toolBar = new ChartPageToolBar(key("commonDrawTools"), this, look);
    header = new ChartStockHeader(true, this);
    chartHost = new QWidget(this);
    chartHost->setObjectName(QStringLiteral("embeddedNavChartHost"));
    chartHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(toolBar);
    layout->addWidget(header);
    layout->addWidget(chartHost, 1);

    service = new ChartService(this);
    chartView = service->createView(viewIdText, chartHost);
    toolBar->setView(chartView);
    // Without a view the settings are not read; the tool bar and header still exist, so the rest
    // of the constructor can use them.
    if (!chartView)
        return;
    chartView->setShowPeriodLabel(true);
    chartView->setRealtimeRequestMode(true);
    chartView->setRealtimeFollow(true);
    const ChartPageColors colors = chartPageColors(skinIndex);
    chartView->setTheme(colors.viewTheme, colors.viewBackground);
    chartView->setMinVisibleCount(80);
    if (chartSettings) {
        bool ok = false;
        // A missing key gives 5. A text that is no number clears ok, and that or an id outside 0-9
        // leaves the view on the period it already has.
        const int period = chartSettings->value(key("periodId"), 5).toInt(&ok);
        if (ok && period >= 0 && period <= 9)
            chartView->setPeriod(period);
        // A text that is no number reads as 0, which the clamp turns into 420; a stored 30 becomes
        // 80.
        const int count = chartSettings->value(key("visibleCount"), 420).toInt();
        chartView->setInitialVisibleCount(clampVisibleCount(count));
    } else {
        chartView->setInitialVisibleCount(420);
    }
}

void EmbeddedNavChartPanel::connectSignals()
{
    toolBar->refreshChanAction();
    // The flag keeps the view from being connected twice, which would run each handler twice per
    // signal.
    if (chartView && !viewSignalsConnected) {
        viewSignalsConnected = true;
        // The feed follows the period itself (while the 网际风 switch is off).
        connect(chartView, &ChartView::periodChanged, toolBar, &ChartPageToolBar::syncPeriodAction);
        // The header gets the daily figures together with the view's last bar date and latest
        // traded close, and only then redraws, so it never shows new figures beside an old state.
        connect(chartView, &ChartView::latestDailyChanged, this,
                [this](const QString &, const QString &symbol, const QString &name, double close, double chg,
                       double pct) {
                    header->setLatestDaily(symbol, name, close, chg, pct, chartView->lastBarDate(),
                                           isMinutePeriod(chartView->periodId()), chartView->latestTradedClose());
                    refreshHeader();
                });
        connect(chartView, &ChartView::realtimeVisualUpdated, this, &EmbeddedNavChartPanel::refreshHeader);
        connect(chartView, &ChartView::addToFavoritePoolRequested, this,
                &EmbeddedNavChartPanel::addToFavoritePoolRequested);
        connect(chartView, &ChartView::chanGlobalEnabledChanged, toolBar, &ChartPageToolBar::refreshChanAction);
    }
    connect(toolBar, &ChartPageToolBar::periodTriggered, this, &EmbeddedNavChartPanel::selectPeriod);
    connect(toolBar, &ChartPageToolBar::requestFavoritePanel, this, &EmbeddedNavChartPanel::requestFavoritePanel);
    connect(header, &ChartStockHeader::rightPanelCollapsedChanged, this,
            &EmbeddedNavChartPanel::rightPanelCollapsedChanged);
}

void EmbeddedNavChartPanel::setActive(bool on)
{
    // Only a real change reaches the feed. Since setStock returns at once while the panel is
    // inactive and keeps nothing for later, a host has to activate the panel before it hands over
    // a stock.
    if (active == on)
        return;
    active = on;
    pageFeed->setActive(on);
}

void EmbeddedNavChartPanel::refreshHeader()
{
    header->refreshHeader(chartView);
}

// Works out what would be shown without changing the panel, so setStock and showsStock cannot
// disagree. The returned code is empty only when a code was given and is no stock code; otherwise
// both code and name are filled.
EmbeddedNavChartPanel::ShownStock EmbeddedNavChartPanel::resolveStock(const QString &codeIn, const QString &nameIn,
                                                                    const QString &market) const
{
    ShownStock shown;
    QString code = codeIn.trimmed();
    QString name = nameIn.trimmed();
    // Checked before the saved code is considered, so that a mistyped code is refused and does not
    // bring up the saved stock instead.
    if (!code.isEmpty() && !isChartStockCode(code))
        return shown;
    if (code.isEmpty() && chartSettings) {
        const QString saved = chartSettings->value(key("code")).toString().trimmed();
        // The saved name is used only along with a valid saved code; otherwise it could end up
        // attached to the default 999999.
        if (isChartStockCode(saved)) {
            code = saved;
            if (name.isEmpty())
                name = chartSettings->value(key("name")).toString().trimmed();
        } else if (!saved.isEmpty()) {
            qDebug() << "[EmbeddedNav] saved code is no stock code, ignored:" << saved;
        }
    }
    if (code.isEmpty()) {
        code = QStringLiteral("999999");
        if (name.isEmpty())
            name = QStringLiteral("上证指数");
    }

    // The same digits can mean a stock or an index, as with 000001, so the code is read twice:
    // once on its own form and once with the hint from name and market. The index table's name
    // replaces the caller's only if one of the two marks it as an index.
    const bool isIndex = namesAnIndex(name, market);
    const QString explicitIndex = canonicalIndexCode(code, false);
    const QString canonical = canonicalIndexCode(code, isIndex);
    if (!canonical.isEmpty() && (!explicitIndex.isEmpty() || isIndex)) {
        const QString indexName = indexNameOf(canonical);
        if (!indexName.isEmpty())
            name = indexName;
    }
    // Fallbacks in order: the stock's name, the index table's name, then the code itself, so the
    // name is not left empty.
    if (name.isEmpty())
        name = stockNameForCode(code);
    if (name.isEmpty())
        name = indexNameOf(canonical);
    if (name.isEmpty())
        name = code;
    shown.code = code;
    shown.name = name;
    return shown;
}

bool EmbeddedNavChartPanel::showsStock(const QString &code, const QString &name, const QString &market) const
{
    // An empty code is answered with false here, although setStock would turn it into the saved
    // stock.
    if (!chartView || code.trimmed().isEmpty())
        return false;
    // The view keeps the digits and tells an index by its name: SH999999
    // and 999999 are one index, 000001 the stock is not 上证指数.
    const ShownStock shown = resolveStock(code, name, market);
    return !shown.code.isEmpty() && StockCode::bare(shown.code) == chartView->code()
           && shown.name == chartView->name();
}

void EmbeddedNavChartPanel::setStock(const QString &codeIn, const QString &nameIn, const QString &market)
{
    if (!chartView || !active)
        return;
    toolBar->placeLineActions();
    const ShownStock shown = resolveStock(codeIn, nameIn, market);
    if (shown.code.isEmpty()) {
        qDebug() << "[EmbeddedNav] not a stock code, ignored:" << codeIn.trimmed();
        return;
    }
    const QString &code = shown.code;
    const QString &name = shown.name;

    // The old stock's subscriptions and request state are dropped before the view changes its
    // symbol, so applyRealtimeSource below starts the new stock from a clean state.
    pageFeed->unsubscribeAll();
    pageFeed->resetRequestState();
    header->resetForStock(code, name);

    chartView->setSymbol(code, name);
    // The view is given the source switch before the feed starts, so that both work from the same
    // value of wjfRealtimeEnabled.
    chartView->setUseWjfRealtime(wjfRealtimeEnabled);
    chartView->backToLatest();
    applyRealtimeSource();
    toolBar->syncPeriodAction();
    refreshHeader();

    // The resolved pair is stored, not the texts passed in, so a later call with an empty code
    // finds a complete stock. There is no sync here; QSettings writes the change out by itself
    // later.
    if (chartSettings) {
        chartSettings->setValue(key("code"), code);
        chartSettings->setValue(key("name"), name);
    }
}

void EmbeddedNavChartPanel::onKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                              const QString &market)
{
    if (type == QStringLiteral("个股")) {
        setStock(code, name, market);
        return;
    }
    // Tried in order: a command the view carries out itself, then a period name. A negative period
    // means the text named none, and nothing happens.
    if (!chartView || runKeyWizardViewCommand(chartView, type))
        return;
    const int period = keyWizardPeriodOf(type);
    if (period >= 0)
        selectPeriod(period);
}

QString EmbeddedNavChartPanel::currentCode() const
{
    return chartView ? chartView->code().trimmed() : QString();
}

QString EmbeddedNavChartPanel::currentName() const
{
    return chartView ? chartView->name().trimmed() : QString();
}

void EmbeddedNavChartPanel::applyRealtimeSource()
{
    toolBar->placeLineActions();
    pageFeed->applyRealtimeSource();
}

void EmbeddedNavChartPanel::selectPeriod(int periodId)
{
    // Unlike setStock this does not ask whether the panel is active: the view switches and the id
    // is saved either way. Choosing the period already shown also passes through and starts the
    // source again.
    if (!chartView || periodId < 0 || periodId > 9)
        return;
    chartView->setPeriod(periodId);
    chartView->setUseWjfRealtime(wjfRealtimeEnabled);
    chartView->backToLatest();
    applyRealtimeSource();
    if (chartSettings) {
        chartSettings->setValue(key("periodId"), periodId);
        chartSettings->sync();
    }
    toolBar->syncPeriodAction();
}

void EmbeddedNavChartPanel::applyTheme()
{
    // The tool bar has to take the new theme first, because the header and the view below are
    // coloured from its colours and sizes.
    toolBar->applyTheme();
    const ChartPageColors &c = toolBar->colors();
    header->applyToggleIcon(c.iconNormal, c.iconActive, toolBar->sizes().icon);
    header->applyHeaderStyles();
    refreshHeader();
    if (chartView)
        chartView->setTheme(c.viewTheme, c.viewBackground);
}

void EmbeddedNavChartPanel::setFavoritePanelChecked(bool checked)
{
    toolBar->setFavoritePanelChecked(checked);
}

void EmbeddedNavChartPanel::setRightPanelToggleChecked(bool checked)
{
    header->setRightPanelToggleChecked(checked);
}

void EmbeddedNavChartPanel::saveState()
{
    if (!chartSettings || !chartView)
        return;
    const QString code = chartView->code().trimmed();
    QString name = chartView->name();
    if (!code.isEmpty()) {
        if (name.isEmpty() || name == code)
            name = stockNameForCode(code);
        chartSettings->setValue(key("code"), code);
        chartSettings->setValue(key("name"), name);
    }
    chartSettings->setValue(key("periodId"), chartView->periodId());
    // A view without bars has no meaningful count, so the one stored earlier is left alone.
    if (chartView->barCount() > 0)
        chartSettings->setValue(key("visibleCount"), clampVisibleCount(chartView->visibleCount()));
    chartSettings->sync();
}

// Sees the events of the whole application; an empty text means the event is not input for this
// panel and goes on its way. Returning true consumes it, so the character does not also reach the
// focused widget.
bool EmbeddedNavChartPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QString text = keyWizardTextFor(this, event);
    if (!text.isEmpty()) {
        emit keyWizardInput(text);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EmbeddedNavChartPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Put off to the next turn of the event loop, when the layout has given the header its new
    // width; with header as the context object the call is dropped if the header is gone by then.
    QTimer::singleShot(0, header, &ChartStockHeader::showHeader);
}

void EmbeddedNavChartPanel::hideEvent(QHideEvent *event)
{
    // Also runs when the host's stack turns to another page, since that hides this widget.
    toolBar->hidePalette();
    QWidget::hideEvent(event);
}
