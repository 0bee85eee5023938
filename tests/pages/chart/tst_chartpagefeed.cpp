#include "testmain.h"

#include "barconversion.h"
#include "chartpagefeed.h"
#include "chartservice.h"
#include "chartview.h"
#include "clock.h"
#include "exrightsweeks.h"
#include "fakeklinegateway.h"
#include "feedtestsupport.h"
#include "globals.h"
#include "heldport.h"
#include "kchartwidget.h"
#include "period.h"
#include "realstockdata.h"
#include "serverendpoints.h"
#include "stockdbfixture.h"
#include "wjfanswerbuilder.h"
#include "wjfchannelfixture.h"
#include "wjftestutil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <memory>

using namespace FeedTest;

namespace {

// n five-minute bars of the sessions of weekdays, ending on the weekday before last.
KLineList fiveMinuteBars(int n, QDate last)
{
    KLineList bars;
    QDate d = last;
    while (bars.size() < n) {
        d = d.addDays(-1);
        if (d.dayOfWeek() > 5)
            continue;
        KLineList day;
        for (int end = 575; end <= 900; end += 5)
            if (end <= 690 || end >= 785)
                day.append(fiveMinuteBar(d, end, 10));
        bars = day + bars;
    }
    return bars.mid(bars.size() - n);
}

// The case's event, the only one stored for 600519 in the stock database
// of the program folder (made the first time).
bool storeEvent(const ExRightsWeeks::Case &c)
{
    QString db = TestSupport::programDir() + QStringLiteral("/data/nvtinfo.sq");
    if (!QFileInfo::exists(db))
        db = StockDbFixture::create(TestSupport::programDir(), false);
    return !db.isEmpty() && StockDbFixture::exec(db, QStringLiteral("delete from XDXR_DATA"))
           && StockDbFixture::exec(db, ExRightsWeeks::insertSql(QStringLiteral("600519"), c));
}

// Empty when the view's bar of the case, forward and backward, is the
// case's; else what differs.
QString adjustedDiffers(ChartView *v, const ExRightsWeeks::Case &c)
{
    using namespace ExRightsWeeks;
    v->chartWidget()->setAdjustType(AdjustForward);
    const QString forward = differs(barOn(v->barsForAdjustType(), c.barDate()), c.forward);
    v->chartWidget()->setAdjustType(AdjustBackward);
    const QString backward = differs(barOn(v->barsForAdjustType(), c.barDate()), c.backward);
    if (forward.isEmpty() && backward.isEmpty())
        return QString();
    return QStringLiteral("forward: %1; backward: %2").arg(forward, backward);
}

// A chart page's view: a host with one view, as a page gets it.
struct Page
{
    Page() : host(new QWidget), service(new ChartService)
    {
        host->resize(800, 600);
        view = service->createView(QStringLiteral("feed_test"), host.get());
    }
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ChartService> service;
    ChartView *view = nullptr;
};

} // namespace

// The gateway side of a chart page's feed against a real gateway peer and a
// real chart view.
class ChartPageFeedGatewayTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeKlineGateway> gw;
    std::unique_ptr<Page> page;
    std::unique_ptr<ChartPageFeed> feed;

    // A feed on the peer, connected, with nothing sent yet.
    void start()
    {
        feed = std::make_unique<ChartPageFeed>(QStringLiteral("[FeedTest]"));
        feed->gatewayClient()->setReconnectInterval(50);
        feed->setView(page->view);
        QTRY_VERIFY(feed->gatewayClient()->isConnected());
        gw->clearMessages();
    }
    // The view on a started feed, showing the stock on the gateway.
    ChartView *showOnGateway(int period, const QString &code, const QString &name)
    {
        start();
        ChartView *v = page->view;
        v->setPeriod(period);
        v->setSymbol(code, name);
        feed->applyRealtimeSource();
        return v;
    }
    bool waitForOps(const QStringList &expected)
    {
        if (!gw->waitForMessages(expected.size(), 10000))
            qWarning() << "got" << opsOf(gw->messages());
        return opsOf(gw->messages()) == expected;
    }
    // Nothing more arrives within a few turns of the loop.
    QStringList settledOps()
    {
        QTest::qWait(100);
        return opsOf(gw->messages());
    }

private slots:
    void init()
    {
        wjfRealtimeEnabled = false;
        gw = std::make_unique<FakeKlineGateway>();
        QVERIFY(gw->listen());
        marketServerHost = QStringLiteral("ws://127.0.0.1/gw");
        serverEndpoints.gatewayPort = gw->port();
        page = std::make_unique<Page>();
    }
    void cleanup()
    {
        feed.reset();
        page.reset();
        gw.reset();
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
    }

    void gatewayHost_data()
    {
        QTest::addColumn<QString>("marketHost");
        QTest::addColumn<QString>("host");
        QTest::newRow("empty") << "" << "cfg.example";
        QTest::newRow("blank") << "  " << "cfg.example";
        QTest::newRow("URL with port and path") << "https://h:9/x" << "h";
        QTest::newRow("scheme in capitals") << "WSS://Quotes.Example:443" << "quotes.example";
        QTest::newRow("host and port") << " h:5558 " << "h";
        QTest::newRow("host and path") << "h/a:1" << "h";
        QTest::newRow("plain host") << "10.0.0.8" << "10.0.0.8";
        QTest::newRow("scheme only") << "http://" << "cfg.example";
        // An IPv6 address is never cut at its first colon.
        QTest::newRow("IPv6 address") << "2001:db8::5" << "2001:db8::5";
        QTest::newRow("IPv6 any") << "::" << "::";
        QTest::newRow("IPv6 in brackets with port") << "[2001:db8::5]:5558" << "2001:db8::5";
        QTest::newRow("IPv6 URL") << "ws://[::1]:8012/x" << "::1";
    }
    void gatewayHost()
    {
        QFETCH(QString, marketHost);
        QFETCH(QString, host);
        QCOMPARE(gatewayHostFor(marketHost, QStringLiteral("cfg.example")), host);
    }
    void gatewayUrlFromTheSettings()
    {
        serverEndpoints = ServerEndpoints();
        marketServerHost.clear();
        QCOMPARE(chartGatewayUrl(), QStringLiteral("ws://%1:8012").arg(ServerEndpoints().gatewayHost));
        serverEndpoints.gatewayHost = QStringLiteral("gw.example");
        serverEndpoints.gatewayPort = 9100;
        QCOMPARE(chartGatewayUrl(), QStringLiteral("ws://gw.example:9100"));
        marketServerHost = QStringLiteral("https://k.example:8443/api");
        QCOMPARE(chartGatewayUrl(), QStringLiteral("ws://k.example:9100"));
        marketServerHost = QStringLiteral("2001:db8::5");
        QCOMPARE(chartGatewayUrl(), QStringLiteral("ws://[2001:db8::5]:9100"));
        marketServerHost.clear();
        serverEndpoints.gatewayHost = QStringLiteral("::");
        QCOMPARE(chartGatewayUrl(), QStringLiteral("ws://[::]:9100"));
    }

    void paramsOfViews_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("key");
        QTest::newRow("bare 6 is Shanghai") << "600000" << "浦发银行" << int(PeriodM15) << "sh|600000|15m";
        QTest::newRow("other bare codes Shenzhen") << "000001" << "平安银行" << int(PeriodM1) << "sz|000001|1m";
        QTest::newRow("ChiNext stock") << "300750" << "宁德时代" << int(PeriodM60) << "sz|300750|60m";
        QTest::newRow("index by its symbol") << "399006" << "创业板指" << int(PeriodDay) << "sz|399006|1d";
        QTest::newRow("Shanghai index") << "999999" << "上证指数" << int(PeriodWeek) << "sh|999999|1d";
        QTest::newRow("year asked as days") << "600000" << "浦发银行" << int(PeriodYear) << "sh|600000|1d";
    }
    void paramsOfViews()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, period);
        QFETCH(QString, key);
        QVERIFY(!gatewayParamsForView(nullptr).ok);
        QVERIFY(!gatewayParamsForView(page->view).ok); // no code yet
        page->view->setPeriod(period);
        page->view->setSymbol(code, name);
        const GatewayParams p = gatewayParamsForView(page->view);
        QVERIFY(p.ok);
        QCOMPARE(p.key, key);
        QCOMPARE(p.market + QLatin1Char('|') + p.code + QLatin1Char('|') + p.period, key);
    }

    // The messages of a page's life on the gateway, step by step.
    void messageSequences()
    {
        const QDate monday(2024, 3, 4);
        gw->setHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                       gatewayDays(QStringLiteral("sh"), QStringLiteral("600000"), monday, 5));
        gw->setHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("1d"),
                       gatewayDays(QStringLiteral("sz"), QStringLiteral("000001"), monday, 5));
        gw->setHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("5m"),
                       QJsonArray{FakeKlineGateway::bar(QStringLiteral("sz"), QStringLiteral("000001"),
                                                        QStringLiteral("5m"), msAt(monday, 9, 30), 9, 9, 9, 9)});
        start();
        ChartView *v = page->view;

        // A stock is chosen: history, then the live bars.
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        feed->applyRealtimeSource();
        QVERIFY(waitForOps({"get sh|600000|1d", "sub sh|600000|1d"}));
        QCOMPARE(v->barCount(), 5);

        // Another stock: the first one's live bars end.
        gw->clearMessages();
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        feed->applyRealtimeSource();
        QVERIFY(waitForOps({"unsub sh|600000|1d", "get sz|000001|1d", "sub sz|000001|1d"}));

        // A period from the tool bar: the view's periodChanged restarts the
        // feed, then the tool bar applies the source once more.
        gw->clearMessages();
        v->setPeriod(PeriodM5);
        feed->applyRealtimeSource();
        QVERIFY(waitForOps({"unsub sz|000001|1d", "get sz|000001|5m", "unsub sz|000001|5m", "get sz|000001|5m",
                            "sub sz|000001|5m", "sub sz|000001|5m"}));
        QCOMPARE(settledOps().size(), 6);
        QCOMPARE(v->barCount(), 1);
        QCOMPARE(v->barsForAdjustType().last().time, QStringLiteral("09:35"));

        // The gateway comes back: history again and a new subscription.
        gw->clearMessages();
        gw->dropClients();
        QTRY_VERIFY(!feed->gatewayClient()->isConnected());
        QTRY_VERIFY(feed->gatewayClient()->isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(opsOf(gw->messages()).endsWith(QStringLiteral("sub sz|000001|5m")), 10000);
        const QStringList again = settledOps();
        QVERIFY2(again.endsWith(QStringLiteral("sub sz|000001|5m")), qPrintable(again.join(", ")));
        QVERIFY2(again.contains(QStringLiteral("get sz|000001|5m")), qPrintable(again.join(", ")));
        QVERIFY(again.indexOf(QStringLiteral("unsub sz|000001|5m")) < again.lastIndexOf(QStringLiteral("get sz|000001|5m")));
        QCOMPARE(feed->gatewaySubscriptions().keys(), QStringList{QStringLiteral("sz|000001|5m")});

        // The 网际风 channel is switched on: the gateway hears only the unsub.
        gw->clearMessages();
        wjfRealtimeEnabled = true;
        feed->applyRealtimeSource();
        QVERIFY(waitForOps({QStringLiteral("unsub sz|000001|5m")}));
        QCOMPARE(settledOps(), QStringList{QStringLiteral("unsub sz|000001|5m")});
        QVERIFY(feed->gatewaySubscriptions().isEmpty());
    }

    void liveBarsReachTheView()
    {
        const QDate day(2024, 3, 15);
        const QString sh = QStringLiteral("sh"), code = QStringLiteral("600000"), m5 = QStringLiteral("5m");
        // Starts as the gateway labels them: the first one-minute bar of each bucket.
        QJsonArray history;
        for (int m : {30, 36, 41})
            history.append(FakeKlineGateway::bar(sh, code, m5, msAt(day, 9, m), 10, 10, 10, 10, 100));
        gw->setHistory(sh, code, m5, history);
        ChartView *v = showOnGateway(PeriodM5, code, QStringLiteral("浦发银行"));
        QVERIFY(waitForOps({"get sh|600000|5m", "sub sh|600000|5m"}));
        QCOMPARE(v->barCount(), 3);

        // The running bar changes, a new one starts; the last is labelled by its end.
        gw->pushBar(FakeKlineGateway::bar(sh, code, m5, msAt(day, 9, 41), 10, 11, 9.5, 10.8, 300));
        gw->pushBar(FakeKlineGateway::bar(sh, code, m5, msAt(day, 9, 46), 10.8, 10.9, 10.7, 10.9, 50));
        QTRY_COMPARE(v->barCount(), 4);
        QCOMPARE(v->barsForAdjustType().at(2).close, 10.8f);
        QCOMPARE(v->barsForAdjustType().at(2).volume, qint64(300));
        QCOMPARE(v->barsForAdjustType().last().time, QStringLiteral("09:50"));

        // Bars that cannot be drawn, and bars of another stock, change nothing.
        gw->pushBar(FakeKlineGateway::bar(sh, code, m5, msAt(day, 9, 51), -1, 11, 9.5, 10.8));
        gw->pushBar(FakeKlineGateway::bar(sh, QStringLiteral("600001"), m5, msAt(day, 9, 51), 10, 10, 10, 10));
        gw->pushBar(FakeKlineGateway::bar(sh, code, m5, msAt(day, 9, 46), 10.8, 10.9, 10.7, 10.85, 60));
        QTRY_COMPARE(v->barsForAdjustType().last().close, 10.85f);
        QCOMPARE(v->barCount(), 4);
    }

    // Bars the gateway made while the link was down come with the history
    // asked again after the reconnect, though the shown day is the same.
    void barsMissedWhileDownArriveAfterTheReconnect()
    {
        const QDate day(2024, 3, 15);
        const QString sh = QStringLiteral("sh"), code = QStringLiteral("600000"), m5 = QStringLiteral("5m");
        const auto history = [&](int lastEnd) {
            QJsonArray bars;
            // Each starts as the gateway labels it: at its first one-minute bar.
            for (int end = 9 * 60 + 35; end <= lastEnd; end += 5) {
                const int start = end == 9 * 60 + 35 ? 9 * 60 + 30 : end - 4;
                bars.append(FakeKlineGateway::bar(sh, code, m5, msAt(day, start / 60, start % 60), 10, 10, 10, 10, 100));
            }
            return bars;
        };
        gw->setHistory(sh, code, m5, history(9 * 60 + 45));
        ChartView *v = showOnGateway(PeriodM5, code, QStringLiteral("浦发银行"));
        QVERIFY(waitForOps({"get sh|600000|5m", "sub sh|600000|5m"}));
        QCOMPARE(v->barCount(), 3);

        // Down from 09:50 to 10:15; the gateway goes on making bars.
        gw->setHistory(sh, code, m5, history(10 * 60 + 20));
        gw->clearMessages();
        gw->dropClients();
        QTRY_VERIFY(!feed->gatewayClient()->isConnected());
        QTRY_VERIFY(feed->gatewayClient()->isConnected());
        QTRY_VERIFY(opsOf(gw->messages()).contains(QStringLiteral("sub sh|600000|5m")));
        QTRY_COMPARE(v->barCount(), 10);
        QStringList times;
        for (const ChartShow::KLineData &b : v->barsForAdjustType())
            times << b.time;
        QCOMPARE(times.join(QLatin1Char(' ')),
                 QStringLiteral("09:35 09:40 09:45 09:50 09:55 10:00 10:05 10:10 10:15 10:20"));
    }

    // A week view asks the gateway for days and shows weeks, live days
    // included; an index's day volume comes in hundreds.
    void weekViewOfAnIndex()
    {
        const QString sh = QStringLiteral("sh"), code = QStringLiteral("999999");
        QJsonArray days = gatewayDays(sh, code, QDate(2024, 3, 4), 8, 123400); // Mon 4 .. Wed 13 March
        days.append(FakeKlineGateway::bar(sh, code, QStringLiteral("1d"), msAt(QDate(2024, 3, 14), 0, 0), 1, 1, -1,
                                          1)); // a price below 0: dropped
        days.append(FakeKlineGateway::bar(sh, code, QStringLiteral("1d"), 0, 1, 1, 1, 1)); // no start
        gw->setHistory(sh, code, QStringLiteral("1d"), days);
        ChartView *v = showOnGateway(PeriodWeek, code, QStringLiteral("上证指数"));
        QVERIFY(waitForOps({"get sh|999999|1d", "sub sh|999999|1d"}));
        QCOMPARE(v->barCount(), 2);
        const KLineList weeks = v->barsForAdjustType();
        QCOMPARE(weeks.at(0).volume, qint64(5 * 1234));
        QCOMPARE(weeks.at(1).volume, qint64(3 * 1234));

        // Thursday trades: the second week grows, no third appears.
        gw->pushBar(FakeKlineGateway::bar(sh, code, QStringLiteral("1d"), msAt(QDate(2024, 3, 14), 0, 0), 11, 20, 11,
                                          19, 100000));
        QTRY_COMPARE(v->barsForAdjustType().last().high, 20.f);
        QCOMPARE(v->barCount(), 2);
        QCOMPARE(v->barsForAdjustType().last().volume, qint64(3 * 1234 + 1000));
        QCOMPARE(v->barsForAdjustType().last().close, 19.f);
        // Friday too; then Monday opens the third week.
        gw->pushBar(FakeKlineGateway::bar(sh, code, QStringLiteral("1d"), msAt(QDate(2024, 3, 15), 0, 0), 19, 21, 18,
                                          21, 100000));
        QTRY_COMPARE(v->barsForAdjustType().last().high, 21.f);
        QCOMPARE(v->barCount(), 2);
        QCOMPARE(v->barsForAdjustType().last().volume, qint64(3 * 1234 + 2000));
        gw->pushBar(FakeKlineGateway::bar(sh, code, QStringLiteral("1d"), msAt(QDate(2024, 3, 18), 0, 0), 21, 22, 20,
                                          22, 100000));
        QTRY_COMPARE(v->barCount(), 3);
        QCOMPARE(v->barsForAdjustType().last().volume, qint64(1000));
        QCOMPARE(v->barsForAdjustType().at(1).high, 21.f);
    }

    // A live day bar on the ex-rights Wednesday joins the week: its adjusted
    // copies are the fold of the adjusted days, Monday and Tuesday among them.
    void liveDayOnTheExDayFoldsAdjusted()
    {
        const ExRightsWeeks::Case c = ExRightsWeeks::cases().at(0); // bonus on a Wednesday, week
        QVERIFY(storeEvent(c));
        const QString sh = QStringLiteral("sh"), code = QStringLiteral("600519"), d1 = QStringLiteral("1d");
        const auto gatewayBar = [&](const ChartShow::KLineData &d) {
            return FakeKlineGateway::bar(sh, code, d1, msAt(QDate::fromString(d.date, Qt::ISODate), 0, 0), d.open,
                                         d.high, d.low, d.close, double(d.volume));
        };
        const KLineList days = ExRightsWeeks::days();
        QJsonArray history;
        for (int i = 0; i < 4; ++i) // to Tuesday 04-02
            history.append(gatewayBar(days.at(i)));
        gw->setHistory(sh, code, d1, history);
        ChartView *v = showOnGateway(PeriodWeek, code, QStringLiteral("复权"));
        QVERIFY(waitForOps({"get sh|600519|1d", "sub sh|600519|1d"}));
        QCOMPARE(v->barCount(), 2);

        gw->pushBar(gatewayBar(days.at(4)));
        QTRY_COMPARE(v->barsForAdjustType().last().date, c.barDate());
        QCOMPARE(v->barCount(), 2);
        const QString wrong = adjustedDiffers(v, c);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void inactivePageAsksNothing()
    {
        start();
        page->view->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        feed->applyRealtimeSource();
        QVERIFY(waitForOps({"get sh|600000|1d"}));
        feed->setActive(false);
        feed->applyRealtimeSource();
        QVERIFY(waitForOps({"get sh|600000|1d", "unsub sh|600000|1d"}));
        QCOMPARE(settledOps(), (QStringList{"get sh|600000|1d", "unsub sh|600000|1d"}));
        feed->setActive(true);
        feed->applyRealtimeSource();
        QVERIFY(waitForOps({"get sh|600000|1d", "unsub sh|600000|1d", "get sh|600000|1d"}));
    }
};

// The 网际风 side of a chart page's feed: the channel's worker on its own
// thread with the stand-in library as Stock.dll, a real chart view.
class ChartPageFeedWjfTest : public QObject
{
    Q_OBJECT

    WjfChannelFixture channel;
    std::unique_ptr<Page> page;
    std::unique_ptr<ChartPageFeed> feed;
    QDateTime now;
    // The monotonic clock at now; the library's five seconds run on it.
    static constexpr qint64 m0 = 5000000;
    HeldPort closedGateway;

    QStringList chartRequests() { return channel.chartRequests(); }
    static QString request(const QString &kind, const QString &code, int count)
    {
        return WjfChannelFixture::request(kind, code, count);
    }
    void show(const QString &code, const QString &name, int period)
    {
        page->view->setPeriod(period);
        page->view->setSymbol(code, name);
        feed->applyRealtimeSource();
    }

private slots:
    void init()
    {
        wjfRealtimeEnabled = true;
        // The feed's own gateway client knocks on a local port held closed.
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = closedGateway.port();
        now = QDateTime(QDate(2024, 3, 15), QTime(10, 0));
        Clock::pin(now);
        Clock::pinMonotonic(m0);
        QVERIFY(channel.start());
        page = std::make_unique<Page>();
        feed = std::make_unique<ChartPageFeed>(QStringLiteral("[FeedTest]"));
        feed->setView(page->view);
    }
    void cleanup()
    {
        feed.reset();
        page.reset();
        channel.stop();
        wjfRealtimeEnabled = false;
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
    }

    // A week view asks the channel for weeks, which it answers with days;
    // the page shows them as weeks.
    void weekViewAnsweredWithDays()
    {
        WjfAnswerBuilder answer(QStringLiteral("日线"));
        answer.code(QStringLiteral("SH600000"));
        for (int d = 4; d <= 13; ++d) { // 4 .. 13 March 2024, weekdays: two weeks and three days
            if (QDate(2024, 3, d).dayOfWeek() <= 5)
                answer.bar({WjfTest::epoch(2024, 3, d, 0, 0), 10, 11, 9, float(d), 100, 1000});
        }
        channel.library()->script(QStringLiteral("代码=SH600000"), answer.bytes());
        show(QStringLiteral("600000"), QStringLiteral("浦发银行"), PeriodWeek);
        QCOMPARE(feed->wjfPendingKey(), QStringLiteral("SH600000|1d"));
        QTRY_COMPARE(page->view->barCount(), 2);
        QCOMPARE(chartRequests(), QStringList{request(QStringLiteral("日线"), QStringLiteral("SH600000"), 2100)});

        const ChartPageState &s = feed->state();
        QCOMPARE(s.code, QStringLiteral("SH600000"));
        QCOMPARE(s.period, QStringLiteral("1w"));
        QCOMPARE(s.sourcePeriod, QStringLiteral("1d"));
        QCOMPARE(s.bars.size(), 2);
        QCOMPARE(s.bars.last().volume, qint64(300));
        QCOMPARE(s.lastKey, qint64(202411));
        QCOMPARE(s.largestAnswer, 8);
        QVERIFY(!feed->isWjfRetryPending());
        QCOMPARE(page->view->barsForAdjustType().last().close, 13.f);
    }

    // The live week chart of a stock with an ex-rights event: the page folds
    // the channel's days into weeks, the view folds the adjusted days.
    void liveWeekChartFoldsAdjustedDays_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = ExRightsWeeks::cases();
        for (int i = 0; i < cases.size(); ++i) {
            if (cases[i].periodId == PeriodWeek)
                QTest::newRow(qPrintable(cases[i].name)) << i;
        }
    }
    void liveWeekChartFoldsAdjustedDays()
    {
        QFETCH(int, index);
        const ExRightsWeeks::Case c = ExRightsWeeks::cases().at(index);
        QVERIFY(storeEvent(c));
        show(QStringLiteral("600519"), QStringLiteral("复权"), PeriodWeek);
        QCOMPARE(feed->wjfPendingKey(), QStringLiteral("SH600519|1d"));
        emit realStockData->chartHistoryReady(QStringLiteral("SH600519"), QStringLiteral("1d"), false,
                                              ExRightsWeeks::days());
        QCOMPARE(page->view->barCount(), 3);
        const QString wrong = adjustedDiffers(page->view, c);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The ex-rights Wednesday trading live: its quotes make the day and the
    // week's last bar, whose adjusted copies still fold the adjusted days.
    void quoteOnTheExDayFoldsAdjusted()
    {
        const ExRightsWeeks::Case c = ExRightsWeeks::cases().at(0); // bonus on a Wednesday, week
        QVERIFY(storeEvent(c));
        Clock::pin(QDateTime(QDate(2024, 4, 3), QTime(10, 0)));
        show(QStringLiteral("600519"), QStringLiteral("复权"), PeriodWeek);
        emit realStockData->chartHistoryReady(QStringLiteral("SH600519"), QStringLiteral("1d"), false,
                                              ExRightsWeeks::days().mid(0, 4)); // to Tuesday 04-02
        QCOMPARE(page->view->barCount(), 2);
        // Wednesday at 10.20 (a flat bar): forward 10.20 10.45 10.05 10.20,
        // backward 20.40 20.90 20.10 20.40, as the case's whole day gives.
        emit realStockData->chartQuoteUpdated(QStringLiteral("SH600519"), false, WjfTest::epoch(2024, 4, 3, 10, 0),
                                              0, 0, 0, 10.2, 5000, 50000);
        QCOMPARE(page->view->barCount(), 2);
        QCOMPARE(feed->state().days.size(), 5);
        QCOMPARE(feed->state().days.last().date, c.barDate());
        const QString wrong = adjustedDiffers(page->view, c);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The one-minute chart of a day whose answer starts with the opening
    // auction: one bar per minute, the day opening at the auction price,
    // every lot of the day on the chart.
    void oneMinuteChartOpensWithTheAuction_data()
    {
        QTest::addColumn<bool>("auction");
        QTest::addColumn<float>("open");
        QTest::addColumn<qint64>("volume");
        QTest::newRow("with the 09:25 auction") << true << 10.0f << qint64(1000);
        QTest::newRow("without it") << false << 10.05f << qint64(500);
    }
    void oneMinuteChartOpensWithTheAuction()
    {
        QFETCH(bool, auction);
        QFETCH(float, open);
        QFETCH(qint64, volume);
        WjfAnswerBuilder answer(QStringLiteral("1分钟线"));
        answer.code(QStringLiteral("SH600000"));
        if (auction)
            answer.bar({WjfTest::epoch(2024, 3, 15, 9, 25), 10, 10, 10, 10, 500, 5000});
        answer.bar({WjfTest::epoch(2024, 3, 15, 9, 31), 10.05f, 10.1f, 9.98f, 10.02f, 300, 3000});
        answer.bar({WjfTest::epoch(2024, 3, 15, 9, 32), 10.02f, 10.06f, 10.0f, 10.04f, 200, 2000});
        channel.library()->script(QStringLiteral("代码=SH600000"), answer.bytes());
        show(QStringLiteral("600000"), QStringLiteral("浦发银行"), PeriodM1);
        QTRY_VERIFY(page->view->barCount() > 0);
        QStringList times;
        qint64 shownVolume = 0;
        for (const ChartShow::KLineData &b : page->view->barsForAdjustType()) {
            times << b.time;
            shownVolume += b.volume;
        }
        QCOMPARE(times.join(QLatin1Char(' ')), QStringLiteral("09:31 09:32"));
        QCOMPARE(page->view->barsForAdjustType().first().open, open);
        QCOMPARE(shownVolume, volume);
    }

    // Answers for another stock or period are not the page's; an empty one
    // ends the wait.
    void answersThatAreNotAwaited()
    {
        show(QStringLiteral("600000"), QStringLiteral("浦发银行"), PeriodM15);
        QCOMPARE(feed->wjfPendingKey(), QStringLiteral("SH600000|5m"));
        const KLineList bars{fiveMinuteBar(QDate(2024, 3, 14), 575, 10)};
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, bars);
        emit realStockData->chartHistoryReady(QStringLiteral("SZ000001"), QStringLiteral("5m"), false, bars);
        QVERIFY(feed->state().bars.isEmpty());
        QCOMPARE(page->view->barCount(), 0);
        QVERIFY(feed->isWjfRetryPending());

        emit realStockData->chartHistoryReady(QStringLiteral(" sh600000"), QStringLiteral("5M"), false, KLineList());
        QVERIFY(!feed->isWjfRetryPending());
        QVERIFY(feed->state().code.isEmpty());
        QCOMPARE(page->view->barCount(), 0);

        // A quote for the stock is only folded in once bars are there.
        emit realStockData->chartQuoteUpdated(QStringLiteral("SH600000"), false, WjfTest::epoch(2024, 3, 15, 10, 0),
                                              10, 10, 10, 10, 100, 1000);
        QVERIFY(feed->state().bars.isEmpty());
    }

    // Unanswered, the request goes out again every retry interval until an
    // answer comes; the library drops copies within five seconds by itself.
    void retryUntilAnswered()
    {
        QCOMPARE(ChartPageFeed::defaultWjfRetryIntervalMs, 800);
        feed->setWjfRetryInterval(20);
        show(QStringLiteral("000001"), QStringLiteral("平安银行"), PeriodM1);
        const QString asked = request(QStringLiteral("1分钟线"), QStringLiteral("SZ000001"), 420);
        QCOMPARE(chartRequests(), QStringList{asked});
        for (int i = 1; i <= 2; ++i) {
            Clock::pin(now.addSecs(6 * i));
            Clock::pinMonotonic(m0 + 6000 * i);
            QTRY_COMPARE(chartRequests().size(), i + 1);
            QVERIFY(feed->isWjfRetryPending());
        }
        QCOMPARE(feed->wjfPendingKey(), QStringLiteral("SZ000001|1m"));

        KLineList bars{fiveMinuteBar(QDate(2024, 3, 14), 571, 10)};
        bars.last().time = QStringLiteral("09:31");
        emit realStockData->chartHistoryReady(QStringLiteral("SZ000001"), QStringLiteral("1m"), false, bars);
        QVERIFY(!feed->isWjfRetryPending());
        Clock::pin(now.addSecs(30));
        Clock::pinMonotonic(m0 + 30000);
        QTest::qWait(100);
        QCOMPARE(chartRequests().size(), 3);
        QCOMPARE(page->view->barCount(), 1);
    }

    void nothingAskedOfALibraryThatIsNotReady()
    {
        stockDllRunning = false;
        feed->setWjfRetryInterval(10);
        show(QStringLiteral("600000"), QStringLiteral("浦发银行"), PeriodDay);
        QVERIFY(feed->wjfPendingKey().isEmpty());
        QVERIFY(!feed->isWjfRetryPending());
        QTest::qWait(50);
        stockDllRunning = true;
        QCOMPARE(chartRequests(), QStringList());
    }

    // Scrolled to the left edge after an answer of 5000 bars, a fifteen-
    // minute view asks for 1260 + 5000; the older bars are merged in.
    void loadMore()
    {
        show(QStringLiteral("600000"), QStringLiteral("浦发银行"), PeriodM15);
        const KLineList fives = fiveMinuteBars(5000, QDate(2024, 3, 15));
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("5m"), false, fives);
        QCOMPARE(feed->state().largestAnswer, 5000);
        // 104 whole days of 16 bars and the last 8 fives of a day before them.
        const int shown = feed->state().bars.size();
        QCOMPARE(shown, 104 * 16 + 3);
        Clock::pin(now.addSecs(10));
        Clock::pinMonotonic(m0 + 10000);

        emit page->view->wjfLoadMoreRequested(page->view->viewId());
        emit page->view->wjfLoadMoreRequested(page->view->viewId()); // one at a time
        QVERIFY(feed->state().loadMorePending);
        QCOMPARE(chartRequests(), (QStringList{request(QStringLiteral("5分钟线"), QStringLiteral("SH600000"), 1260),
                                               request(QStringLiteral("5分钟线"), QStringLiteral("SH600000"), 6260)}));

        const KLineList older = fiveMinuteBars(48, QDate::fromString(fives.first().date, QStringLiteral("yyyy-MM-dd")));
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("5m"), false, older);
        QVERIFY(!feed->state().loadMorePending);
        QCOMPARE(feed->state().bars.size(), shown + 16);
        QCOMPARE(feed->state().largestAnswer, 5000);
        QVERIFY(feed->state().bars.first().timeKey < feed->state().bars.at(16).timeKey);
    }

    // Live quotes of the shown stock fold into the page's bars and reach the
    // view; quotes of other stocks do not.
    void quotesFoldIntoTheView()
    {
        show(QStringLiteral("600000"), QStringLiteral("浦发银行"), PeriodM5);
        const QDate today(2024, 3, 15);
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("5m"), false,
                                              KLineList{fiveMinuteBar(today, 595, 10), fiveMinuteBar(today, 600, 10)});
        QCOMPARE(page->view->barCount(), 2);
        emit realStockData->chartQuoteUpdated(QStringLiteral("SH600000"), false, WjfTest::epoch(2024, 3, 15, 10, 0, 20),
                                              0, 0, 0, 10.2, 5000, 50000);
        emit realStockData->chartQuoteUpdated(QStringLiteral("SH600000"), false, WjfTest::epoch(2024, 3, 15, 10, 0, 40),
                                              0, 0, 0, 10.4, 5600, 56000);
        emit realStockData->chartQuoteUpdated(QStringLiteral("SZ000001"), false, WjfTest::epoch(2024, 3, 15, 10, 0, 50),
                                              0, 0, 0, 99, 9e6, 9e7);
        QCOMPARE(page->view->barCount(), 3);
        const ChartShow::KLineData last = page->view->barsForAdjustType().last();
        QCOMPARE(last.time, QStringLiteral("10:05"));
        QCOMPARE(last.close, 10.4f);
        QCOMPARE(last.volume, qint64(600));
        QCOMPARE(feed->state().lastKey, last.timeKey);
    }
};

KELVANE_TEST(ChartPageFeedGatewayTest)
KELVANE_TEST(ChartPageFeedWjfTest)

#include "tst_chartpagefeed.moc"
