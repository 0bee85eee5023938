#include "testmain.h"

#include "marketwindowtestsupport.h"
#include "wjfchannelfixture.h"

#include "barconversion.h"
#include "clock.h"
#include "debugcapture.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "feedtestsupport.h"
#include "kchartwidget.h"
#include "keywizard.h"
#include "marketdatacenter.h"
#include "realstockdata.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <cmath>

using namespace MarketWindowTest;

using namespace FeedTest;

namespace {

// Has to run before makeWindow() or open(): the tests use it to have a view come up in a period
// other than the day, and a later write would not stand for a saved one.
void setSavedPeriod(const QString &viewId, int period)
{
    chartSettings->setValue(viewSettingsKey(viewId, QStringLiteral("periodId")), period);
}

} // namespace

// One stock in every view, each view in its own period; the key wizard's
// commands on the focused view.
class MarketChartStockTest : public QObject
{
    Q_OBJECT

private slots:
    // The table and the record are in place before any window exists. The record puts 600000 under
    // 浦发银行, the name stockInEveryViewByItsName expects back after passing an empty one.
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
        WjfTest::loadSmallTable();
        setRecord(false, QStringLiteral("600000"), QStringLiteral("浦发银行"), 10, 10);
    }
    void cleanup() { resetEndpoints(); }

    // setStock alone ends the pending first load and shows the window; the test never calls
    // show(). Blanks around the code are dropped, and the empty name is filled in from the stock
    // data.
    void stockInEveryViewByItsName()
    {
        // Only market_3 has a saved period, so the checks below can tell that setStock gives every
        // view the stock but leaves each its own period: 15 minutes there, the day in market_2.
        setSavedPeriod(QStringLiteral("market_3"), PeriodM15);
        auto w = makeWindow();
        QVERIFY(w->isFirstLoadPending());
        w->setStock(QStringLiteral(" 600000 "), QString(), QString());
        QVERIFY(!w->isFirstLoadPending());
        QVERIFY(w->isVisible());
        for (ChartView *v : w->allViews()) {
            QCOMPARE(v->code(), QStringLiteral("600000"));
            QCOMPARE(v->name(), QStringLiteral("浦发银行"));
            QCOMPARE(w->quotes().value(v->viewId()).code, QStringLiteral("600000"));
            // The quote entry already carries the new code but is not valid yet, as no price has
            // come in.
            QVERIFY(!w->quotes().value(v->viewId()).valid);
        }
        QCOMPARE(w->viewOf(QStringLiteral("market_3"))->periodId(), int(PeriodM15));
        QCOMPARE(w->viewOf(QStringLiteral("market_2"))->periodId(), int(PeriodDay));
        // The main view's stock is also saved; firstShow starts from this same code key.
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_main_code")).toString(), QStringLiteral("600000"));
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_main_name")).toString(), QStringLiteral("浦发银行"));
        QCOMPARE(w->currentCode(), QStringLiteral("600000"));
        QCOMPARE(w->currentName(), QStringLiteral("浦发银行"));
    }

    // The same digits give different names depending on the context: 999999 with 上海指数 becomes 上证指数
    // even over the passed name 随便, while without a market the code itself is shown. For an
    // ordinary stock a passed name beats the stored one. A market prefix such as SZ is context
    // enough for an index.
    void names_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("market");
        QTest::addColumn<QString>("shown");
        QTest::newRow("index context takes the index record") << "999999" << "随便" << "上海指数" << "上证指数";
        QTest::newRow("without it a bare code is no index") << "999999" << "" << "" << "999999";
        QTest::newRow("the caller's name wins") << "600000" << "自定" << "" << "自定";
        QTest::newRow("an index by its market code") << "SZ399006" << "" << "" << "创业板指";
    }
    void names()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, market);
        QFETCH(QString, shown);
        auto w = makeWindow();
        w->setStock(code, name, market);
        // Read from market_4 rather than the main view, so the name must have travelled beyond the
        // main view.
        QCOMPARE(w->viewOf(QStringLiteral("market_4"))->name(), shown);
    }

    // Five and seven digits sit on either side of the valid length of six. The full-width row has
    // six characters that QChar::isDigit accepts, so a check by length and isDigit alone would let
    // it through.
    void onlyStockCodesAreTaken_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("blank") << "  ";
        QTest::newRow("five digits") << "60000";
        QTest::newRow("seven digits") << "6000001";
        QTest::newRow("letters") << "abcdef";
        QTest::newRow("a path") << "../x";
        QTest::newRow("full-width digits") << "６０００００";
    }
    void onlyStockCodesAreTaken()
    {
        QFETCH(QString, code);
        auto w = makeWindow();
        w->setStock(code, QStringLiteral("x"), QString());
        // A refused code must leave no trace: the window stays hidden, the first load stays
        // pending for a later valid stock, and the view stays empty.
        QVERIFY(!w->isVisible());
        QVERIFY(w->isFirstLoadPending());
        QVERIFY(w->viewOf(QStringLiteral("market_main"))->code().isEmpty());
        // Asks whether the key exists instead of reading its value, since a saved empty string
        // would look the same as no entry.
        QVERIFY(!chartSettings->contains(QStringLiteral("chat/market_main_code")));
    }

    // "周线图" with market_3 focused moves market_3 alone and keeps it.
    void wizardPeriodOnTheFocusedView()
    {
        auto w = makeWindow();
        w->quadLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        ChartView *three = w->viewOf(QStringLiteral("market_3"));
        // Focus is moved by emitting the view's own signal, which the window listens to, so the
        // test needs no real keyboard focus.
        emit three->focused(QStringLiteral("market_3"), true);
        w->onKeyWizardSearch(QStringLiteral("周线图"), QString(), QString(), QString());
        QCOMPARE(three->periodId(), int(PeriodWeek));
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_3_periodId")).toInt(), int(PeriodWeek));
        // The action list is indexed by the period value itself, so its order has to match the
        // period enum.
        QVERIFY(w->periodActionList().at(PeriodWeek)->isChecked());
        for (const char *id : {"market_main", "market_2", "market_4"})
            QCOMPARE(w->viewOf(QLatin1String(id))->periodId(), int(PeriodDay));

        // The tool bar's period buttons act on it too; another view's focus
        // shows that view's period.
        w->periodActionList().at(PeriodM30)->trigger();
        // The button acts on market_3 because the focus set above still holds; setting a period
        // does not move the focus.
        QCOMPARE(three->periodId(), int(PeriodM30));
        emit w->viewOf(QStringLiteral("market_2"))->focused(QStringLiteral("market_2"), true);
        QVERIFY(w->periodActionList().at(PeriodDay)->isChecked());
        // A period outside the known ones is ignored, and the focused view, now market_2, keeps
        // the day.
        w->setFocusedPeriod(12); // no such period
        QCOMPARE(w->viewOf(QStringLiteral("market_2"))->periodId(), int(PeriodDay));
    }

    // Goes through the kinds of choice the wizard can hand over: a stock, which changes the
    // current code, and a period command, which comes with empty stock fields and changes the
    // focused view. Both close the wizard.
    void wizardChoices()
    {
        auto w = makeWindow();
        w->show();
        w->openKeyWizard(QStringLiteral("6"));
        QVERIFY(w->wizard()->isVisible());
        w->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("000001"), QStringLiteral("平安银行"),
                             QStringLiteral("深证A股"));
        QVERIFY(!w->wizard()->isVisible());
        QCOMPARE(w->currentCode(), QStringLiteral("000001"));
        w->openKeyWizard(QStringLiteral("5"));
        w->onKeyWizardSearch(QStringLiteral("5分钟"), QString(), QString(), QString());
        QVERIFY(!w->wizard()->isVisible());
        QCOMPARE(w->focusedView()->periodId(), int(PeriodM5));
        // Neither command touches the period. The one check after both is enough, because a change
        // by either would leave something other than 5 minutes.
        w->onKeyWizardSearch(QStringLiteral("最新"), QString(), QString(), QString());
        w->onKeyWizardSearch(QStringLiteral("未知命令"), QString(), QString(), QString());
        QCOMPARE(w->focusedView()->periodId(), int(PeriodM5));
    }

    // A saved stock comes back at the first show, unless one came before.
    void firstShow()
    {
        // Written before the window is built, because the views take the saved code at
        // construction: market_2 already has 600000 below although nothing has been shown yet.
        chartSettings->setValue(QStringLiteral("chat/market_main_code"), QStringLiteral("600000"));
        {
            // The inner scope destroys this window before the setting changes, so the second
            // window starts from the new value alone. A stock set before the first show replaces
            // the saved one and settles the first load.
            auto w = makeWindow();
            QCOMPARE(w->viewOf(QStringLiteral("market_2"))->code(), QStringLiteral("600000"));
            w->setStock(QStringLiteral("000001"), QString(), QString());
            QVERIFY(!w->isFirstLoadPending());
            QCOMPARE(w->currentCode(), QStringLiteral("000001"));
        }
        // A saved value is checked like a typed one: a path is not taken as a code. The first show
        // still ends the pending state, with the view left empty.
        chartSettings->setValue(QStringLiteral("chat/market_main_code"), QStringLiteral("../etc"));
        auto w = makeWindow();
        QVERIFY(w->viewOf(QStringLiteral("market_main"))->code().isEmpty());
        w->show();
        QVERIFY(!w->isFirstLoadPending());
    }
};

// The K-line gateway path against a gateway on 127.0.0.1.
class MarketChartGatewayTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeKlineGateway> gw;
    // The views' own bar server: it knows none of the stocks, so the views
    // show what the gateway sends.
    std::unique_ptr<FakeBarServer> barServer;
    // Declared after both servers, so it is destroyed before them, the same order cleanup follows.
    std::unique_ptr<MarketChartWindow> w;

    // Builds the window on the endpoints from init and returns with an empty message list, so a
    // following waitForOps sees only what the test itself causes. Saved periods must be set before
    // this call.
    void open()
    {
        w = makeWindow();
        // Keeps the wait short for the tests that drop the connection.
        w->gatewayClient()->setReconnectInterval(50);
        QTRY_VERIFY(w->gatewayClient()->isConnected());
        // Leaves time for messages sent on connecting to arrive; cleared too early, they would
        // turn up in the test's own list.
        QTest::qWait(20);
        gw->clearMessages();
    }
    // Compares the whole list of messages since the last clearMessages(), in order. It first waits
    // for as many as expected, then a little longer, so a surplus message fails the test as well:
    // with two expected, a third one arriving within that pause makes the result false. Without a
    // clear in between, the expected list has to repeat the earlier messages.
    bool waitForOps(const QStringList &expected)
    {
        if (!gw->waitForMessages(expected.size(), 10000))
            qWarning() << "got" << opsOf(gw->messages());
        QTest::qWait(50); // nothing more comes
        const QStringList got = opsOf(gw->messages());
        if (got != expected)
            qWarning() << "got" << got;
        return got == expected;
    }

private slots:
    // Everything the window reads at construction is set here: the switch that selects the gateway
    // instead of 网际风, the bar server's address and the gateway's port. Both ports are read only
    // after listen(), when they are known. The data center is reset so no state of an earlier test
    // reaches this one.
    void init()
    {
        clearWindowSettings();
        WjfTest::loadSmallTable();
        wjfRealtimeEnabled = false;
        MarketDataCenter::resetInstance();
        barServer = std::make_unique<FakeBarServer>();
        QVERIFY(barServer->listen());
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), barServer->port());
        gw = std::make_unique<FakeKlineGateway>();
        QVERIFY(gw->listen());
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = gw->port();
        const QDate monday(2024, 3, 4);
        for (const char *code : {"600000", "000001"}) {
            // A leading 6 means Shanghai, anything else here Shenzhen, which gives the keys
            // sh|600000|1d and sz|000001|1d.
            const QString market = QLatin1String(code).startsWith(QLatin1Char('6')) ? "sh" : "sz";
            gw->setHistory(market, QLatin1String(code), QStringLiteral("1d"),
                           gatewayDays(market, QLatin1String(code), monday, 10));
        }
        // One bar is enough: the tests that switch to 15 minutes look at the messages, not at the
        // bars.
        gw->setHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("15m"),
                       QJsonArray{FakeKlineGateway::bar(QStringLiteral("sh"), QStringLiteral("600000"),
                                                        QStringLiteral("15m"), msAt(monday, 9, 30), 9, 9, 9, 9)});
    }
    // The window goes first, while the servers it is connected to still exist; the endpoints are
    // restored once nothing uses them.
    void cleanup()
    {
        w.reset();
        gw.reset();
        MarketDataCenter::resetInstance();
        barServer.reset();
        resetEndpoints();
    }

    // Two views on one key: one request, one answer for both, one
    // subscription; the key stays while a view still shows it.
    void viewsShareAKey()
    {
        open();
        w->dualLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        QVERIFY(waitForOps({"get sh|600000|1d", "sub sh|600000|1d"}));
        // Both views hang on the one key; it is dropped at the gateway only when this set runs
        // empty.
        QCOMPARE(w->gatewayKeys().value(QStringLiteral("sh|600000|1d")).size(), 2);
        QTRY_COMPARE(w->viewOf(QStringLiteral("market_main"))->barCount(), 10);
        QTRY_COMPARE(w->viewOf(QStringLiteral("market_2"))->barCount(), 10);

        // The main view goes to 15 minutes: the day key stays for market_2.
        gw->clearMessages();
        // No unsub is expected here, since market_2 still shows days; an early one would cut off
        // its live bars.
        w->setFocusedPeriod(PeriodM15);
        QVERIFY(waitForOps({"get sh|600000|15m", "sub sh|600000|15m"}));
        // market_2 too: the day key's last view has left.
        gw->clearMessages();
        emit w->viewOf(QStringLiteral("market_2"))->focused(QStringLiteral("market_2"), true);
        w->setFocusedPeriod(PeriodM15);
        // The order counts: the abandoned key is given up before the new one is asked for. The 15
        // minute key is requested and subscribed again although the main view already has it, so
        // the newcomer gets its history too.
        QVERIFY(waitForOps({"unsub sh|600000|1d", "get sh|600000|15m", "sub sh|600000|15m"}));

        // Closing the window leaves the gateway.
        gw->clearMessages();
        // Two views share the key, yet a single unsub is expected, as subscriptions are counted by
        // key and not by view.
        w->close();
        QVERIFY(waitForOps({"unsub sh|600000|15m"}));
    }

    // Week views ask for days and show weeks; the layout decides which
    // views are fed.
    void weekViewShowsWeeks()
    {
        setSavedPeriod(QStringLiteral("market_main"), PeriodWeek);
        open();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        // The key says 1d although the view shows weeks: the gateway is asked for days and the
        // window does the folding.
        QVERIFY(waitForOps({"get sh|600000|1d", "sub sh|600000|1d"}));
        // Ten day bars from Monday 4 March fall into two calendar weeks, hence two week bars.
        QTRY_COMPARE(w->viewOf(QStringLiteral("market_main"))->barCount(), 2);
        QCOMPARE(w->viewOf(QStringLiteral("market_2"))->barCount(), 0); // not shown in layout 1

        // A live day bar of this week moves the week bar, not a second one.
        const QDate friday(2024, 3, 15);
        gw->pushBar(FakeKlineGateway::bar(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                                          msAt(friday, 0, 0), 12, 15, 11, 14.5, 500, 5000));
        // Waits for the new close before looking at the count. The count was 2 already, so
        // checking it first would pass before the pushed bar had arrived.
        QTRY_COMPARE(w->viewOf(QStringLiteral("market_main"))->barsForAdjustType().last().close, 14.5f);
        QCOMPARE(w->viewOf(QStringLiteral("market_main"))->barCount(), 2);
    }

    // A reconnect asks again for every shown view.
    void reconnectAsksAgain()
    {
        // With market_4 on 15 minutes and the other three views on days, four views make two keys,
        // so two subscriptions are awaited before the connection is cut.
        open();
        w->quadLayout()->trigger();
        emit w->viewOf(QStringLiteral("market_4"))->focused(QStringLiteral("market_4"), true);
        w->setFocusedPeriod(PeriodM15);
        w->setStock(QStringLiteral("600000"), QString(), QString());
        QTRY_COMPARE(gw->messagesWithOp(QStringLiteral("sub")).size(), 2);
        gw->clearMessages();
        gw->dropClients();
        // The loss has to be seen first; otherwise the wait for a connection could be met by the
        // old one.
        QTRY_VERIFY(!w->gatewayClient()->isConnected());
        QTRY_VERIFY(w->gatewayClient()->isConnected());
        // At least two rather than exactly two: a key may be asked for more than once. Repeats are
        // then removed and the rest sorted, as neither number nor order matters here, only that
        // both keys come back.
        QTRY_COMPARE(gw->messagesWithOp(QStringLiteral("get")).size() >= 2, true);
        QStringList gets = opsOf(gw->messagesWithOp(QStringLiteral("get")));
        gets.removeDuplicates();
        gets.sort();
        QCOMPARE(gets, (QStringList{"get sh|600000|15m", "get sh|600000|1d"}));
    }

    // Late answers and bars for keys no view shows any more change nothing.
    void lateAnswersAreDropped()
    {
        open();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        QVERIFY(waitForOps({"get sh|600000|1d", "sub sh|600000|1d"}));
        QTRY_COMPARE(w->viewOf(QStringLiteral("market_main"))->barCount(), 10);
        // With the answer for 000001 held back its view stays empty, so a bar found there later
        // could only be one of the late ones.
        gw->setHoldHistory(true);
        w->setStock(QStringLiteral("000001"), QString(), QString());
        // The first two entries are from the earlier stock, as the list was not cleared. It ends
        // on the get for 000001 without a sub: the subscription follows only once the history has
        // come.
        QVERIFY(waitForOps({"get sh|600000|1d", "sub sh|600000|1d", "unsub sh|600000|1d", "get sz|000001|1d"}));
        gw->clearMessages();

        const QDate friday(2024, 3, 15);
        KlineGatewayClient::WsBar late;
        late.market = QStringLiteral("sh");
        late.code = QStringLiteral("600000");
        late.period = QStringLiteral("1d");
        late.barStart = msAt(friday, 0, 0);
        late.open = late.high = late.low = late.close = 50;
        // Emitted on the client directly, as if an answer and a live bar had still been under way
        // when the key was given up. Both name a key that is no longer bound to a view.
        emit w->gatewayClient()->historyReady(QStringLiteral("sh|600000|1d"), {late});
        emit w->gatewayClient()->klineDelta(QStringLiteral("sh|600000|1d"), late);
        QTest::qWait(50);
        QVERIFY(gw->messages().isEmpty()); // no subscription for it
        QCOMPARE(w->viewOf(QStringLiteral("market_main"))->code(), QStringLiteral("000001"));
        QVERIFY(w->viewOf(QStringLiteral("market_main"))->barsForAdjustType().isEmpty());

        // Has to exist before the signal is emitted, or the message would be written unseen.
        DebugCapture capture;
        emit w->gatewayClient()->gatewayError(QStringLiteral("bad frame"));
        QVERIFY(capture.contains(QStringLiteral("[MarketGateway] bad frame")));
    }

    // 000001 is 上证指数 and 平安银行 (the index on the gateway as sh|999999).
    // Going from one to the other holds nothing of the old one's bars, and
    // the chart ends on the new one's own bars; so does going to the stock
    // from another one.
    void indexAndStockWithTheSameDigits_data()
    {
        // toBase is the first close of the target's own bars, the number that tells the
        // instruments apart, since code and dates can be the same. The market text 指数 is what
        // marks 000001 as the index.
        QTest::addColumn<QString>("fromCode");
        QTest::addColumn<QString>("fromName");
        QTest::addColumn<QString>("fromMarket");
        QTest::addColumn<QString>("toName");
        QTest::addColumn<QString>("toMarket");
        QTest::addColumn<float>("toBase");
        QTest::newRow("index to the stock") << "000001" << "上证指数" << "指数" << "平安银行" << "" << 14.0f;
        QTest::newRow("stock to the index") << "000001" << "平安银行" << "" << "上证指数" << "指数" << 3000.0f;
        QTest::newRow("another stock to the stock") << "600000" << "浦发银行" << "" << "平安银行" << "" << 14.0f;
    }
    void indexAndStockWithTheSameDigits()
    {
        QFETCH(QString, fromCode);
        QFETCH(QString, fromName);
        QFETCH(QString, fromMarket);
        QFETCH(QString, toName);
        QFETCH(QString, toMarket);
        QFETCH(float, toBase);
        // Ten days of each, the same days, at the instrument's own prices.
        const QDate monday(2024, 3, 4);
        // Builds ten weekday bars, 4 to 15 March, with closes rising by 0.1 from the base: 14.0 to
        // 14.9 for the stock, 3000.0 to 3000.9 for the index. Weekends are skipped without
        // counting. As the days are the same for both, bars left over from the other instrument
        // would not show in the count, only in the prices.
        const auto priced = [&monday](const QString &market, const QString &code, double base) {
            QJsonArray bars;
            int i = 0;
            for (QDate d = monday; bars.size() < 10; d = d.addDays(1)) {
                if (d.dayOfWeek() > 5)
                    continue;
                const double c = base + 0.1 * i++;
                bars.append(FakeKlineGateway::bar(market, code, QStringLiteral("1d"), msAt(d, 0, 0), c, c + 1, c - 1,
                                                  c, 1000, 10000, true));
            }
            return bars;
        };
        gw->setHistory(QStringLiteral("sh"), QStringLiteral("999999"), QStringLiteral("1d"),
                       priced(QStringLiteral("sh"), QStringLiteral("999999"), 3000));
        gw->setHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("1d"),
                       priced(QStringLiteral("sz"), QStringLiteral("000001"), 14));
        open();
        ChartView *v = w->viewOf(QStringLiteral("market_main"));
        w->setStock(fromCode, fromName, fromMarket);
        QTRY_COMPARE(v->barCount(), 10);
        // Makes sure the starting bars are far from the target's, whose last close is 0.9 above
        // toBase. Without this distance the later check could pass on old bars.
        QVERIFY(std::fabs(v->barsForAdjustType().last().close - toBase) > 2);

        w->setStock(QStringLiteral("000001"), toName, toMarket);
        QCOMPARE(v->name(), toName);
        QCOMPARE(v->isIndexView(), toMarket == QStringLiteral("指数"));
        // Checked right after setStock, before waiting for an answer: the old bars have to go at
        // the switch itself, not when new ones replace them.
        QVERIFY(v->barsForAdjustType().isEmpty()); // nothing of the old bars to merge into
        // The emptiness test comes first because last() needs a bar. The margin of 0.01 absorbs
        // float rounding, for instance at 3000.9, and is still far below the 0.1 step between
        // bars.
        QTRY_VERIFY(!v->barsForAdjustType().isEmpty()
                    && std::fabs(v->barsForAdjustType().last().close - (toBase + 0.9f)) < 0.01f);
        QCOMPARE(v->barCount(), 10);
        // Looks at what the chart widget draws, not only at the view's list: a single foreign bar
        // would fall outside the range from toBase up to toBase + 1.
        for (const ChartShow::KLineData &bar : v->chartWidget()->shownBarList())
            QVERIFY2(bar.close >= toBase && bar.close < toBase + 1, qPrintable(bar.date));
    }

    // With KELVANE_SHOTS naming a folder and a display (Xvfb): the window at
    // the screen's size on 平安银行 after 上证指数, for a person to look at.
    void shotOfTheStockAfterTheIndex()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("pictures only with KELVANE_SHOTS and a display");
        // 200 days of a wave: the index near 3000, the stock near 11.
        const auto wave = [](const QString &market, const QString &code, double level, double swing) {
            QJsonArray bars;
            int i = 0;
            for (QDate d(2023, 3, 1); bars.size() < 200; d = d.addDays(1)) {
                if (d.dayOfWeek() > 5)
                    continue;
                // Each bar opens where the one before closed, as both use the same sine step. The
                // index swings between 2850 and 3150, the stock between 9.5 and 12.5.
                const double o = level + swing * std::sin(i / 9.0);
                const double c = level + swing * std::sin((i + 1) / 9.0);
                bars.append(FakeKlineGateway::bar(market, code, QStringLiteral("1d"), msAt(d, 0, 0), o,
                                                  std::max(o, c) + swing / 20, std::min(o, c) - swing / 20, c,
                                                  1000 + 10 * (i % 17), 10000, true));
                ++i;
            }
            return bars;
        };
        gw->setHistory(QStringLiteral("sh"), QStringLiteral("999999"), QStringLiteral("1d"),
                       wave(QStringLiteral("sh"), QStringLiteral("999999"), 3000, 150));
        gw->setHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("1d"),
                       wave(QStringLiteral("sz"), QStringLiteral("000001"), 11, 1.5));
        open();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        w->setGeometry(QRect(QPoint(0, 0), screen));
        w->quadLayout()->trigger();
        ChartView *v = w->viewOf(QStringLiteral("market_main"));
        w->setStock(QStringLiteral("000001"), QStringLiteral("上证指数"), QStringLiteral("指数"));
        QTRY_COMPARE(v->barCount(), 200);
        w->setStock(QStringLiteral("000001"), QStringLiteral("平安银行"), QString());
        // Both instruments have 200 bars, so the count alone could be met by the index. A close
        // under 20 can only be the stock's.
        QTRY_VERIFY(v->barCount() == 200 && v->barsForAdjustType().last().close < 20);
        QTest::qWait(300); // the picture only
        // Saving a pixmap does not create folders, so the folder has to be there first.
        QDir().mkpath(dir);
        w->grab().save(
            QDir(dir).filePath(QStringLiteral("market-stock-after-index-%1x%2.png").arg(screen.width()).arg(screen.height())));
    }
};

// The 网际风 path with the stand-in library as Stock.dll.
class MarketChartWjfTest : public QObject
{
    Q_OBJECT

    WjfChannelFixture channel;
    std::unique_ptr<MarketChartWindow> w;

    // The monotonic clock at 10:00; the library's five seconds run on it.
    static constexpr qint64 m0 = 5000000;
    // Starting on a Monday makes every five bars one full week: days(10) gives 2 week bars,
    // days(200) gives 40.
    static KLineList days(int n) { return dayBars(n, QDate(2022, 2, 28)); } // from a Monday

private slots:
    // The switch is on before a window is built, and both clocks are pinned before the channel
    // starts, so its timing does not depend on when the test runs.
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
        wjfRealtimeEnabled = true;
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        Clock::pinMonotonic(m0);
        QVERIFY(channel.start());
    }
    // The window is dropped while the channel still runs. The switch and both clock pins are
    // global, so they are reset here to keep 10:00 out of the next test.
    void cleanup()
    {
        w.reset();
        channel.stop();
        wjfRealtimeEnabled = false;
        resetEndpoints();
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
    }

    // A day and a week view of one stock: one request, sized for the week.
    void oneRequestForDaysAndWeeks()
    {
        setSavedPeriod(QStringLiteral("market_2"), PeriodWeek);
        w = makeWindow();
        w->dualLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        // The day view alone would ask for 420 bars, as loadMoreOnceAtATime shows. The week view
        // needs five days for each of its bars, so the shared request is for 5 × 420 = 2100.
        QCOMPARE(channel.chartRequests(),
                 QStringList{WjfChannelFixture::request(QStringLiteral("日线"), QStringLiteral("SH600000"), 2100)});
        QCOMPARE(w->wjfKeys().value(QStringLiteral("SH600000|1d")).size(), 2);

        // The answer is emitted by hand in place of the library's. Both views take it from the one
        // signal, each in its own period: 10 days for one, 2 weeks for the other.
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, days(10));
        QCOMPARE(w->viewOf(QStringLiteral("market_main"))->barCount(), 10);
        QCOMPARE(w->viewOf(QStringLiteral("market_2"))->barCount(), 2);
        QCOMPARE(w->states().value(QStringLiteral("market_2")).period, QStringLiteral("1w"));
        // Counts the source bars of the answer, not what the view draws.
        QCOMPARE(w->states().value(QStringLiteral("market_main")).largestAnswer, 10);
    }

    // Scrolled to its left edge, a day view of 420 source bars asks for
    // 840; a second scroll before the answer asks nothing.
    void loadMoreOnceAtATime()
    {
        w = makeWindow();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        const KLineList history = days(420);
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, history);
        ChartView *main = w->viewOf(QStringLiteral("market_main"));
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 10)));
        // Moves on by ten seconds, past the library's five, before the scroll, so the second
        // request is not held up by the first.
        Clock::pinMonotonic(m0 + 10000);
        // The first signal marks the view as waiting and the second finds that mark, so the
        // request list ends with a single 840, twice the 420 already there.
        emit main->wjfLoadMoreRequested(main->viewId());
        emit main->wjfLoadMoreRequested(main->viewId());
        const QString day = QStringLiteral("日线");
        QCOMPARE(channel.chartRequests(), (QStringList{WjfChannelFixture::request(day, QStringLiteral("SH600000"), 420),
                                                        WjfChannelFixture::request(day, QStringLiteral("SH600000"), 840)}));
        QVERIFY(w->states().value(QStringLiteral("market_main")).loadMorePending);
        // With the switch off nothing is asked.
        wjfRealtimeEnabled = false;
        emit main->wjfLoadMoreRequested(main->viewId());
        wjfRealtimeEnabled = true;
    }

    // The day view asking again shares its answer with the week view of the
    // same stock: the week view keeps the older weeks it had loaded more.
    void sharedAnswerKeepsWhatAViewLoaded()
    {
        setSavedPeriod(QStringLiteral("market_2"), PeriodWeek);
        w = makeWindow();
        w->dualLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        const KLineList all = days(200);
        // The last 60 of the 200 days, or 12 weeks. The cut at 140 is a multiple of five, so it
        // begins on a Monday and splits no week.
        const KLineList recent = all.mid(140);
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, recent);
        ChartView *week = w->viewOf(QStringLiteral("market_2"));
        emit week->wjfLoadMoreRequested(week->viewId());
        QVERIFY(w->states().value(QStringLiteral("market_2")).loadMorePending);
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, all);
        const int weeks = w->states().value(QStringLiteral("market_2")).bars.size();
        QCOMPARE(weeks, 40);

        // The shorter answer comes again with no wider request pending. Taken as a plain
        // replacement it would cut the week view from 40 bars to 12; both the state and the chart
        // must stay at 40.
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, recent);
        QCOMPARE(w->states().value(QStringLiteral("market_2")).bars.size(), weeks);
        QCOMPARE(week->barCount(), weeks);
    }

    // One quote reaches every view of its stock, each in its period; a view
    // without an answer yet ignores it; a replay stays where it is.
    void quotesFoldIntoEveryView()
    {
        setSavedPeriod(QStringLiteral("market_2"), PeriodM5);
        w = makeWindow();
        w->dualLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        ChartView *main = w->viewOf(QStringLiteral("market_main"));
        ChartView *two = w->viewOf(QStringLiteral("market_2"));
        const qint64 at1001 = QDateTime(QDate(2024, 3, 15), QTime(10, 1, 20)).toSecsSinceEpoch();

        // No answer yet: nothing to fold into.
        emit realStockData->chartQuoteUpdated(QStringLiteral("SH600000"), false, at1001, 0, 0, 0, 10.2, 5000, 50000);
        // A quote before the first answer does not even create a state, so a view never starts
        // from one lone quote.
        QVERIFY(w->states().isEmpty());
        QCOMPARE(main->barCount(), 0);

        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, days(30));
        const QDate today(2024, 3, 15);
        KLineList fives;
        // Ends are minutes of the day: 575 is 09:35 and 600 is 10:00, which makes six bars, the
        // last one closing just before the quote's 10:01:20.
        for (int end = 575; end <= 600; end += 5)
            fives.append(fiveMinuteBar(today, end, 10));
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("5m"), false, fives);
        QCOMPARE(two->barCount(), 6);

        QCOMPARE(main->barCount(), 30);
        // Stepping back puts the main chart into a replay. Its limit is noted before the quote so
        // it can be compared afterwards.
        main->stepBars(-3);
        QVERIFY(main->chartWidget()->isLimited());
        const int limit = main->chartWidget()->limitIndex();

        // The symbol comes with blanks and in lower case and must still find SH600000. The quote
        // for SZ000001 after it must change nothing; its price of 99 would stand out in the last
        // close.
        emit realStockData->chartQuoteUpdated(QStringLiteral(" sh600000 "), false, at1001, 0, 0, 0, 10.2, 5000,
                                              50000);
        emit realStockData->chartQuoteUpdated(QStringLiteral("SZ000001"), false, at1001, 0, 0, 0, 99, 1, 1);
        // 10:01:20 lies past the bar ending at 10:00, so a seventh bar opens, labelled by its end,
        // 10:05.
        QCOMPARE(two->barCount(), 7);
        QCOMPARE(two->barsForAdjustType().last().time, QStringLiteral("10:05"));
        QCOMPARE(two->barsForAdjustType().last().close, 10.2f);
        // The history ends in 2022, so the quote starts a new day bar. That bar is appended behind
        // the replay, whose limit stays put.
        QCOMPARE(main->barsForAdjustType().last().date, QStringLiteral("2024-03-15"));
        QCOMPARE(main->barsForAdjustType().last().close, 10.2f);
        QVERIFY(main->chartWidget()->isLimited());
        QCOMPARE(main->chartWidget()->limitIndex(), limit);
    }

    // Answers no view waits for, and empty ones.
    void answersNotWaitedFor()
    {
        w = makeWindow();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        // The first answer is for another stock, the second for the right stock in a period no
        // view shows. Both parts of the key have to match before a state is made.
        emit realStockData->chartHistoryReady(QStringLiteral("SZ000001"), QStringLiteral("1d"), false, days(5));
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("5m"), false, days(5));
        QVERIFY(w->states().isEmpty());
        // This key is awaited, but an empty answer leaves no state either, so the view still
        // counts as unanswered.
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, KLineList());
        QVERIFY(w->states().isEmpty());
        // Back on the gateway, the bindings go.
        wjfRealtimeEnabled = false;
        // Changing the switch alone does not rebind anything; this call acts on it. The bindings
        // are kept in both directions, key to views and view to key, and have to be emptied
        // together.
        w->applyRealtimeSource();
        QVERIFY(w->wjfKeys().isEmpty());
        QVERIFY(w->wjfKeyOfViews().isEmpty());
    }
};

// The classes carry Q_OBJECT inside a .cpp, so the moc output is included at the very end, where
// their definitions are already known.
KELVANE_TEST(MarketChartStockTest)
KELVANE_TEST(MarketChartGatewayTest)
KELVANE_TEST(MarketChartWjfTest)

#include "tst_marketchartfeed.moc"
