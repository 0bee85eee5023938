#include "testmain.h"

#include "browserbackendfactory.h"
#include "clock.h"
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
// table lacks leave the box as it was. The user's pick in 通达信 reaches it
// even while a code the program sent awaits its echo.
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
    // Plug-in window 1 of the navigation page showing a web page.
    FakeBrowserBackend *pluginPage()
    {
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
        tradeSettings->setValue(QStringLiteral("Custom/customweb1"), QStringLiteral("https://q.cn/a.html"));
        navPage()->rebuildPlugins();
        return backendOf(navPage()->pluginWindow(0));
    }
    // The user's Ctrl-click on text in the page, and the page's report of it.
    static void ctrlClick(FakeBrowserBackend *web, const QString &text)
    {
        QTest::mouseClick(web->widget(), Qt::LeftButton, Qt::ControlModifier);
        web->pagePosts(QStringLiteral(R"({"type":"CTRL_CLICK","payload":{"text":"%1","url":""}})").arg(text));
    }
    // The order box shows box, and 核卖出 sells it.
    void sellAllSells(const QString &box)
    {
        TradePage *page = h->window().findChild<TradePage *>();
        QCOMPARE(currentTrade.code, box);
        QCOMPARE(page->tradeBox->codeLabel->text(), box);
        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        qobject_cast<QAbstractButton *>(grid->itemAtPosition(2, 1)->widget())->click(); // 核卖出
        const QByteArray sale = "ORDER|3|5|" + box.toLatin1() + "|0";
        QVERIFY(QTest::qWaitFor([&] { return peer->received().endsWith(sale); }, 5000));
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
            FakeBrowserBackend *web = pluginPage();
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
                ctrlClick(web, part.at(1));
            }
        }
        sellAllSells(box);
    }

    // The echo guard: a code the program sends to 通达信 comes back through
    // the drive message, and that echo (the same code, once, within its
    // second) is not a new choice. Any other code 通达信 sends meanwhile is
    // the user's next pick: it becomes the order box's stock, and 核卖出
    // sells it.
    void onlyTheEchoIsDropped_data()
    {
        QTest::addColumn<QString>("page");      // what a web page sends to 通达信 first; empty: nothing
        QTest::addColumn<QStringList>("drive"); // then the drive messages from 通达信, 300 ms apart
        QTest::addColumn<QString>("box");       // the order box's stock, which 核卖出 sells
        QTest::newRow("a Ctrl-click on 300750, the user's pick of 000001")
            << "ctrlclick 宁德时代" << QStringList{"0000001"} << "000001";
        QTest::newRow("a quote link's address, the user's pick of 000001")
            << "navigates https://q.cn/stock_300750.html" << QStringList{"0000001"} << "000001";
        QTest::newRow("six digits naming no stock, the user's pick of 000001")
            << "navigates https://q.cn/stock_123456.html" << QStringList{"0000001"} << "000001";
        QTest::newRow("its echo, then the user's pick of 300750 itself")
            << "ctrlclick 宁德时代" << QStringList{"0300750", "0300750"} << "300750";
        QTest::newRow("control: no page code, the user's pick of 000001") << "" << QStringList{"0000001"}
                                                                          << "000001";
        QTest::newRow("control: the echo of the page's own 300750") << "ctrlclick 宁德时代" << QStringList{"0300750"}
                                                                    << "600000";
        QTest::newRow("control: the echo with the market's letters") << "ctrlclick 宁德时代"
                                                                     << QStringList{"SZ300750|1"} << "600000";
    }
    void onlyTheEchoIsDropped()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, drive);
        QFETCH(QString, box);
        MainWindow &w = h->window();
        FakeBrowserBackend *web = pluginPage();
        QVERIFY(web);
        QVERIFY(w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000")));
        // The echo guard of what was sent before is over.
        Clock::pinMonotonic(7000000);
        QMetaObject::invokeMethod(&w, "checkclick");
        const int before = peer->received().size();
        if (page.startsWith(QLatin1String("ctrlclick")))
            ctrlClick(web, page.section(QLatin1Char(' '), 1));
        else if (!page.isEmpty())
            web->pageNavigates(page.section(QLatin1Char(' '), 1));
        if (!page.isEmpty()) {
            // The page's code reached the link, and the box stayed.
            QVERIFY(QTest::qWaitFor([&] { return peer->received().size() > before; }, 5000));
            QCOMPARE(currentTrade.code, QStringLiteral("600000"));
        }
        for (const QString &message : drive) {
            Clock::pinMonotonic(Clock::monotonicMs() + 300);
            QVERIFY(w.handleDriveMessage(message.toLatin1()));
        }
        sellAllSells(box);
    }

    // A page that posts six digits every 0.9 s keeps its own code guarded,
    // and nothing else: the user's pick goes through while it runs.
    void aPagePostingOnKeepsNoOtherCodeOut()
    {
        MainWindow &w = h->window();
        FakeBrowserBackend *web = pluginPage();
        QVERIFY(web);
        QVERIFY(w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000")));
        for (int i = 0; i < 5; ++i) {
            Clock::pinMonotonic(7000000 + 900 * i);
            web->pageNavigates(QStringLiteral("https://q.cn/stock_123456.html?n=%1").arg(i));
            QVERIFY(w.isCodeEchoGuarded());
        }
        QVERIFY(w.handleDriveMessage("0000001"));
        sellAllSells(QStringLiteral("000001"));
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
