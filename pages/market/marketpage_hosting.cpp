// The market page's right half and its charts: the board filter radios, the
// breadth line and hot buttons the scanner's count feeds, the two chart
// hosts (the embedded panel and the 多周期 window) with the routing of a
// chosen code, the 市场 sentiment window and the remembered splitter.

#include "marketpage.h"

#include "breadth.h"
#include "chartview.h"
#include "embeddednavchartpanel.h"
#include "globals.h"
#include "marketchartwindow.h"
#include "marketstate.h"
#include "smoothradiobutton.h"
#include "strengthlist.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

namespace {

const QString splitKey = QStringLiteral("chat/market_page_main_split");
const QString splitStateKey = QStringLiteral("chat/market_page_main_split_state");
const QString defaultSplit = QStringLiteral("0.5000,0.5000");

// What one count of the scanner left, copied in one hold of breadthMutex so
// the five counters come from the same count.
struct BreadthSnapshot
{
    int total = 0, up = 0, down = 0, limitUp = 0, limitDown = 0;
    QStringList industries, concepts;
};

BreadthSnapshot takeBreadth()
{
    BreadthSnapshot s;
    QMutexLocker lock(&breadthMutex);
    s.total = breadthTotalCount;
    s.up = breadthUpCount;
    s.down = breadthDownCount;
    s.limitUp = breadthLimitUpCount;
    s.limitDown = breadthLimitDownCount;
    s.industries = hotIndustryList;
    s.concepts = hotConceptList;
    return s;
}

// Left and right of total from the shares text "a,b"; half and half when it
// does not hold two numbers.
QList<int> proportionalSizes(const QString &shares, int total)
{
    return parseSplitterRatios(shares, total, 2, {total / 2, total - total / 2});
}

// Gives button i name i (or nothing) and shows it only with a text.
void fillHotButtons(const QList<QAbstractButton *> &buttons, int count, const QStringList &names, bool trim)
{
    for (int i = 0; i < count && i < buttons.size(); ++i) {
        QString text = names.value(i);
        if (trim)
            text = text.trimmed();
        buttons.at(i)->setText(text);
        buttons.at(i)->setVisible(!text.isEmpty());
    }
}

} // namespace

MarketPage::~MarketPage()
{
    // The window outlives the page when the top-level window holds it; its
    // destruction must not reach this page's widgets any more.
    if (marketChartWindow)
        disconnect(marketChartWindow, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------
// Board filter and the scanner's count

void MarketPage::setBoardFilter(int filter)
{
    marketBoardFilter = filter;
    // The lower-left table of the buy-point monitor keeps the list its
    // selector shows, as its own filter boxes do.
    if (fightMarketFilterOn)
        fightPage->onMarketFilterToggled(true);
    limitUpPage->reloadStrengthBoard();
    modelTab->refreshTables();
}

void MarketPage::updatemarket()
{
    const BreadthSnapshot count = takeBreadth();
    const QString fall = skinIndex == 0 ? QStringLiteral("#006400") : QStringLiteral("#00FF00");
    const QString neutral = skinColorTable.labelText;
    breadthLabel->setText(
        QStringLiteral("<font color= %1>上涨家数：<font color='red'><b>%2</b></font> 下跌家数：<font color= %8><b>%3</b></font> "
                       "实际涨停：<font color='red'><b>%4</b></font> 实际跌停：<font color= %8><b>%5</b></font> "
                       "统计数量：<font color= %6 ><b>%7</b></font></font>")
            .arg(neutral, QString::number(count.up), QString::number(count.down), QString::number(count.limitUp),
                 QString::number(count.limitDown), neutral, QString::number(count.total), fall));
    fillHotButtons(hotIndustryButtons, 5, count.industries, false);
    updateHotConceptButtons(count.concepts);
    if (firstUpdate) {
        rebuildStrengthList();
        limitUpPage->reloadStrengthBoard();
        firstUpdate = false;
    }
}

void MarketPage::updateHotConceptButtons(const QStringList &names)
{
    fillHotButtons(hotConceptButtons, 7, names, true);
}

// ---------------------------------------------------------------------------
// Chart hosts

bool MarketPage::panelShown() const
{
    return leftStack && embeddedPanel && leftStack->currentWidget() == embeddedPanel;
}

void MarketPage::showStockInPanel(const QString &codeIn, const QString &name, const QString &market)
{
    const QString code = codeIn.trimmed();
    if (code.isEmpty())
        return;
    setPending(code, name, market);
    if (!embeddedPanel)
        return;
    // On the concept page the panel loads the code in the background.
    if (!panelShown() && !embeddedPanel->isActive())
        embeddedPanel->setActive(true);
    embeddedPanel->setStock(code, name, market);
}

void MarketPage::showStockInChartWindow(const QString &codeIn, const QString &name, const QString &market)
{
    const QString code = codeIn.trimmed();
    if (code.isEmpty())
        return;
    setPending(code, name, market);
    if (!multiPeriodBox || !multiPeriodBox->isChecked())
        return;
    if (!marketChartWindow)
        createChartWindow();
    marketChartWindow->setStock(code, name, market);
}

void MarketPage::setPending(const QString &code, const QString &name, const QString &market)
{
    pendingCode = code;
    pendingName = name;
    pendingMarket = market;
}

void MarketPage::showStock(const QString &code, const QString &name, const QString &market)
{
    showStockInPanel(code, name, market);
    showStockInChartWindow(code, name, market);
}

void MarketPage::showStockInChart(const QString &code, const QString &name, const QString &market)
{
    if (code.trimmed().isEmpty())
        return;
    if (multiPeriodBox && multiPeriodBox->isChecked())
        showStockInChartWindow(code, name, market);
    else if (panelShown())
        showStockInPanel(code, name, market);
}

void MarketPage::onEmbeddedChartKeyWizardSearch(const QString &type, const QString &code, const QString &name,
                                                const QString &market)
{
    if (!panelShown())
        return;
    embeddedPanel->onKeyWizardSearch(type, code, name, market);
    // The panel's stock is the one a later return to it shows.
    if (type == QStringLiteral("个股") && embeddedPanel->showsStock(code, name, market))
        setPending(code.trimmed(), name, market);
}

ChartView *MarketPage::chartUnderKeys() const
{
    // The window the user types in: the 多周期 window while it is active or,
    // over the concept page, while it shows; else the panel.
    if (marketChartWindow && marketChartWindow->isVisible()
        && (marketChartWindow->isActiveWindow() || !panelShown()) && marketChartWindow->focusedView())
        return marketChartWindow->focusedView();
    // Over the concept page the panel is hidden: its stock is none the page
    // shows.
    return panelShown() ? embeddedPanel->view() : nullptr;
}

QString MarketPage::currentCode() const
{
    const ChartView *view = chartUnderKeys();
    return view ? view->code().trimmed() : QString();
}

QString MarketPage::currentName() const
{
    const ChartView *view = chartUnderKeys();
    return view ? view->name().trimmed() : QString();
}

void MarketPage::applyRealtimeSource()
{
    if (panelShown())
        embeddedPanel->applyRealtimeSource();
    if (marketChartWindow)
        marketChartWindow->applyRealtimeSource(QString());
}

void MarketPage::setFavoritePanelChecked(bool checked)
{
    if (embeddedPanel)
        embeddedPanel->setFavoritePanelChecked(checked);
}

void MarketPage::createChartWindow()
{
    marketChartWindow = new MarketChartWindow(window());
    marketChartWindow->setAttribute(Qt::WA_DeleteOnClose);
    connect(marketChartWindow, &MarketChartWindow::addToFavoritePoolRequested, this,
            [this](const QString &code, const QString &name) { emit addToFavoritePoolRequested(code, name); });
    // Closed by any means: the box goes off without a second toggle, which
    // would make a new window.
    connect(marketChartWindow, &QObject::destroyed, this, [this] {
        marketChartWindow = nullptr;
        const QSignalBlocker block(multiPeriodBox);
        multiPeriodBox->setChecked(false);
    });
}

void MarketPage::setChartWindowOpen(bool open)
{
    if (!open) {
        if (marketChartWindow)
            marketChartWindow->close();
        return;
    }
    if (!marketChartWindow) {
        createChartWindow();
        // A new window opens on the stock this page shows, not empty or on
        // the one stored from an earlier session.
        QString code = embeddedPanel ? embeddedPanel->currentCode() : QString();
        QString name = embeddedPanel ? embeddedPanel->currentName() : QString();
        QString market;
        if (code.isEmpty()) {
            code = pendingCode;
            name = pendingName;
            market = pendingMarket;
        }
        if (!code.isEmpty())
            marketChartWindow->setStock(code, name, market);
    }
    if (!marketChartWindow->isVisible())
        marketChartWindow->show();
}

// ---------------------------------------------------------------------------
// The 市场 sentiment window

void MarketPage::toggleSentimentPopup(int state)
{
    if (state == 0) {
        if (sentimentDialog)
            sentimentDialog->close();
        return;
    }
    // One window at a time: a second tick raises the one that is open.
    bool created = false;
    TopStatePage::openOrRaise(sentimentDialog, this, &created);
    if (!created)
        return;
    connect(sentimentDialog.data(), &TopStatePage::telltdx, this,
            [this](const QString &code) { showStock(code, QString(), QString()); });
    emit popwincreate();
}

void MarketPage::unchecked()
{
    const QSignalBlocker block(marketBox);
    marketBox->setChecked(false);
    // Called while the window is still open: it goes as the box does.
    if (sentimentDialog && sentimentDialog->isVisible())
        sentimentDialog->close();
}

// ---------------------------------------------------------------------------
// Splitter

void MarketPage::restoreSplitterState()
{
    if (!mainSplitter || !chartSettings)
        return;
    const QByteArray state = chartSettings->value(splitStateKey).toByteArray();
    if (!state.isEmpty() && mainSplitter->restoreState(state)) {
        lastSplitSizes = mainSplitter->sizes();
        return;
    }
    const int total = std::max(400, width() < 1 ? 1200 : width());
    lastSplitSizes = proportionalSizes(chartSettings->value(splitKey, defaultSplit).toString(), total);
    mainSplitter->setSizes(lastSplitSizes);
}

void MarketPage::saveSplitterState()
{
    if (!mainSplitter || !chartSettings || mainSplitter->count() < 2)
        return;
    const QList<int> sizes = mainSplitter->sizes();
    if (sizes.size() >= 2 && sizes.at(1) > 0)
        lastSplitSizes = sizes;
    const QString shares = formatSplitterRatios(sizes, 2);
    if (!shares.isEmpty())
        chartSettings->setValue(splitKey, shares);
    chartSettings->setValue(splitStateKey, mainSplitter->saveState());
}

void MarketPage::onRightPanelCollapsedChanged(bool collapsed)
{
    if (!mainSplitter || !rightTabWidget)
        return;
    if (embeddedPanel)
        embeddedPanel->setRightPanelToggleChecked(collapsed);
    if (collapsed) {
        const QList<int> sizes = mainSplitter->sizes();
        if (sizes.size() >= 2 && sizes.at(1) > 0)
            lastSplitSizes = sizes;
        rightTabWidget->hide();
        mainSplitter->setSizes({std::max(1, mainSplitter->width()), 0});
        return;
    }
    rightTabWidget->show();
    QList<int> sizes = lastSplitSizes;
    const bool usable = sizes.size() == 2 && (sizes.at(0) > 0 || sizes.at(1) > 0);
    if (!usable && chartSettings) {
        const QByteArray state = chartSettings->value(splitStateKey).toByteArray();
        if (!state.isEmpty() && mainSplitter->restoreState(state))
            sizes = mainSplitter->sizes();
    }
    if (sizes.size() < 2 || sizes.at(1) <= 0) {
        const QString text = chartSettings ? chartSettings->value(splitKey, defaultSplit).toString() : defaultSplit;
        const int width = mainSplitter->width() > 0 ? mainSplitter->width() : this->width();
        sizes = proportionalSizes(text, std::max(400, width));
    }
    mainSplitter->setSizes(sizes);
}
