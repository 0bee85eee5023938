// The main window's switchboard: every connection between the window, its
// pages, the settings page, the workers, the links and the watchlist panels,
// one function per group, each made once, in a fixed order, while the window
// is built. Signals of the six workers reach the window queued (they are
// emitted on the workers' threads); everything else runs on the GUI thread.

#include "mainwindow.h"

#include "chartpagefeed.h"
#include "configpage.h"
#include "custompage.h"
#include "favorites.h"
#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "histroypage.h"
#include "keywizard.h"
#include "klinedata.h"
#include "klinegatewayclient.h"
#include "marketinfo.h"
#include "marketpage.h"
#include "monitor.h"
#include "netcomm.h"
#include "orderbook.h"
#include "prompts.h"
#include "realstockdata.h"
#include "stock.h"
#include "stocksqlmng.h"
#include "tcpclientsocket.h"
#include "threaddriver.h"
#include "threadread.h"
#include "tools.h"
#include "topbar.h"
#include "tradebox.h"
#include "tradepage.h"
#include "xdxradjust.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <mutex>

// Can be called any number of times: the once_flag is static to the function, so it is shared by
// all windows of the process and the lambda body runs once. It has to run before the first queued
// emission of these types, since Qt looks a type up when it copies the arguments into the event.
void MainWindow::registerQueuedTypes()
{
    // The argument types the workers' signals carry across threads; a type
    // unknown here would be dropped with "Cannot queue arguments".
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<Stock *>("Stock*");
        qRegisterMetaType<tools>("tools");
        qRegisterMetaType<QJsonObject>("QJsonObject");
        qRegisterMetaType<QJsonArray>("QJsonArray");
        // The name is written with its namespace because Qt finds a type by the text of the
        // signal's signature. A signal declared with another spelling of the same type would not
        // match this entry.
        qRegisterMetaType<ChartShow::KLineData>("ChartShow::KLineData");
        qRegisterMetaType<QVector<ChartShow::KLineData>>("QVector<ChartShow::KLineData>");
        qRegisterMetaType<KlineGatewayClient::WsBar>("KlineGatewayClient::WsBar");
        qRegisterMetaType<QVector<KlineGatewayClient::WsBar>>("QVector<KlineGatewayClient::WsBar>");
    });
}

// Gives the clients found under this window the current gateway address. findChildren searches the
// whole object tree, so a client is reached wherever it sits, provided its chain of parents leads
// to this window; one without such a parent keeps its old address.
void MainWindow::pointChartPagesAtMarketServer()
{
    const QString url = chartGatewayUrl();
    // Every chart page's client: the pages' feeds and the market chart window's.
    for (KlineGatewayClient *client : findChildren<KlineGatewayClient *>()) {
        // A client already on this address keeps its running link. A repeated call with an
        // unchanged address therefore disturbs no chart, and only clients whose address differs
        // are set and started again.
        if (client->url() == url)
            continue;
        // The feed asks again for its bars when the new link is up.
        client->setUrl(url);
        client->start();
    }
}

// Workers and timers: the constructor, once the workers, the timers and the
// index bar exist.
void MainWindow::connectWorkers()
{
    // askdata is the window's request line to this worker. setWjfRealtime sends 1 as its second
    // argument when the source goes on and 2 when it goes off; the outcome of a 1 comes back
    // through wjfConnectionReady or wjfConnectionFailed, wired just below.
    connect(this, &MainWindow::askdata, realStockWorker, &RealStockData::askdata);
    connect(realStockData, &RealStockData::realDataFinished, this, &MainWindow::showtable);
    connect(realStockWorker, &RealStockData::wjfConnectionReady, this, &MainWindow::onWjfConnectionReady);
    connect(realStockWorker, &RealStockData::wjfConnectionFailed, this, &MainWindow::onWjfConnectionFailed);
    connect(this, &MainWindow::getdatas, monitor, &Monitor::getdatas);
    connect(monitor, &Monitor::getTableDataFinished, this, &MainWindow::showtable);
    // The day's own list the clock asked for: read, or to be asked again.
    connect(monitor, &Monitor::getTableDataFinished, this, [this](int table) {
        // This is the second connection to getTableDataFinished. Qt calls slots in the order they
        // were connected, so showtable gets the table before dayListDone hears that table 0 has
        // arrived. Swapping the two connects would swap that order.
        if (table == 0)
            dayListDone(true);
    });
    // requestFailed is connected twice, here and in connectPageSignals, and both lambdas run on
    // each failure. Each one tests the kind, so a failed day list ends in dayListDone(false) and
    // leaves the stock name refresh alone. A new kind needs its own test in the same way.
    connect(monitor, &Monitor::requestFailed, this, [this](int kind) {
        if (kind == webKindRealList)
            dayListDone(false);
    });
    connect(monitorTimer, &QTimer::timeout, this, &MainWindow::monitortimer);
    connect(delayTimer, &QTimer::timeout, this, &MainWindow::delaymarket);
    connect(clickTimer, &QTimer::timeout, this, &MainWindow::checkclick);
    for (QWidget *entry : indexEntries) {
        // The button is looked up by object name, so renaming it where the entry is built would
        // leave the entry without a click handler. An entry that has no such child is skipped.
        auto *button = entry->findChild<QPushButton *>(QStringLiteral("indexBtn"));
        if (!button)
            continue;
        // Code and name are read once, here, and captured by value. The properties must be set
        // before this function runs, and changing them later does not change what a click shows.
        const QString code = button->property("indexCode").toString();
        const QString fullName = button->property("indexName").toString();
        connect(button, &QPushButton::clicked, this,
                [this, code, fullName] { showStockOnCurrentPage(code, fullName, QStringLiteral("指数")); });
    }
}

// Watchlist panels: buildMainUi, after the pages and before the settings
// dialog, while each part is built (before it restores its state): first
// the bottom panel, then the side pop-up and its dock tag.
void MainWindow::connectBottomFavoritePanel()
{
    connect(globalFavoritePanel, &GlobalFavoritePanel::closeRequested, this, [this] { onFavoritePanelClosed(); });
    connect(globalFavoritePanel, &GlobalFavoritePanel::stockActivated, this,
            [this](const QString &code, const QString &name, const QString &marketHint) {
                showFavoriteStock(code, name, marketHint);
            });
    connect(globalFavoritePanel, &GlobalFavoritePanel::replayRequested, this,
            [this](const QString &code, const QString &name) { replayFavoriteStock(code, name); });
    connect(bottomSplitter, &QSplitter::splitterMoved, this, [this] { onBottomSplitterMoved(); });
}

// Expects the pop-up and its dock tag to exist already, while the side splitter and the bottom
// panel are optional. What depends on the bottom panel is wired last, behind its own test.
void MainWindow::connectFavoriteSidePopup()
{
    connect(activeFavoriteSidePopup, &ActiveFavoriteSidePopup::closeRequested, this, [this] { onSidePopupClosed(); });
    // The state is read at the moment of the click, not when the connection is made, so each click
    // asks for the opposite of what is showing then, however it was last opened or closed.
    connect(activeFavoriteSideDockTag, &ActiveFavoriteSideDockTag::clicked, this,
            [this] { setActiveFavoriteSideExpanded(!activeFavoriteSideExpanded); });
    if (sideSplitter)
        connect(sideSplitter, &QSplitter::splitterMoved, this, [this] { onSideSplitterMoved(); });
    // Everything below is skipped without the bottom panel, the pop-up's own stock picks and
    // replays included. The bottom panel therefore has to be built before this function is called.
    if (!globalFavoritePanel)
        return;
    connect(globalFavoritePanel, &GlobalFavoritePanel::activePoolChanged, this,
            [this](const QString &blockName, const QString &displayName) { onActivePoolChanged(blockName, displayName); });
    connect(activeFavoriteSidePopup, &ActiveFavoriteSidePopup::stockActivated, this,
            [this](const QString &code, const QString &name, const QString &marketHint) {
                showFavoriteStock(code, name, marketHint);
            });
    connect(activeFavoriteSidePopup, &ActiveFavoriteSidePopup::replayRequested, this,
            [this](const QString &code, const QString &name) { replayFavoriteStock(code, name); });
    connect(activeFavoriteSidePopup, &ActiveFavoriteSidePopup::poolContentChanged, this, [this] {
        // The panel is tested again when the signal arrives, because the test above only covers
        // the moment of wiring.
        if (!globalFavoritePanel)
            return;
        // A change made in the pop-up is shown in the bottom panel too: its tables are reloaded
        // first, then the marks are refreshed, so the marks are worked out after the reload.
        globalFavoritePanel->reloadPoolTables();
        // The realtime scan reads the watchlist marks.
        globalFavoritePanel->refreshWatchlistMarks();
    });
    // The pop-up does not pick the pool itself. It passes a relative step to the bottom panel,
    // which keeps the active pool, and activePoolChanged, wired above, is the road by which a new
    // pool gets back to the side part.
    connect(activeFavoriteSidePopup, &ActiveFavoriteSidePopup::relativePoolSwitchRequested, this, [this](int delta) {
        if (globalFavoritePanel)
            globalFavoritePanel->switchActivePoolBy(delta, false);
    });
}

// The watchlist-stock lambda of both watchlist parts.
void MainWindow::showFavoriteStock(const QString &code, const QString &name, const QString &marketHint)
{
    getconcept_industry(code);
    showStockOnCurrentPage(code, name, marketHint);
    // The replay results follow the picked stock only while the trace tab is active; on the other
    // tabs a pick from the watchlist leaves them as they are.
    if (trainingPage && trainingPage->isTraceTabActive())
        trainingPage->syncReplayResultsFromExternal(code, name);
}

// The replay lambda: only while the training room shows.
void MainWindow::replayFavoriteStock(const QString &code, const QString &name)
{
    if (trainingPage && trainingPage->isVisible())
        trainingPage->showReplaySearchFromExternal(code, name);
}

// Window, top bar, key wizard and pages: the rest of buildMainUi.
void MainWindow::connectWindowAndPages()
{
    // finished is emitted whether the dialog was accepted or rejected, so both ways of closing it
    // refresh the chat display and put the top bar's mark back on the tab that is really current.
    connect(settingsDialog, &QDialog::finished, this, [this] {
        updateChatDisplayOn();
        if (topBar)
            topBar->setCurrentTabKey(tabKeyAt(tabWidget->currentIndex()));
    });
    connect(keyWizard, &KeyWizard::showSearch, this,
            [this](const QString &type, const QString &code, const QString &name, const QString &market) {
                // keyWizardTarget says which page the result belongs to: 1 is the training page, 2
                // the navigation page, 3 the market page, the same 2 and 3 that the key handlers
                // below hand to openKeyWizard. With another value, or a page that does not exist,
                // the pick goes nowhere, but the wizard is hidden all the same.
                if (keyWizardTarget == 1 && trainingPage)
                    trainingPage->onKeyWizardSearch(type, code, name, market);
                else if (keyWizardTarget == 2 && navPage)
                    navPage->onKeyWizardSearch(type, code, name, market);
                else if (keyWizardTarget == 3 && marketPage)
                    marketPage->onEmbeddedChartKeyWizardSearch(type, code, name, market);
                keyWizard->hide();
            });
    connect(navPage, &CustomPage::navKeyInput, this, [this](const QString &text) {
        // Keys from a page that is not the current tab are dropped here, so the wizard does not
        // open for a page the tab widget is not showing.
        if (tabWidget->currentWidget() == navPage)
            openKeyWizard(text, 2);
    });
    connect(marketPage, &MarketPage::embeddedChartKeyInput, this, [this](const QString &text) {
        if (tabWidget->currentWidget() == marketPage)
            openKeyWizard(text, 3);
    });
    connect(tabWidget, &QTabWidget::currentChanged, this, &MainWindow::onMainTabChanged);
    connect(topBar, &TopBar::tabKeyChanged, this, &MainWindow::onTopBarTabKeyChanged);
    connect(topBar, &TopBar::settingsClicked, this, &MainWindow::showSettingsDialog);
    // Second slot on currentChanged, so it runs after onMainTabChanged. It keeps the top bar in
    // step when the tab is changed by code and not by a click on the bar.
    connect(tabWidget, &QTabWidget::currentChanged, this, [this](int index) {
        if (topBar)
            topBar->setCurrentTabKey(tabKeyAt(index));
    });
    connect(topBar, &TopBar::minimizeClicked, this, &QWidget::showMinimized);
    // The top bar is the context object here, so this connection ends with the bar, and the direct
    // type makes the toggle run inside the emit, before the signal returns to the bar.
    connect(topBar, &TopBar::maximizeClicked, topBar, [this] { toggleMaximized(); }, Qt::DirectConnection);
    connect(topBar, &TopBar::closeClicked, this, &QWidget::close);
    connect(navPage, &CustomPage::detachWindowRequested, this, [this] { detachPage(QStringLiteral("nav")); });
    connect(trainingPage, &HistroyPage::detachWindowRequested, this, [this] { detachPage(QStringLiteral("stone")); });
    // These two lambdas are shared by the three pages below. connect stores its own copy of each,
    // and they capture nothing but the window, so it does no harm that the local variables go out
    // of scope.
    const auto favoritePanelVisible = [this](bool visible) { setGlobalFavoritePanelVisible(visible); };
    const auto addToPool = [this](const QString &code, const QString &name) { addCodeToActiveFavoritePool(code, name); };
    connect(trainingPage, &HistroyPage::requestFavoritePanel, this, favoritePanelVisible);
    connect(trainingPage, &HistroyPage::addToFavoritePoolRequested, this, addToPool);
    connect(navPage, &CustomPage::requestFavoritePanel, this, favoritePanelVisible);
    connect(navPage, &CustomPage::addToFavoritePoolRequested, this, addToPool);
    connect(marketPage, &MarketPage::requestFavoritePanel, this, favoritePanelVisible);
    connect(marketPage, &MarketPage::addToFavoritePoolRequested, this, addToPool);
}

// Account link, login window, quote stream and local link:
// setupNetworkAndLogin, once the links and the quote-stream worker exist.
void MainWindow::connectLinksAndLogin()
{
    // Qt still carries out deferred deletes when a thread has finished, so the worker is destroyed
    // after its event loop has stopped and not in the middle of a slot. Once the thread has ended,
    // the marketInfo pointer must not be used any more.
    connect(quoteStreamThread, &QThread::finished, marketInfo, &QObject::deleteLater);
    connect(marketInfo, &MarketInfo::realDataFinished, this, &MainWindow::showtable);
    connect(marketInfo, &MarketInfo::priceDriver, this, &MainWindow::pricechange);
    connect(marketInfo, &MarketInfo::netinfo, this, &MainWindow::showQuoteStreamInfo);
    // The window asks for the stream by signal and does not call the worker directly, so that
    // connecting and disconnecting run on the worker's own thread. requestQuoteStream and
    // setWjfRealtime emit these two.
    connect(this, &MainWindow::marketServerConnectRequested, marketInfo, &MarketInfo::connectServer);
    connect(this, &MainWindow::marketServerDisconnectRequested, marketInfo, &MarketInfo::disconnectServer);
    connect(accountLink, &netcomm::netready, this, &MainWindow::netready);
    connect(accountLink, &netcomm::netinfo, this, &MainWindow::shownetinfo);
    // The same text goes to the window and to the login window, so link messages can be seen
    // before the main window is shown.
    connect(accountLink, &netcomm::netinfo, &loginWindow, &LoginWindow::shownetinfo);
    connect(&loginWindow, &LoginWindow::showmain, this, &MainWindow::showmain);
    connect(&loginWindow, &LoginWindow::exitmain, this, &MainWindow::exitApplication);
    connect(&loginWindow, &LoginWindow::skipStartupUpdateRequested, this,
            &MainWindow::onSkipStartupAutoUpdateRequested);
    connect(this, &MainWindow::loginmsg, &loginWindow, &LoginWindow::loginmsg);
    connect(monitor, &Monitor::loginmsg, &loginWindow, &LoginWindow::loginmsg);
    connect(monitor, &Monitor::processwin, this, &MainWindow::processwin);

    // The link rows live as long as the link object, and run at once.
    connect(localLink, &TcpClientSocket::connected, localLink, [this] { setLanLinkEnabled(true); }, Qt::DirectConnection);
    // A drop of the link and an error both switch the link state off, so setLanLinkEnabled(false)
    // can come twice for one failure and has to bear being repeated.
    connect(localLink, &TcpClientSocket::disconnected, localLink, [this] { setLanLinkEnabled(false); },
            Qt::DirectConnection);
    // Text from the peer has no meaning to us.
    connect(localLink, &TcpClientSocket::textReceived, localLink, [](const QString &) {}, Qt::DirectConnection);
    connect(localLink, &TcpClientSocket::errorOccurred, localLink, [this](const QString &) {
        // The state goes off before the message is raised, so whatever runs while the message is
        // up already finds the link disabled.
        setLanLinkEnabled(false);
        Prompts::instance().warning(this, QStringLiteral("联动服务器出错！"),
                                    QStringLiteral("请查检联动服务器是否启动或者IP地址是否正确！"));
    }, Qt::DirectConnection);
}

// Pages and workers: the constructor, once the driver thread runs.
void MainWindow::connectPageSignals()
{
    // These pointers are read once, so the pages and their parts must exist by now. The
    // connections belong to these very objects: a part replaced later would have to be wired
    // again.
    FightPage *fight = marketPage->fightPage;
    LimitUpPage *limitUp = marketPage->limitUpPage;
    ModelViewModel *ladder = marketPage->modelTab;
    Favorites *pools = trainingPage->favorites;

    connect(threadRead, &ThreadRead::sendsound, this, &MainWindow::linknet);
    connect(threadRead, &ThreadRead::sortselfstock, fight, &FightPage::sortselfstock);
    connect(threadRead, &ThreadRead::StopFallFound, fight, &FightPage::StopFallFound);
    connect(this, &MainWindow::commanddrv, threadDriver, &ThreadDriver::commanddrv);
    connect(this, &MainWindow::marketDayStarted, threadDriver, &ThreadDriver::startMarketDay);
    connect(threadDriver, &ThreadDriver::selltrade, this, &MainWindow::selltrade);
    connect(threadDriver, &ThreadDriver::tradelog, this, &MainWindow::tradeLog);
    // Second road into pricechange; the quote stream's own is wired in connectLinksAndLogin.
    // setWjfRealtime asks one source to stop when it asks the other to start, so that the two do
    // not go on feeding prices side by side.
    connect(realStockData, &RealStockData::priceDriver, this, &MainWindow::pricechange);
    connect(fight, &FightPage::getconcept_industry, this, &MainWindow::getconcept_industry);
    connect(limitUp, &LimitUpPage::getconcept_industry, this, &MainWindow::getconcept_industry);
    connect(ladder, &ModelViewModel::getconcept_industry, this, &MainWindow::getconcept_industry);
    connect(this, &MainWindow::stockGenerated, navPage, &CustomPage::onStockReceived);
    // A stock picked on any page is the order box's stock before the link
    // hears of it: 通达信's echo of it is ignored, so 核卖出 would otherwise
    // sell the stock picked before.
    const auto tellLink = [this](const QString &code) { pickStock(code); };
    connect(limitUp, &LimitUpPage::telltdx, this, tellLink);
    connect(fight, &FightPage::telltdx, this, tellLink);
    connect(ladder, &ModelViewModel::telltdx, this, tellLink);
    connect(marketPage, &MarketPage::telltdx, this, tellLink);
    connect(trainingPage, &HistroyPage::telltdx, this, tellLink);
    connect(tradePage, &TradePage::telltdx, this, tellLink);
    // The navigation page also names the market, so it does not use tellLink. Note the order: the
    // signal brings code, then market, and the call passes market, then code. Both are QString, so
    // the compiler would not notice a swap.
    connect(navPage, &CustomPage::telltdx, this,
            [this](const QString &code, const QString &market) { pickStock(market, code); });
    connect(tradePage, &TradePage::linknet, this, &MainWindow::sendTradePageLine);
    connect(tradePage, &TradePage::tradelog, this, &MainWindow::addTradeJournalLine);
    // The book stores through the database worker's calls and sends its
    // lines over the local link.
    tradePage->orderBook->setStore(stockSqlMng);
    // The result of linknet is handed back to the book, so the order book can tell how the sending
    // went. The lambda holds the window, so the book must not send once the window is gone.
    tradePage->orderBook->setLinkSender([this](const QString &text, int kind) { return linknet(text, kind); });
    // A code from the pool tree is a pick as well; other lines only go out.
    connect(pools, &Favorites::linknet, this, [this](const QString &text, int kind) {
        if (kind == 0)
            pickStock(text);
        else
            linknet(text, kind);
    });
    connect(marketPage, &MarketPage::popwincreate, this, &MainWindow::popwincreate);
    connect(ladder, &ModelViewModel::showtoplist, this, &MainWindow::showtoplist);
    connect(ladder, &ModelViewModel::showhistrymodel, this, &MainWindow::showhistrymodel);
    // First step of the save chain for rights data: Monitor fetches, the database worker stores,
    // and rightsDataSaved or rightsDataSaveFailed, wired further down, tells the window how it
    // ended. The data itself does not pass through the window.
    connect(monitor, &Monitor::updateRightsData, stockSqlMng, &StockSqlMng::saveRightsData);
    connect(monitor, &Monitor::updatePinyinData, stockSqlMng, &StockSqlMng::savePinyinData);
    // Wrapped in a lambda so that the argument is true on every click. Connected directly, the
    // checked flag that clicked carries would be passed on in its place. The market page's update
    // button starts the same refill below.
    connect(trainingPage->limitupRefillButton, &QAbstractButton::clicked, this,
            [this] { startLimitupRefill(true); });
    connect(configPage, &ConfigPage::updatetactics, this, &MainWindow::updatetactics);
    connect(configPage, &ConfigPage::loadreson, this, &MainWindow::loadreson);
    connect(configPage, &ConfigPage::changeskin, this, &MainWindow::changeskin);
    connect(configPage, &ConfigPage::clearstock, this, &MainWindow::clearstock);
    connect(configPage, &ConfigPage::sendchats, this, &MainWindow::sendchats);
    connect(configPage, &ConfigPage::linktosrv, this, &MainWindow::linktosrv);
    connect(configPage, &ConfigPage::klineColorSchemeApplied, this, &MainWindow::applyKlineColorScheme);
    connect(configPage, &ConfigPage::navPluginConfigChanged, this, [this] {
        // Another tab current: the next switch to the navigation tab reloads.
        // A page in its own window is on show whatever the tab.
        if (tabWidget->currentWidget() != navPage && !isPageDetached(QStringLiteral("nav")))
            return;
        if (navPluginsPending) {
            // The flag is cleared before the rebuild, so one pending change leads to one full
            // rebuild and later changes take the lighter reload.
            navPluginsPending = false;
            navPage->rebuildPlugins();
        } else {
            navPage->reloadPlugins();
        }
    });
    connect(configPage, &ConfigPage::thirdPartyProgramChanged, this, [this](bool enabled) {
        QAbstractButton *toggle = marketPage ? marketPage->wjfToggle : nullptr;
        if (!toggle)
            return;
        toggle->setEnabled(enabled);
        // Allowing the program only makes the toggle usable; it does not switch the source on.
        // Forbidding it while the toggle is off needs nothing more either. What is left is the
        // case enabled = false with the toggle checked.
        if (enabled || !toggle->isChecked())
            return;
        {
            // Without the blocker, unchecking would emit toggled, onRealtimeSourceToggled would
            // call setWjfRealtime(false), and the call below would then do the same work a second
            // time. The inner braces end the block before that call.
            const QSignalBlocker block(toggle);
            toggle->setChecked(false);
        }
        // The 网际风 source was live: without this the quote stream stayed
        // stopped and the charts kept no source at all.
        setWjfRealtime(false);
    });
    connect(configPage, &ConfigPage::updatepinyin, this, [this] { startStockInfoRefreshWorkflow(); });
    connect(configPage, &ConfigPage::rebuildEnergyRequested, this, &MainWindow::rebuildEnergyFlow);
    // The new limit itself is ignored, as the signal only says that it changed. The pop-up is
    // reloaded only while visible; a hidden one is left as it is here.
    connect(configPage, &ConfigPage::favoritePoolLoadLimitChanged, this, [this](int) {
        if (globalFavoritePanel)
            globalFavoritePanel->reloadPoolTables();
        if (activeFavoriteSidePopup && activeFavoriteSidePopup->isVisible())
            activeFavoriteSidePopup->reloadRows();
    });
    connect(marketPage, &MarketPage::getindustrylinks, this, &MainWindow::getindustrylinks);
    connect(marketPage, &MarketPage::hotindustrylinks, this, &MainWindow::hotindustrylinks);
    connect(marketPage, &MarketPage::hotconceptlinks, this, &MainWindow::hotconceptlinks);
    connect(marketPage, &MarketPage::getconceptlinks, this, &MainWindow::getconceptlinks);
    connect(marketPage->updateButton, &QAbstractButton::clicked, this, [this] { startLimitupRefill(true); });
    connect(marketPage->modelUpdateButton, &QAbstractButton::clicked, this, &MainWindow::updateModelData);
    connect(threadRead, &ThreadRead::updatemarket, marketPage, &MarketPage::updatemarket);
    connect(threadRead, &ThreadRead::zbready, fight, &FightPage::zbready);
    connect(threadRead, &ThreadRead::fqready, fight, &FightPage::fqready);
    connect(threadRead, &ThreadRead::showtrades, this, &MainWindow::showtrades);
    connect(threadRead, &ThreadRead::custombuy, this, &MainWindow::custombuy);
    // One round trip: the ladder asks the reading worker for its buffer, and updatemodelwin brings
    // the answer back to the ladder.
    connect(ladder, &ModelViewModel::reqmodelbuffer, threadRead, &ThreadRead::reqmodelbuffer);
    connect(threadRead, &ThreadRead::updatemodelwin, ladder, &ModelViewModel::updatemodelwin);
    connect(this, &MainWindow::command, threadRead, &ThreadRead::command);
    // toggled also fires when code calls setChecked, unlike clicked. Code that only wants the box
    // to show a state must therefore block its signals, as the source switch does, or it starts a
    // real switch.
    connect(marketPage->wjfToggle, &QAbstractButton::toggled, this, &MainWindow::onRealtimeSourceToggled);
    connect(marketPage->lanLinkBox, &QAbstractButton::toggled, this, &MainWindow::linktosrv);
    connect(monitor, &Monitor::starttimer, this, &MainWindow::starttimer);
    // Queued even when emitted on this thread: the clean-up's matching runs
    // the event loop between records.
    connect(stockSqlMng, &StockSqlMng::curprocess, this, &MainWindow::curprocess, Qt::QueuedConnection);
    // Monitor::getdatas is reached by three signals: the window's getdatas and startThreadTable,
    // and the limit-up page's startThreadTable. A change to its arguments touches all of them.
    connect(this, &MainWindow::startThreadTable, monitor, &Monitor::getdatas);
    connect(limitUp, &LimitUpPage::startThreadTable, monitor, &Monitor::getdatas);
    connect(trainingPage, &HistroyPage::requestIntradayStockKline, monitor, &Monitor::requestIntradayStockKline);
    connect(trainingPage, &HistroyPage::requestIntradayIndexKline, monitor, &Monitor::requestIntradayIndexKline);
    connect(monitor, &Monitor::intradayM1Buffered, trainingPage, &HistroyPage::onIntradayM1Buffered);
    connect(&popupWindow, &WebPopWindow::requestUpgrade, this, &MainWindow::startUpgradeDownload);
    // Two signals report a finished name update with the same three counts: Monitor's own, and the
    // database worker's after its save. Both end in the same handler.
    const auto pinyinDone = [this](int updated, int total, int skipped) {
        onPinyinUpdateFinished(updated, total, skipped);
    };
    connect(monitor, &Monitor::pinyinUpdateFinished, this, pinyinDone);
    connect(stockSqlMng, &StockSqlMng::pinyinDataSaved, this, pinyinDone);
    connect(stockSqlMng, &StockSqlMng::pinyinDataSaveFailed, this, [this] {
        abortStockInfoRefresh(QStringLiteral("股票名称与简码写入失败，请稍后重试。"));
    });
    connect(stockSqlMng, &StockSqlMng::rightsDataSaved, this, [this](int a, int b, int c, int d) {
        // Open charts read their ex-rights events and share counts again
        // with the next bars.
        if (a > 0 || b > 0 || c > 0 || d > 0)
            noteRightsDataChanged();
        // The charts are told before this test, so a save outside the refresh still reaches them.
        // With a = 3 and the rest 0 while no refresh runs, noteRightsDataChanged is called and the
        // four totals stay untouched. With all four at 0 during a refresh, the charts hear
        // nothing, yet the refresh still finishes.
        if (!stockInfoRunning)
            return;
        // The counts are stored first because finishStockInfoRefreshWorkflow takes no arguments
        // and could not get them otherwise.
        xdxrInserted = a;
        xdxrUpdated = b;
        shareInserted = c;
        shareUpdated = d;
        finishStockInfoRefreshWorkflow();
    });
    connect(stockSqlMng, &StockSqlMng::rightsDataSaveFailed, this, [this] {
        abortStockInfoRefresh(QStringLiteral("权息与股本数据写入失败，请稍后重试。"));
    });
    // A failed fetch produces no save, so neither the saved nor the save-failed signal would
    // follow. Without this abort the refresh would go on waiting.
    connect(monitor, &Monitor::requestFailed, this, [this](int kind) {
        if (kind == webKindShortCodes)
            abortStockInfoRefresh(QStringLiteral("股票名称与简码获取失败，请稍后重试。"));
    });
    connect(dayRefillTimer, &QTimer::timeout, this, &MainWindow::checkgetdays);
    connect(tradePage, &TradePage::dosavepositions, this, &MainWindow::dosavepositions);
    connect(tradePage, &TradePage::dodelpositions, this, &MainWindow::dodelpositions);
    connect(tradePage, &TradePage::doaddpositions, this, &MainWindow::doaddpositions);
    connect(tradePage, &TradePage::ClearKelvaneView, fight, &FightPage::ClearKelvaneView);
    connect(trainingPage, &HistroyPage::showhistrylimitup, this, &MainWindow::showhistrylimitup);
    connect(trainingPage, &HistroyPage::showhistryfeature, this, &MainWindow::showhistryfeature);
    connect(this, &MainWindow::updatecode, tradePage->tradeBox, &TradeBox::updatecode);
}
