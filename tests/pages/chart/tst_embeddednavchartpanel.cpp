/*
 * Runs the embedded chart panel against a fake K-line gateway and a fake bar server on the local
 * host. The init() slot points the global endpoints at them before a panel exists, and started()
 * then builds a Host and waits for the gateway link and the first stock. The tests drive the panel
 * with setStock, onKeyWizardSearch, setActive and key presses, and read the outcome from the view,
 * the stored settings and the messages the gateway received. Settings and endpoints are global, so
 * init() and cleanup() reset them around each test.
 */
#include "testmain.h"

#include "chartpagefeed.h"
#include "chartpagetoolbar.h"
#include "chartstockheader.h"
#include "chartview.h"
#include "embeddednavchartpanel.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "globals.h"
#include "klinegatewayclient.h"
#include "marketdatacenter.h"
#include "serverendpoints.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QReadLocker>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The settings group handed to the panel. The tests read and write the same group, and removing it
// gives a panel with nothing remembered.
const QString prefix = QStringLiteral("Market/embedded_nav");

// Full settings path of one value: key("code") is "Market/embedded_nav/code".
QString key(const char *name)
{
    return prefix + QLatin1Char('/') + QLatin1String(name);
}

// n gateway day bars of a stock on the weekdays from 2024-01-02 on.
QJsonArray dayBars(const QString &market, const QString &code, int n)
{
    QJsonArray bars;
    QDate d(2024, 1, 2);
    // The date moves on in each round but i only on weekdays, so n counts bars, not calendar days.
    // Five bars fall on January 2, 3, 4, 5 and 8.
    for (int i = 0; bars.size() < n; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        // Each bar closes 0.01 above the one before, with no jump over a weekend: the fifth bar
        // closes at 10.04.
        const double c = 10 + 0.01 * i++;
        bars.append(FakeKlineGateway::bar(market, code, QStringLiteral("1d"),
                                          QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch(), c, c + 0.5, c - 0.5, c,
                                          1000, 10000, true));
    }
    return bars;
}

// The panel in a window of its own, as the market page holds it.
struct Host
{
    // The window owns the panel as its parent, so resetting the Host destroys both, and the panel
    // pointer is good just as long as the window. The size is set before the layout is filled.
    Host() : window(new QWidget)
    {
        window->resize(1000, 700);
        auto *layout = new QVBoxLayout(window.get());
        panel = new EmbeddedNavChartPanel(prefix, window.get());
        layout->addWidget(panel);
    }
    std::unique_ptr<QWidget> window;
    EmbeddedNavChartPanel *panel = nullptr;
};

} // namespace

// The market page's embedded chart panel against a real K-line gateway peer
// and bar server: the stock it starts with and remembers, the key wizard's
// choices, its key filter, and its feed while active and inactive.
class EmbeddedNavChartPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeKlineGateway> gw;
    // Both servers are made anew for each test, so recorded messages and prepared histories do not
    // carry over.
    std::unique_ptr<FakeBarServer> bars;

    // A panel whose first load has run (null when it never did).
    std::unique_ptr<Host> started()
    {
        // Waits in two steps, up to 10 s for the gateway link and then up to 5 s for a current
        // code. It returns null on a timeout because QVERIFY cannot be used in a function that
        // returns a value; callers check the pointer first.
        auto host = std::make_unique<Host>();
        EmbeddedNavChartPanel *panel = host->panel;
        if (!QTest::qWaitFor([panel] { return panel->feed()->gatewayClient()->isConnected(); }, 10000)
            || !QTest::qWaitFor([panel] { return !panel->currentCode().isEmpty(); }, 5000))
            return nullptr;
        return host;
    }
    // Lists the history requests for one code as market plus period, such as "sh1d", in the order
    // received. Comparing with a list of one entry therefore also shows that nothing was asked
    // twice.
    QStringList getsFor(const QString &code)
    {
        QStringList out;
        for (const QJsonObject &m : gw->messagesWithOp(QStringLiteral("get")))
            if (m.value(QStringLiteral("code")).toString() == code)
                out << m.value(QStringLiteral("market")).toString() + m.value(QStringLiteral("period")).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        // The order matters: a database still open is closed before the fixture creates its own in
        // the program directory, and the stocks are loaded once that one is open. The names
        // expected below come from this table.
        StockSqlMng::closeDatabase();
        QVERIFY(!StockDbFixture::create(TestSupport::programDir()).isEmpty());
        StockSqlMng().openDatabase();
        StockSqlMng().loadStocks();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }
    void init()
    {
        // Real-time updates are off, so the bars come from what a test sets up or sends.
        wjfRealtimeEnabled = false;
        chartSettings->remove(prefix);
        gw = std::make_unique<FakeKlineGateway>();
        QVERIFY(gw->listen());
        // The fakes choose their ports when they start to listen, so the endpoints can be set only
        // after that, and must be set before a panel connects.
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = gw->port();
        // Drops an instance left from before, so that the next one starts with the endpoints just
        // set.
        MarketDataCenter::resetInstance();
        bars = std::make_unique<FakeBarServer>();
        QVERIFY(bars->listen());
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), bars->port());
    }
    void cleanup()
    {
        // The data center goes before the servers it may be talking to, and the globals return to
        // their defaults last.
        MarketDataCenter::resetInstance();
        bars.reset();
        gw.reset();
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
    }

    void firstStartShowsTheShanghaiComposite()
    {
        auto host = started();
        QVERIFY(host);
        ChartView *view = host->panel->view();
        QCOMPARE(view->viewId(), QStringLiteral("market_embedded_nav"));
        // With nothing saved, the panel falls back to 999999. The code alone does not name an
        // exchange; the request checked below goes to market "sh".
        QCOMPARE(host->panel->currentCode(), QStringLiteral("999999"));
        QCOMPARE(host->panel->currentName(), QStringLiteral("上证指数"));
        QVERIFY(view->isIndexView());
        // Period 5 is the day line: the request is for "1d", and the wizard's 日线图 stores the same
        // number.
        QCOMPARE(view->periodId(), 5);
        QTRY_COMPARE(getsFor(QStringLiteral("999999")), QStringList{"sh1d"});
        // The default is written to the settings at once, without waiting for the panel to close.
        QCOMPARE(chartSettings->value(key("code")).toString(), QStringLiteral("999999"));
        QCOMPARE(chartSettings->value(key("name")).toString(), QStringLiteral("上证指数"));
        QCOMPARE(host->panel->stockHeader()->values().code, QStringLiteral("999999"));
    }

    void setStock_data()
    {
        QTest::addColumn<QString>("savedCode");
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("market");
        QTest::addColumn<QString>("viewCode");
        QTest::addColumn<QString>("viewName");
        QTest::addColumn<QString>("storedCode");
        // An empty code means the saved stock, while the name is settled by itself: a name given
        // by the caller wins over the saved one.
        QTest::newRow("empty code takes the saved one, keeps the given name")
            << "600000" << "浦发银行" << "" << "自选名" << "" << "600000" << "自选名" << "600000";
        QTest::newRow("empty code and name take both saved")
            << "000001" << "平安银行" << "" << "" << "" << "000001" << "平安银行" << "000001";
        // View and settings differ on purpose here. The view gets the bare 000001, but a bare
        // 000001 in the settings would mean 平安银行, so the prefixed SH000001 is stored to keep the
        // index apart from the stock.
        QTest::newRow("SH000001 is the Shanghai composite")
            << "" << "" << "SH000001" << "" << "" << "000001" << "上证指数" << "SH000001";
        // For an index, the table's name wins even over a name the caller gave.
        QTest::newRow("创业板指 takes the index table's name")
            << "" << "" << "399006" << "创业板" << "深圳指数" << "399006" << "创业板指" << "399006";
        QTest::newRow("a stock's name from the table") << "" << "" << "300750" << "" << "" << "300750" << "宁德时代"
                                                       << "300750";
        // With no name given and no entry in the table, the code stands in as the name.
        QTest::newRow("unknown code named by itself") << "" << "" << "600999" << "" << "" << "600999" << "600999"
                                                      << "600999";
        // A saved value is checked like any other code: "abc" is refused, its name is dropped too,
        // and the default replaces both in the settings.
        QTest::newRow("saved code that is no code gives the default")
            << "abc" << "x" << "" << "" << "" << "999999" << "上证指数" << "999999";
    }
    void setStock()
    {
        QFETCH(QString, savedCode);
        QFETCH(QString, savedName);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, market);
        QFETCH(QString, viewCode);
        QFETCH(QString, viewName);
        QFETCH(QString, storedCode);
        auto host = started();
        QVERIFY(host);
        // Written after started(), because starting up stores its own code and name and would
        // overwrite them. setStock must therefore read the settings when it is called.
        chartSettings->setValue(key("code"), savedCode);
        chartSettings->setValue(key("name"), savedName);
        host->panel->setStock(code, name, market);
        QCOMPARE(host->panel->currentCode(), viewCode);
        QCOMPARE(host->panel->currentName(), viewName);
        QCOMPARE(chartSettings->value(key("code")).toString(), storedCode);
        QCOMPARE(chartSettings->value(key("name")).toString(), viewName);
    }

    void codesThatAreNoCodesAreIgnored()
    {
        auto host = started();
        QVERIFY(host);
        // A valid stock comes first, so that a refused code has something to leave unchanged, both
        // in the panel and in the settings.
        host->panel->setStock(QStringLiteral("600000"), QString(), QString());
        // One sample for each way to be wrong: a letter among digits, seven digits, another
        // market's prefix, full-width digits and path characters. Full-width digits count as
        // digits for QChar::isDigit, so a check built on that alone would let them through.
        for (const QString &bad : {QStringLiteral("60000A"), QStringLiteral("6000001"), QStringLiteral("HK00700"),
                                   QStringLiteral("６００００１"), QStringLiteral("../x")}) {
            host->panel->onKeyWizardSearch(QStringLiteral("个股"), bad, QStringLiteral("坏"), QString());
            QCOMPARE(host->panel->currentCode(), QStringLiteral("600000"));
            QCOMPARE(chartSettings->value(key("code")).toString(), QStringLiteral("600000"));
        }
    }

    void wizardCommands()
    {
        auto host = started();
        QVERIFY(host);
        EmbeddedNavChartPanel *panel = host->panel;
        // An empty code marks the entry as a command, and its text picks the period. The choice
        // must reach the view, the checked toolbar action and the settings together.
        panel->onKeyWizardSearch(QStringLiteral("15分钟"), QString(), QString(), QString());
        QCOMPARE(panel->view()->periodId(), 2);
        QVERIFY(panel->toolBarRow()->periodActions().at(2)->isChecked());
        QCOMPARE(chartSettings->value(key("periodId")).toInt(), 2);
        panel->onKeyWizardSearch(QStringLiteral("月线图"), QString(), QString(), QString());
        QCOMPARE(panel->view()->periodId(), 7);
        // Not a command of the panel: nothing changes.
        panel->onKeyWizardSearch(QStringLiteral("盘中更新"), QString(), QString(), QString());
        // The text is matched exactly: with a leading space 日线图 is no command, and the month line,
        // period 7, stays.
        panel->onKeyWizardSearch(QStringLiteral(" 日线图"), QString(), QString(), QString());
        QCOMPARE(panel->view()->periodId(), 7);
        panel->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600000"), QStringLiteral("浦发银行"),
                                 QStringLiteral("上证A股"));
        QCOMPARE(panel->currentCode(), QStringLiteral("600000"));
        // The chart was just set to months, yet the gateway is asked for days, since longer
        // periods are folded from day bars.
        QTRY_COMPARE(getsFor(QStringLiteral("600000")), QStringList{"sh1d"});
    }

    void keyFilter()
    {
        auto host = started();
        QVERIFY(host);
        EmbeddedNavChartPanel *panel = host->panel;
        // A child of the panel, so keys typed into it come from inside the page and can be told
        // apart by the focus widget alone.
        auto *edit = new QLineEdit(panel);
        host->window->show();
        // The filter looks at the active window, so the test waits until the activation has really
        // happened before it sends keys.
        QApplication::setActiveWindow(host->window.get());
        QTRY_COMPARE(QApplication::activeWindow(), host->window.get());
        QSignalSpy typed(panel, &EmbeddedNavChartPanel::keyWizardInput);

        panel->view()->setFocus();
        QTest::keyClick(panel->view(), Qt::Key_6);
        QCOMPARE(typed.count(), 1);
        QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("6"));
        // Keypad digits, the period and letters count as wizard input as well, which brings the
        // count to four. A letter is passed on as typed, here a small s without Shift.
        QTest::keyClick(panel->view(), Qt::Key_6, Qt::KeypadModifier);
        QTest::keyClick(panel->view(), Qt::Key_Period);
        QTest::keyClick(panel->view(), Qt::Key_S);
        QCOMPARE(typed.count(), 4);
        QCOMPARE(typed.at(3).at(0).toString(), QStringLiteral("s"));

        // A key with Ctrl is a shortcut and the minus sign starts no code, so neither reaches the
        // wizard.
        QTest::keyClick(panel->view(), Qt::Key_6, Qt::ControlModifier);
        QTest::keyClick(panel->view(), Qt::Key_Minus);
        QCOMPARE(typed.count(), 4);

        // While an edit field has the focus, the digit belongs to it: the field gets the text and
        // the wizard gets nothing.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_6);
        QCOMPARE(typed.count(), 4);
        QCOMPARE(edit->text(), QStringLiteral("6"));

        // Not over the page while another window is active.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTest::keyClick(&other, Qt::Key_6);
        QCOMPARE(typed.count(), 4);
    }

    void inactiveDropsRequestsAndIgnoresLateAnswers()
    {
        auto host = started();
        QVERIFY(host);
        EmbeddedNavChartPanel *panel = host->panel;
        // Keeps the history request unanswered, so the panel is still waiting when it is made
        // inactive.
        gw->setHoldHistory(true);
        panel->setStock(QStringLiteral("000001"), QString(), QString());
        QTRY_COMPARE(getsFor(QStringLiteral("000001")), QStringList{"sz1d"});
        panel->setActive(false);
        // The client's own subscriptions are gone at once, while the unsub message crosses a
        // socket and has to be waited for.
        QVERIFY(panel->feed()->gatewaySubscriptions().isEmpty());
        QTRY_VERIFY(!gw->messagesWithOp(QStringLiteral("unsub")).isEmpty());

        // The answer the gateway held back arrives after all.
        QJsonObject reply{{"op", "get"}, {"type", "history_kline"}, {"ok", true}, {"market", "sz"},
                          {"code", "000001"}, {"period", "1d"}, {"data", dayBars("sz", "000001", 50)}};
        // The answer fits the stock and period that were asked for, so being inactive is the one
        // reason left to drop it.
        gw->sendJson(reply);
        // A fixed wait, because nothing signals that an answer was ignored. It gives the bars time
        // to show up if they were taken after all.
        QTest::qWait(300);
        QCOMPARE(panel->view()->barCount(), 0);

        // Inactive, a new stock is not even taken.
        panel->setStock(QStringLiteral("600000"), QString(), QString());
        // Both the code and the lack of a request are checked: the call is dropped outright, not
        // put off until the panel is active.
        QCOMPARE(panel->currentCode(), QStringLiteral("000001"));
        QVERIFY(getsFor(QStringLiteral("600000")).isEmpty());
    }

    void savedPeriodAndVisibleCount_data()
    {
        QTest::addColumn<QVariant>("period");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expectedPeriod");
        QTest::addColumn<int>("shown");
        // The two values are judged separately. Period 12 is refused and the day line, 5, is used;
        // a saved count of 30 is raised to 80.
        QTest::newRow("period 12 ignored, 30 bars become 80") << QVariant(12) << 30 << 5 << 80;
        // The view can show 420 bars only if it has that many: 2600 weekdays make about 520 weeks,
        // whereas 600 days would make just 120.
        QTest::newRow("period 6 kept, 0 bars become 420") << QVariant(6) << 0 << 6 << 420;
    }
    void savedPeriodAndVisibleCount()
    {
        QFETCH(QVariant, period);
        QFETCH(int, count);
        QFETCH(int, expectedPeriod);
        QFETCH(int, shown);
        // Saved before started(), since the panel reads these values while it starts.
        chartSettings->setValue(key("code"), QStringLiteral("000001"));
        chartSettings->setValue(key("name"), QStringLiteral("平安银行"));
        chartSettings->setValue(key("periodId"), period);
        chartSettings->setValue(key("visibleCount"), count);
        // Weeks are built from days: 2600 days give more than 420 weeks.
        gw->setHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("1d"),
                       dayBars(QStringLiteral("sz"), QStringLiteral("000001"), expectedPeriod == 6 ? 2600 : 600));
        auto host = started();
        QVERIFY(host);
        ChartView *view = host->panel->view();
        QCOMPARE(view->periodId(), expectedPeriod);
        // The visible count is compared once bars have arrived, as an empty view has nothing to
        // show.
        QTRY_VERIFY_WITH_TIMEOUT(view->barCount() > 0, 10000);
        QTRY_COMPARE(view->visibleCount(), shown);
    }

    void destructionSavesCodeNameAndCount()
    {
        gw->setHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("1d"),
                       dayBars(QStringLiteral("sz"), QStringLiteral("000001"), 200));
        auto host = started();
        QVERIFY(host);
        EmbeddedNavChartPanel *panel = host->panel;
        // Named by its code: the table's name is saved.
        panel->setStock(QStringLiteral("000001"), QStringLiteral("000001"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(panel->view()->barCount() > 0, 10000);
        // Needs the 200 loaded bars: the call returns the count really set, and 150 fits within
        // them.
        QCOMPARE(panel->view()->setVisibleCount(150), 150);
        panel->onKeyWizardSearch(QStringLiteral("日线图"), QString(), QString(), QString());
        // Wipes what was saved along the way, so the values found afterwards can only have been
        // written by the panel's destruction.
        chartSettings->remove(prefix);
        host.reset();
        QCOMPARE(chartSettings->value(key("code")).toString(), QStringLiteral("000001"));
        QCOMPARE(chartSettings->value(key("name")).toString(), QStringLiteral("平安银行"));
        QCOMPARE(chartSettings->value(key("periodId")).toInt(), 5);
        QCOMPARE(chartSettings->value(key("visibleCount")).toInt(), 150);
    }

    // A week view shows the bar server's weeks, and the gateway's days
    // folded into weeks join them when its link comes back: when their last
    // days differ the running week is still one bar, the one reaching the
    // later day, also as the next day trades.
    void weekFromBothSourcesOnce_data()
    {
        QTest::addColumn<QDate>("serverLast");
        QTest::addColumn<QDate>("gatewayLast");
        QTest::newRow("the gateway a day ahead") << QDate(2024, 3, 13) << QDate(2024, 3, 14);
        QTest::newRow("the bar server a day ahead") << QDate(2024, 3, 14) << QDate(2024, 3, 13);
        QTest::newRow("both to the same day") << QDate(2024, 3, 14) << QDate(2024, 3, 14);
    }
    void weekFromBothSourcesOnce()
    {
        QFETCH(QDate, serverLast);
        QFETCH(QDate, gatewayLast);
        // The bar server reaches back further: its first week shows it is in.
        QByteArray records;
        // Weekday records from October 2023 up to the server's last day. The date goes in as one
        // number, year x 10000 + month x 100 + day, so March 13 is 20240313.
        for (QDate d(2023, 10, 9); d <= serverLast; d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                records += FakeBarServer::dayRecord(d.year() * 10000 + d.month() * 100 + d.day(), 1000, 1020, 990,
                                                    1010, 1000, 100);
        bars->setBars(51, 600000, 4, records);
        QVector<QDate> days;
        for (QDate d(2024, 1, 2); d <= gatewayLast; d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                days << d;
        gw->setDayHistory(QStringLiteral("sh"), QStringLiteral("600000"), days, 10);
        gw->setHoldHistory(true); // the answer is lost with the link
        chartSettings->setValue(key("code"), QStringLiteral("600000"));
        chartSettings->setValue(key("name"), QStringLiteral("浦发银行"));
        chartSettings->setValue(key("periodId"), 6);
        auto host = started();
        QVERIFY(host);
        ChartView *view = host->panel->view();
        QCOMPARE(view->periodId(), 6);
        // The gateway's answer is held back, so these bars come from the bar server, and the last
        // week is dated by its last day.
        QTRY_VERIFY_WITH_TIMEOUT(!view->barsForAdjustType().isEmpty(), 10000);
        QCOMPARE(view->barsForAdjustType().last().date, serverLast.toString(Qt::ISODate));

        gw->setHoldHistory(false);
        // Cutting the link makes the panel connect and ask again, and this time the gateway
        // answers, so its days meet bars already in the view.
        gw->dropClients();
        const QString last = std::max(serverLast, gatewayLast).toString(Qt::ISODate);
        // Labels each bar with its ISO year and week. March 13 and 14 both give 2024-11, so the
        // same week present twice appears as a repeated label even when the dates differ.
        const auto weeksOf = [view] {
            QStringList weeks;
            for (const ChartShow::KLineData &b : view->barsForAdjustType()) {
                int year = 0;
                const int week = QDate::fromString(b.date, Qt::ISODate).weekNumber(&year);
                weeks << QStringLiteral("%1-%2").arg(year).arg(week);
            }
            return weeks;
        };
        // The subscription marks the point where the two sources have been joined. The checks that
        // follow do not retry, so they rely on the merged bars being in place by then.
        QTRY_VERIFY_WITH_TIMEOUT(!gw->messagesWithOp(QStringLiteral("sub")).isEmpty(), 10000);
        // The gateway's days start in 2024, so a first bar from 2023 shows that they joined the
        // server's weeks and did not replace them.
        QCOMPARE(view->barsForAdjustType().first().date.left(4), QStringLiteral("2023"));
        QCOMPARE(view->barsForAdjustType().last().date, last);
        QStringList weeks = weeksOf();
        // removeDuplicates returns how many entries it took out; 0 means that each week has one
        // bar.
        QCOMPARE(weeks.removeDuplicates(), 0);

        // Friday trades: the running week grows, no second bar of it comes.
        gw->pushBar(FakeKlineGateway::bar(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                                          QDateTime(QDate(2024, 3, 15), QTime(0, 0)).toMSecsSinceEpoch(), 11, 30, 11,
                                          29, 5000, 40000));
        // The pushed high of 30 is above the earlier highs, so it tells when Friday has reached
        // the week bar. The bar's date must then move on to Friday as well.
        QTRY_COMPARE(view->barsForAdjustType().last().high, 30.f);
        QCOMPARE(view->barsForAdjustType().last().date, QStringLiteral("2024-03-15"));
        weeks = weeksOf();
        QCOMPARE(weeks.removeDuplicates(), 0);
    }

    void headerFollowsTheViewsLatestValues()
    {
        gw->setHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                       dayBars(QStringLiteral("sh"), QStringLiteral("600000"), 100));
        auto host = started();
        QVERIFY(host);
        EmbeddedNavChartPanel *panel = host->panel;
        // No name is passed, so the one in the header must come from the stock table.
        panel->setStock(QStringLiteral("600000"), QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(panel->view()->barCount() > 0, 10000);
        // The header is filled from the view's latest values and may lag behind the bars, so the
        // code is waited for and the name is read after it.
        QTRY_COMPARE(panel->stockHeader()->codeLabel()->text(), QStringLiteral("600000"));
        QCOMPARE(panel->stockHeader()->nameLabel()->text(), QStringLiteral("浦发银行"));
    }
};

KELVANE_TEST(EmbeddedNavChartPanelTest)

#include "tst_embeddednavchartpanel.moc"
