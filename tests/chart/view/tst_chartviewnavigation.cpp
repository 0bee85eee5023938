#include "testmain.h"
#include "barserverrig.h"
#include "intakefixtures.h"
#include "viewfixtures.h"

#include "barmerge.h"
#include "chartview.h"
#include "crosshairinfowidget.h"
#include "fakebarserver.h"
#include "globals.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "netbars.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "timeaxiswidget.h"

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

using IntakeFixtures::days;
using IntakeFixtures::indexOfDate;
using ViewFixtures::HostedView;

namespace {

const QString BadDate = QStringLiteral("日期格式不正确，请使用 YYYY-MM-DD 或 YYYYMMDD。");

// One-minute bars of a session day from firstMinute on, closes 10.00,
// 10.01, ...
KLineList oneMinuteBars(const QDate &day, int firstMinute, int n)
{
    KLineList bars;
    for (int i = 0; i < n; ++i) {
        const int m = firstMinute + i;
        ChartShow::KLineData bar;
        bar.date = day.toString(QStringLiteral("yyyy-MM-dd"));
        bar.time = barTimeText(m);
        bar.timeKey = minuteTimeKey(day.year(), day.month(), day.day(), m);
        bar.close = 10.0f + 0.01f * i;
        bar.open = bar.close - 0.02f;
        bar.high = bar.close + 0.05f;
        bar.low = bar.close - 0.05f;
        bar.volume = 100;
        bars.append(bar);
    }
    return bars;
}

// n one-minute records of a day on the bar server, from 09:31 on.
QByteArray minuteRecords(const QDate &day, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += FakeBarServer::minuteRecord(day.year(), day.month(), day.day(), 571 + i, 10, 10.2f, 9.9f, 10.1f,
                                           1000, 100);
    return out;
}

void showHost(HostedView &h)
{
    h.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
}

// A shown one-minute view of code with 90 minutes of 2024-01-05 from 09:31 on.
void showMinutes(HostedView &h, const QString &code)
{
    showHost(h);
    h.view->setPeriod(PeriodM1);
    h.view->setSymbol(code, QStringLiteral("未"));
    h.view->applyBars(h.view->code(), PeriodM1, oneMinuteBars(QDate(2024, 1, 5), 571, 90));
}

// The crosshair put on bar i by a double click, the way a user puts it.
int crosshairOn(KChartWidget *chart, int i)
{
    const int x = chart->indexToX(i);
    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, QPoint(x, chart->height() / 2));
    return x;
}

// The tooltip of a trade marker somewhere in the column of bar i.
bool hasMarkerOn(KChartWidget *chart, int i)
{
    const int x = chart->indexToX(i);
    for (int y = 0; y < chart->height(); ++y) {
        if (!chart->markerTooltipText(QPoint(x, y)).isEmpty())
            return true;
    }
    return false;
}

} // namespace

// A chart view at a past date and its replay cursor, against the real bar
// broker and a bar server on 127.0.0.1; the latest-bar summary; the failures
// of a main request; the trade lines a one-minute chart records.
class ChartViewNavigationTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<ScriptedPrompts> prompts;
    MarketDataCenter *mdc = nullptr;

    QList<ScriptedPrompts::Call> boxes() const { return prompts->calls(ScriptedPrompts::MessageCall); }

    // Day records on the server from 2023-12-04 on, up to and with last.
    void serveDaysUntil(quint32 code, const QDate &last)
    {
        const QDate first(2023, 12, 4);
        int n = 0;
        for (QDate d = first; d <= last; d = d.addDays(1))
            n += d.dayOfWeek() <= 5;
        server->setBars(51, code, 4, FakeBarServer::daySeries(first, n));
    }
    // A day view at 2024-01-05 by way of jumpToDate, answered.
    void jumpAndWait(ChartView *v, const QString &date = QStringLiteral("2024-01-05"))
    {
        v->jumpToDate(date);
        QTRY_VERIFY_WITH_TIMEOUT(!v->rawBars.isEmpty() && v->targetDate.isEmpty(), 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!StockDbFixture::create(TestSupport::programDir(), false).isEmpty());
    }
    void init()
    {
        server = TestSupport::listeningBarServer(30000);
        QVERIFY(server);
        mdc = MarketDataCenter::instance();
        prompts = std::make_unique<ScriptedPrompts>();
        chartTradeClipboard.clear();
    }
    void cleanup()
    {
        prompts.reset();
        MarketDataCenter::resetInstance();
        mdc = nullptr;
        server.reset();
        chartTradeClipboard.clear();
    }

    // --- jumpToDate ------------------------------------------------------------------

    void jumpToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("eight digits") << "20240105" << true;
        QTest::newRow("yyyy-MM-dd") << "2024-01-05" << true;
        QTest::newRow("blanks around") << " 2024-01-05 " << true;
        QTest::newRow("one-digit month") << "2024-1-05" << false;
        QTest::newRow("slashes") << "2024/01/05" << false;
        QTest::newRow("month 13") << "20241305" << false;
        QTest::newRow("a sign among eight") << "2024+105" << false;
        QTest::newRow("empty") << "" << false;
    }
    void jumpToDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        serveDaysUntil(600300, QDate(2024, 1, 9));
        HostedView h;
        ChartView *v = h.view;
        v->setSymbol(QStringLiteral("600300"), QStringLiteral("甲"));
        v->jumpToDate(text);
        if (!accepted) {
            QCOMPARE(boxes().size(), 1);
            QCOMPARE(boxes().first().messageKind, Prompts::Warning);
            QCOMPARE(boxes().first().title, QStringLiteral("提示"));
            QCOMPARE(boxes().first().text, BadDate);
            QVERIFY(v->pendingTokens.isEmpty());
            QVERIFY(v->targetDate.isEmpty());
            QVERIFY(!v->replayAnchorActive);
            QVERIFY(!v->dateMessagePending);
            return;
        }
        QCOMPARE(v->targetDate, QStringLiteral("2024-01-05"));
        QCOMPARE(v->dateMessageSymbol, QStringLiteral("600300"));
        QTRY_VERIFY_WITH_TIMEOUT(!v->rawBars.isEmpty() && v->targetDate.isEmpty(), 10000);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().times, 20240105u);
        QCOMPARE(int(server->requests().first().period), 4);
        QCOMPARE(v->historyAnchor, 20240105);
        // The cursor stands on the date; the two days after it are hidden.
        KChartWidget *chart = v->chartWidget();
        QCOMPARE(chart->limitIndex(), indexOfDate(v->rawBars, QStringLiteral("2024-01-05")));
        QCOMPARE(chart->barCount(), v->rawBars.size() - 2);
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-05"));
        QVERIFY(v->replayAnchorActive);
        QCOMPARE(v->replayAnchorDate, QStringLiteral("2024-01-05"));
        QVERIFY(!v->isShowingLatest());
        QVERIFY(boxes().isEmpty());
    }

    void jumpWithoutCodeOrInRealtimeMode()
    {
        serveDaysUntil(600301, QDate(2024, 1, 9));
        HostedView h;
        ChartView *v = h.view;
        v->jumpToDate(QStringLiteral("2024-01-05"));
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes().first().text, QStringLiteral("请先设置股票代码，再按日期查看历史数据。"));
        QVERIFY(v->targetDate.isEmpty());

        // A realtime page goes back to the latest bars, silently, whatever the date.
        v->setRealtimeRequestMode(true);
        v->setSymbol(QStringLiteral("600301"), QStringLiteral("乙"));
        v->jumpToDate(QStringLiteral("2024/01/05"));
        QVERIFY(v->showLatestOnApply);
        QTRY_VERIFY_WITH_TIMEOUT(v->barCount() > 0, 10000);
        QCOMPARE(v->barCount(), v->rawBars.size());
        QCOMPARE(server->requests().first().times, 0u);
        QCOMPARE(v->historyAnchor, 0);
        QVERIFY(!v->replayAnchorActive);
        QVERIFY(v->targetDate.isEmpty());
        QCOMPARE(boxes().size(), 1);
    }

    // --- backToLatest ----------------------------------------------------------------

    // An index's cached latest bars are dropped, a stock's stay.
    // A chart sent to a date shows no bar after it, whether or not the date
    // has a bar of its own: a Saturday stops at the Friday, a week or month
    // that goes on past the date is built from its days up to the date. The
    // box comes only when no bar lies on or before the date. The server
    // serves days from 2023-12-04 (Monday) on.
    void sentToADate_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("servedUntil");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("cursor"); // date of the last shown bar; empty: none, and the box
        QTest::addColumn<QString>("from");   // first day the cursor bar holds
        QTest::addColumn<int>("hidden");     // loaded bars after the cursor
        const QDate feb9(2024, 2, 9);
        QTest::newRow("a trading day") << int(PeriodDay) << feb9 << "2024-01-31" << "2024-01-31" << "2024-01-31" << 7;
        QTest::newRow("a Saturday") << int(PeriodDay) << feb9 << "2024-01-27" << "2024-01-26" << "2024-01-26" << 10;
        QTest::newRow("weeks at a Wednesday") << int(PeriodWeek) << feb9 << "20240131" << "2024-01-31" << "2024-01-29"
                                              << 0;
        QTest::newRow("weeks at a Wednesday, days up to it") << int(PeriodWeek) << QDate(2024, 1, 31) << "2024-01-31"
                                                             << "2024-01-31" << "2024-01-29" << 0;
        QTest::newRow("weeks at the week's Friday") << int(PeriodWeek) << feb9 << "2024-02-02" << "2024-02-02"
                                                    << "2024-01-29" << 1;
        QTest::newRow("weeks at a Saturday") << int(PeriodWeek) << feb9 << "2024-01-27" << "2024-01-26" << "2024-01-22"
                                             << 2;
        QTest::newRow("months in mid-month") << int(PeriodMonth) << feb9 << "2024-01-17" << "2024-01-17" << "2024-01-01"
                                             << 0;
        QTest::newRow("before the first bar") << int(PeriodDay) << feb9 << "2023-12-01" << "" << "" << 0;
    }
    void sentToADate()
    {
        QFETCH(int, period);
        QFETCH(QDate, servedUntil);
        QFETCH(QString, date);
        QFETCH(QString, cursor);
        QFETCH(QString, from);
        QFETCH(int, hidden);
        serveDaysUntil(600320, servedUntil);
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setPeriod(period);
        v->setSymbol(QStringLiteral("600320"), QStringLiteral("丑"));
        v->jumpToDate(date);
        QTRY_VERIFY_WITH_TIMEOUT(v->targetDate.isEmpty(), 10000);

        const unsigned int limit = dateKeyFromText(date);
        for (const ChartShow::KLineData &bar : chart->shownBarList())
            QVERIFY2(dateKeyFromText(bar.date) <= limit, qPrintable(bar.date));
        if (cursor.isEmpty()) {
            QCOMPARE(boxes().size(), 1);
            QVERIFY(boxes().first().text.startsWith(QStringLiteral("找不到该日期的历史数据")));
            QCOMPARE(chart->barCount(), 0);
            QVERIFY(!v->replayAnchorActive);
            return;
        }
        QVERIFY(boxes().isEmpty());
        QCOMPARE(v->lastBarDate(), cursor);
        QCOMPARE(chart->barCount(), v->rawBars.size() - hidden);
        QVERIFY(v->replayAnchorActive);
        QVERIFY(!v->isShowingLatest());
        // The cursor bar holds the days from its first one up to the date
        // (open of the first, volume 100 a day), no later one.
        const QDate first = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
        int before = 0, held = 0;
        for (QDate d(2023, 12, 4); d <= QDate::fromString(cursor, QStringLiteral("yyyy-MM-dd")); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            (d < first ? before : held) += 1;
        }
        const ChartShow::KLineData last = chart->shownBarList().last();
        QCOMPARE(last.open, float(1000 + before) / 100);
        QCOMPARE(qint64(last.volume), qint64(100 * held));
    }

    // A minute chart sent to a Saturday stands on the Friday's last minute.
    void minuteChartAtASaturday()
    {
        server->setBars(51, 600323, 9, minuteRecords(QDate(2024, 1, 26), 5) + minuteRecords(QDate(2024, 1, 29), 5));
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setPeriod(PeriodM1);
        v->setSymbol(QStringLiteral("600323"), QStringLiteral("巳"));
        jumpAndWait(v, QStringLiteral("2024-01-27"));
        QCOMPARE(v->rawBars.size(), 10);
        QCOMPARE(chart->limitIndex(), 4);
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-26"));
        QVERIFY(v->replayAnchorActive);
        QVERIFY(boxes().isEmpty());
    }

    // A week built up to a Wednesday steps on through the minutes after it;
    // the view keeps folding its days, never the weeks it showed.
    void weekBuiltUpToItsDateStepsOn()
    {
        serveDaysUntil(600321, QDate(2024, 2, 9));
        server->setBars(51, 600321, 9, minuteRecords(QDate(2024, 2, 1), 3) + minuteRecords(QDate(2024, 2, 2), 3));
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        QSignalSpy appended(v, &ChartView::futureMinutesAppended);
        v->setPeriod(PeriodWeek);
        v->setSymbol(QStringLiteral("600321"), QStringLiteral("卯"));
        jumpAndWait(v, QStringLiteral("2024-01-31"));
        const ChartShow::KLineData week = chart->shownBarList().last();
        QCOMPARE(week.date, QStringLiteral("2024-01-31"));
        QVERIFY(v->needsFutureBars(1));

        v->stepBars(1);
        QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
        QCOMPARE(server->requests().last().times, 20240131u);
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-02-01"));
        v->stepBars(1);
        QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 2, 10000);
        // 2024-02-01 is held up to its first minute: asked again from its
        // start, the step takes its second minute, not the next day's first.
        QCOMPARE(server->requests().last().times, 20240131u);
        QCOMPARE(int(server->requests().last().count), -2);

        // One bar for the week, from Monday's open; the days stay days.
        const ChartShow::KLineData grown = chart->shownBarList().last();
        QCOMPARE(chart->barCount(), v->rawBars.size());
        QCOMPARE(grown.date, QStringLiteral("2024-02-01"));
        QCOMPARE(grown.open, week.open);
        QCOMPARE(qint64(grown.volume), qint64(week.volume) + 200);
        QCOMPARE(v->rawBars.at(v->rawBars.size() - 2).date, QStringLiteral("2024-01-26"));
        QCOMPARE(v->dailyBars.size(), 44); // 2023-12-04 .. 2024-02-01, weekdays
        QCOMPARE(v->dailyBars.at(v->dailyBars.size() - 2).date, QStringLiteral("2024-01-31"));
    }

    // Older bars merged under a replay at a Saturday: the cursor stays on
    // the Friday before it.
    void olderBarsKeepACursorBeforeADayWithoutTrading()
    {
        serveDaysUntil(600322, QDate(2024, 2, 9));
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600322"), QStringLiteral("辰"));
        jumpAndWait(v, QStringLiteral("2024-01-27"));
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-26"));
        v->mergeOlderBars(v->code(), PeriodDay, days(QDate(2023, 10, 2), 30));
        QCOMPARE(v->rawBars.first().date, QStringLiteral("2023-10-02"));
        QCOMPARE(chart->limitIndex(), indexOfDate(v->rawBars, QStringLiteral("2024-01-26")));
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-26"));
    }

    // Older bars merged after the user stepped the replay: the cursor stays
    // on the day stepped to, not on the day the replay began.
    void olderBarsKeepTheDaySteppedTo_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("cursor");
        QTest::newRow("three bars on") << 3 << "2024-01-31";
        QTest::newRow("two bars back") << -2 << "2024-01-24";
        QTest::newRow("not stepped (control)") << 0 << "2024-01-26";
    }
    void olderBarsKeepTheDaySteppedTo()
    {
        QFETCH(int, step);
        QFETCH(QString, cursor);
        serveDaysUntil(600324, QDate(2024, 2, 9));
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600324"), QStringLiteral("午"));
        jumpAndWait(v, QStringLiteral("2024-01-27"));
        if (step != 0)
            v->stepBars(step);
        QCOMPARE(v->lastBarDate(), cursor);
        v->mergeOlderBars(v->code(), PeriodDay, days(QDate(2023, 10, 2), 30));
        QCOMPARE(v->rawBars.first().date, QStringLiteral("2023-10-02"));
        QCOMPARE(chart->limitIndex(), indexOfDate(v->rawBars, cursor));
        QCOMPARE(v->lastBarDate(), cursor);
        QVERIFY(v->replayAnchorActive);
    }

    void backToLatestDropsAnIndexCache()
    {
        server->setBars(54, 399300, 4, FakeBarServer::daySeries(QDate(2023, 6, 1), 200));
        serveDaysUntil(600302, QDate(2024, 1, 9));
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);

        v->setSymbol(QStringLiteral("600302"), QStringLiteral("丙"));
        v->requestBars(0);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        jumpAndWait(v);
        QVERIFY(v->chartWidget()->isLimited());
        QCOMPARE(server->requests().size(), 2);
        QVERIFY(mdc->hasCachedBars(QStringLiteral("d:600302:5:51")));
        v->backToLatest();
        QVERIFY(mdc->hasCachedBars(QStringLiteral("d:600302:5:51")));
        QVERIFY(v->targetDate.isEmpty());
        QVERIFY(!v->replayAnchorActive);
        QVERIFY(!v->dateMessagePending);
        QCOMPARE(v->historyAnchor, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 10000);
        QCOMPARE(server->requests().last().times, 0u);
        QVERIFY(!v->chartWidget()->isLimited());
        QVERIFY(v->isShowingLatest());

        v->setSymbol(QStringLiteral("399300"), QStringLiteral("沪深300"));
        QVERIFY(v->isIndexView());
        v->requestBars(0);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 4, 10000);
        const int asked = server->requests().size();
        QCOMPARE(int(server->requests().last().cmd), 54);
        QVERIFY(mdc->hasCachedBars(QStringLiteral("d:399300:5:54")));
        v->backToLatest();
        QVERIFY(!mdc->hasCachedBars(QStringLiteral("d:399300:5:54")));
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 5, 10000);
        QCOMPARE(server->requests().size(), asked + 1);
        QCOMPARE(server->requests().last().times, 0u);
    }

    // An index's week view keeps the day bars beside its weeks. After a date
    // load it holds only the days up to that date; back at the latest bars,
    // the weeks and the days both come from the server, and they agree.
    void backToLatestOfAnIndexWeekAsksItsDaysAgain()
    {
        server->setBars(54, 399300, 4, FakeBarServer::daySeries(QDate(2014, 1, 6), 2500));
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(PeriodWeek);
        v->setSymbol(QStringLiteral("399300"), QStringLiteral("沪深300"));
        v->requestBars(0);
        QTRY_COMPARE_WITH_TIMEOUT(v->dailyBars.size(), 2100, 10000);
        jumpAndWait(v, QStringLiteral("2020-01-06"));
        QVERIFY(v->dailyBars.size() < 2100);
        QTRY_VERIFY_WITH_TIMEOUT(v->requestedAnchors.isEmpty(), 10000);

        const QByteArray days = FakeBarServer::daySeries(QDate(2014, 1, 6), 2510);
        server->setBars(54, 399300, 4, days);
        const int asked = server->requests().size();
        v->backToLatest();
        const KLineList expected = decodeNetBars(4, days).mid(2510 - 2100);
        QTRY_VERIFY_WITH_TIMEOUT(v->historyAnchor == 0 && v->requestedAnchors.isEmpty(), 10000);
        QCOMPARE(v->dailyBars.size(), 2100);
        QCOMPARE(v->dailyBars.last().timeKey, expected.last().timeKey);
        QCOMPARE(v->rawBars.size(), aggregateBars(expected, PeriodWeek).size());
        QCOMPARE(v->rawBars.last().timeKey, aggregateBars(expected, PeriodWeek).last().timeKey);
        QCOMPARE(server->requests().size(), asked + 1); // one reply feeds both
    }

    void backToLatestRestartsTheWait()
    {
        serveDaysUntil(600303, QDate(2024, 1, 9));
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeWaitTimes(5000, 5000);
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setSymbol(QStringLiteral("600303"), QStringLiteral("丁"));
        v->backToLatest();
        QVERIFY(v->waitingForRealtime);
        QVERIFY(v->settleTimer->isActive());
        QVERIFY(v->pendingTokens.value(PeriodDay) != 0);

        // The 网际风 feed pushes the latest bars: nothing is asked for.
        HostedView h2(QStringLiteral("test_wjf"));
        ChartView *w = h2.view;
        w->setRealtimeRequestMode(true);
        w->setRealtimeFollow(true);
        w->setUseWjfRealtime(true);
        w->setSymbol(QStringLiteral("600303"), QStringLiteral("丁"));
        w->backToLatest();
        QVERIFY(!w->waitingForRealtime);
        QVERIFY(!w->settleTimer->isActive());
        QVERIFY(w->pendingTokens.isEmpty());
        QVERIFY(w->showLatestOnApply);
    }

    // --- Replay cursor ---------------------------------------------------------------

    void stepsWithoutALimit()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600304"), QStringLiteral("戊"));
        const KLineList bars = days(QDate(2024, 1, 2), 30);
        v->applyBars(v->code(), PeriodDay, bars);
        QSignalSpy summary(v, &ChartView::latestDailyChanged);

        v->stepBars(-3);
        QCOMPARE(chart->limitIndex(), 26);
        QCOMPARE(chart->barCount(), 27);
        QCOMPARE(v->lastBarDate(), bars[26].date);
        QCOMPARE(summary.size(), 1);
        QCOMPARE(summary.last().at(3).toDouble(), double(bars[26].close));

        v->replayAnchorActive = true;
        v->replayAnchorDate = bars[26].date;
        v->stepBars(3);
        QVERIFY(!chart->isLimited());
        QCOMPARE(chart->barCount(), 30);
        QVERIFY(!v->replayAnchorActive);
        QVERIFY(v->replayAnchorDate.isEmpty());
        QCOMPARE(summary.size(), 2);
        // Live bars: nothing is fetched at the end.
        QVERIFY(!v->pendingTokens.contains(ChartView::FutureMinutesRequest));
        QVERIFY(!v->needsFutureBars(3));
    }

    // A live bar from a page leaves a replay cursor where the user put it;
    // without one the chart follows the latest bar.
    void liveBarKeepsTheReplay()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600304"), QStringLiteral("戊"));
        const KLineList bars = days(QDate(2024, 1, 2), 30);
        v->applyBars(v->code(), PeriodDay, bars);
        v->stepBars(-3);
        ChartShow::KLineData live = bars.last();
        live.close += 1;
        v->upsertBar(live);
        QCOMPARE(chart->limitIndex(), 26);
        QCOMPARE(v->barsForAdjustType().last().close, live.close);
        v->stepBars(3);
        QVERIFY(!chart->isLimited());
        live.close += 1;
        v->upsertBar(live);
        QVERIFY(!chart->isLimited());
        QCOMPARE(chart->barCount(), 30);
    }

    // At the end of a history the minutes after the last shown day are asked
    // for, at most 20, one request at a time.
    void stepPastTheHistoryEnd()
    {
        serveDaysUntil(600305, QDate(2024, 1, 5));
        server->setBars(51, 600305, 9,
                        minuteRecords(QDate(2024, 1, 5), 3) + minuteRecords(QDate(2024, 1, 8), 10)
                            + minuteRecords(QDate(2024, 1, 9), 30));
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        QSignalSpy appended(v, &ChartView::futureMinutesAppended);
        v->setSymbol(QStringLiteral("600305"), QStringLiteral("己"));
        jumpAndWait(v);
        const int loaded = v->rawBars.size();
        QCOMPARE(chart->barCount(), loaded);
        QVERIFY(v->needsFutureBars(5));
        QVERIFY(!v->needsFutureBars(0));

        v->stepBars(5);
        QVERIFY(v->futureRequestPending);
        QVERIFY(!v->needsFutureBars(5));
        v->stepBars(5); // pending: nothing more is asked
        QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
        QCOMPARE(server->requests().size(), 2);
        const FakeBarServer::Request r = server->requests().last();
        QCOMPARE(int(r.count), -5);
        QCOMPARE(r.times, 20240105u);
        QCOMPARE(int(r.period), 9);
        QCOMPARE(int(r.cmd), 51);
        QCOMPARE(ready.last().at(3).toInt(), ChartView::FutureMinutesRequest);
        const KLineList minutes = appended.last().at(2).value<KLineList>();
        QCOMPARE(minutes.size(), 5);
        QCOMPARE(minutes.first().date, QStringLiteral("2024-01-08"));
        QVERIFY(!v->futureRequestPending);
        // The day view folds them into the next day, shown without a limit.
        QCOMPARE(v->rawBars.size(), loaded + 1);
        QCOMPARE(v->rawBars.last().date, QStringLiteral("2024-01-08"));
        QVERIFY(!chart->isLimited());
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-08"));
        QVERIFY(!v->replayAnchorActive);

        // 2024-01-08 is held up to its fifth minute: it is asked again from
        // its start, the 20 minutes wanted after the 5 held, so the day is
        // whole before the next one begins.
        v->stepBars(50);
        QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 2, 10000);
        QCOMPARE(int(server->requests().last().count), -25);
        QCOMPARE(server->requests().last().times, 20240107u);
        QCOMPARE(v->rawBars.last().date, QStringLiteral("2024-01-09"));
        QCOMPARE(v->rawBars.at(v->rawBars.size() - 2).date, QStringLiteral("2024-01-08"));
        QCOMPARE(qint64(v->rawBars.at(v->rawBars.size() - 2).volume), qint64(10 * 100));
    }

    // Hidden bars are shown first; only the rest is asked for.
    void hiddenBarsBeforeFetching()
    {
        serveDaysUntil(600306, QDate(2024, 1, 9));
        server->setBars(51, 600306, 9, minuteRecords(QDate(2024, 1, 10), 10));
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600306"), QStringLiteral("庚"));
        jumpAndWait(v);
        QCOMPARE(v->rawBars.size() - chart->barCount(), 2);
        QVERIFY(!v->needsFutureBars(5));
        QVERIFY(!v->needsFutureBars(1));

        v->stepBars(5);
        QVERIFY(!chart->isLimited());
        QVERIFY(v->futureRequestPending);
        QVERIFY(QTest::qWaitFor([&] { return server->requests().size() == 2; }, 10000));
        QCOMPARE(int(server->requests().last().count), -3);
        QCOMPARE(server->requests().last().times, 20240109u);
        QTRY_VERIFY_WITH_TIMEOUT(!v->futureRequestPending, 10000);
        QCOMPARE(v->rawBars.last().date, QStringLiteral("2024-01-10"));

        // A view scrolled away from its last bar fetches nothing.
        chart->setViewRange(0, 12);
        QVERIFY(!v->needsFutureBars(5));

        // Without its chart a history view always has to fetch.
        delete chart;
        QVERIFY(!v->chartWidget());
        QVERIFY(v->needsFutureBars(1));
        QVERIFY(!v->needsFutureBars(0));
        v->stepBars(3);
        QCOMPARE(server->requests().size(), 2);
    }

    void scrollToDate()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600307"), QStringLiteral("辛"));
        const KLineList bars = days(QDate(2024, 1, 2), 60);
        v->applyBars(v->code(), PeriodDay, bars);
        chart->setViewState(32, 30, 2);
        QCOMPARE(chart->rightBlankBars(), 2);
        QSignalSpy summary(v, &ChartView::latestDailyChanged);

        // Width and right blank bars stay.
        QVERIFY(v->scrollToDate(QStringLiteral("2024-03-01")));
        const int march = indexOfDate(bars, QStringLiteral("2024-03-01"));
        QCOMPARE(chart->limitIndex(), march);
        QCOMPARE(chart->visibleCount(), 30);
        QCOMPARE(chart->rightBlankBars(), 2);
        QCOMPARE(chart->startIndex(), march + 1 - 28);
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-03-01"));
        QCOMPARE(summary.size(), 1);
        QCOMPARE(summary.last().at(3).toDouble(), double(bars[march].close));

        // Fewer bars than the width: all of them.
        QVERIFY(v->scrollToDate(QStringLiteral("20240110")));
        const int at = indexOfDate(bars, QStringLiteral("2024-01-10"));
        QCOMPARE(chart->limitIndex(), at);
        QCOMPARE(chart->visibleCount(), at + 1);
        QCOMPARE(chart->rightBlankBars(), 2);

        // A loaded date beyond the cursor.
        QVERIFY(v->scrollToDate(QStringLiteral("2024-03-01")));
        QCOMPARE(chart->limitIndex(), march);

        QVERIFY(!v->scrollToDate(QStringLiteral("2024-01-06"))); // a Saturday
        QVERIFY(!v->scrollToDate(QString()));
        QCOMPARE(chart->limitIndex(), indexOfDate(bars, QStringLiteral("2024-03-01")));
    }

    // --- Summary of the cursor bar ---------------------------------------------------

    void lastBarDateAndTheSummary()
    {
        HostedView h;
        ChartView *v = h.view;
        QCOMPARE(v->lastBarDate(), QString());
        v->setPeriod(PeriodM5);
        v->setSymbol(QStringLiteral("600308"), QStringLiteral("壬"));
        ChartShow::KLineData bar = oneMinuteBars(QDate(2024, 1, 5), 575, 1).first();
        bar.date.clear(); // the packed date of the key counts
        bar.timeKey = (qint64(packBarDate(2024, 1, 5)) << 16) | 575;
        QSignalSpy summary(v, &ChartView::latestDailyChanged);
        v->applyBars(v->code(), PeriodM5, {bar});
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-05"));
        // One bar: no change.
        QCOMPARE(summary.size(), 1);
        const QList<QVariant> first = summary.first();
        QCOMPARE(first.at(0).toString(), v->viewId());
        QCOMPARE(first.at(1).toString(), QStringLiteral("600308"));
        QCOMPARE(first.at(2).toString(), QStringLiteral("壬"));
        QCOMPARE(first.at(3).toDouble(), double(bar.close));
        QCOMPARE(first.at(4).toDouble(), 0.0);
        QCOMPARE(first.at(5).toDouble(), 0.0);
        v->updateLatestDaily();
        QCOMPARE(summary.size(), 1);

        // A previous close of 0: a change, no percent.
        ChartShow::KLineData zero = bar;
        zero.timeKey -= 5;
        zero.close = 0;
        v->applyBars(v->code(), PeriodM5, {zero, bar});
        QCOMPARE(summary.size(), 2);
        QCOMPARE(summary.last().at(4).toDouble(), double(bar.close));
        QCOMPARE(summary.last().at(5).toDouble(), 0.0);

        // Day charts read the date text; without a chart the last loaded bar.
        v->setPeriod(PeriodDay);
        const KLineList bars = days(QDate(2024, 1, 2), 5);
        v->applyBars(v->code(), PeriodDay, bars);
        const double c3 = bars[3].close;
        QCOMPARE(summary.last().at(5).toDouble(), (double(bars[4].close) - c3) / c3 * 100.0);
        v->stepBars(-2);
        QCOMPARE(v->lastBarDate(), bars[2].date);
        delete v->chartWidget();
        QCOMPARE(v->lastBarDate(), bars[4].date);
    }

    void appendMinuteBars()
    {
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy appended(v, &ChartView::futureMinutesAppended);
        v->setPeriod(PeriodM1);
        v->setSymbol(QStringLiteral("600309"), QStringLiteral("癸"));
        v->applyBars(v->code(), PeriodM1, oneMinuteBars(QDate(2024, 1, 4), 571, 30));
        v->historyAnchor = 20240104;
        v->stepBars(-10);
        // The training room's minutes after the history: every bar is shown.
        v->appendMinuteBars(oneMinuteBars(QDate(2024, 1, 5), 571, 4));
        QCOMPARE(v->rawBars.size(), 34);
        QCOMPARE(v->barCount(), 34);
        QVERIFY(!v->appendingRealtime);
        QCOMPARE(appended.size(), 1);
        QCOMPARE(appended.last().at(1).toString(), QStringLiteral("600309"));

        // Live minutes the provisional bars showed already wait for the next load.
        v->setRealtimeRequestMode(true);
        v->historyAnchor = 0;
        v->skipNextMinuteBatch = true;
        const KLineList later = oneMinuteBars(QDate(2024, 1, 5), 575, 3);
        v->appendMinuteBars(later);
        QCOMPARE(v->rawBars.size(), 34);
        QCOMPARE(v->futureMinutes.size(), 3);
        QVERIFY(!v->skipNextMinuteBatch);
        QCOMPARE(appended.size(), 1);
        v->appendMinuteBars(later);
        QCOMPARE(v->rawBars.size(), 37);
        QCOMPARE(appended.size(), 2);
        v->appendMinuteBars({});
        QCOMPARE(appended.size(), 2);
    }

    // --- Failures --------------------------------------------------------------------

    // A dated load that fails in a replay shows nothing rather than bars of
    // another date: neither the later bars the chart held nor the latest
    // ones. The box names code, date and reason; the notice says why.
    void failedDateLoadShowsNothing_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("code");
        QTest::newRow("day chart") << int(PeriodDay) << "600310";
        QTest::newRow("minute chart") << int(PeriodM1) << "600311";
    }
    void failedDateLoadShowsNothing()
    {
        QFETCH(int, period);
        QFETCH(QString, code);
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(period);
        v->setSymbol(code, QStringLiteral("子"));
        v->applyBars(code, period,
                     period == PeriodDay ? days(QDate(2024, 3, 1), 20) : oneMinuteBars(QDate(2024, 3, 1), 571, 30));
        QVERIFY(v->barCount() > 0);
        v->jumpToDate(QStringLiteral("20240105"));
        const quint64 asked = v->lastToken;
        QVERIFY(asked != 0);
        QTRY_COMPARE_WITH_TIMEOUT(boxes().size(), 1, 10000);
        const QString reason = v->chartWidget()->currentNoticeText();
        QVERIFY2(reason.startsWith(QStringLiteral("no data")), qPrintable(reason));
        QCOMPARE(boxes().first().messageKind, Prompts::Warning);
        QCOMPARE(boxes().first().title, QStringLiteral("提示"));
        QCOMPARE(boxes().first().text,
                 QStringLiteral("找不到指定日期或股票代码的历史数据，请修改日期或股票代码。\n股票：%1\n日期：2024-01-05\n")
                         .arg(code)
                     + reason);
        QCOMPARE(v->barCount(), 0);
        QVERIFY(v->rawBars.isEmpty());
        QVERIFY(v->lastBarDate().isEmpty());
        QVERIFY(!v->replayAnchorActive);
        QVERIFY(!v->dateMessagePending);
        QVERIFY(v->targetDate.isEmpty());
        // No request for the latest bars follows: the view would have made
        // it before its box.
        QCOMPARE(v->lastToken, asked);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(boxes().size(), 1);
    }

    // A time-out is not a failure: the broker's retry is still answered to
    // the date asked for.
    void timedOutDateLoadKeepsItsTarget()
    {
        serveDaysUntil(600312, QDate(2024, 1, 9));
        mdc->setInFlightTimeout(150);
        server->stallReplies(1, 0);
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        v->setSymbol(QStringLiteral("600312"), QStringLiteral("寅"));
        v->jumpToDate(QStringLiteral("2024-01-05"));
        // Connected after the view: sees the view as the failure left it.
        QString notice, target;
        bool messagePending = false, anchorActive = false;
        connect(mdc, &MarketDataCenter::barsFailed, v, [&] {
            notice = v->chartWidget()->currentNoticeText();
            target = v->targetDate;
            messagePending = v->dateMessagePending;
            anchorActive = v->replayAnchorActive;
        });
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(failed.first().at(2).toString().startsWith(QStringLiteral("timed out")));
        QCOMPARE(notice, failed.first().at(2).toString());
        QCOMPARE(target, QStringLiteral("2024-01-05"));
        QVERIFY(messagePending);
        QVERIFY(anchorActive);
        QVERIFY(boxes().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(!v->rawBars.isEmpty(), 10000);
        QCOMPARE(v->chartWidget()->limitIndex(), indexOfDate(v->rawBars, QStringLiteral("2024-01-05")));
        QVERIFY(v->replayAnchorActive);
        QVERIFY(boxes().isEmpty());
    }

    // A failed fetch past the history end only ends the pending state.
    void failedFutureRequest()
    {
        serveDaysUntil(600313, QDate(2024, 1, 5));
        HostedView h;
        ChartView *v = h.view;
        v->setSymbol(QStringLiteral("600313"), QStringLiteral("卯"));
        jumpAndWait(v);
        const int loaded = v->rawBars.size();
        v->stepBars(3);
        QVERIFY(v->futureRequestPending);
        QTRY_VERIFY_WITH_TIMEOUT(!v->futureRequestPending, 10000);
        QCOMPARE(v->chartWidget()->currentNoticeText(), QStringLiteral("no data: code=600313 period=9"));
        QVERIFY(boxes().isEmpty());
        QCOMPARE(v->historyAnchor, 20240105);
        QCOMPARE(v->rawBars.size(), loaded);
        // The next step may try again.
        QVERIFY(v->needsFutureBars(1));
        v->stepBars(1);
        QVERIFY(QTest::qWaitFor([&] { return server->requests().size() == 3; }, 10000));
    }

    // --- Trade records ---------------------------------------------------------------

    void tradeLineAtTheCrosshair_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals, trailing zero cut") << 10.504 << "10.5";
        QTest::newRow("below the low takes the low") << 9.90 << "10.1";
        QTest::newRow("above the high takes the high") << 11.0 << "10.8";
        QTest::newRow("one decimal") << 10.2 << "10.2";
        QTest::newRow("NaN takes the close") << std::numeric_limits<double>::quiet_NaN() << "10.45";
        QTest::newRow("infinity takes the close") << std::numeric_limits<double>::infinity() << "10.45";
    }
    void tradeLineAtTheCrosshair()
    {
        QFETCH(double, price);
        QFETCH(QString, text);
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setPeriod(PeriodM1);
        v->setSymbol(QStringLiteral("600314"), QStringLiteral("辰"));
        KLineList bars = oneMinuteBars(QDate(2024, 1, 5), 571, 90);
        const int at = 631 - 571; // 10:31
        bars[at].low = 10.10f;
        bars[at].high = 10.80f;
        bars[at].close = 10.45f;
        v->applyBars(v->code(), PeriodM1, bars);
        chart->setCrosshair(at, price, chart->indexToX(at), 100);
        emit chart->requestAddTradeBuy();
        const QString line = QStringLiteral("b|2024-01-05 10:31|%1|10000").arg(text);
        QCOMPARE(chartTradeClipboard, QStringList{line});
        QCOMPARE(boxes().size(), 1);
        QCOMPARE(boxes().first().messageKind, Prompts::Information);
        QCOMPARE(boxes().first().title, QStringLiteral("提示"));
        QCOMPARE(boxes().first().text,
                 QStringLiteral("已添加：\n%1\n\n全部记录：\n%1\n\n您可以把交易信息复制到策略池修改股票的交易记录中！").arg(line));
    }

    void tradeLinesAddUpAndClear()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setPeriod(PeriodM1);
        v->setSymbol(QStringLiteral("600315"), QStringLiteral("巳"));
        KLineList bars = oneMinuteBars(QDate(2024, 1, 5), 571, 30);
        bars[5].close = 10.0f;
        bars[5].low = 9.9f;
        bars[5].high = 10.1f;
        v->applyBars(v->code(), PeriodM1, bars);
        chart->setCrosshair(5, 10.0, chart->indexToX(5), 100);
        // A hidden crosshair still remembers its bar.
        chart->hideCrosshair();
        emit chart->requestAddTradeBuy();
        emit chart->requestAddTradeBuy();
        emit chart->requestAddTradeSell();
        const QStringList lines{QStringLiteral("b|2024-01-05 09:36|10|10000"), QStringLiteral("b|2024-01-05 09:36|10|10000"),
                                QStringLiteral("s|2024-01-05 09:36|10|10000")};
        QCOMPARE(chartTradeClipboard, lines);
        QCOMPARE(boxes().size(), 3);
        QVERIFY(boxes().last().text.contains(QStringLiteral("全部记录：\n") + lines.join(QLatin1Char('\n')) + "\n\n"));

        // The clear entry empties the lines; the training room's marks stay.
        TradeMark mark;
        mark.time = QDateTime(QDate(2024, 1, 5), QTime(9, 40)).toSecsSinceEpoch();
        mark.price = 10;
        mark.quantity = 100;
        v->setTradeRecords({mark});
        const int markBar = 40 - 31;
        QVERIFY(hasMarkerOn(chart, markBar));
        emit chart->requestClearTradeRecords();
        QVERIFY(chartTradeClipboard.isEmpty());
        QCOMPARE(boxes().last().messageKind, Prompts::Information);
        QCOMPARE(boxes().last().text, QStringLiteral("已清空记录"));
        QCOMPARE(v->tradeMarks.size(), 1);
        QVERIFY(hasMarkerOn(chart, markBar));

        v->clearTradeRecords();
        QVERIFY(v->tradeMarks.isEmpty());
        QVERIFY(!hasMarkerOn(chart, markBar));
        // Without marks of its own the view still clears the chart's markers.
        TradeMarker marker;
        marker.barIndex = markBar;
        marker.trades = {mark};
        chart->setTradeMarkers({marker});
        QVERIFY(hasMarkerOn(chart, markBar));
        v->clearTradeRecords();
        QVERIFY(!hasMarkerOn(chart, markBar));
    }

    // A key step under a resting crosshair: the box, the time axis and the
    // trade line name the bar now under the line, not the one stepped from.
    void stepUnderARestingCrosshair()
    {
        HostedView h;
        showMinutes(h, QStringLiteral("600317"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->stepBars(-30); // the cursor on 10:30
        const int x = crosshairOn(chart, 59);
        QCOMPARE(v->crosshairInfoWidget()->barIndex(), 59);

        v->stepBars(1);
        QCOMPARE(chart->xToIndex(x), 60);
        QCOMPARE(v->crosshairInfoWidget()->barIndex(), 60);
        QVERIFY(v->timeAxisWidget()->frame().boxText.contains(QStringLiteral("10:31")));
        emit chart->requestAddTradeBuy();
        QVERIFY(chartTradeClipboard.last().startsWith(QStringLiteral("b|2024-01-05 10:31|")));
    }

    // Other bars under a resting crosshair: the box, the time axis and the
    // trade line name one bar, the one under the line.
    void otherBarsUnderARestingCrosshair_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a live minute appended") << "live";
        QTest::newRow("from the day bars to the minutes") << "period";
        QTest::newRow("another stock") << "stock";
        QTest::newRow("another stock without bars") << "empty";
    }
    void otherBarsUnderARestingCrosshair()
    {
        QFETCH(QString, change);
        HostedView h;
        showMinutes(h, QStringLiteral("600320"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        if (change == QLatin1String("period")) {
            v->setPeriod(PeriodDay);
            v->applyBars(v->code(), PeriodDay, days(QDate(2023, 6, 1), 120));
        }
        crosshairOn(chart, chart->barCount() - 20);

        if (change == QLatin1String("live")) {
            v->upsertBar(oneMinuteBars(QDate(2024, 1, 5), 571 + 90, 1).first());
            QCOMPARE(chart->barCount(), 91);
        } else if (change == QLatin1String("period")) {
            v->setPeriod(PeriodM1);
            v->applyBars(v->code(), PeriodM1, oneMinuteBars(QDate(2024, 1, 5), 571, 90));
        } else {
            v->setSymbol(QStringLiteral("600321"), QStringLiteral("又"));
            const bool none = change == QLatin1String("empty");
            v->applyBars(v->code(), PeriodM1, none ? KLineList() : oneMinuteBars(QDate(2024, 1, 8), 571, 100));
        }
        if (chart->barCount() == 0) {
            // No bar under the line: the box names none.
            QCOMPARE(v->crosshairInfoWidget()->barIndex(), -1);
            QVERIFY(!v->crosshairInfoWidget()->isVisible());
            QVERIFY(v->timeAxisWidget()->frame().boxText.isEmpty());
            return;
        }

        QVERIFY(chart->isCrosshairEnabled());
        const int under = chart->xToIndex(chart->getCrosshairX());
        QVERIFY(under >= 0);
        QCOMPARE(v->crosshairInfoWidget()->barIndex(), under);
        QCOMPARE(v->crosshairBarIndex, under);
        ChartShow::KLineData bar;
        QVERIFY(chart->barAt(under, bar));
        QVERIFY(v->timeAxisWidget()->frame().boxText.contains(bar.time));
        emit chart->requestAddTradeBuy();
        QVERIFY(chartTradeClipboard.last().startsWith(QStringLiteral("b|%1 %2|").arg(bar.date, bar.time)));
    }

    // Older bars put in front: the crosshair's box names the bar under the
    // line, not the one its old number now names, also when a replay's
    // cursor is put back.
    void olderBarsUnderARestingCrosshair_data()
    {
        QTest::addColumn<bool>("replay");
        QTest::newRow("latest bars") << false;
        QTest::newRow("replay") << true;
    }
    void olderBarsUnderARestingCrosshair()
    {
        QFETCH(bool, replay);
        HostedView h;
        showHost(h);
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600318"), QStringLiteral("申"));
        const KLineList bars = days(QDate(2022, 1, 3), 300);
        v->applyBars(v->code(), PeriodDay, bars);
        if (replay) {
            v->stepBars(-100);
            v->replayAnchorActive = true;
            v->replayAnchorDate = bars.at(199).date;
        }
        chart->setViewRange(0, 150); // at the left edge
        const int x = crosshairOn(chart, 40);
        const QString date = bars.at(40).date;
        v->loadMoreVisibleCount = chart->visibleCount();
        v->loadMoreExtra = 0;

        v->mergeOlderBars(v->code(), PeriodDay, days(QDate(2020, 11, 2), 300));
        QCOMPARE(v->rawBars.size(), 600);
        QCOMPARE(chart->isLimited(), replay);
        QVERIFY(chart->isCrosshairEnabled());
        const int under = chart->xToIndex(x);
        if (!replay)
            QCOMPARE(v->rawBars.at(under).date, date);
        QCOMPARE(v->crosshairInfoWidget()->barIndex(), under);
        QCOMPARE(v->crosshairBarIndex, under);
    }

    // A hidden crosshair's bar is what 添加交易 records: older minutes put in
    // front leave it on its minute.
    void olderMinutesKeepAHiddenCrosshairsBar()
    {
        HostedView h;
        showMinutes(h, QStringLiteral("600319"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        crosshairOn(chart, 10); // 09:41
        chart->hideCrosshair();
        v->mergeOlderBars(v->code(), PeriodM1, oneMinuteBars(QDate(2024, 1, 4), 571, 60));
        QCOMPARE(v->rawBars.size(), 150);
        emit chart->requestAddTradeBuy();
        QVERIFY(chartTradeClipboard.last().startsWith(QStringLiteral("b|2024-01-05 09:41|")));
    }

    void tradeRefusals()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        chartTradeClipboard = QStringList{QStringLiteral("s|2024-01-04 14:00|9|10000")};
        const QStringList before = chartTradeClipboard;
        const auto refusal = [this] {
            const QList<ScriptedPrompts::Call> calls = boxes();
            return calls.isEmpty() || calls.last().messageKind != Prompts::Warning ? QString() : calls.last().text;
        };

        v->setPeriod(PeriodM1);
        v->setSymbol(QStringLiteral("600316"), QStringLiteral("午"));
        emit chart->requestAddTradeBuy();
        QCOMPARE(refusal(), QStringLiteral("K线数据未就绪"));

        KLineList bars = oneMinuteBars(QDate(2024, 1, 5), 571, 30);
        v->applyBars(v->code(), PeriodM1, bars);
        emit chart->requestAddTradeBuy();
        QCOMPARE(refusal(), QStringLiteral("未捕获十字光标位置，请先开启十字光标并移动后再添加！"));

        // Prices that are not numbers would write a line the pools cannot read.
        bars[3].close = std::numeric_limits<float>::quiet_NaN();
        v->applyBars(v->code(), PeriodM1, bars);
        chart->setCrosshair(3, 10.0, chart->indexToX(3), 100);
        emit chart->requestAddTradeBuy();
        QCOMPARE(refusal(), QStringLiteral("无法读取当前K线数据"));

        // No time in the texts: the packed key gives it; without a key nothing does.
        bars = oneMinuteBars(QDate(2024, 1, 5), 571, 30);
        bars[3].date.clear();
        bars[3].time.clear();
        v->applyBars(v->code(), PeriodM1, bars);
        chart->setCrosshair(3, 10.0, chart->indexToX(3), 100);
        emit chart->requestAddTradeSell();
        QCOMPARE(chartTradeClipboard.last(), QStringLiteral("s|2024-01-05 09:34|10|10000"));
        chartTradeClipboard = before;
        // Without a key a bar sorts first.
        bars = oneMinuteBars(QDate(2024, 1, 5), 571, 30);
        bars[0].date.clear();
        bars[0].time.clear();
        bars[0].timeKey = 0;
        v->applyBars(v->code(), PeriodM1, bars);
        chart->setCrosshair(0, 10.0, chart->indexToX(0), 100);
        emit chart->requestAddTradeBuy();
        QCOMPARE(refusal(), QStringLiteral("无法解析当前十字光标时间"));

        // Five-minute charts refuse, crosshair or not.
        v->setPeriod(PeriodM5);
        v->applyBars(v->code(), PeriodM5, IntakeFixtures::fiveMinuteBars(QDate(2024, 1, 5), 20));
        chart->setCrosshair(3, 10.0, chart->indexToX(3), 100);
        emit chart->requestAddTradeBuy();
        QCOMPARE(refusal(), QStringLiteral("请切换到1分钟周期后再添加交易记录！"));
        QCOMPARE(boxes().last().title, QStringLiteral("提示"));
        QCOMPARE(chartTradeClipboard, before);
    }
};
KELVANE_TEST(ChartViewNavigationTest)

#include "tst_chartviewnavigation.moc"
