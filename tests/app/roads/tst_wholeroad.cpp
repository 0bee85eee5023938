// The whole road, end to end: one session through every page of the real
// MainWindow against the fake servers on 127.0.0.1 (reached through the
// Server/* keys), checking what each step shows, then a close and a restart
// on the same program folder.

#include "testmain.h"

#include "activefavoritesidepopup.h"
#include "chartcmd.h"
#include "chartview.h"
#include "clock.h"
#include "embeddednavchartpanel.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "fakelinkpeer.h"
#include "favorites.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "historydates.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketchartwindow.h"
#include "marketdays.h"
#include "marketpage.h"
#include "orderbook.h"
#include "pairview.h"
#include "positionlist.h"
#include "serverendpoints.h"
#include "skinsheet.h"
#include "smoothradiobutton.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "subchartwidget.h"
#include "tcpclientsocket.h"
#include "timeaxiswidget.h"
#include "tradepage.h"
#include "tradetables.h"
#include "tradesettings.h"
#include "watchpoolfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMutexLocker>
#include <QSettings>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWriteLocker>

namespace {

const QString pufa = QStringLiteral("600000");

// With KELVANE_SHOTS naming a folder, each step leaves a picture there.
void shot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
    if (!dir.isEmpty() && widget) {
        QTest::qWait(150); // let the last repaint land
        widget->grab().save(QDir(dir).filePath(QStringLiteral("76-%1.png").arg(name)));
    }
}

// With KELVANE_SHOTS naming a folder, every page (the market page with each
// of its right tabs) with the side pop-up closed and open, at the window's
// default size and at full HD, in each of the three skins, and the 多周期
// window in each layout: 76-<size>-<skin>-<page>[-sidepopup].png and
// 76-<skin>-multiperiod-layout<n>.png. The skin in use is put back after.
void shotEveryPage(MainWindow &w, QTabWidget *tabs, MarketPage *market, HistroyPage *room)
{
    Q_UNUSED(room)
    const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
    if (dir.isEmpty())
        return;
    const int skinBefore = skinIndex;
    QWidget *pageBefore = tabs->currentWidget();
    const int rightBefore = market->rightTabWidget->currentIndex();
    const char *const skins[] = {"light", "dark", "gray"};
    const auto save = [&](QWidget *widget, const QString &tag) {
        QTest::qWait(150); // let the last repaint land
        widget->grab().save(QDir(dir).filePath(QStringLiteral("76-%1.png").arg(tag)));
    };
    for (const QSize &size : {QSize(1280, 800), QSize(1920, 1080)}) {
        w.setWindowState(Qt::WindowNoState);
        w.resize(size);
        for (int skin = 0; skin < 3; ++skin) {
            applySkinColors(skin);
            w.changeskin(skinStyleSheetPath(skin));
            const QString prefix = QStringLiteral("%1x%2-%3-").arg(size.width()).arg(size.height()).arg(QLatin1String(skins[skin]));
            for (bool popup : {false, true}) {
                w.setActiveFavoriteSideExpanded(popup);
                const QString suffix = popup ? QStringLiteral("-sidepopup") : QString();
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    QWidget *page = tabs->currentWidget();
                    const QString name = QString::fromLatin1(page->metaObject()->className()).toLower();
                    if (page == market) {
                        for (int r = 0; r < market->rightTabWidget->count(); ++r) {
                            market->rightTabWidget->setCurrentIndex(r);
                            save(&w, prefix + name + QStringLiteral("-tab%1").arg(r + 1) + suffix);
                        }
                        continue;
                    }
                    save(&w, prefix + name + suffix);
                }
            }
            w.setActiveFavoriteSideExpanded(false);
        }
    }
    // The 多周期 window in each layout, in each skin.
    tabs->setCurrentWidget(market);
    market->multiPeriodBox->setChecked(true);
    if (MarketChartWindow *chart = market->chartWindow()) {
        for (int skin = 0; skin < 3; ++skin) {
            applySkinColors(skin);
            w.changeskin(skinStyleSheetPath(skin));
            for (QAction *layout : {chart->singleLayout(), chart->dualLayout(), chart->quadLayout()}) {
                layout->trigger();
                const int n = layout == chart->singleLayout() ? 1 : layout == chart->dualLayout() ? 2 : 4;
                save(chart, QStringLiteral("%1-multiperiod-layout%2").arg(QLatin1String(skins[skin])).arg(n));
            }
        }
        chart->singleLayout()->trigger();
    }
    market->multiPeriodBox->setChecked(false);
    applySkinColors(skinBefore);
    w.changeskin(skinStyleSheetPath(skinBefore));
    market->rightTabWidget->setCurrentIndex(rightBefore);
    tabs->setCurrentWidget(pageBefore);
}

qint64 dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

// 120 weekdays of 600000 from 2024-01-02, closes 8.00, 8.01, …
QVector<QDate> tradingDays()
{
    return FakeKlineGateway::weekdays(QDate(2024, 1, 2), 120);
}

// True when a cell of the row shows the text, as the table view draws it.
bool rowShows(const QAbstractItemModel *model, int row, const QString &text)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->index(row, c).data().toString() == text)
            return true;
    return false;
}

// The login harness, the bar server and the K-line gateway, with the
// settings the road changes put back at the end.
class WholeRoad : public LoginHarness
{
public:
    WholeRoad()
    {
        bars.listen();
        gateway.listen();
        gateway.setDayHistory("sh", "600000", tradingDays(), 8);
        bars.setBars(51, 600000, 4, FakeBarServer::daySeries(QDate(2024, 1, 2), 120));
        tradeSettings->setValue("Server/barport", bars.port());
        tradeSettings->setValue("Server/gateway", "127.0.0.1");
        tradeSettings->setValue("Server/gatewayport", gateway.port());
        tradeSettings->sync();
        chartSettings->setValue("chat/market_layout_mode", 4);
    }
    ~WholeRoad()
    {
        for (const char *key : {"Server/gateway", "Server/gatewayport", "Trade"})
            tradeSettings->remove(QLatin1String(key));
        for (const char *key : {"Market/embedded_nav", "chat"})
            chartSettings->remove(QLatin1String(key));
        serverEndpoints = ServerEndpoints();
        dayLimitupRows.clear();
        chartCmdWindowId.clear();
        tacticCode.clear();
        resetTrading();
    }

    QTabWidget *tabs() { return window().findChild<QTabWidget *>(QStringLiteral("mainTabWidget")); }

    FakeBarServer bars;
    FakeKlineGateway gateway;
};

} // namespace

class WholeRoadTest : public QObject
{
    Q_OBJECT
private slots:
    void aSessionThroughEveryPage()
    {
        Clock::pin(QDateTime(QDate(2024, 6, 17), QTime(10, 0)));
        WholeRoad road;
        QVERIFY(road.build());
        // The window's market clock ticks only when the road says: a tick of
        // its own, come when the machine is slow, would start the day while
        // the trade below gives the day's figures by hand.
        road.window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        QVERIFY(road.login());
        MainWindow &w = road.window();
        w.resize(1500, 860);
        QVERIFY(road.quotes.waitForClient());
        const QVector<QDate> days = tradingDays();

        // --- 市场 --------------------------------------------------------------
        auto *market = w.findChild<MarketPage *>();
        QVERIFY(market && market->isVisible());
        EmbeddedNavChartPanel *panel = market->embeddedChartPanel();
        QVERIFY(panel && panel->isVisible());

        // A scanner pass counts the market: of the fixture's seven counted
        // stocks (no ST, none halted) five rise, two at the limit-up price.
        emit w.command(2);
        QTRY_VERIFY_WITH_TIMEOUT(market->breadthLabel->text().contains(QStringLiteral("<b>7</b></font></font>")), 10000);
        const QString breadth = market->breadthLabel->text();
        QVERIFY(breadth.contains(QStringLiteral("上涨家数：<font color='red'><b>5</b>")));
        QVERIFY(breadth.contains(QStringLiteral("实际涨停：<font color='red'><b>2</b>")));

        // Yesterday's limit-up board, as the limit-up refill leaves it.
        LimitupRow row;
        row.code = pufa;
        row.name = QStringLiteral("浦发银行");
        row.inc = 10.0f;
        row.boards = QStringLiteral("首板");
        LimitupRow second = row;
        second.code = QStringLiteral("000001");
        second.name = QStringLiteral("平安银行");
        dayLimitupRows = {row, second};
        LimitUpPage *limitUp = market->limitUpPage;
        market->rightTabWidget->setCurrentWidget(limitUp);
        limitUp->yesterdayRadio->click();
        QCOMPARE(limitUp->boardModel->rowCount(), 2);
        QTableView *board = limitUp->limitupView;
        QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::NoModifier,
                          board->visualRect(board->model()->index(0, 1)).center());

        // The click shows the stock in the embedded chart with the gateway's
        // bars and lists its concept and industry from the stock database.
        QTRY_COMPARE_WITH_TIMEOUT(panel->currentCode(), pufa, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(panel->view()->barCount(), 120, 10000);
        QCOMPARE(market->conceptLabel->text(), QStringLiteral("金融"));
        QCOMPARE(market->industryLabel->text(), QStringLiteral("银行"));
        QVERIFY(market->conceptTable->model()->rowCount() > 1);
        QVERIFY(market->industryTable->model()->rowCount() > 1);
        QCOMPARE(market->currentCode(), pufa);
        shot(&w, QStringLiteral("1-market"));

        // 多周期 opens the market chart window on the same stock, four views loaded.
        market->multiPeriodBox->setChecked(true);
        MarketChartWindow *charts = market->chartWindow();
        QVERIFY(charts && charts->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(charts->gatewayClient()->isConnected(), 10000);
        // The window opens empty; the next stock the user picks goes to it.
        for (int r : {1, 0})
            QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::NoModifier,
                              board->visualRect(board->model()->index(r, 1)).center());
        QCOMPARE(charts->currentCode(), pufa);
        const QList<ChartView *> views = charts->allViews();
        QCOMPARE(views.size(), 4);
        for (ChartView *view : views) {
            QTRY_VERIFY_WITH_TIMEOUT(view->barCount() > 0, 10000);
            QCOMPARE(view->code(), pufa);
        }
        charts->resize(900, 700);
        shot(charts, QStringLiteral("2-market-chart-window"));
        charts->close();
        QTRY_VERIFY(!market->chartWindow());

        // --- Velora室 -----------------------------------------------------------
        auto *room = w.findChild<HistroyPage *>();
        road.tabs()->setCurrentWidget(room);
        QTRY_VERIFY(room->isVisible());
        PairView *main = room->pairView(QStringLiteral("history_main"));
        PairView *sub = room->pairView(QStringLiteral("history_sub"));
        QVERIFY(main && sub);
        // A tactic-pool stock chosen in the pool tree opens on the pair at its day.
        // Both views of the pair follow the pool's stock.
        auto *multi = room->findChild<QAction *>(QStringLiteral("stoneRoomMultiMode"));
        QVERIFY(multi);
        multi->trigger();
        const QDate poolDay = days.at(60);
        ChartCmd cmd;
        cmd.command = QStringLiteral("SHOW_HISTORY");
        cmd.code = pufa;
        cmd.name = QStringLiteral("浦发银行");
        cmd.date = poolDay.toString(Qt::ISODate);
        emit room->favorites->tellChart(QStringLiteral("history_main"), cmd);
        QTRY_COMPARE_WITH_TIMEOUT(main->code(), pufa, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(main->lastBarDate(), poolDay.toString(Qt::ISODate), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sub->code(), pufa, 10000);
        const QString subStart = sub->lastBarDate();
        shot(room, QStringLiteral("3-room-at-day"));

        // Three replay steps move both views three trading days on.
        auto *stepForward = room->findChild<QAction *>(QStringLiteral("stoneRoomStepForward"));
        QVERIFY(stepForward);
        for (int i = 0; i < 3; ++i)
            stepForward->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(main->lastBarDate(), days.at(63).toString(Qt::ISODate), 10000);
        QCOMPARE(subStart, poolDay.toString(Qt::ISODate));
        QTRY_COMPARE_WITH_TIMEOUT(sub->lastBarDate(), days.at(63).toString(Qt::ISODate), 10000);
        // Neither view ever shows a day after the replay date: the key
        // wizard's 前一日 steps both, and the second view stepped past while
        // the room showed one view comes back to it.
        const auto bothAt = [&](int day) {
            const QString date = days.at(day).toString(Qt::ISODate);
            return main->lastBarDate() == date && sub->lastBarDate() == date;
        };
        for (int i = 0; i < 2; ++i)
            room->onKeyWizardSearch(QStringLiteral("前一日"), QString(), QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(bothAt(61), 10000);
        auto *single = room->findChild<QAction *>(QStringLiteral("stoneRoomSingleMode"));
        auto *stepBack = room->findChild<QAction *>(QStringLiteral("stoneRoomStepBack"));
        QVERIFY(single && stepBack);
        single->trigger();
        for (int i = 0; i < 3; ++i)
            stepBack->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(main->lastBarDate(), days.at(58).toString(Qt::ISODate), 10000);
        multi->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(bothAt(58), 10000);
        // Nor does what either view derives: a Chan request ends at its
        // cursor, and so do the candles, the panes and the axis; the moment
        // each hands on is its cursor's day.
        const QString replayDay = days.at(58).toString(Qt::ISODate);
        for (PairView *view : {main, sub}) {
            const ChartView *chart = view->chartView();
            QVERIFY(chart && chart->barCount() > 0);
            const int n = chart->barCount();
            QCOMPARE(chart->buildChanRequestBody().value(QStringLiteral("bars")).toArray().size(), n);
            for (const ChartShow::KLineData &bar : chart->chartWidget()->shownBarList())
                QVERIFY2(barDayText(bar, chart->periodId()) <= replayDay, qPrintable(bar.date));
            QCOMPARE(chart->cutBars().size(), n);
            for (SubChartWidget *pane : chart->subChartWidgets()) {
                for (const QVector<double> &series : pane->results())
                    QVERIFY(series.isEmpty() || series.size() == n);
            }
            for (const TimeAxisFrame::Label &label : chart->timeAxisWidget()->frame().labels)
                QVERIFY2(label.index < n, qPrintable(label.text));
            QCOMPARE(chart->cursorTime(), replayDay);
        }
        shot(room, QStringLiteral("4-room-replay"));
        // The side panel's tab row (Velora室, three tabs, 探索研习库) is not squeezed.
        QWidget *tabRow = nullptr;
        for (auto *radio : room->findChildren<SmoothRadioButton *>())
            if (radio->text() == QStringLiteral("悟道场"))
                tabRow = radio->parentWidget();
        QVERIFY(tabRow && tabRow->layout());
        QVERIFY2(tabRow->width() >= tabRow->layout()->minimumSize().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(tabRow->width()).arg(tabRow->layout()->minimumSize().width())));

        // Realtime mode shows the gateway's live bar of the last day.
        auto *mode = room->findChild<QToolButton *>(QStringLiteral("stoneRoomModeButton"));
        QVERIFY(mode);
        mode->click();
        QTRY_COMPARE_WITH_TIMEOUT(main->lastBarDate(), days.last().toString(Qt::ISODate), 10000);
        road.gateway.pushBar(FakeKlineGateway::bar("sh", "600000", "1d", dayStart(days.last()), 9.19, 12, 9.0, 11.5,
                                                   9000, 90000, false));
        QTRY_COMPARE_WITH_TIMEOUT(double(main->chartView()->barsForAdjustType().last().close), 11.5, 15000);
        shot(room, QStringLiteral("5-room-realtime"));
        mode->click();

        // --- 自选 ---------------------------------------------------------------
        road.tabs()->setCurrentWidget(market);
        GlobalFavoritePanel *pools = w.favoritePanel();
        w.setGlobalFavoritePanelVisible(true);
        pools->ensureLoaded();
        const QString block = pools->activeBlockName();
        QVERIFY(!block.isEmpty());
        QVERIFY(!loadPoolFile(block, 0).contains(pufa));
        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        market->setFocus();
        QTest::keyClick(market, Qt::Key_Insert);
        QVERIFY(pools->poolRecords().at(pools->activeIndex()).codes.contains(pufa));
        QVERIFY(loadPoolFile(block, 0).contains(pufa));
        w.setActiveFavoriteSideExpanded(true);
        ActiveFavoriteSidePopup *side = w.favoriteSidePopup();
        QTRY_VERIFY(side->isVisible());
        QVERIFY(side->loadedCodes().contains(pufa));
        shot(&w, QStringLiteral("6-watchlist"));
        w.setActiveFavoriteSideExpanded(false);
        shotEveryPage(w, road.tabs(), market, room);

        // --- 交易 ---------------------------------------------------------------
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        w.setLanLinkPort(peer.port());
        linkServerIp = QStringLiteral("127.0.0.1");
        w.linktosrv(true);
        QVERIFY(peer.waitForClient());
        QTRY_VERIFY(w.lanLink()->isConnected() && lanLinkEnabled);
        auto *trade = w.findChild<TradePage *>();
        road.tabs()->setCurrentWidget(trade);
        trade->fixedAmountEdit->setText(QStringLiteral("10000"));
        trade->realTradeBox->setChecked(true);
        trade->forwardBox->setChecked(true);
        tradeTotalBuy = 1;
        // A second of the session (a tick of its own may have come before the
        // clock stopped), the day's previous closes given.
        QVERIFY(MarketDays::tick(w, QDateTime(QDate(2024, 6, 17), QTime(10, 0, 1))));
        MarketDays::dayListCame();
        armStrongWaveBuy(pufa);
        {
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap.at(pufa);
            s.currentPrice = 10.00f;
            s.limitUpPrice = 10.05f;
            s.limitDownPrice = 9.00f;
            s.fightExecute1 = true;
            setAlertBought(s, false);
        }
        peer.clearReceived();
        emit w.command(1);
        const QByteArray buy = "ORDER|2|600000|1|0|10.05|1000";
        QVERIFY(peer.waitForReceived(buy.size(), 10000));
        QTRY_VERIFY_WITH_TIMEOUT(peer.received().contains(buy), 10000);
        QCOMPARE(peer.received().count("ORDER|"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(trade->positionModel->positions().size(), size_t(1), 10000);
        QCOMPARE(trade->positionModel->rowCount(), 1);
        QVERIFY(rowShows(trade->positionModel, 0, QStringLiteral("浦发银行")));
        QCOMPARE(rowCount(QStringLiteral("position")), 1);
        shot(&w, QStringLiteral("7-trade-bought"));

        // The user sets a stop at 10.50 on the held position; the driver's
        // rule sells it below.
        PositionRecord stop = heldPositions().front();
        const qint32 orderId = stop.orderid;
        stop.state = 1;
        stop.sellmode = 3;
        stop.stopprice = 10.50f;
        emit trade->dosavepositions(stop);
        peer.clearReceived();
        // Not on the day of the buy (T+1).
        QVERIFY(MarketDays::tick(w, QDateTime(QDate(2024, 6, 17), QTime(14, 0))));
        QCOMPARE(trade->orderBook->closedTrades().size(), size_t(0));
        // The next trading day, once its previous closes are known: shares
        // bought the day before are sold from then on. The day starts at
        // the last price, 10.00.
        QVERIFY(MarketDays::tick(w, QDateTime(QDate(2024, 6, 18), QTime(10, 0))));
        MarketDays::dayListCame();
        {
            // The day trades it at 10.00 (its high): a price of the day, not
            // the day before's close standing, which sells nothing.
            QWriteLocker lock(&stockTableLock);
            stockMap.at(pufa).dayHigh = 10.00f;
        }
        QVERIFY(MarketDays::tick(w, QDateTime(QDate(2024, 6, 18), QTime(10, 0, 1))));
        QTRY_COMPARE_WITH_TIMEOUT(trade->orderBook->closedTrades().size(), size_t(1), 10000);
        QVERIFY(heldPositions().empty());
        QCOMPARE(trade->historyModel->positions().size(), size_t(1));
        QCOMPARE(trade->historyModel->rowCount(), 1);
        QVERIFY(rowShows(trade->historyModel, 0, QStringLiteral("浦发银行")));
        {
            QSqlQuery q(StockSqlMng::database());
            QVERIFY(q.exec(QStringLiteral("select sellprice from histrades where orderid = %1").arg(orderId)) && q.next());
            QCOMPARE(q.value(0).toFloat(), 10.0f);
        }
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(peer.received().contains("ORDER|2|600000|1|1|"), 10000);
        // A manual position, held across the restart.
        emit trade->doaddpositions();
        QCOMPARE(heldPositions().size(), size_t(1));
        const qint32 keptId = heldPositions().front().orderid;
        shot(&w, QStringLiteral("8-trade-sold"));

        // --- Close and restart ---------------------------------------------------
        w.close();
        QDir programDir(road.dir);
        QVERIFY(QFile::exists(poolFilePath(block)));
        QVERIFY(QFile::exists(programDir.filePath(QStringLiteral("config_trade.ini"))));
        {
            QSettings file(programDir.filePath(QStringLiteral("config_trade.ini")), QSettings::IniFormat);
            QCOMPARE(file.value(QStringLiteral("Custom/fixedAmount")).toString(), QStringLiteral("10000"));
        }
        QVERIFY(road.restart());
        QVERIFY(road.login());
        MainWindow &again = road.window();
        QVERIFY(again.favoritePanel()->isVisible());
        again.favoritePanel()->ensureLoaded();
        QCOMPARE(again.favoritePanel()->activeBlockName(), block);
        QVERIFY(again.favoritePanel()->poolRecords().at(again.favoritePanel()->activeIndex()).codes.contains(pufa));
        auto *tradeAgain = again.findChild<TradePage *>();
        QCOMPARE(tradeAgain->positionModel->positions().size(), size_t(1));
        QCOMPARE(tradeAgain->positionModel->positions().front().orderid, keptId);
        // The closed trade is still in the history table.
        QTRY_COMPARE(tradeAgain->historyModel->rowCount(), 1);
        QCOMPARE(tradeAgain->fixedAmountEdit->text(), QStringLiteral("10000"));
        shot(&again, QStringLiteral("9-restart"));
        peer.close();
    }
};

KELVANE_TEST(WholeRoadTest)
#include "tst_wholeroad.moc"
