// The main road, end to end: the real MainWindow in process against the
// fake servers on 127.0.0.1, each reached through the Server/* keys of
// config_trade.ini, doing what a user does: log in, open a chart, see its
// bars move, close.

#include "testmain.h"
#include "skinstyle.h"

#include "connectioncount.h"
#include "debugcapture.h"
#include "fakebarserver.h"
#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "histroypage.h"
#include "favorites.h"
#include "fightpage.h"
#include "limituppage.h"
#include "modelviewmodel.h"
#include "tradepage.h"
#include "watchpoolfiles.h"
#include "fakeklinegateway.h"
#include "fakelinkpeer.h"
#include "chartpagefeed.h"
#include "chartview.h"
#include "configpage.h"
#include "custompage.h"
#include "fakequoteserver.h"
#include "embeddednavchartpanel.h"
#include "keywizard.h"
#include "marketpage.h"
#include "tcpclientsocket.h"
#include "topbar.h"
#include "globals.h"
#include "loginharness.h"
#include "klinedata.h"
#include "klinegatewayclient.h"
#include "mainwindow.h"
#include "realstockdata.h"
#include "stock.h"
#include "tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

const QStringList threadNames = {"webApiThread", "dbThread", "quoteDriverThread", "scannerThread", "quoteStreamThread",
                                 "driverThread"};

// With KELVANE_SHOTS naming a folder, the road leaves a picture of each step
// there (what a person would see; for the issue, not checked).
void shot(QWidget *widget, const char *name)
{
    const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
    if (!dir.isEmpty() && widget)
        widget->grab().save(QDir(dir).filePath(QLatin1String(name) + QStringLiteral(".png")));
}

qint64 dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

// The login harness plus the bar server and the K-line gateway. The model
// list names 127.0.0.1 as "klinesrv", so both are found on the loopback.
class MainRoad : public LoginHarness
{
public:
    MainRoad()
    {
        bars.listen();
        gateway.listen();
        tradeSettings->setValue("Server/barport", bars.port());
        tradeSettings->setValue("Server/gatewayport", gateway.port());
        tradeSettings->sync();
    }
    ~MainRoad()
    {
        tradeSettings->remove(QStringLiteral("Server/gatewayport"));
        chartSettings->remove(QStringLiteral("Market/embedded_nav"));
    }

    // Serves 600000's day bars: older ones from the bar server, the latest
    // from the gateway, which the chart asks for its history.
    void serveBars()
    {
        bars.setBars(51, 600000, 4, FakeBarServer::daySeries(QDate(2023, 6, 1), 40));
        QJsonArray days;
        for (QDate d(2024, 1, 2); days.size() < 120; d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const double c = 8 + 0.01 * days.size();
            days.append(FakeKlineGateway::bar("sh", "600000", "1d", dayStart(d), c, c + 0.2, c - 0.2, c, 5000, 40000,
                                              true));
        }
        gateway.setHistory("sh", "600000", "1d", days);
    }

    // Types text over the embedded chart and takes the wizard's first match.
    bool chooseOverEmbeddedChart(EmbeddedNavChartPanel *panel, const QString &text)
    {
        QApplication::setActiveWindow(&window());
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == &window(); }, 3000))
            return false;
        panel->view()->setFocus();
        QTest::keyClick(panel->view(), text.at(0).toLatin1());
        auto *wizard = window().findChild<KeyWizard *>();
        if (!wizard || !wizard->isVisible())
            return false;
        // The user goes on typing once the wizard has come up.
        if (!QTest::qWaitFor([wizard] { return QApplication::activeWindow() == wizard; }, 3000))
            return false;
        QTest::keyClicks(wizard->lineEdit(), text.mid(1));
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Return);
        return !wizard->isVisible();
    }


    FakeBarServer bars;
    FakeKlineGateway gateway;
};

// Sends each queued argument type of the wiring by its signature text, from
// a thread of its own, to a receiver on the GUI thread.
class QueuedProbe : public QObject
{
    Q_OBJECT
public:
    int arrived = 0;
signals:
    void stock(Stock *s);
    void who(tools t, const QString &text, int kind);
    void rights(const QJsonObject &o);
    void pinyin(const QJsonArray &a, int u, int t, int s);
    void wsBar(const KlineGatewayClient::WsBar &bar);
public slots:
    void onStock(Stock *) { ++arrived; }
    void onWho(tools, const QString &, int) { ++arrived; }
    void onRights(const QJsonObject &) { ++arrived; }
    void onPinyin(const QJsonArray &, int, int, int) { ++arrived; }
    void onBars(QString, QString, bool, QVector<ChartShow::KLineData>) { ++arrived; }
    void onPrice(int) { ++arrived; }
    void onWsBar(const KlineGatewayClient::WsBar &) { ++arrived; }
};

} // namespace

class MainRoadTest : public QObject
{
    Q_OBJECT
private slots:
    // Log in, choose 600000 over the embedded chart, see its bars and a
    // live change, close.
    void mainRoad()
    {
        MainRoad road;
        road.serveBars();
        QVERIFY(road.build());
        shot(LoginHarness::loginWindow(), "1-login");
        QVERIFY(road.login());
        MainWindow &w = road.window();
        QVERIFY(w.isVisible());
        QVERIFY(road.quotes.waitForClient());

        auto *panel = w.findChild<EmbeddedNavChartPanel *>(QStringLiteral("marketLeftEmbeddedChartPage"));
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(panel->feed()->gatewayClient()->isConnected(), 10000);
        QVERIFY(road.chooseOverEmbeddedChart(panel, QStringLiteral("600000")));
        QCOMPARE(panel->currentCode(), QStringLiteral("600000"));
        QCOMPARE(panel->currentName(), QStringLiteral("浦发银行"));
        ChartView *view = panel->view();
        // The bar server's 40 older days and the gateway's 120 of 2024.
        QTRY_COMPARE_WITH_TIMEOUT(view->barCount(), 160, 10000);
        QVERIFY(!road.bars.requests().isEmpty());
        const ChartShow::KLineData last = view->barsForAdjustType().last();
        QCOMPARE(last.close, 9.19f);
        shot(&w, "2-chart");

        // A live bar of the last day with a new close moves the last bar only.
        const int count = view->barCount();
        const QDate lastDay = QDate::fromString(last.date, QStringLiteral("yyyy-MM-dd"));
        road.gateway.pushBar(FakeKlineGateway::bar("sh", "600000", "1d", dayStart(lastDay), last.open, 12, last.low,
                                                   11.5, 9000, 90000, false));
        // Generous: on a loaded two-core machine the live bar can take seconds.
        QTRY_COMPARE_WITH_TIMEOUT(double(view->barsForAdjustType().last().close), 11.5, 15000);
        QCOMPARE(view->barCount(), count);

        // A quote frame for 上证指数 (id 60001) reaches its status-bar entry.
        QPushButton *shIndex = nullptr;
        for (QPushButton *b : w.findChildren<QPushButton *>(QStringLiteral("indexBtn")))
            if (b->property("indexCode").toString() == QStringLiteral("SH999999"))
                shIndex = b;
        QVERIFY(shIndex);
        road.quotes.sendFrame(FakeQuoteServer::indexRecord(60001, -150, -12399, 3012.5f));
        QTRY_COMPARE_WITH_TIMEOUT(shIndex->text(), QStringLiteral("3012.50"), 10000);
        shot(&w, "3-live-bar");

        QList<QPointer<QThread>> threads;
        for (const QString &name : threadNames) {
            threads << w.workerThread(name);
            QVERIFY2(threads.constLast() && threads.constLast()->isRunning(), qPrintable(name));
        }
        tradeSettings->remove(QStringLiteral("Setup/lasttime"));
        tradeSettings->sync();
        QSignalSpy done(&w, &MainWindow::shutDownFinished);

        w.close();
        QCOMPARE(done.size(), 1);
        QCOMPARE(road.api.requestsTo("api/set-offline").size(), 1);
        for (int i = 0; i < threads.size(); ++i)
            QVERIFY2(threads.at(i).isNull(), qPrintable(threadNames.at(i)));
        QSettings file(QDir(road.dir).filePath("config_trade.ini"), QSettings::IniFormat);
        for (const char *key : {"Setup/lasttime", "Custom/limitinc", "Custom/downinc", "Path/thirdPath1"})
            QVERIFY2(file.contains(QLatin1String(key)), key);
        for (QTimer *timer : w.findChildren<QTimer *>())
            QVERIFY2(!timer->isActive() || timer->isSingleShot(), qPrintable(timer->objectName()));
        // The account link and the quote stream let go of their servers.
        QVERIFY(QTest::qWaitFor([&] { return !road.account.hasClient() && !road.quotes.hasClient(); }, 5000));
    }

    // The worker signals that carry our own types arrive queued once the
    // window has registered them: no "Cannot queue arguments".
    void queuedArgumentsArrive()
    {
        MainRoad road;
        QVERIFY(road.build());
        DebugCapture debug;
        QueuedProbe probe;
        QVERIFY(connect(&probe, SIGNAL(stock(Stock*)), &probe, SLOT(onStock(Stock*))));
        QVERIFY(connect(&probe, SIGNAL(who(tools,QString,int)), &probe, SLOT(onWho(tools,QString,int))));
        QVERIFY(connect(&probe, SIGNAL(rights(QJsonObject)), &probe, SLOT(onRights(QJsonObject))));
        QVERIFY(connect(&probe, SIGNAL(pinyin(QJsonArray,int,int,int)), &probe, SLOT(onPinyin(QJsonArray,int,int,int))));
        QVERIFY(connect(&probe, SIGNAL(wsBar(KlineGatewayClient::WsBar)), &probe, SLOT(onWsBar(KlineGatewayClient::WsBar))));
        QVERIFY(connect(realStockData, SIGNAL(chartHistoryReady(QString,QString,bool,QVector<ChartShow::KLineData>)),
                        &probe, SLOT(onBars(QString,QString,bool,QVector<ChartShow::KLineData>))));
        QVERIFY(connect(realStockData, SIGNAL(priceDriver(int)), &probe, SLOT(onPrice(int))));

        Stock record;
        QThread *sender = QThread::create([&] {
            emit probe.stock(&record);
            emit probe.who(linkReport, QStringLiteral("x"), 1);
            emit probe.rights(QJsonObject{{"k", 1}});
            emit probe.pinyin(QJsonArray{1}, 1, 1, 0);
            emit probe.wsBar(KlineGatewayClient::WsBar());
            emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false,
                                                  QVector<ChartShow::KLineData>(3));
            emit realStockData->priceDriver(7);
        });
        sender->start();
        QVERIFY(sender->wait(5000));
        delete sender;
        QVERIFY(QTest::qWaitFor([&] { return probe.arrived == 7; }, 5000));
        QVERIFY2(!debug.contains(QStringLiteral("Cannot queue arguments")), qPrintable(debug.lines().join('\n')));
    }

    // The link peer going away unticks both link boxes without either
    // emitting, and its error shows one warning box.
    void linkPeerClosingUnticksBothBoxesWithOneWarning()
    {
        MainRoad road;
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        auto *link = w.findChild<TcpClientSocket *>();
        QCheckBox *box = w.findChild<MarketPage *>()->lanLinkBox;
        QSignalSpy toggled(box, &QCheckBox::toggled);
        link->connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(peer.waitForClient());
        QVERIFY(QTest::qWaitFor([&] { return box->isChecked(); }, 5000));
        QVERIFY(lanLinkEnabled);
        // Text from the peer changes nothing.
        peer.send("600000");
        QTest::qWait(100);
        QVERIFY(box->isChecked());

        peer.dropClient();
        QVERIFY(QTest::qWaitFor([&] { return !box->isChecked(); }, 5000));
        QTest::qWait(100);
        QVERIFY(!lanLinkEnabled);
        QCOMPARE(toggled.size(), 0);
        const auto boxes = road.prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("联动服务器出错！"));
        QCOMPARE(boxes.first().text, QStringLiteral("请查检联动服务器是否启动或者IP地址是否正确！"));
    }

    // A stock chosen in the key wizard over the navigation page reaches the
    // link peer as the bare code.
    void navigationChoiceReachesTheLinkPeer()
    {
        MainRoad road;
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        auto *link = w.findChild<TcpClientSocket *>();
        link->connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(peer.waitForClient());
        QTRY_VERIFY(lanLinkEnabled);

        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("mainTabWidget"));
        auto *nav = w.findChild<CustomPage *>();
        tabs->setCurrentWidget(nav);
        emit nav->navKeyInput(QStringLiteral("6"));
        auto *wizard = w.findChild<KeyWizard *>();
        QVERIFY(wizard->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), wizard);
        QTest::keyClicks(wizard->lineEdit(), QStringLiteral("00000"));
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Return);
        QVERIFY(!wizard->isVisible());
        QVERIFY(peer.waitForReceived(6));
        QCOMPARE(peer.receivedText(), QStringLiteral("600000"));
    }

    // The outside quote program switched off disables the 网际风 switch and
    // unticks it silently; switched on it is only enabled again.
    void outsideProgramSwitchFollowsTheSettings()
    {
        MainRoad road;
        QVERIFY(road.build());
        MainWindow &w = road.window();
        QAbstractButton *toggle = w.findChild<MarketPage *>()->wjfToggle;
        auto *config = w.findChild<ConfigPage *>();
        {
            const QSignalBlocker block(toggle);
            toggle->setChecked(true);
        }
        QSignalSpy toggled(toggle, &QPushButton::toggled);
        emit config->thirdPartyProgramChanged(false);
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        emit config->thirdPartyProgramChanged(true);
        QVERIFY(toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(toggled.size(), 0);
    }

    // The settings page's skin choice restyles the window, and the status
    // bar once more on the next turn of the loop.
    void skinChangeFromTheSettingsRestylesTwice()
    {
        MainRoad road;
        QVERIFY(road.build());
        MainWindow &w = road.window();
        auto *indexBar = w.findChild<QWidget *>(QStringLiteral("indexBar"));
        QSignalSpy commands(&w, &MainWindow::command);
        skinIndex = 0;
        applySkinColors(0);
        emit w.findChild<ConfigPage *>()->changeskin(QStringLiteral(":/uiQss_light.qss"));
        QVERIFY(!qApp->styleSheet().isEmpty());
        QCOMPARE(tradeSettings->value("Setup/skin").toString(), QStringLiteral("0"));
        QCOMPARE(commands.size(), 1);
        QVERIFY(indexBar->styleSheet().contains("color: #404040;"));
        indexBar->setStyleSheet(QString());
        QTRY_VERIFY(indexBar->styleSheet().contains("color: #404040;"));
    }

    // The help link is drawn in the status bar's accent colour of the skin
    // in use, also after a switch (the gray skin's dark bar, the light
    // skin's light one).
    void linksFollowTheSkin()
    {
        MainRoad road;
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        auto *config = w.findChild<ConfigPage *>();
        const struct {
            int skin;
            const char *sheet;
        } switches[] = {{2, ":/uiQss_gray.qss"}, {0, ":/uiQss_light.qss"}, {2, ":/uiQss_gray.qss"}};
        for (const auto &to : switches) {
            skinIndex = to.skin;
            applySkinColors(to.skin);
            emit config->changeskin(QString::fromLatin1(to.sheet));
            const QString accent = indexAccentColor(w.statusBar());
            QVERIFY2(w.helpLink()->text().contains(QStringLiteral("color: %1;").arg(accent)),
                     qPrintable(w.helpLink()->text()));
            QVERIFY(w.helpLink()->text().contains(QStringLiteral(">使用说明</a>")));
        }
    }

    // A new pool load limit reloads the bottom panel, and the side pop-up
    // only while it shows.
    void poolLimitReloadsOnlyWhatShows()
    {
        MainRoad road;
        QVERIFY(road.build());
        QVERIFY(road.login());
        MainWindow &w = road.window();
        GlobalFavoritePanel *panel = w.favoritePanel();
        ActiveFavoriteSidePopup *side = w.favoriteSidePopup();
        QVERIFY(panel && side);
        w.setActiveFavoriteSideExpanded(false);
        QVERIFY(!side->isVisible());
        panel->ensureLoaded();
        QStringList codes;
        for (int i = 0; i < 60; ++i)
            codes << QString::number(600000 + i);
        QVERIFY(savePoolFile(panel->activeBlockName(), codes));
        QVERIFY(side->loadedCodes().isEmpty());
        // The settings page writes the key before it tells.
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 50);
        emit w.findChild<ConfigPage *>()->favoritePoolLoadLimitChanged(50);
        QCOMPARE(panel->poolRecords().at(panel->activeIndex()).codes.size(), 50);
        QVERIFY(side->loadedCodes().isEmpty()); // closed: not reloaded

        w.setActiveFavoriteSideExpanded(true);
        QTRY_VERIFY(side->isVisible());
        QCOMPARE(side->loadedCodes().size(), 50);
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 80);
        emit w.findChild<ConfigPage *>()->favoritePoolLoadLimitChanged(80);
        QCOMPARE(panel->poolRecords().at(panel->activeIndex()).codes.size(), 60);
        QCOMPARE(side->loadedCodes().size(), 60);
    }

    // The wiring makes each row once: a signal with one receiver in the
    // tables has exactly one connection after the window is built.
    void everyRowIsMadeOnce()
    {
        MainRoad road;
        QVERIFY(road.build());
        MainWindow &w = road.window();
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::askdata), 1);
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::getdatas), 1);
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::command), 1);
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::commanddrv), 1);
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::startThreadTable), 1);
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::loginmsg), 1);
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::marketServerConnectRequested), 1);
        QCOMPARE(TestSupport::connectionCount(&w, &MainWindow::marketServerDisconnectRequested), 1);
        LoginWindow *login = LoginHarness::loginWindow();
        QCOMPARE(TestSupport::connectionCount(login, &LoginWindow::showmain), 1);
        QCOMPARE(TestSupport::connectionCount(login, &LoginWindow::exitmain), 1);
        QCOMPARE(TestSupport::connectionCount(login, &LoginWindow::skipStartupUpdateRequested), 1);
        auto *top = w.findChild<TopBar *>();
        for (auto signal : {&TopBar::minimizeClicked, &TopBar::maximizeClicked, &TopBar::closeClicked,
                            &TopBar::settingsClicked})
            QCOMPARE(TestSupport::connectionCount(top, signal), 1);
        QCOMPARE(TestSupport::connectionCount(top, &TopBar::tabKeyChanged), 1);
        QCOMPARE(TestSupport::connectionCount(w.findChild<KeyWizard *>(), &KeyWizard::showSearch), 1);
        auto *market = w.findChild<MarketPage *>();
        QCOMPARE(TestSupport::connectionCount(market, &MarketPage::embeddedChartKeyInput), 1);
        QCOMPARE(TestSupport::connectionCount(market, &MarketPage::telltdx), 1);
        QCOMPARE(TestSupport::connectionCount(w.favoritePanel(), &GlobalFavoritePanel::stockActivated), 1);
        QCOMPARE(TestSupport::connectionCount(w.favoriteSidePopup(), &ActiveFavoriteSidePopup::stockActivated), 1);
        auto *config = w.findChild<ConfigPage *>();
        QCOMPARE(TestSupport::connectionCount(config, &ConfigPage::changeskin), 1);
        QCOMPARE(TestSupport::connectionCount(config, &ConfigPage::sendchats), 1);
        QCOMPARE(TestSupport::connectionCount(config, &ConfigPage::linktosrv), 1);
        auto *link = w.findChild<TcpClientSocket *>();
        QCOMPARE(TestSupport::connectionCount(link, &TcpClientSocket::connected), 1);
        QCOMPARE(TestSupport::connectionCount(link, &TcpClientSocket::errorOccurred), 1);

        // The pages' rows: market tabs, training room, watchlist panels,
        // trading page.
        auto *room = w.findChild<HistroyPage *>();
        auto *trade = w.findChild<TradePage *>();
        const struct
        {
            const QObject *sender;
            const char *signal;
        } rows[] = {
            {market, SIGNAL(popwincreate())},
            {market, SIGNAL(getindustrylinks(QString))},
            {market, SIGNAL(getconceptlinks(QString))},
            {market, SIGNAL(hotindustrylinks(QString))},
            {market, SIGNAL(hotconceptlinks(QString))},
            {market, SIGNAL(requestFavoritePanel(bool))},
            {market, SIGNAL(addToFavoritePoolRequested(QString,QString))},
            {market->fightPage, SIGNAL(getconcept_industry(QString))},
            {market->limitUpPage, SIGNAL(getconcept_industry(QString))},
            {market->limitUpPage, SIGNAL(startThreadTable(int))},
            {market->modelTab, SIGNAL(getconcept_industry(QString))},
            {market->modelTab, SIGNAL(showtoplist(int))},
            {market->modelTab, SIGNAL(showhistrymodel(int))},
            {market->modelTab, SIGNAL(reqmodelbuffer(QString,int))},
            {room, SIGNAL(telltdx(QString))},
            {room, SIGNAL(detachWindowRequested())},
            {room, SIGNAL(requestFavoritePanel(bool))},
            {room, SIGNAL(addToFavoritePoolRequested(QString,QString))},
            {room, SIGNAL(requestIntradayStockKline(QString))},
            {room, SIGNAL(requestIntradayIndexKline(QString))},
            {room, SIGNAL(showhistrylimitup(int))},
            {room, SIGNAL(showhistryfeature(QString))},
            {room->favorites, SIGNAL(linknet(QString,int))},
            {w.favoritePanel(), SIGNAL(closeRequested())},
            {w.favoritePanel(), SIGNAL(replayRequested(QString,QString))},
            {w.favoritePanel(), SIGNAL(activePoolChanged(QString,QString))},
            {w.favoriteSidePopup(), SIGNAL(closeRequested())},
            {w.favoriteSidePopup(), SIGNAL(replayRequested(QString,QString))},
            {w.favoriteSidePopup(), SIGNAL(poolContentChanged(QString))},
            {w.favoriteSidePopup(), SIGNAL(relativePoolSwitchRequested(int))},
            {w.findChild<ActiveFavoriteSideDockTag *>(), SIGNAL(clicked())},
            {trade, SIGNAL(telltdx(QString))},
            {trade, SIGNAL(linknet(QString,int))},
            {trade, SIGNAL(dosavepositions(PositionRecord))},
            {trade, SIGNAL(dodelpositions(int))},
            {trade, SIGNAL(doaddpositions())},
            {trade, SIGNAL(tradelog(QString))},
            {trade, SIGNAL(ClearKelvaneView())},
            {&w, SIGNAL(updatecode())},
            {&w, SIGNAL(stockGenerated(QString,QString))},
        };
        for (const auto &row : rows) {
            QVERIFY2(row.sender, row.signal);
            const QString what = row.sender->metaObject()->className() + QStringLiteral("::") + (row.signal + 1);
            QVERIFY2(TestSupport::connectionCount(row.sender, row.signal) == 1, qPrintable(what));
        }
        // The right tabs' codes have two rows: the market page shows the
        // stock, the window tells the link.
        QCOMPARE(TestSupport::connectionCount(market->fightPage, &FightPage::telltdx), 2);
        QCOMPARE(TestSupport::connectionCount(market->limitUpPage, &LimitUpPage::telltdx), 2);
        QCOMPARE(TestSupport::connectionCount(market->modelTab, &ModelViewModel::telltdx), 2);
    }
};

KELVANE_TEST(MainRoadTest)
#include "tst_mainroad.moc"
