// The market-table hub: what a quote refresh redraws, the status bar's four
// index entries, the label of the last moved stock, and the pages' requests
// for concept and industry lists, ladder and limit-up dates and tactics.
// Also the signal wiring of the trade slots and the hub.

#include "mainwindow.h"
#include "markethub.h"

#include "configpage.h"
#include "custompage.h"
#include "datafile.h"
#include "energylist.h"
#include "figureday.h"
#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "histroypage.h"
#include "limitupmodel.h"
#include "marketinfo.h"
#include "marketlists.h"
#include "marketpage.h"
#include "monitor.h"
#include "prompts.h"
#include "realstockdata.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "threaddriver.h"
#include "threadread.h"
#include "toplist.h"
#include "topstatepage.h"
#include "tradepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QReadLocker>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>

#include <cmath>

namespace {

const char *const neutralColors[] = {"#404040", "#101010", "#D4D4D4"};

QString neutralIndexColor()
{
    return QString::fromLatin1(neutralColors[skinIndex >= 0 && skinIndex <= 2 ? skinIndex : 1]);
}

QString plainDate(QString date)
{
    return date.remove(QLatin1Char('-'));
}

} // namespace

void applyYesterdayQuotes(std::vector<LimitupRow> &rows)
{
    QReadLocker lock(&stockTableLock);
    for (LimitupRow &row : rows) {
        const auto it = stockMap.find(row.code);
        if (it == stockMap.end())
            continue;
        row.inc = it->second.inc;
        row.atLimitUp = it->second.atLimitUp;
    }
}

void applyWeekQuotes(std::vector<LimitupRow> &rows)
{
    QReadLocker lock(&stockTableLock);
    for (LimitupRow &row : rows) {
        const auto it = stockMap.find(row.code);
        if (it == stockMap.end())
            continue;
        row.atLimitUp = it->second.atLimitUp;
        row.price = it->second.inc;
        row.amountbuy1 = weekChangeOf(it->second);
    }
}

// ---------------------------------------------------------------------------
// Refreshes

void MainWindow::showtable(int type)
{
    // A file that arrived as the close ran (the breadth file, whose request
    // ended in the close) is stored no more: the close has written what it
    // keeps.
    if (shutDown)
        return;
    const QString mainTab = tabWidget->tabText(tabWidget->currentIndex());
    const QString rightTab = marketPage->currentRightTabText();
    const bool fightTab = rightTab == MarketPage::fightTabText;
    switch (type) {
    case 0: {
        updateIndexBar();
        if (mainTab == QStringLiteral("市场")) {
            marketPage->refreshLists();
            LimitUpPage *limitUps = marketPage->limitUpPage;
            if (fightTab) {
                marketPage->fightPage->refreshTables();
            } else if (rightTab == MarketPage::ladderTabText) {
                marketPage->modelTab->refreshTables();
            } else if (rightTab == MarketPage::limitUpTabText) {
                if (limitUps->yesterdaySelected() || limitUps->weekSelected()) {
                    if (limitUps->yesterdaySelected())
                        applyYesterdayQuotes(dayLimitupRows);
                    else
                        applyWeekQuotes(limitupWeekRows);
                    limitUps->refreshLimitupBoard();
                }
                limitUps->refreshStrengthBoard();
            }
        }
        if (globalFavoritePanel)
            globalFavoritePanel->refreshVisibleQuotes();
        if (activeFavoriteSidePopup)
            activeFavoriteSidePopup->refreshQuotes();
        if (marketPage->sentimentDialog && marketPage->sentimentDialog->isVisible())
            emit updatepopwin();
        emit command(2);
        break;
    }
    case 1:
        // The board's own refresh: the user's stock stays current, and
        // nothing is announced.
        if (marketPage->limitUpPage->todaySelected())
            marketPage->limitUpPage->refreshLimitupBoard();
        break;
    case 2: {
        bool exported = false;
        if (!trainingPage->energyModel->saveBreadth(&exported)) {
            // Rolled back whole: the list still shows what is stored.
            Prompts::instance().warning(this, QStringLiteral("提示"),
                                        QStringLiteral("涨跌家数写入失败，已保留原有涨跌家数，请稍后重试！"));
            break;
        }
        trainingPage->reloadEnergyList();
        if (!exported) {
            Prompts::instance().warning(this, QStringLiteral("提示"),
                                        QStringLiteral("涨跌家数已更新，情绪周期文件写入失败，保留原文件。"));
            break;
        }
        Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("涨跌家数已更新!"));
        break;
    }
    default:
        break;
    }
}

void MainWindow::pricechange(int id)
{
    QString name;
    float inc = 0;
    {
        QReadLocker lock(&stockTableLock);
        const qint32 pos = stockPositionOfId(id);
        if (pos == StockIdNone || size_t(pos) >= stockList.size() || !stockList[size_t(pos)])
            return;
        name = stockList[size_t(pos)]->name;
        inc = stockList[size_t(pos)]->inc;
    }
    QString style, text;
    if (inc > 0) {
        style = QStringLiteral("color: red;");
        text = QStringLiteral("%1↑").arg(name);
    } else if (inc < 0) {
        style = QStringLiteral("color: darkgreen;");
        text = QStringLiteral("%1↓").arg(name);
    } else {
        style = QStringLiteral("color: black;");
        text = name;
    }
    // Called once per updated quote record: restyle only when the colour changes.
    if (priceChangeLabel->styleSheet() != style)
        priceChangeLabel->setStyleSheet(style);
    priceChangeLabel->setText(text);
}

// ---------------------------------------------------------------------------
// Status-bar index entries

QString MainWindow::indexChangeColor(double change)
{
    if (change > 0.000001)
        return QStringLiteral("#f23645");
    if (change < -0.000001)
        return skinIndex == 2 ? QStringLiteral("#00e600") : QStringLiteral("#008000");
    return neutralIndexColor();
}

QString MainWindow::formatAmount(double amount)
{
    const double a = std::fabs(amount);
    if (a >= 100000000.0)
        return QStringLiteral("%1亿").arg(qRound64(amount / 100000000.0));
    if (a >= 10000.0)
        return QStringLiteral("%1万").arg(qRound64(amount / 10000.0));
    return QString::number(qRound64(amount));
}

void MainWindow::updateIndexBar()
{
    if (!indexBar)
        return;
    const QString neutral = neutralIndexColor();
    const QString buttonStyle =
        QStringLiteral("color: %1; background: transparent; border: none; padding: 0; font-weight: 700;");
    const QString labelStyle = QStringLiteral("color: %1;");
    for (QWidget *entry : qAsConst(indexEntries)) {
        auto *name = entry->findChild<QLabel *>(QStringLiteral("statusIndexName"), Qt::FindDirectChildrenOnly);
        auto *price = entry->findChild<QPushButton *>(QStringLiteral("indexBtn"), Qt::FindDirectChildrenOnly);
        auto *pct = entry->findChild<QLabel *>(QStringLiteral("statusIndexPct"), Qt::FindDirectChildrenOnly);
        auto *amount = entry->findChild<QLabel *>(QStringLiteral("statusIndexAmount"), Qt::FindDirectChildrenOnly);
        if (!name || !price || !pct || !amount)
            continue;
        name->setStyleSheet(labelStyle.arg(neutral));
        amount->setStyleSheet(labelStyle.arg(neutral));
        price->setStyleSheet(buttonStyle.arg(neutral));
        pct->setStyleSheet(labelStyle.arg(neutral));

        bool found = false;
        double current = 0, change = 0, turnover = 0;
        {
            QReadLocker lock(&stockTableLock);
            const auto it = indexMap.find(price->property("indexCode").toString());
            if (it != indexMap.end()) {
                found = true;
                current = it->second.currentPrice;
                change = it->second.inc;
                turnover = it->second.turnoverAmount;
            }
        }
        if (!found) {
            price->setText(QStringLiteral("--"));
            pct->setText(QStringLiteral("--"));
            amount->setText(QStringLiteral("--"));
            continue;
        }
        const bool priced = current > 0.000001;
        price->setText(priced ? QString::number(current, 'f', 2) : QStringLiteral("--"));
        pct->setText(priced ? QStringLiteral("%1%2%")
                                  .arg(change > 0.000001 ? QStringLiteral("+") : QString(),
                                       QString::number(change, 'f', 2))
                            : QStringLiteral("--"));
        amount->setText(turnover > 0.000001 ? formatAmount(turnover) : QStringLiteral("--"));
        const QString color = indexChangeColor(change);
        price->setStyleSheet(buttonStyle.arg(color));
        pct->setStyleSheet(labelStyle.arg(color));
    }
    fitIndexBar();
}

// ---------------------------------------------------------------------------
// Concept and industry lists of the market page

void MainWindow::getconcept_industry(const QString &code)
{
    // A code of 通达信's that names an index, or no stock of the table,
    // still fills the lists; the order box keeps its stock.
    setCurrentTradeStockOf(code);
    linkedStockCode = code;
    conceptLinkCode = code;
    conceptStockList.clear();
    industryStockList.clear();
    QString concept, industry, description, hotConcepts;
    stockSqlMng->conceptInfoOf(conceptStockList, industryStockList, code, &concept, &industry, &description,
                               &hotConcepts);
    marketPage->refreshConceptLinks();
    marketPage->refreshIndustryLinks();
    marketPage->conceptLabel->setText(concept);
    marketPage->industryLabel->setText(industry);
    marketPage->descriptionBox->setPlainText(description);
    marketPage->rebuildLinkButtons(hotConcepts, &marketPage->conceptLinkHost);
}

void MainWindow::getconceptlinks(const QString &code)
{
    linkedStockCode = code;
    conceptLinkCode = code;
    conceptStockList.clear();
    QString concept, hotConcepts;
    {
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(code);
        if (it != stockMap.end()) {
            concept = it->second.nvt2arrs;
            hotConcepts = it->second.nvt3arrs;
        }
    }
    // An empty concept is a substring of every text: it would list the market.
    if (!concept.isEmpty())
        stockSqlMng->stocksOfConcept(conceptStockList, concept);
    marketPage->refreshConceptLinks();
    marketPage->conceptLabel->setText(concept);
    marketPage->rebuildLinkButtons(hotConcepts, &marketPage->conceptLinkHost);
}

void MainWindow::getindustrylinks(const QString &code)
{
    linkedStockCode = code;
    conceptLinkCode = code;
    industryStockList.clear();
    QString industry;
    {
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(code);
        if (it != stockMap.end())
            industry = it->second.industry;
    }
    // No industry lists nothing, not every stock without one.
    if (!industry.isEmpty())
        stockSqlMng->stocksOfIndustry(industryStockList, industry);
    marketPage->refreshIndustryLinks();
    marketPage->industryLabel->setText(industry);
}

void MainWindow::hotconceptlinks(const QString &text)
{
    conceptStockList.clear();
    if (!text.isEmpty())
        stockSqlMng->stocksOfConcept(conceptStockList, text);
    marketPage->refreshConceptLinks();
    marketPage->conceptLabel->setText(text);
}

void MainWindow::hotindustrylinks(const QString &text)
{
    industryStockList.clear();
    if (!text.isEmpty())
        stockSqlMng->stocksOfIndustry(industryStockList, text);
    marketPage->refreshIndustryLinks();
    marketPage->industryLabel->setText(text);
}

void MainWindow::popwincreate()
{
    TopStatePage *dialog = marketPage->sentimentDialog;
    if (!dialog)
        return;
    dialog->rebuildUpDownList();
    // One set of connections per dialog, however often it is announced.
    if (dialog->property("xHubConnected").toBool())
        return;
    dialog->setProperty("xHubConnected", true);
    connect(this, &MainWindow::updatepopwin, dialog, &TopStatePage::updatepopwin);
    connect(dialog, &TopStatePage::unchecked, marketPage, &MarketPage::unchecked);
    connect(dialog, &TopStatePage::getconcept_industry, this, &MainWindow::getconcept_industry);
    connect(dialog, &TopStatePage::telltdx, dialog, [this](const QString &code) { pickStock(code); });
}

// ---------------------------------------------------------------------------
// Ladder and limit-up dates

QString MainWindow::dayNotReadText(const QString &date, const QString &list)
{
    return QStringLiteral("%1 的%2未能读出（数据库被占用或文件无法读取），仍显示原来的内容，请稍后重试。").arg(date, list);
}

bool MainWindow::readLadderDay(const QString &date, int source)
{
    bool read = false;
    if (source == 0)
        read = stockSqlMng->loadLimitups(date);
    else if (source == 1)
        read = DataFile::readToplist(date);
    if (!read) {
        Prompts::instance().warning(this, QStringLiteral("提示"), dayNotReadText(date, QStringLiteral("梯队数据")));
        return false;
    }
    ladderRowsSource = source;
    return true;
}

void MainWindow::showtoplist(int source)
{
    ModelViewModel *ladder = marketPage->modelTab;
    if (!readLadderDay(ladder->shownDate, source)) {
        // The box names the source of the rows still shown.
        const QSignalBlocker quiet(ladder->sourceBox);
        ladder->sourceBox->setCurrentIndex(ladderRowsSource);
        return;
    }
    ladder->toplistModel->setRows(limitupRows);
}

void MainWindow::showhistrymodel(int kind)
{
    ModelViewModel *ladder = marketPage->modelTab;
    const QString current = ladder->shownDate.isEmpty() ? currentDataDate.value() : ladder->shownDate;
    QString date;
    bool latest = false;
    switch (kind) {
    case 0:
    case 1: {
        bool read = false;
        date = stockSqlMng->adjacentLimitupDate(current, kind, &read);
        // A failed read is no end of the stored days: the ladder stays.
        if (!read) {
            Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("股票数据库读取失败，请稍后重试！"));
            return;
        }
        // At either end the stored dates give back the same day (or none).
        if (date.isEmpty() || date == current) {
            Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("已经是最新数据了！"));
            return;
        }
        latest = kind == 1 && date == currentDataDate.value();
        break;
    }
    case 2:
        date = currentDataDate.value();
        latest = true;
        break;
    case 3: {
        // Another update running refuses this one now; a request of anything
        // else that waits only puts it off.
        if (refuseWhileUpdating())
            return;
        if (deferWhileRequestWaits(QStringLiteral("realList"), [this] { showhistrymodel(3); }))
            return;
        if (!Prompts::instance().confirm(this, QStringLiteral("注意"),
                                         QStringLiteral("这里下载是昨日收盘数据!\n实时行情支持最新数据,登录后可自动更新！")))
            return;
        // The question ran the event loop: a close there ends it all.
        if (shutDown || closeRequested)
            return;
        quotesUpdateRunning = true;
        const auto running = qScopeGuard([this] {
            quotesUpdateRunning = false;
            resumeDeferredActions();
        });
        // The progress window "更新行情" opens here with the data-update workflows.
        // A list that did not arrive whole is not stored, and said.
        DayBeforeList dayBefore;
        if (!monitor->refreshRealList(&dayBefore)) {
            if (!shutDown && !closeRequested)
                Prompts::instance().warning(this, QStringLiteral("提示"),
                                            QStringLiteral("行情下载失败或不完整，数据库保留原有行情，请稍后重试！"));
            return;
        }
        if (shutDown)
            return;
        // The quotes reached the table in memory; the stored ones stay as
        // they were unless they are written whole. Before the opening the
        // rows take the day before's close the list gave, not the day
        // started again from it.
        if (!stockSqlMng->savePrices(dayBefore))
            Prompts::instance().warning(this, QStringLiteral("提示"),
                                        stockTableIsWhole()
                                            ? QStringLiteral("行情写入数据库失败，数据库保留原有行情，请稍后重试！")
                                            : QStringLiteral("股票表未完整读出，行情未写入数据库，请重启软件后再试！"));
        return;
    }
    default:
        return;
    }

    // The day's rows first: a day that cannot be read is not moved to.
    if (!readLadderDay(date, ladder->sourceBox->currentIndex()))
        return;
    ladder->shownDate = date;
    ladder->ladderDateEdit->setDate(QDate::fromString(date, QStringLiteral("yyyy-MM-dd")));
    DataFile::writeTellInfo(kind == 2 ? QStringLiteral("0") : plainDate(date));
    if (latest) {
        threadRead->modelDisplayNames();
        threadRead->classifyDailyModels();
        threadRead->countupdownlimit();
        ladder->requestModelBuffers();
    } else {
        ladder->showHistoryModels();
        ladder->toplistModel->setRows(limitupRows);
    }
}

// The training room's limit-up table and its date move together; a day
// the user asked for that cannot be read is said, not shown as a day
// without limit-ups.
bool MainWindow::showHisLimitupDay(const QString &date, bool tellFailure)
{
    if (!stockSqlMng->loadLimitupGroups(date, hisLimitupRows)) {
        if (tellFailure)
            Prompts::instance().warning(this, QStringLiteral("提示"), dayNotReadText(date, QStringLiteral("涨停数据")));
        return false;
    }
    hisLimitupDate = date;
    trainingPage->limitupDateText = date;
    trainingPage->refreshHisLimitupTable();
    return true;
}

void MainWindow::showhistrylimitup(int kind)
{
    switch (kind) {
    case 0:
    case 1: {
        bool read = false;
        QString date = stockSqlMng->adjacentLimitupDate(hisLimitupDate, kind, &read);
        // A failed read is no end of the stored days: the day shown stays.
        if (!read) {
            Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("股票数据库读取失败，请稍后重试！"));
            return;
        }
        // Past the first or last stored day the store gives the same day back.
        if (date.isEmpty() || date == hisLimitupDate) {
            Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("已经是最新数据了！"));
            // Back to the latest day, in the table as well: the next step
            // goes from the day the table shows.
            date = latestLimitupDate;
            if (date.isEmpty()) {
                hisLimitupDate = date;
                return;
            }
        }
        if (showHisLimitupDay(date))
            DataFile::writeTellInfo(plainDate(date));
        break;
    }
    case 2:
    case 3:
        // The training room has loaded that day's rows itself.
        hisLimitupDate = trainingPage->limitupDateText;
        break;
    case 4: {
        // Another update running refuses this one now; a request of anything
        // else that waits only puts it off.
        if (refuseWhileUpdating())
            return;
        if (deferWhileRequestWaits(QStringLiteral("marketFile"), [this] { showhistrylimitup(4); }))
            return;
        breadthUpdateRunning = true;
        const auto running = qScopeGuard([this] {
            breadthUpdateRunning = false;
            resumeDeferredActions();
        });
        // A file that arrives is stored (and reported) by showtable(2).
        if (!monitor->downloadMarketFile() && !shutDown)
            Prompts::instance().warning(this, QStringLiteral("提示"),
                                        QStringLiteral("涨跌家数下载失败，已保留原有涨跌家数，请稍后重试！"));
        break;
    }
    case 5:
        DataFile::writeTellInfo(QStringLiteral("0"));
        break;
    default:
        break;
    }
}

void MainWindow::showhistryfeature(const QString &date)
{
    DataFile::writeTellInfo(plainDate(date));
}

void MainWindow::updatetactics()
{
    QComboBox *box = trainingPage->tacticBox;
    box->clear();
    box->addItem(QStringLiteral("仅按特征"));
    for (const QString &name : qAsConst(tacticNames))
        box->addItem(name);
}

void MainWindow::showmsg(const QString &text)
{
    // The progress window is closed here once the data-update workflows
    // bring it.
    Prompts::instance().information(this, QStringLiteral("提示"), text);
}
