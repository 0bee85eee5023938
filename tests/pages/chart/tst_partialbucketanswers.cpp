#include "testmain.h"

#include "chartpagefeed.h"
#include "embeddednavchartpanel.h"
#include "chartview.h"
#include "clock.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "feedtestsupport.h"
#include "globals.h"
#include "marketdatacenter.h"
#include "marketwindowtestsupport.h"
#include "netbars.h"
#include "period.h"
#include "serverendpoints.h"
#include "realstockdata.h"
#include "wjfchannelfixture.h"

#include <QAction>
#include <QJsonArray>
#include <functional>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include <memory>

using namespace FeedTest;

namespace {

// The market's days of 600000 from Monday 2023-01-02, the bar server's and
// the gateway's alike: day i opens at 10.00 + i cents, highs 20 cents above,
// lows 10 below, closes 5 above.
struct Day
{
    QDate date;
    int index = 0;
    double open() const { return (1000 + index) / 100.0; }
    double high() const { return (1020 + index) / 100.0; }
    double low() const { return (990 + index) / 100.0; }
    double close() const { return (1005 + index) / 100.0; }
};

QVector<Day> marketDays(int n)
{
    QVector<Day> days;
    for (QDate d(2023, 1, 2); days.size() < n; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5)
            days.append(Day{d, days.size()});
    }
    return days;
}

// The gateway's answer: the days from first on.
QJsonArray gatewayAnswer(const QVector<Day> &days, const QDate &first, double volume)
{
    QJsonArray out;
    for (const Day &d : days) {
        if (d.date >= first)
            out.append(FakeKlineGateway::bar(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                                             msAt(d.date, 0, 0), d.open(), d.high(), d.low(), d.close(), volume,
                                             volume * 10, true));
    }
    return out;
}

// Whether two days fall into one bar of a week to year period.
bool sameBucket(int period, const QDate &a, const QDate &b)
{
    const auto bucket = [period](const QDate &d) {
        switch (period) {
        case PeriodWeek: {
            int y = 0;
            const int w = d.weekNumber(&y);
            return y * 100 + w;
        }
        case PeriodMonth: return d.year() * 100 + d.month();
        case PeriodQuarter: return d.year() * 10 + (d.month() - 1) / 3 + 1;
        default: return d.year();
        }
    };
    return bucket(a) == bucket(b);
}

// The view's bar of the bucket of day.
ChartShow::KLineData barOfBucket(const ChartView *v, const QDate &day)
{
    for (const ChartShow::KLineData &b : v->barsForAdjustType()) {
        if (sameBucket(v->periodId(), QDate::fromString(b.date, Qt::ISODate), day))
            return b;
    }
    return ChartShow::KLineData();
}

QString describe(const ChartShow::KLineData &b)
{
    return QStringLiteral("%1 o%2 h%3 l%4 c%5 v%6")
        .arg(b.date)
        .arg(double(b.open), 0, 'f', 2)
        .arg(double(b.high), 0, 'f', 2)
        .arg(double(b.low), 0, 'f', 2)
        .arg(double(b.close), 0, 'f', 2)
        .arg(b.volume);
}

} // namespace

// A week to year chart fed by the K-line gateway: the gateway answers with
// its last days, which start wherever its count ends, mostly inside a week,
// a month, a year. The bucket those first days fall into is only part of
// it; the view holds that bucket whole from its bar server, and the part
// must never take the whole's place (an open of the wrong day, a low and a
// volume of a few days only). Both roads that take gateway days: a chart
// page's feed and the market window.
class PartialBucketAnswerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> barServer;
    std::unique_ptr<FakeKlineGateway> gw;
    const QVector<Day> days = marketDays(320); // Mon 2023-01-02 .. Fri 2024-03-22
    const QVector<Day> withMonday = marketDays(321); // and Mon 2024-03-25

    void cases()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("firstGatewayDay");
        // The gateway's days start on a Wednesday, inside February, inside
        // the last quarter of 2023 and inside 2023: the bucket of the first
        // day is an earlier one than the bucket of the last.
        QTest::newRow("week from a Wednesday") << int(PeriodWeek) << QDate(2024, 3, 6);
        QTest::newRow("month from the 7th") << int(PeriodMonth) << QDate(2024, 2, 7);
        QTest::newRow("quarter from November") << int(PeriodQuarter) << QDate(2023, 11, 8);
        QTest::newRow("year from June") << int(PeriodYear) << QDate(2023, 6, 7);
        // Control: the gateway's days start on the week's Monday.
        QTest::newRow("control: week from its Monday") << int(PeriodWeek) << QDate(2024, 3, 4);
    }

    // The market's days in the bucket of day, in the view's period.
    int dayCount(const ChartView *v, const QDate &day) const
    {
        int n = 0;
        const QString held = barOfBucket(v, day).date;
        for (const Day &d : days) {
            if (d.date <= QDate::fromString(held, Qt::ISODate) && sameBucket(v->periodId(), d.date, day))
                ++n;
        }
        return std::max(n, 1);
    }

    // What the view holds of the bucket of firstDay from the bar server,
    // then the gateway's days from firstDay to Monday the 25th merged in;
    // empty when the bucket stayed whole.
    QString partAfterAnswer(ChartView *v, const std::function<void()> &askGatewayAgain, const QDate &firstDay)
    {
        // The bar server's days to Friday the 22nd, folded by the view.
        if (!QTest::qWaitFor([&] { return barOfBucket(v, QDate(2024, 3, 22)).close > 0; }, 10000))
            return QStringLiteral("the bar server's bars never came");
        const ChartShow::KLineData whole = barOfBucket(v, firstDay);
        if (!(whole.open > 0))
            return QStringLiteral("no bar of the bucket");
        // The gateway's days, in the units the view shows the server's.
        const double perDay = double(barOfBucket(v, QDate(2024, 3, 18)).volume) / dayCount(v, QDate(2024, 3, 18));
        gw->setHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                       gatewayAnswer(withMonday, firstDay, perDay));
        askGatewayAgain();
        if (!QTest::qWaitFor([&] { return barOfBucket(v, QDate(2024, 3, 25)).date == QLatin1String("2024-03-25"); },
                             10000))
            return QStringLiteral("the gateway's Monday never came");
        const ChartShow::KLineData after = barOfBucket(v, firstDay);
        if (after.open == whole.open && after.low == whole.low && after.high == whole.high
            && after.volume == whole.volume)
            return QString();
        return QStringLiteral("whole %1, after the answer %2").arg(describe(whole), describe(after));
    }

private slots:
    void init()
    {
        Clock::pin(QDateTime(QDate(2024, 3, 25), QTime(10, 0)));
        wjfRealtimeEnabled = false;
        MarketDataCenter::resetInstance();
        barServer = std::make_unique<FakeBarServer>();
        QVERIFY(barServer->listen());
        barServer->setBars(51, 600000, 4, FakeBarServer::daySeries(QDate(2023, 1, 2), days.size()));
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), barServer->port());
        gw = std::make_unique<FakeKlineGateway>();
        QVERIFY(gw->listen());
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = gw->port();
        MarketWindowTest::clearWindowSettings();
    }
    void cleanup()
    {
        MarketDataCenter::resetInstance();
        barServer.reset();
        gw.reset();
        MarketWindowTest::resetEndpoints();
        MarketWindowTest::clearWindowSettings();
        Clock::pin(QDateTime());
    }

    void theEmbeddedPanelsBucketStaysWhole_data() { cases(); }
    void theEmbeddedPanelsBucketStaysWhole()
    {
        QFETCH(int, period);
        QFETCH(QDate, firstGatewayDay);
        const QString prefix = QStringLiteral("Market/embedded_nav");
        chartSettings->remove(prefix);
        chartSettings->setValue(prefix + QStringLiteral("/periodId"), period);
        QWidget window;
        window.resize(1000, 700);
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new EmbeddedNavChartPanel(prefix, &window);
        layout->addWidget(panel);
        window.show();
        QTRY_VERIFY(panel->feed()->gatewayClient()->isConnected());
        QTRY_VERIFY(!panel->currentCode().isEmpty());
        panel->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        const QString part = partAfterAnswer(panel->view(), [&] { panel->applyRealtimeSource(); }, firstGatewayDay);
        chartSettings->remove(prefix);
        QVERIFY2(part.isEmpty(), qPrintable(part));
    }

    void theMarketWindowsBucketStaysWhole_data() { cases(); }
    void theMarketWindowsBucketStaysWhole()
    {
        QFETCH(int, period);
        QFETCH(QDate, firstGatewayDay);
        chartSettings->setValue(viewSettingsKey(QStringLiteral("market_main"), QStringLiteral("periodId")), period);
        auto w = MarketWindowTest::makeWindow();
        w->gatewayClient()->setReconnectInterval(50);
        QTRY_VERIFY(w->gatewayClient()->isConnected());
        w->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        ChartView *v = w->viewOf(QStringLiteral("market_main"));
        const QString part = partAfterAnswer(v, [&] { w->applyRealtimeSource(); }, firstGatewayDay);
        QVERIFY2(part.isEmpty(), qPrintable(part));
    }
};


// The same on the 网际风 road of the market window: one answer of a stock's
// days reaches every view waiting for them. A day view asking again gets
// the channel's last 420 days, beginning inside a week; the week view of the
// same stock, which holds that week whole, keeps it.
class PartialBucketWjfAnswerTest : public QObject
{
    Q_OBJECT

    WjfChannelFixture channel;
    static constexpr qint64 m0 = 5000000;

private slots:
    void init()
    {
        MarketWindowTest::clearWindowSettings();
        MarketWindowTest::pointGatewayNowhere();
        wjfRealtimeEnabled = true;
        Clock::pin(QDateTime(QDate(2024, 3, 25), QTime(10, 0)));
        Clock::pinMonotonic(m0);
        QVERIFY(channel.start());
    }
    void cleanup()
    {
        channel.stop();
        wjfRealtimeEnabled = false;
        MarketWindowTest::resetEndpoints();
        MarketWindowTest::clearWindowSettings();
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
    }

    void aSharedAnswerLeavesTheWeekWhole_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("firstDay");
        QTest::newRow("week from a Wednesday") << int(PeriodWeek) << QDate(2024, 3, 6);
        QTest::newRow("month from the 7th") << int(PeriodMonth) << QDate(2024, 2, 7);
        QTest::newRow("control: week from its Monday") << int(PeriodWeek) << QDate(2024, 3, 4);
    }
    void aSharedAnswerLeavesTheWeekWhole()
    {
        QFETCH(int, period);
        QFETCH(QDate, firstDay);
        chartSettings->setValue(viewSettingsKey(QStringLiteral("market_2"), QStringLiteral("periodId")), period);
        auto w = MarketWindowTest::makeWindow();
        w->dualLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        ChartView *longer = w->viewOf(QStringLiteral("market_2"));
        QCOMPARE(w->wjfKeyOfViews().value(QStringLiteral("market_2")), QStringLiteral("SH600000|1d"));

        KLineList all;
        for (const Day &d : marketDays(321)) {
            ChartShow::KLineData b;
            b.date = d.date.toString(Qt::ISODate);
            b.time = QStringLiteral("00:00");
            b.timeKey = d.date.year() * 10000 + d.date.month() * 100 + d.date.day();
            b.open = float(d.open());
            b.high = float(d.high());
            b.low = float(d.low());
            b.close = float(d.close());
            b.volume = 100;
            b.amount = 1000;
            all.append(b);
        }
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, all);
        const ChartShow::KLineData whole = barOfBucket(longer, firstDay);
        QVERIFY(whole.open > 0);

        // The day view asks again: the channel's answer is its last days.
        KLineList recent;
        for (const ChartShow::KLineData &b : all) {
            if (QDate::fromString(b.date, Qt::ISODate) >= firstDay)
                recent.append(b);
        }
        w->setFocusedPeriod(PeriodDay);
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, recent);
        const ChartShow::KLineData after = barOfBucket(longer, firstDay);
        QVERIFY2(after.open == whole.open && after.low == whole.low && after.volume == whole.volume,
                 qPrintable(QStringLiteral("whole %1, after the answer %2").arg(describe(whole), describe(after))));
        QCOMPARE(w->states().value(QStringLiteral("market_2")).bars.size(), longer->barCount());
    }

    // The same for minute bars made of the channel's five minutes: a 15
    // minute view beside a view switched from 60 minutes to five.
    void aSharedAnswerLeavesTheQuarterHourWhole_data()
    {
        QTest::addColumn<int>("firstEnd"); // the first five minutes of the later answer end here
        QTest::newRow("from 13:10") << 13 * 60 + 10;
        QTest::newRow("control: from 13:05") << 13 * 60 + 5;
    }
    void aSharedAnswerLeavesTheQuarterHourWhole()
    {
        QFETCH(int, firstEnd);
        chartSettings->setValue(viewSettingsKey(QStringLiteral("market_main"), QStringLiteral("periodId")),
                                int(PeriodM60));
        chartSettings->setValue(viewSettingsKey(QStringLiteral("market_2"), QStringLiteral("periodId")),
                                int(PeriodM15));
        auto w = MarketWindowTest::makeWindow();
        w->dualLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        ChartView *quarter = w->viewOf(QStringLiteral("market_2"));
        QCOMPARE(w->wjfKeyOfViews().value(QStringLiteral("market_2")), QStringLiteral("SH600000|5m"));

        // Two days of five-minute bars, each its own price.
        KLineList all;
        for (const QDate &d : {QDate(2024, 3, 22), QDate(2024, 3, 25)}) {
            for (int end = 575; end <= 900; end += 5) {
                if (end > 690 && end < 785)
                    continue;
                ChartShow::KLineData b = fiveMinuteBar(d, end, 10 + all.size() * 0.01f);
                b.high = b.close + 0.2f;
                b.low = b.close - 0.1f;
                all.append(b);
            }
        }
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("5m"), false, all);
        const auto barEnding = [&](int minute) {
            for (const ChartShow::KLineData &b : quarter->barsForAdjustType()) {
                if (b.date == QLatin1String("2024-03-22") && int(b.timeKey & 0xffff) == minute)
                    return b;
            }
            return ChartShow::KLineData();
        };
        const ChartShow::KLineData whole = barEnding(13 * 60 + 15);
        QVERIFY(whole.open > 0);

        // The 60 minute view goes to five minutes and asks again: the
        // channel's answer is its last bars, from firstEnd of the 22nd on.
        const qint64 from = minuteTimeKey(2024, 3, 22, firstEnd);
        KLineList recent;
        for (const ChartShow::KLineData &b : all) {
            if (b.timeKey >= from)
                recent.append(b);
        }
        w->setFocusedPeriod(PeriodM5);
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("5m"), false, recent);
        const ChartShow::KLineData after = barEnding(13 * 60 + 15);
        QVERIFY2(after.open == whole.open && after.low == whole.low && after.volume == whole.volume,
                 qPrintable(QStringLiteral("whole %1, after the answer %2").arg(describe(whole), describe(after))));
    }
};

KELVANE_TEST(PartialBucketAnswerTest)
KELVANE_TEST(PartialBucketWjfAnswerTest)
#include "tst_partialbucketanswers.moc"
