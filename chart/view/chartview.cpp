/*
 * Builds one chart view: a candle chart with indicator panes below it, an information strip, a
 * time axis and a template strip, and runs the traffic between them. The constructor creates the
 * parts in an order its later steps rely on; after that signals do the work, with view changes
 * going from the chart to the panes and crosshair moves going both ways. A change in the number of
 * panes passes through the indicator controller and is taken back when the setup cannot be stored.
 * Drawings are saved under the key they were loaded with, and splitter sizes are written after a
 * short pause.
 */
#include "chartview.h"

#include "chartindicatorcontroller.h"
#include "chartscale.h"
#include "charttemplatestore.h"
#include "clock.h"
#include "crosshairinfowidget.h"
#include "drawingstore.h"
#include "drawobject.h"
#include "drawobjectfactory.h"
#include "globals.h"
#include "graphiccache.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "marketdatacenter.h"
#include "prompts.h"
#include "settingsdialogparts.h"
#include "splitsizes.h"
#include "subchartwidget.h"
#include "timeaxiswidget.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QSplitter>
#include <QDebug>
#include <QTimer>
#include <QToolButton>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Weak pointers, so the entry of a view that is gone reads as null; the destructor removes its own
// entry and sweeps out null ones.
QVector<QPointer<ChartView>> chartViewRegistry;

namespace {

// How long a wheel or Down-key zoom counts as "the user is zooming".
constexpr int ZoomMarkerMs = 150;
// Height of a pane added from the chart's menu.
constexpr int NewPaneHeight = 160;
// Tested when the user adds a pane and used as a clamp in onEnsureSubcharts. addSubChart itself
// does not test it, so a new caller has to.
constexpr int MaxPanes = 4;

// The application's "uiScale", or 1 when it is missing or not above 0.
double appUiScale()
{
    bool ok = false;
    const double s = qApp ? qApp->property("uiScale").toDouble(&ok) : 0.0;
    return ok && s > 0 ? s : 1.0;
}

// max(1, round(s * px)), halves away from zero.
int scaled(double s, double px)
{
    // The lower bound keeps thin parts visible: 1 px at scale 0.4 rounds to 0 and becomes 1, while
    // 20 px at 1.25 gives 25.
    return std::max(1, int(std::lround(s * px)));
}

// A missing setting gives an empty list. An item that is not a number still counts, as 0, so the
// length that callers compare with a splitter's count is that of the stored list.
QList<int> intList(const QVariant &value)
{
    QList<int> out;
    const QVariantList items = value.toList();
    for (const QVariant &item : items)
        out.append(item.toInt());
    return out;
}

} // namespace

ChartView::ChartView(const QString &viewId, QWidget *parent) : QWidget(parent), m_viewId(viewId)
{
    // 1. Identity, and the program-wide list before any child exists.
    marketData = MarketDataCenter::instance(qApp);
    // The address keeps two living views with the same view id apart.
    consumerId = QStringLiteral("chartview:") + m_viewId + QLatin1Char(':') + QString::number(quintptr(this));
    setObjectName(QStringLiteral("ChartView_") + m_viewId);
    setFocusPolicy(Qt::StrongFocus);
    chartViewRegistry.append(QPointer<ChartView>(this));
    const double s = appUiScale();

    // 2. Theme from the skin.
    switch (skinIndex) {
    case 0:
        themeMode = 1;
        backgroundColor = QColor(QStringLiteral("#ffffff"));
        break;
    case 2:
        themeMode = 2;
        backgroundColor = QColor(QStringLiteral("#151515"));
        break;
    // Skin 1 and any number without a case of its own end here, so mode and background are set in
    // every case.
    default:
        themeMode = 0;
        backgroundColor = QColor(QStringLiteral("#000000"));
        break;
    }

    // 3. The candle chart: forward adjusted, on the day period with its bands.
    chart = new KChartWidget(this);
    chart->setAdjustType(AdjustForward);
    chart->setDailyBandsVisible(true);
    chart->setFocusPolicy(Qt::StrongFocus);
    // The chart's events pass through eventFilter first, which handles focus, the zoom keys and
    // Tab.
    chart->installEventFilter(this);
    // The handlers test chart before they use it; this is what makes that test work if the chart
    // goes before the view.
    connect(chart, &QObject::destroyed, this, [this] { chart = nullptr; });
    // Slots run in the order they were connected, so checkLoadMore sees a view change before
    // onChartViewChanged, which wireChart connects later.
    connect(chart, &KChartWidget::viewChanged, this, &ChartView::checkLoadMore);

    // 4. The two timers of the realtime wait.
    waitTimer = new QTimer(this);
    waitTimer->setSingleShot(true);
    waitTimer->setInterval(1800);
    connect(waitTimer, &QTimer::timeout, this, &ChartView::onWaitTimeout);
    settleTimer = new QTimer(this);
    settleTimer->setSingleShot(true);
    settleTimer->setInterval(350);
    connect(settleTimer, &QTimer::timeout, this, &ChartView::onSettleTimeout);

    // 5. The remembered drawing style; each stored key replaces only its own part.
    if (chartSettings) {
        const QString colorText = chartSettings->value(QStringLiteral("Chart/Draw/LastColor")).toString();
        const QVariant width = chartSettings->value(QStringLiteral("Chart/Draw/LastLineWidth"));
        const QVariant pen = chartSettings->value(QStringLiteral("Chart/Draw/LastPenStyle"));
        if (!colorText.isEmpty() || width.isValid() || pen.isValid()) {
            const QColor stored(colorText);
            // A colour text that QColor cannot parse counts as missing, so the chart's own colour
            // stays.
            chart->setLastDrawStyle(stored.isValid() ? stored : chart->lastDrawStyleColor(),
                                    width.isValid() ? width.toInt() : chart->lastDrawStyleWidth(),
                                    pen.isValid() ? pen.toInt() : chart->lastDrawStylePen());
        }
        // Connected after the stored style has been applied, so restoring it does not write it
        // straight back to the settings.
        connect(chart, &KChartWidget::lastDrawStyleChanged, this,
                [this](QColor color, int lineWidth, Qt::PenStyle penStyle) {
                    saveLastDrawStyle(color, lineWidth, int(penStyle));
                });
    }

    // 6. Information bar and time axis.
    const int stripHeight = scaled(s, 20);
    // Both strips take the chart in their constructors, so it must exist by now.
    infoBar = new InfoBarWidget(chart, this);
    infoBar->setFixedHeight(stripHeight);
    infoBar->installEventFilter(this);
    timeAxis = new TimeAxisWidget(chart, this);
    timeAxis->setFixedHeight(stripHeight);
    timeAxis->installEventFilter(this);

    // 7. The crosshair box, at the place the user left it.
    crosshairBox = new CrosshairInfoWidget(chart, chart);
    if (chartSettings) {
        const QVariant offset = chartSettings->value(QStringLiteral("Chart/CrosshairInfoDockOffset"));
        if (offset.isValid())
            crosshairBox->setDockOffset(offset.toPoint());
        // As with the drawing style, the connection comes after the restore, so only later moves
        // of the box are saved.
        connect(crosshairBox, &CrosshairInfoWidget::dockOffsetChanged, this, &ChartView::saveCrosshairDockOffset);
    }

    // 8. The pane splitter with pane 1.
    subSplitter = new QSplitter(Qt::Vertical, this);
    subSplitter->setChildrenCollapsible(false);
    // Pane 1 does not come from addSubChart: it is wired in step 11 and themed in step 17, once
    // the parts those steps need are there.
    auto *firstPane = new SubChartWidget(this);
    firstPane->setSubIndex(1);
    firstPane->setFocusPolicy(Qt::StrongFocus);
    firstPane->installEventFilter(this);
    subSplitter->addWidget(firstPane);
    subCharts.append(firstPane);

    // 9. Candle colours of the active scheme.
    applyCandleColors(activeColorScheme());

    // 10. Stores, each with a connection of its own.
    const QString connectionSuffix = m_viewId + QLatin1Char('_') + QString::number(quintptr(this));
    // The address in the suffix keeps the connection names of two views with the same id
    // different.
    drawingStore = new DrawingStore(QStringLiteral("drawings_conn_chartview_") + connectionSuffix);
    graphicCache = new GraphicCache(QStringLiteral("graphic_cache_conn_chartview_") + connectionSuffix);
    graphicCache->purgeExpired(Clock::now().toSecsSinceEpoch());

    // 11. Wiring.
    wireChart();
    chart->setProperty("xPeriodId", m_periodId);
    wirePane(firstPane);
    connect(chart, &KChartWidget::crosshairChanged, infoBar, &InfoBarWidget::onCrosshairChanged);
    connect(chart, &KChartWidget::viewChanged, infoBar, &InfoBarWidget::onViewChanged);
    connect(chart, &KChartWidget::crosshairChanged, timeAxis, &TimeAxisWidget::onCrosshairChanged);
    connect(chart, &KChartWidget::viewChanged, timeAxis, &TimeAxisWidget::onViewChanged);
    // qOverload<>() picks the update() without arguments; the signal's margin value is dropped.
    connect(chart, &KChartWidget::rightMarginChanged, timeAxis, qOverload<>(&QWidget::update));
    connect(chart, &KChartWidget::crosshairChanged, crosshairBox, &CrosshairInfoWidget::onCrosshairChanged);

    // 12. The indicator controller, with the Chan switches and style.
    indicatorController = new ChartIndicatorController(m_viewId, chart, this);
    indicatorController->setPeriodId(m_periodId);
    indicatorController->setSubCharts(paneList());
    indicatorController->setShareCounts(shareCounts.toList());
    chanFlags = loadChanTheoryFlags();
    chanStyle = loadChanTheoryStyle();
    applyChanFlags();
    indicatorController->setChanTheoryStyle(chanStyle.fractalTopTextColor, chanStyle.fractalBottomTextColor,
                                            chanStyle.biColor, chanStyle.biWidth, chanStyle.biPenStyle,
                                            chanStyle.segmentUpColor, chanStyle.segmentDownColor,
                                            chanStyle.segmentWidth, chanStyle.segmentPenStyle,
                                            chanStyle.biHubColor, chanStyle.segmentHubColor);
    // Connected before reloadConfig, so a request for another number of panes made during the read
    // already reaches onEnsureSubcharts.
    connect(indicatorController, &ChartIndicatorController::requestEnsureSubcharts, this,
            &ChartView::onEnsureSubcharts);
    indicatorController->reloadConfig();
    // The first read counts as a try: retryUnreadIndicatorSetup measures its wait from here.
    indicatorSetupReadClock.start();
    // Panes and share counts are handed over once more because the read may have changed the
    // panes; the rebuild then works on the final list.
    indicatorController->setSubCharts(paneList());
    indicatorController->setShareCounts(shareCounts.toList());
    indicatorController->rebuildMainIndicators();

    // 13. Drawings are saved on every change.
    connect(chart, &KChartWidget::drawingsUpdated, this, &ChartView::onDrawingsUpdated);

    // 14. Layout: the strips, chart and panes in one splitter, the template
    // strip between two lines below it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mainSplitter = new QSplitter(Qt::Vertical, this);
    mainSplitter->setChildrenCollapsible(false);
    mainSplitter->addWidget(infoBar);
    mainSplitter->addWidget(chart);
    mainSplitter->addWidget(subSplitter);
    mainSplitter->addWidget(timeAxis);
    // Stretch 0 leaves the two strips out when the splitter shares out new height; chart and panes
    // take it.
    mainSplitter->setStretchFactor(0, 0);
    mainSplitter->setStretchFactor(1, 3);
    mainSplitter->setStretchFactor(2, 1);
    mainSplitter->setStretchFactor(3, 0);
    // Starting proportions, which QSplitter fits to the real height. restoreSplitterSizes replaces
    // them when a stored list of matching length exists.
    mainSplitter->setSizes({scaled(s, 20), scaled(s, 600), scaled(s, 150), scaled(s, 20)});
    mainSplitter->setHandleWidth(scaled(s, 1));
    subSplitter->setHandleWidth(scaled(s, 1));
    layout->addWidget(mainSplitter, 1);
    const auto makeLine = [this, s] {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setFixedHeight(scaled(s, 1));
        return line;
    };
    topLine = makeLine();
    layout->addWidget(topLine);

    // 15. The template strip.
    buildTemplateBar(s);
    layout->addWidget(templateBar);
    bottomLine = makeLine();
    layout->addWidget(bottomLine);

    // 16. First texts, and the bar broker.
    infoBar->setStock(m_code, m_name);
    infoBar->setPeriodId(m_periodId);
    infoBar->setIndexMode(isIndex);
    timeAxis->setPeriodId(m_periodId);
    showInfoForNoCrosshair();
    connectMarketData();

    // 17. The theme on the splitter and strip sheets and on every part.
    setTheme(themeMode, backgroundColor);

    // 18. Splitter sizes are remembered per view.
    if (chartSettings && !m_viewId.isEmpty()) {
        // Without settings or a view id the timer stays null, and restartSplitterSaveTimer and
        // hideEvent take that as "sizes are not kept".
        splitterSaveTimer = new QTimer(this);
        splitterSaveTimer->setSingleShot(true);
        connect(splitterSaveTimer, &QTimer::timeout, this, &ChartView::saveSplitterSizes);
        connect(mainSplitter, &QSplitter::splitterMoved, this, &ChartView::restartSplitterSaveTimer);
        connect(subSplitter, &QSplitter::splitterMoved, this, &ChartView::restartSplitterSaveTimer);
        restoreSplitterSizes();
    }

    // 19. Template buttons and the default template.
    rebuildTemplateBar();
}

ChartView::~ChartView()
{
    // A pending save is dropped here, not written; hideEvent is the place that writes it early.
    if (splitterSaveTimer && splitterSaveTimer->isActive())
        splitterSaveTimer->stop();
    // The children go after this body, when the view is a plain widget:
    // nothing of theirs may reach the view's own handlers then.
    const QList<QObject *> children = findChildren<QObject *>();
    // The search goes through all levels, so panes inside the splitter are cut off as well. The
    // lambda on the chart's destroyed signal goes too, since this view is its context.
    for (QObject *child : children) {
        child->removeEventFilter(this);
        disconnect(child, nullptr, this, nullptr);
    }
    // The QPointer to this view is not null yet, because Qt clears it only in the base
    // destructors; hence the comparison with this next to the null test.
    chartViewRegistry.erase(std::remove_if(chartViewRegistry.begin(), chartViewRegistry.end(),
                                           [this](const QPointer<ChartView> &v) { return !v || v == this; }),
                            chartViewRegistry.end());
    // Deleted only after the signals are cut, so no late drawingsUpdated can reach a deleted
    // store.
    delete drawingStore;
    drawingStore = nullptr;
    delete graphicCache;
    graphicCache = nullptr;
}

// Builds the strip without any template buttons; rebuildTemplateBar runs later in the constructor.
// At scale 0.5 the strip is 10 px high like the time axis while its side margins stay at 6; at
// scale 2 these are 40 and 12.
void ChartView::buildTemplateBar(double s)
{
    // The strip keeps its design size on small scales.
    const double g = s >= 1 ? s : 1.0;
    templateBar = new QWidget(this);
    templateBar->setObjectName(QStringLiteral("templateBar"));
    templateBar->setFixedHeight(timeAxis ? timeAxis->height() : scaled(s, 20));
    auto *bar = new QHBoxLayout(templateBar);
    bar->setContentsMargins(scaled(g, 6), 0, scaled(g, 6), 0);
    bar->setSpacing(scaled(g, 6));
    // The stretch comes first, so everything added after it sits at the right end.
    bar->addStretch();

    templateButtonHost = new QWidget(templateBar);
    auto *host = new QHBoxLayout(templateButtonHost);
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(scaled(g, 4));
    bar->addWidget(templateButtonHost, 0, Qt::AlignVCenter);
    templateButtonHost->hide();

    newTemplateButton = new QToolButton(templateBar);
    newTemplateButton->setText(QStringLiteral("新建模板"));
    newTemplateButton->setToolTip(QStringLiteral("新建模板"));
    newTemplateButton->setAutoRaise(true);
    bar->addWidget(newTemplateButton, 0, Qt::AlignVCenter);

    mainIndicatorButton = new QToolButton(templateBar);
    mainIndicatorButton->setToolTip(QStringLiteral("主图指标设置"));
    mainIndicatorButton->setAutoRaise(true);
    bar->addWidget(mainIndicatorButton);

    templateButtonGroup = new QButtonGroup(this);
    // In an exclusive group at most one button is checked, and a click on the checked one does not
    // uncheck it.
    templateButtonGroup->setExclusive(true);
    connect(newTemplateButton, &QToolButton::clicked, this, &ChartView::createTemplate);
    connect(mainIndicatorButton, &QToolButton::clicked, this, &ChartView::openMainIndicatorDialog);
}

// Runs before the indicator controller exists, so the handlers connected here must cope with a
// null controller.
void ChartView::wireChart()
{
    KChartWidget *c = chart;
    connect(c, &KChartWidget::viewChanged, this, &ChartView::onChartViewChanged);
    connect(c, &KChartWidget::crosshairChanged, this, &ChartView::onChartCrosshairChanged);
    connect(c, &KChartWidget::indicatorSettingsClicked, this, &ChartView::openMainIndicatorDialog);
    connect(c, &KChartWidget::requestAddSubchart, this, &ChartView::onChartRequestAddSubchart);
    // The size is read when the signal comes, not when it is connected. Panes are numbered from 1,
    // so the size is the number of the last pane.
    connect(c, &KChartWidget::requestRemoveSubchart, this, [this] { removeSubChartAt(subCharts.size()); });
    connect(c, &KChartWidget::requestAddToBbc, this, &ChartView::addCurrentToBackupPool);
    connect(c, &KChartWidget::requestAddToFavoritePool, this, &ChartView::onChartAddToFavoritePool);
    connect(c, &KChartWidget::requestAddTradeBuy, this, [this] { addTradeRecordAtCrosshair(true); });
    connect(c, &KChartWidget::requestAddTradeSell, this, [this] { addTradeRecordAtCrosshair(false); });
    connect(c, &KChartWidget::requestClearTradeRecords, this, &ChartView::onChartClearTradeRecords);
    connect(c, &KChartWidget::adjustTypeChanged, this, &ChartView::rederiveFromShownBars);
}

// Joins a pane to the chart and the view, and must run once per pane: a second run would double
// each connection. unwirePane is its counterpart.
void ChartView::wirePane(SubChartWidget *pane)
{
    KChartWidget *c = chart;
    if (c) {
        connect(c, &KChartWidget::crosshairChanged, pane, &SubChartWidget::onCrosshairChanged);
        connect(c, &KChartWidget::hideSubchartCrosshair, pane, &SubChartWidget::hideSubchartCrosshair);
        // The pane's bars stay under the candles when the price axis widens.
        connect(c, &KChartWidget::rightMarginChanged, pane, &SubChartWidget::setRightMargin);
        // The signal tells only of later changes, so the present margin is handed over once here.
        pane->setRightMargin(c->marginRight());
    }
    connect(pane, &SubChartWidget::crosshairYChanged, this, &ChartView::onPaneCrosshairYChanged);
    connect(pane, &SubChartWidget::subchartMouseMove, this, &ChartView::onPaneMouseMove);
    connect(pane, &SubChartWidget::indicatorSettingsClicked, this, &ChartView::openSubIndicatorDialog);
    connect(pane, &SubChartWidget::indicatorContextMenuRequested, this, &ChartView::onPaneContextMenu);
}

// Undoes wirePane and the event filter set where the pane was created. Afterwards the pane can
// wait for its deletion without calling into the view.
void ChartView::unwirePane(SubChartWidget *pane)
{
    pane->removeEventFilter(this);
    if (chart)
        disconnect(chart, nullptr, pane, nullptr);
    disconnect(pane, nullptr, this, nullptr);
}

QList<SubChartWidget *> ChartView::paneList() const
{
    // Returned by value, so a list given to the controller does not follow later changes of
    // subCharts. Whoever adds or removes a pane has to call setSubCharts again.
    return QList<SubChartWidget *>(subCharts.toList());
}

// The strips are watched by the same event filter but do not count here: a click on them does not
// set the focus and their focus is not reported.
bool ChartView::isChartOrPane(const QObject *object) const
{
    if (!object)
        return false;
    if (object == chart)
        return true;
    for (SubChartWidget *pane : subCharts) {
        if (pane == object)
            return true;
    }
    return false;
}

// --- Indicator panes ---------------------------------------------------------------

SubChartWidget *ChartView::addSubChart(int index)
{
    if (!subSplitter)
        return nullptr;
    auto *pane = new SubChartWidget(this);
    // Numbers run from 1, so callers pass the current size plus 1; the pane is appended whatever
    // number is given.
    pane->setSubIndex(index);
    pane->setFocusPolicy(Qt::StrongFocus);
    pane->installEventFilter(this);
    subSplitter->addWidget(pane);
    subCharts.append(pane);
    // A pane created later has missed the theme, colour and mode changes so far and takes the
    // view's present state here, before its bars.
    pane->setThemeMode(themeMode);
    pane->setBackgroundColor(backgroundColor);
    pane->setCandleColors(upColor, downColor, upFill, upFillColor);
    pane->setIndexIntradayMode(isIndex && isMinutePeriod(m_periodId));
    pane->setHoldsLabels(panesHoldLabels);
    wirePane(pane);
    if (!rawBars.isEmpty()) {
        // The bars up to the cursor, as every pane gets them.
        const KLineList cut = cutBars();
        pane->setBars(cut);
        // Cut to the length of the bars, so that one index means the same bar in both series.
        pane->setFloatSharesSeries(shareCounts.mid(0, cut.size()));
    }
    if (chart) {
        if (chart->isCrosshairEnabled())
            pane->setCrosshairPos(chart->getCrosshairX(), chart->getCrosshairY());
        // The visible range is handed over now, since the next viewChanged may not come until the
        // user scrolls or zooms.
        pane->onViewStateChanged(chart->startIndex(), chart->visibleCount(), chart->barCount());
    }
    return pane;
}

void ChartView::onChartRequestAddSubchart()
{
    if (!subSplitter)
        return;
    // Comes before the limit test because it can change the number of panes. Unlike a removal,
    // adding goes on afterwards: a new last pane is right on any setup.
    showUnreadIndicatorSetup();
    if (subCharts.size() >= MaxPanes)
        return;
    // Sizes and setup are copied before anything changes; keepPaneChange needs both to go back.
    const QList<int> before = subSplitter->sizes();
    const IndicatorViewConfig configBefore =
        indicatorController ? indicatorController->config() : IndicatorViewConfig();
    addSubChart(subCharts.size() + 1);
    subSplitter->show();
    subSplitter->setSizes(splitSizesForNewPane(before, NewPaneHeight));
    if (indicatorController) {
        // The controller gets the new list and the new count before the rebuild, and the setup is
        // stored only after that.
        indicatorController->setSubCharts(paneList());
        indicatorController->setSubCount(subCharts.size());
        indicatorController->rebuildMainIndicators();
        if (!keepPaneChange(configBefore, before))
            return;
    }
    // QSplitter emits splitterMoved for a dragged handle, not for setSizes, so the save has to be
    // asked for here.
    restartSplitterSaveTimer();
}

// The index counts from 1 and is clamped: with three panes, 7 removes pane 3 and 0 removes pane 1.
void ChartView::removeSubChartAt(int index)
{
    // The panes just read are not the ones the user meant: they are shown
    // now, and the next gesture acts on them.
    if (subCharts.isEmpty() || showUnreadIndicatorSetup())
        return;
    const int k = std::clamp(index, 1, int(subCharts.size()));
    const QList<int> before = subSplitter ? subSplitter->sizes() : QList<int>();
    const IndicatorViewConfig configBefore =
        indicatorController ? indicatorController->config() : IndicatorViewConfig();
    destroySubChart(k);
    if (indicatorController) {
        // Takes the same number as destroySubChart, because the count set below could not tell
        // which of the panes went.
        indicatorController->removeSubIndicator(k);
        indicatorController->setSubCharts(paneList());
        indicatorController->setSubCount(subCharts.size());
        indicatorController->rebuildMainIndicators();
        if (!keepPaneChange(configBefore, before))
            return;
    }
    restartSplitterSaveTimer();
}

// Answers true when a late read has just changed what is shown, and false when nothing was waiting
// or the read failed again. removeSubChartAt stops on true, because its pane number was meant for
// the earlier panes.
bool ChartView::showUnreadIndicatorSetup()
{
    // A setup the store could not give at the start is read before the user
    // changes it: a change on the empty one shown meanwhile is refused. The
    // default template comes first: the next start shows its record.
    if (!indicatorController)
        return false;
    if (!defaultNotApplied.isEmpty()) {
        const QString id = defaultNotApplied;
        // If the settings now name another default template, or none, the remembered id is out of
        // date and is dropped. If it still holds and can be applied, the view's own setup is not
        // read here.
        const QString defaultKey = defaultTemplateIdKey(m_viewId);
        if (!chartSettings || defaultKey.isEmpty() || chartSettings->value(defaultKey).toString() != id)
            defaultNotApplied.clear();
        else if (applyTemplate(id, false))
            return true;
    }
    if (indicatorController->configRead() || !indicatorController->readAgainIfUnread())
        return false;
    // The read may have come with another number of panes, so the list is handed over before the
    // rebuild.
    indicatorController->setSubCharts(paneList());
    indicatorController->rebuildMainIndicators();
    return true;
}

namespace {
// The wait between two tries that no user action started, in milliseconds. One value serves all
// views in the program.
qint64 indicatorSetupRetryMs = 10000;
} // namespace

// With 0 the elapsed time is never below the wait, so each call of retryUnreadIndicatorSetup tries
// at once.
void ChartView::setIndicatorSetupRetryMs(qint64 ms)
{
    indicatorSetupRetryMs = ms;
}

// The retry without a user action. After a try at 0 s, a call at 4 s returns at once and one at 10
// s reads again, with the default wait of 10000 ms. Once the setup has been read it does nothing.
void ChartView::retryUnreadIndicatorSetup()
{
    if (!indicatorController || indicatorController->configRead()
        || indicatorSetupReadClock.elapsed() < indicatorSetupRetryMs)
        return;
    // Restarted before the read, so a failed try is followed by a full wait too.
    indicatorSetupReadClock.start();
    // A default template's record is looked up first: its apply says what
    // fails, which only a gesture may.
    if (!defaultNotApplied.isEmpty()) {
        bool read = false;
        // Only whether the store could be read matters, so the answer itself is ignored.
        hasIndicatorConfig(templateConfigId(defaultNotApplied), &read);
        if (!read)
            return;
    }
    showUnreadIndicatorSetup();
}

// Stores the setup after a pane was added or removed. On failure it puts back the old setup, pane
// count and sizes, tells the user and answers false, and the callers have nothing left to do.
bool ChartView::keepPaneChange(const IndicatorViewConfig &before, const QList<int> &sizesBefore)
{
    QString error;
    if (indicatorController->saveCurrentConfig(&error))
        return true;
    // Not stored, so not shown either: the panes are what a restart shows.
    indicatorController->config() = before;
    // Panes come and go at the end here, whichever one was removed. If pane 2 of 3 was taken out,
    // a third is appended, and the rebuild from the old setup fills all three as before.
    onEnsureSubcharts(before.subCount);
    indicatorController->rebuildMainIndicators();
    // The old sizes fit only when the old number of panes is really back.
    if (subSplitter && sizesBefore.size() == subSplitter->count())
        subSplitter->setSizes(sizesBefore);
    Prompts::instance().warning(this, QStringLiteral("提示"), SettingsDialogParts::notSavedText(error));
    return false;
}

// Removes the pane from the view alone; the setup and the controller's pane list are left to the
// caller.
void ChartView::destroySubChart(int index)
{
    if (!subSplitter || subCharts.isEmpty())
        return;
    const int k = std::clamp(index, 1, int(subCharts.size()));
    // Pane numbers start at 1 and list positions at 0, hence k - 1.
    SubChartWidget *pane = subCharts.takeAt(k - 1);
    // The pane may be inside its own mouse handler (its menu runs from
    // there): it leaves the splitter and every list now and is deleted once
    // that handler has returned. It stays our child until then, so it goes
    // with the view if the view goes first.
    unwirePane(pane);
    pane->hide();
    // The new parent takes the pane out of the splitter at once, so count() and sizes() are right
    // before the deletion.
    pane->setParent(this);
    pane->deleteLater();
    // Closes the gap in the numbers: after pane 2 of 3 has gone, the former pane 3 stands at
    // position 1 and becomes number 2.
    for (int i = k - 1; i < subCharts.size(); ++i)
        subCharts[i]->setSubIndex(i + 1);
    subSplitter->setVisible(!subCharts.isEmpty());
}

// Adds or removes panes at the end until the wanted number is there. The request is clamped first,
// so 7 gives 4 and -1 gives 0.
void ChartView::onEnsureSubcharts(int count)
{
    const int n = std::clamp(count, 0, MaxPanes);
    while (subSplitter && subCharts.size() < n) {
        // A pane that could not be made ends the loop, which would otherwise go on without end.
        if (!addSubChart(subCharts.size() + 1))
            break;
    }
    while (subSplitter && subCharts.size() > n)
        destroySubChart(subCharts.size());
    if (subSplitter)
        subSplitter->setVisible(!subCharts.isEmpty());
    if (indicatorController)
        indicatorController->setSubCharts(paneList());
    // Without effect while the view is hidden, and in the constructor before the timer exists.
    restartSplitterSaveTimer();
}

void ChartView::onPaneContextMenu(int paneIndex, QPoint globalPos)
{
    if (!indicatorController)
        return;
    // The menu runs an event loop of its own: the view, and the menu with
    // it, may go meanwhile.
    auto *menu = new QMenu(this);
    QAction *settings = menu->addAction(QStringLiteral("设置"));
    QAction *remove = menu->addAction(QStringLiteral("移除"));
    QPointer<ChartView> self(this);
    QPointer<QMenu> menuGuard(menu);
    QAction *chosen = ChartMenus::runMenu(menu, globalPos);
    // Compared before the menu is deleted, because the actions belong to it.
    const bool wantSettings = chosen && chosen == settings;
    const bool removePane = chosen && chosen == remove;
    // If the view went meanwhile, its child menu went with it; the guard is null then and deleting
    // null does nothing.
    delete menuGuard.data();
    if (!self)
        return;
    if (wantSettings)
        openSubIndicatorDialog(paneIndex);
    else if (removePane)
        removeSubChartAt(paneIndex);
}

// --- Chart handlers ----------------------------------------------------------------

void ChartView::onChartViewChanged(int start, int count)
{
    if (!chart)
        return;
    // A cursor the chart moved (a step, a date located) takes everything
    // derived from the bars up to it along; an intake does so itself.
    if (!applyingBars)
        followCursor();
    // Tested again after calls that run further code, since the destroyed handler can set chart to
    // null in between.
    if (!chart)
        return;
    const int n = chart->barCount();
    if (n > 0) {
        // Scrolling and zooming keep the number of bars and so cost no rebuild. The new number is
        // noted first, so a view change raised by the rebuild itself does not start another.
        if (n != indicatorBarCount) {
            indicatorBarCount = n;
            if (indicatorController)
                indicatorController->rebuildMainIndicators();
        }
        // While suppressed the number is not noted, so the first view change after the suppression
        // still sees a difference and rebuilds.
        if (!suppressTradeMarkRebuild && n != tradeMarkBarCount) {
            tradeMarkBarCount = n;
            rebuildTradeMarkers();
        }
    }
    if (chart && !chart->isCrosshairEnabled())
        showInfoForNoCrosshair();
    if (!chart)
        return;
    // Read again because the steps above may have changed the number of bars.
    const int shown = chart->barCount();
    for (SubChartWidget *pane : subCharts)
        pane->onViewStateChanged(start, count, shown);
}

void ChartView::onChartCrosshairChanged(QPointF pos, int mouseX)
{
    // The point carries a bar index in x and a price in y, not pixels; int() drops the fraction,
    // so 12.7 gives bar 12.
    const int index = int(pos.x());
    const auto reset = [this] {
        crosshairValid = false;
        shareIndex = -1;
        // The box is touched only when it shows something, so repeated resets do not set it again.
        if (shownShares != 0) {
            shownShares = 0;
            if (crosshairBox)
                crosshairBox->setFloatShares(0);
        }
        showInfoForNoCrosshair();
    };
    if (index < 0) {
        reset();
        return;
    }
    crosshairBarIndex = index;
    crosshairPrice = pos.y();
    crosshairValid = true;
    // A negative mouseX keeps the index and price just noted but marks them invalid, so users of
    // these two must test crosshairValid first.
    if (mouseX < 0) {
        reset();
        return;
    }
    setCrosshairShareIndex(index);
    updateInfoBarExtra(index);
}

void ChartView::onPaneCrosshairYChanged(int y, SubChartWidget *sender)
{
    if (!chart)
        return;
    if (y < 0) {
        chart->hideCrosshair();
        return;
    }
    // Kept for onPaneMouseMove, which is told the bar and x but no y.
    subCrosshairY = y;
    // The sum lies below the chart's own area: y 30 in a pane under a chart 600 px high gives 630.
    chart->setCrosshairY(y + chart->height());
    for (SubChartWidget *pane : subCharts) {
        // One pane at a time has the horizontal line; the others drop theirs.
        if (pane == sender)
            pane->setCrosshairY(y);
        else
            pane->hideSubchartCrosshair();
    }
}

// Moves the chart's crosshair to the bar under the mouse in a pane and sets the same x in the
// panes, so the vertical lines stay in step.
void ChartView::onPaneMouseMove(int index, int x)
{
    if (!chart)
        return;
    if (index < 0 || x < 0) {
        chart->hideCrosshair();
        return;
    }
    const int top = chart->marginTop();
    const int plotHeight = chart->height() - chart->marginBottom() - top;
    // Protects the division below when the chart is too low for its margins.
    if (plotHeight <= 0)
        return;
    const int y = subCrosshairY >= 0 ? subCrosshairY : chart->height() / 2;
    const double high = chart->priceTop();
    const double low = chart->priceBottom();
    // Linear from the top price down: with top 10, plot height 500 and prices 20 to 10, y 260
    // gives 20 - 250 / 500 * 10 = 15.
    const double price = high - double(y - top) / plotHeight * (high - low);
    chart->setCrosshair(index, price, x, y);
    for (SubChartWidget *pane : subCharts)
        pane->setCrosshairX(x);
}

void ChartView::onChartAddToFavoritePool()
{
    if (m_code.isEmpty() || isIndex)
        return;
    // right(6) keeps the last six characters: a code of eight loses its first two, a shorter one
    // goes out whole.
    emit addToFavoritePoolRequested(m_code.right(6), m_name);
}

void ChartView::onChartClearTradeRecords()
{
    clearTradeClipboard();
    // The view's own marks stay: only the lines gathered for the pools go.
    Prompts::instance().information(this, tr("提示"), QStringLiteral("已清空记录"));
}

QString ChartView::drawingSymbol() const
{
    // Empty without a code: such a view neither loads nor saves drawings.
    if (m_code.isEmpty())
        return QString();
    // Built from the view's current stock and period, which can be ahead of the bars on screen.
    // Saving therefore uses loadedDrawingsKey and not this.
    return storeCode() + QLatin1Char('_') + periodKey(m_periodId);
}

void ChartView::loadDrawingsOfShownBars()
{
    const QString key = drawingSymbol();
    if (!chart)
        return;
    if (key == loadedDrawingsKey) {
        // Drawings that could not be read are tried again with the bars, not
        // on every one: a locked file makes each try wait.
        if (drawingsUnread && drawingsReadClock.hasExpired(UnreadDrawingsRetryMs))
            readUnreadDrawings();
        return;
    }
    // Both flags belong to one key, so after a change of stock or period the warning may come once
    // more.
    drawingsUnread = false;
    drawingsUnreadTold = false;
    if (drawingStore) {
        bool ok = true;
        // With an empty key ok stays true and the chart is cleared, so the former stock's lines do
        // not stay on it.
        showStoredDrawings(key.isEmpty() ? QJsonArray() : drawingStore->load(key, &ok));
        drawingsUnread = !ok;
        drawingsReadClock.start();
    }
    // Noted even when the read failed; drawingsUnread is then what keeps onDrawingsUpdated from
    // writing over the stored lines.
    loadedDrawingsKey = key;
    loadedDrawingsCode = storeCode();
    loadedDrawingsPeriodId = m_periodId;
}

// Answers true when no read is outstanding, now or from before. On failure chart and file stay as
// they are.
bool ChartView::readUnreadDrawings()
{
    if (!drawingsUnread)
        return true;
    if (!drawingStore || !chart || loadedDrawingsKey.isEmpty())
        return false;
    bool ok = false;
    QJsonArray drawings = drawingStore->load(loadedDrawingsKey, &ok);
    // Restarted for tries started by drawing too, so the timed retry waits its full interval after
    // them.
    drawingsReadClock.start();
    if (!ok)
        return false;
    drawingsUnread = false;
    // What was drawn while the file could not be read joins what it holds.
    const QJsonArray drawnMeanwhile = chart->drawingsToJson();
    // New lines go behind the stored ones, so if the limit is passed, the last ones drawn go
    // unshown first.
    for (const QJsonValue &drawing : drawnMeanwhile)
        drawings.append(drawing);
    showStoredDrawings(drawings);
    // A plain late read adds nothing to the file, so it is written only when there were new lines.
    // The text comes from drawingsToSave and so includes the unshown ones.
    if (!drawnMeanwhile.isEmpty())
        drawingStore->save(loadedDrawingsKey, drawingsToSave());
    return true;
}

// Splits the stored drawings into those the chart gets and those kept in unshownDrawings. An entry
// of unknown type lands in the second group, so the next save writes it back instead of losing it.
void ChartView::showStoredDrawings(const QJsonArray &stored)
{
    QJsonArray shown;
    unshownDrawings = QJsonArray();
    int cut = 0;
    for (const QJsonValue &drawing : stored) {
        const bool known = drawing.isObject()
                           && createDrawObject(drawing.toObject().value(QLatin1String("type")).toString()) != nullptr;
        // Past what a chart holds the rest stays stored, unshown: a row of
        // thousands (a file someone edited) would be painted on every move.
        const bool fits = shown.size() < KChartWidget::MaxDrawings;
        // Adds 1 for a known drawing without room. Were the limit 3, five known and one unknown
        // entry would give 3 shown and cut 2, and the text would name 5 and 3; unshownDrawings
        // would hold 3.
        cut += known && !fits;
        (known && fits ? shown : unshownDrawings).append(drawing);
    }
    chart->loadDrawings(shown);
    if (cut > 0) {
        const QString text = QStringLiteral("这只股票本周期保存了 %1 个画线，超过上限 %2 个：只显示前 %2 个，其余仍保存在文件中。")
                                 .arg(shown.size() + cut)
                                 .arg(KChartWidget::MaxDrawings);
        qWarning().noquote() << "[Drawings]" << drawingSymbol() << text;
        // Delayed until control is back in the event loop, so the prompt does not interrupt the
        // load. With the view as context the call lapses if the view goes first.
        QTimer::singleShot(0, this, [this, text] { Prompts::instance().warning(this, tr("提示"), text); });
    }
}

// What a save must write: the chart's drawings followed by the unshown ones. Saving the chart's
// list alone would delete the rest from the store.
QJsonArray ChartView::drawingsToSave() const
{
    QJsonArray drawings = chart ? chart->drawingsToJson() : QJsonArray();
    for (const QJsonValue &drawing : unshownDrawings)
        drawings.append(drawing);
    return drawings;
}

void ChartView::onDrawingsUpdated()
{
    // Under the stock and period the shown drawings belong to, which is not
    // yet the view's code or period while their bars are on the way.
    if (!drawingStore || loadedDrawingsKey.isEmpty() || !chart)
        return;
    if (drawingsUnread) {
        // Saving now would put the new lines in place of the stored ones.
        if (readUnreadDrawings() || drawingsUnreadTold)
            return;
        // Set before the prompt is queued, so several lines drawn in a row bring up one warning.
        drawingsUnreadTold = true;
        QTimer::singleShot(0, this, [this] {
            Prompts::instance().warning(this, tr("提示"), QStringLiteral("无法读取已保存的画线，新画的线暂不保存。"));
        });
        return;
    }
    drawingStore->save(loadedDrawingsKey, drawingsToSave());
}

void ChartView::showInfoForNoCrosshair()
{
    // -1 stands for "no bar under the crosshair".
    updateInfoBarExtra(-1);
}

void ChartView::applyIndexModes(bool daily)
{
    const bool intraday = isIndex && isMinutePeriod(m_periodId);
    if (crosshairBox) {
        crosshairBox->setIndexIntradayMode(intraday);
        // With daily false the box keeps the daily mode it had. The range test relies on the
        // period ids from day to year being consecutive.
        if (daily)
            crosshairBox->setIndexDailyMode(isIndex && m_periodId >= PeriodDay && m_periodId <= PeriodYear);
    }
    for (SubChartWidget *pane : subCharts)
        pane->setIndexIntradayMode(intraday);
}

// --- Drawing tools -----------------------------------------------------------------

void ChartView::setDrawTool(int toolId)
{
    if (!chart)
        return;
    // The pages' tool bars number the tools in their own order.
    int mode = DrawNone;
    switch (toolId) {
    case 1: mode = DrawTrendLine; break;
    case 2: mode = DrawHLine; break;
    case 3: mode = DrawVLine; break;
    case 4: mode = DrawRect; break;
    case 5: mode = DrawCallbackLine; break;
    case 6: mode = DrawReboundLine; break;
    case 7: mode = DrawThreePointTarget; break;
    case 8: mode = DrawTwoWaveCallback; break;
    case 9: mode = DrawChannelLine; break;
    case 10: mode = DrawDoubleLine; break;
    case 11: mode = DrawText; break;
    // Leaves drawing mode for every number without a case, 12 included.
    default: mode = DrawNone; break;
    }
    chart->setDrawTool(mode);
    // Tool 12 draws nothing by hand: the chart has just been given DrawNone, and the analysis is
    // requested only while the Chan display is on.
    if (toolId == 12 && chanFlags.enabled)
        requestChanAnalysis();
}

// --- Events --------------------------------------------------------------------------

void ChartView::startWheelTimer(bool zoomOut)
{
    wheelActive = true;
    wheelZoomOut = zoomOut;
    // The number tells the latest start from earlier ones. With zooms at 0 and 100 ms the first
    // timer fires at 150, finds a newer number and returns; the flags fall at 250.
    const int generation = ++wheelGeneration;
    QTimer::singleShot(ZoomMarkerMs, this, [this, generation] {
        if (generation != wheelGeneration)
            return;
        wheelActive = false;
        wheelZoomOut = false;
    });
}

// Sees the events of the chart, the panes and both strips before they do. Only Tab, Up and Down
// are swallowed; the rest goes on to the widget.
bool ChartView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (isChartOrPane(watched))
            static_cast<QWidget *>(watched)->setFocus(Qt::MouseFocusReason);
        break;
    case QEvent::MouseMove:
    case QEvent::Enter:
        hideCrosshairIfOutside();
        break;
    case QEvent::Leave:
        // After the pending events, when the cursor has reached its new widget.
        QTimer::singleShot(0, this, &ChartView::hideCrosshairIfOutside);
        break;
    case QEvent::Wheel:
        // Marked before the widget handles the wheel, so a view change it causes already finds the
        // flags set. A negative delta counts as zooming out.
        startWheelTimer(static_cast<QWheelEvent *>(event)->angleDelta().y() < 0);
        break;
    case QEvent::FocusIn:
        if (isChartOrPane(watched))
            emit focused(m_viewId, true);
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true also stops Qt from moving the focus with Tab.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            setChanGlobalEnabled(!chanFlags.enabled, true);
            return true;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Swallowed without bars too, so the arrow keys act the same whether or not data is
            // there.
            if (!chart || chart->barCount() == 0)
                return true;
            if (key->key() == Qt::Key_Up) {
                chart->zoom(1);
            } else {
                // Marked first, so the load-more check of the zoom's own
                // view change sees the user zooming out.
                startWheelTimer(true);
                chart->zoom(-1);
            }
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ChartView::leaveEvent(QEvent *event)
{
    if (chart)
        chart->hideCrosshair();
    QWidget::leaveEvent(event);
}

void ChartView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Splitter sizes of a template that had to wait for the view to be visible are applied on the
    // next show.
    if (!pendingTemplateId.isEmpty()) {
        const QString id = pendingTemplateId;
        const QJsonObject splitters = pendingTemplateSplitters;
        // Cleared before the call, so each waiting template is applied once and anything left
        // waiting during the call is not wiped.
        pendingTemplateId.clear();
        pendingTemplateSplitters = QJsonObject();
        applyTemplateSplitterSizes(id, splitters);
    }
}

void ChartView::hideEvent(QHideEvent *event)
{
    // A hidden view does not restart the timer, so a save still pending is done now instead of
    // after the delay, and sync pushes it to disk.
    if (splitterSaveTimer && splitterSaveTimer->isActive()) {
        splitterSaveTimer->stop();
        saveSplitterSizes();
        if (chartSettings)
            chartSettings->sync();
    }
    QWidget::hideEvent(event);
}

// --- Splitter sizes -------------------------------------------------------------------

void ChartView::restoreSplitterSizes()
{
    if (!chartSettings || m_viewId.isEmpty() || !mainSplitter || !subSplitter)
        return;
    const QString mainKey = splitterMainSizesKey(m_viewId);
    const QString subKey = splitterSubSizesKey(m_viewId);
    // The key functions answer with an empty text for a view id that is not valid; nothing is read
    // then.
    if (mainKey.isEmpty() || subKey.isEmpty())
        return;
    const QList<int> mainSizes = intList(chartSettings->value(mainKey));
    if (!mainSizes.isEmpty() && mainSizes.size() == mainSplitter->count())
        mainSplitter->setSizes(mainSizes);
    // A list is used only when it has one size per pane: three stored sizes with two panes now are
    // ignored, and the current sizes stay.
    const QList<int> subSizes = intList(chartSettings->value(subKey));
    if (!subSizes.isEmpty() && subSizes.size() == subSplitter->count())
        subSplitter->setSizes(subSizes);
}

void ChartView::restartSplitterSaveTimer()
{
    // Size changes while the view is hidden are not saved, so only what the user could see reaches
    // the settings.
    if (!chartSettings || m_viewId.isEmpty() || !splitterSaveTimer || !isVisible())
        return;
    // Each call starts the 200 ms anew, so a drag with moves at 0, 50 and 100 ms is saved once, at
    // 300.
    splitterSaveTimer->start(200);
}
