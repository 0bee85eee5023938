#include "testmain.h"

#include "browserbackendfactory.h"
#include "custompage.h"
#include "detachedpagewindow.h"
#include "fakebrowserbackend.h"
#include "fakelinkpeer.h"
#include "globals.h"
#include "keywizard.h"
#include "limituppage.h"
#include "limituprow.h"
#include "limitupmodel.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketpage.h"
#include "smoothradiobutton.h"
#include "stockdbfixture.h"
#include "tcpclientsocket.h"
#include "tradebox.h"
#include "tradepage.h"
#include "tradetables.h"
#include "webview2wrapper.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <memory>

// Every road that names the order box's stock, through the real main
// window: 核卖出 then sells what the box holds. Only a stock of the table the
// user picked may be there; an index, digits from a web page or a code the
// table lacks leave the box as it was.
class OrderBoxStockTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedBrowserBackendFactory> browsers;
    std::unique_ptr<LoginHarness> h;
    FakeLinkPeer *peer = nullptr;

    bool connectLink()
    {
        h->window().setLanLinkPort(peer->port());
        linkServerIp = QStringLiteral("127.0.0.1");
        h->window().linktosrv(true);
        return peer->waitForClient()
               && QTest::qWaitFor([this] { return h->window().lanLink()->isConnected() && lanLinkEnabled; }, 5000);
    }
    CustomPage *navPage() { return h->window().findChild<CustomPage *>(); }
    static FakeBrowserBackend *backendOf(WebView2Wrapper *window)
    {
        return window ? static_cast<FakeBrowserBackend *>(window->backend()) : nullptr;
    }
    void clickIndexEntry(const QString &code)
    {
        for (QPushButton *button : h->window().findChildren<QPushButton *>(QStringLiteral("indexBtn")))
            if (button->property("indexCode").toString() == code)
                button->click();
    }

private slots:
    void init()
    {
        browsers = std::make_unique<ScopedBrowserBackendFactory>(
            [](QObject *parent) -> BrowserBackend * { return new FakeBrowserBackend(parent); });
        h = std::make_unique<LoginHarness>();
        // Stocks with the digits of two Shanghai indices: 科创50 is
        // SH000688, 中证1000 SH000852.
        StockDbFixture::Row gcky;
        gcky.id = 12;
        gcky.code = QStringLiteral("000688");
        gcky.name = QStringLiteral("国城矿业");
        gcky.price = gcky.preclose = 12.00f;
        StockDbFixture::Row shjx = gcky;
        shjx.id = 13;
        shjx.code = QStringLiteral("000852");
        shjx.name = QStringLiteral("石化机械");
        QVERIFY(StockDbFixture::addRows(h->dbPath, {gcky, shjx}));
        QVERIFY(h->build());
        peer = new FakeLinkPeer(this);
        QVERIFY(peer->listen());
        QVERIFY(connectLink());
    }
    void cleanup()
    {
        h.reset();
        browsers.reset();
        delete peer;
        peer = nullptr;
        resetTrading();
        currentTrade = Trade();
    }

    void onlyAPickedStockOfTheTable_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("box"); // the order box's stock afterwards
        QTest::newRow("wizard: the index 科创50") << "wizard 000688 科创50 上海指数" << "600000";
        QTest::newRow("wizard: the index 中证1000") << "wizard 000852 中证1000 上海指数" << "600000";
        QTest::newRow("detached page's wizard: 科创50") << "detached 000688 科创50 上海指数" << "600000";
        QTest::newRow("control: wizard: the stock 000688") << "wizard 000688 国城矿业 深证A股" << "000688";
        QTest::newRow("drive: 深证成指") << "drive 0399001" << "600000";
        QTest::newRow("drive: 创业板指") << "drive 0399006" << "600000";
        QTest::newRow("drive: 上证指数 999999") << "drive 1999999" << "600000";
        QTest::newRow("drive: a sector index") << "drive 1880005" << "600000";
        QTest::newRow("drive: 北交所") << "drive 2830799" << "600000";
        QTest::newRow("drive: a B share the table lacks") << "drive 0200002" << "600000";
        QTest::newRow("control: drive: 上证指数 1000001") << "drive 1000001" << "600000";
        QTest::newRow("control: drive: the stock 0000001") << "drive 0000001" << "000001";
        QTest::newRow("status bar: 科创50") << "index SH000688" << "600000";
        QTest::newRow("status bar: 上证指数") << "index SH999999" << "600000";
        QTest::newRow("web page: a news link's month") << "navigates https://news.cn/202401/t20240115_6384921.html"
                                                       << "600000";
        QTest::newRow("web page: a quote link") << "navigates https://q.cn/stock_300750.html" << "600000";
        QTest::newRow("web page: a script's Ctrl-click message") << "ctrlclick 宁德时代" << "600000";
        QTest::newRow("web page: a plug-in source with six digits") << "source https://q.cn/300750" << "600000";
    }
    void onlyAPickedStockOfTheTable()
    {
        QFETCH(QString, road);
        QFETCH(QString, box);
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        QVERIFY(w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000")));
        const QStringList part = road.split(QLatin1Char(' '));
        const QString how = part.at(0);
        if (how == QLatin1String("wizard")) {
            navPage()->onKeyWizardSearch(QStringLiteral("个股"), part.at(1), part.at(2), part.at(3));
        } else if (how == QLatin1String("detached")) {
            w.detachPage(QStringLiteral("nav"));
            DetachedPageWindow *window = w.detachedWindow(QStringLiteral("nav"));
            QVERIFY(window);
            window->openKeyWizard(QStringLiteral("0"));
            QVERIFY(window->wizard());
            emit window->wizard()->showSearch(QStringLiteral("个股"), part.at(1), part.at(2), part.at(3));
        } else if (how == QLatin1String("drive")) {
            QVERIFY(w.handleDriveMessage(part.at(1).toLatin1()));
        } else if (how == QLatin1String("index")) {
            clickIndexEntry(part.at(1));
        } else {
            tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
            tradeSettings->setValue(QStringLiteral("Custom/customweb1"), QStringLiteral("https://q.cn/a.html"));
            navPage()->rebuildPlugins();
            FakeBrowserBackend *web = backendOf(navPage()->pluginWindow(0));
            QVERIFY(web);
            if (how == QLatin1String("source")) {
                // The settings page names a new source for window 1.
                tradeSettings->setValue(QStringLiteral("Custom/customweb1"), part.at(1));
                customWeb1Changed = true;
                navPage()->reloadPlugins();
                QCOMPARE(web->navigateCalls().last(), part.at(1));
            } else if (how == QLatin1String("navigates")) {
                web->pageNavigates(part.at(1));
            } else if (how == QLatin1String("ctrlclick")) {
                web->pagePosts(QStringLiteral(R"({"type":"CTRL_CLICK","payload":{"text":"%1","url":""}})").arg(part.at(1)));
            }
        }
        QCOMPARE(currentTrade.code, box);
        QCOMPARE(page->tradeBox->codeLabel->text(), box);

        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        qobject_cast<QAbstractButton *>(grid->itemAtPosition(2, 1)->widget())->click(); // 核卖出
        const QByteArray sale = "ORDER|3|5|" + box.toLatin1() + "|0";
        QVERIFY(QTest::qWaitFor([&] { return peer->received().endsWith(sale); }, 5000));
    }

    // The 今日 board's minute refill keeps the user's stock current without
    // a word: the next Down goes on from it, not from the top.
    void todaysBoardRefillKeepsTheUsersStock_data()
    {
        QTest::addColumn<bool>("refill");
        QTest::newRow("a refill with a new first row") << true;
        QTest::newRow("control: no refill") << false;
    }
    void todaysBoardRefillKeepsTheUsersStock()
    {
        QFETCH(bool, refill);
        MainWindow &w = h->window();
        LimitUpPage *board = w.findChild<MarketPage *>()->limitUpPage;
        const auto row = [](const char *code, const char *name) {
            LimitupRow r;
            r.code = QLatin1String(code);
            r.name = QString::fromUtf8(name);
            return r;
        };
        const auto setToday = [](std::vector<LimitupRow> rows) {
            QMutexLocker lock(&todayLimitupMutex);
            todayLimitupRows = std::move(rows);
        };
        setToday({row("600000", "浦发银行"), row("000001", "平安银行"), row("300750", "宁德时代")});
        board->todayRadio->setChecked(true);
        board->refreshLimitupBoard();
        QTableView *view = board->limitupView;
        view->setCurrentIndex(board->boardModel->index(1, 0)); // the user's pick
        QCOMPARE(currentTrade.code, QStringLiteral("000001"));
        if (refill) {
            setToday({row("688001", "科创金融"), row("600000", "浦发银行"), row("000001", "平安银行"),
                      row("300750", "宁德时代")});
            w.showtable(1);
            QCOMPARE(currentTrade.code, QStringLiteral("000001"));
        }
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(currentTrade.code, QStringLiteral("300750"));
        QVERIFY(QTest::qWaitFor([&] { return peer->received().endsWith("300750"); }, 5000));
        setToday({});
    }
};

KELVANE_TEST(OrderBoxStockTest)

#include "tst_orderboxstock.moc"
