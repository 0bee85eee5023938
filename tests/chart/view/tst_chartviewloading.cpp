#include "testmain.h"
#include "barserverrig.h"
#include "intakefixtures.h"
#include "viewfixtures.h"

#include "chartview.h"
#include "exrightsweeks.h"
#include "fakebarserver.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "netbars.h"
#include "stockdbfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

using ViewFixtures::HostedView;

namespace {

// The barsReady emissions of one consumer: (request number, bars).
QList<QPair<int, KLineList>> answersOf(const QSignalSpy &spy, const QString &consumer)
{
    QList<QPair<int, KLineList>> out;
    for (const QList<QVariant> &args : spy) {
        if (args.at(0).toString() == consumer)
            out.append(qMakePair(args.at(3).toInt(), args.at(5).value<KLineList>()));
    }
    return out;
}

int failuresOf(const QSignalSpy &spy, const QString &consumer)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.at(0).toString() == consumer;
    return n;
}

// Day bars as the bar server's day records (prices in hundredths).
QByteArray dayRecords(const KLineList &days)
{
    QByteArray out;
    for (const ChartShow::KLineData &d : days)
        out += FakeBarServer::dayRecord(qint32(d.timeKey), qRound(d.open * 100), qRound(d.high * 100),
                                        qRound(d.low * 100), qRound(d.close * 100), 0, quint32(d.volume));
    return out;
}

void wheelOut(QWidget *target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

} // namespace

// A chart view against the real bar broker and a bar server on 127.0.0.1:
// requests and their answers, older pages at the left edge, the realtime
// wait and the provisional bars of the training room.
class ChartViewLoadingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    MarketDataCenter *mdc = nullptr;
    QString db;

    // The case's event is the only one stored, for symbol.
    void storeEvent(const QString &symbol, const ExRightsWeeks::Case &c)
    {
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("delete from XDXR_DATA")));
        QVERIFY(StockDbFixture::exec(db, ExRightsWeeks::insertSql(symbol, c)));
    }
    // The case's bar in the view's forward and backward copies.
    static void verifyAdjusted(const ChartView *v, const ExRightsWeeks::Case &c)
    {
        using namespace ExRightsWeeks;
        const QString forward = differs(barOn(v->forwardBars, c.barDate()), c.forward);
        QVERIFY2(forward.isEmpty(), qPrintable(QStringLiteral("forward: ") + forward));
        const QString backward = differs(barOn(v->backwardBars, c.barDate()), c.backward);
        QVERIFY2(backward.isEmpty(), qPrintable(QStringLiteral("backward: ") + backward));
        QCOMPARE(barOn(v->forwardBars, c.barDate()).volume, c.barVolume());
        QCOMPARE(barOn(v->rawBars, c.barDate()).volume, c.barVolume());
    }

    void serve(quint32 code, const QDate &first, int n)
    {
        server->setBars(51, code, 4, FakeBarServer::daySeries(first, n));
    }
    bool waitForRequests(int n)
    {
        return QTest::qWaitFor([&] { return server->requests().size() >= n; }, 3000);
    }
    // A view with a stock loaded live by the broker.
    void load(ChartView *v, const QString &code, int expected)
    {
        v->setSymbol(code, QStringLiteral("测试"));
        v->requestBars(0);
        QTRY_COMPARE_WITH_TIMEOUT(v->rawBars.size(), expected, 3000);
    }

private slots:
    void initTestCase()
    {
        db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
    }
    void init()
    {
        server = TestSupport::listeningBarServer(3000);
        QVERIFY(server);
        mdc = MarketDataCenter::instance();
    }
    void cleanup()
    {
        MarketDataCenter::resetInstance();
        mdc = nullptr;
        server.reset();
    }

    void oneRequestInFlight()
    {
        serve(600200, QDate(2022, 1, 3), 600);
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        v->setSymbol(QStringLiteral("600200"), QStringLiteral("甲"));
        v->requestBars(0);
        v->requestBars(0);
        QTRY_COMPARE(v->barCount(), 420);
        QTest::qWait(30);
        QCOMPARE(answersOf(ready, v->consumerId).size(), 1);
        QCOMPARE(server->requests().size(), 1);
        const FakeBarServer::Request r = server->requests().first();
        QCOMPARE(int(r.period), 4);
        QCOMPARE(int(r.count), 420);
        QCOMPARE(r.times, 0u);
        QCOMPARE(r.code, 600200u);
        QCOMPARE(int(r.cmd), 51);
        QCOMPARE(v->historyAnchor, 0);
        // Answered: the next load asks again.
        v->requestBars(0);
        QTRY_COMPARE(answersOf(ready, v->consumerId).size(), 2);
    }

    // Request 6 and the day bars beside it (request 5) come from one server
    // reply; the day bars do not touch the week bars shown.
    void weekViewKeepsTheDayBars()
    {
        serve(600201, QDate(2014, 1, 6), 2500);
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        v->setPeriod(PeriodWeek);
        v->setSymbol(QStringLiteral("600201"), QStringLiteral("乙"));
        v->requestBars(0);
        QTRY_COMPARE(v->dailyBars.size(), 2100);
        const auto answers = answersOf(ready, v->consumerId);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[0].first, int(PeriodWeek));
        QCOMPARE(answers[1].first, ChartView::DailySideRequest);
        const KLineList weeks = aggregateBars(answers[1].second, PeriodWeek);
        QCOMPARE(v->rawBars.size(), weeks.size());
        QCOMPARE(v->barCount(), weeks.size());
        QCOMPARE(v->chartWidget()->shownBarList().last().timeKey, weeks.last().timeKey);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(int(server->requests().first().count), 2100);
    }

    // The bar server's answer as it comes: a day twice, or the newest first.
    // The view keeps its bars as on every other road, in key order with one
    // bar per key (a later bar of a key standing), and a week view folds
    // them in that order: the week of 2 to 5 January opens on the 2nd and
    // closes on the 5th.
    void serverAnswerInKeyOrder_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("period");
        QTest::newRow("five days in order (control)") << "ordered" << int(PeriodDay);
        QTest::newRow("a day twice") << "twice" << int(PeriodDay);
        QTest::newRow("newest first") << "reversed" << int(PeriodDay);
        QTest::newRow("week view, in order (control)") << "ordered" << int(PeriodWeek);
        QTest::newRow("week view, a day twice") << "twice" << int(PeriodWeek);
        QTest::newRow("week view, newest first") << "reversed" << int(PeriodWeek);
    }
    void serverAnswerInKeyOrder()
    {
        QFETCH(QString, order);
        QFETCH(int, period);
        const qint32 days[] = {20240102, 20240103, 20240104, 20240105, 20240108};
        QList<QByteArray> records;
        for (int i = 0; i < 5; ++i)
            records << FakeBarServer::dayRecord(days[i], 1000 + i, 1100 + i, 900 + i, 1050 + i, 0, 100);
        if (order == QLatin1String("twice"))
            records.insert(4, FakeBarServer::dayRecord(20240105, 1003, 1103, 903, 1077, 0, 100));
        if (order == QLatin1String("reversed"))
            std::reverse(records.begin(), records.end());
        QByteArray answer;
        for (const QByteArray &r : qAsConst(records))
            answer += r;
        server->setBars(51, 600230, 4, answer);

        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(period);
        v->setSymbol(QStringLiteral("600230"), QStringLiteral("序"));
        v->requestBars(0);
        const int expected = period == PeriodDay ? 5 : 2;
        QTRY_VERIFY_WITH_TIMEOUT(!v->rawBars.isEmpty(), 3000);
        QList<qint64> keys;
        for (const ChartShow::KLineData &b : v->chartWidget()->shownBarList())
            keys << b.timeKey;
        if (period == PeriodDay) {
            QCOMPARE(keys, (QList<qint64>{20240102, 20240103, 20240104, 20240105, 20240108}));
            const float close = order == QLatin1String("twice") ? 10.77f : 10.53f;
            QCOMPARE(v->rawBars.at(3).close, close);
        } else {
            QCOMPARE(keys, (QList<qint64>{20240105, 20240108}));
            const ChartShow::KLineData &week = v->rawBars.first();
            QCOMPARE(week.open, 10.0f);
            QCOMPARE(week.close, order == QLatin1String("twice") ? 10.77f : 10.53f);
            QCOMPARE(week.volume, qint64(400));
        }
        QCOMPARE(v->rawBars.size(), expected);
    }

    // An anchored week load comes as day bars and is folded into weeks here.
    void anchoredWeekLoadIsFoldedHere()
    {
        serve(600211, QDate(2014, 1, 6), 2500);
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        v->setPeriod(PeriodMonth);
        v->setSymbol(QStringLiteral("600211"), QStringLiteral("壬"));
        v->requestBars(20230630);
        QTRY_VERIFY(!v->rawBars.isEmpty());
        QCOMPARE(v->historyAnchor, 20230630);
        const auto answers = answersOf(ready, v->consumerId);
        QCOMPARE(answers.size(), 1); // no day side request for a history load
        QCOMPARE(answers[0].first, int(PeriodMonth));
        QCOMPARE(answers[0].second.size(), 2500); // day bars
        QCOMPARE(v->dailyBars.size(), 2500);
        QCOMPARE(v->rawBars.size(), aggregateBars(v->dailyBars, PeriodMonth).size());
        QCOMPARE(server->requests().first().times, 20230630u);
        QCOMPARE(int(server->requests().first().count), 3000);
    }

    // A week or month loaded at a date, with an ex-rights event inside it:
    // its adjusted copies are the folds of the adjusted days.
    void adjustedFoldsOfAHistoryLoad_data()
    {
        QTest::addColumn<int>("index");
        const auto cases = ExRightsWeeks::cases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(cases[i].name)) << i;
    }
    void adjustedFoldsOfAHistoryLoad()
    {
        QFETCH(int, index);
        const ExRightsWeeks::Case c = ExRightsWeeks::cases().at(index);
        storeEvent(QStringLiteral("600300"), c);
        server->setBars(51, 600300, 4, dayRecords(ExRightsWeeks::days()));
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(c.periodId);
        v->setSymbol(QStringLiteral("600300"), QStringLiteral("复权"));
        v->jumpToDate(QStringLiteral("2024-04-09"));
        QTRY_COMPARE(v->dailyBars.size(), 7);
        QCOMPARE(v->historyAnchor, 20240409);
        QCOMPARE(v->exRightsEvents.size(), 1);
        verifyAdjusted(v, c);
    }

    // Live, the week bars come before the day bars of the same reply; once
    // the days are there the adjusted weeks are folded from them, on the
    // chart too.
    void liveWeeksAdjustedOnceTheirDaysCome()
    {
        const ExRightsWeeks::Case c = ExRightsWeeks::cases().at(0); // bonus on a Wednesday, week
        QCOMPARE(c.periodId, int(PeriodWeek));
        storeEvent(QStringLiteral("600301"), c);
        server->setBars(51, 600301, 4, dayRecords(ExRightsWeeks::days()));
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(PeriodWeek);
        v->setSymbol(QStringLiteral("600301"), QStringLiteral("复权"));
        v->chartWidget()->setAdjustType(AdjustForward);
        v->requestBars(0);
        QTRY_COMPARE(v->dailyBars.size(), 7);
        QCOMPARE(v->historyAnchor, 0);
        verifyAdjusted(v, c);
        const QString shown = ExRightsWeeks::differs(
            ExRightsWeeks::barOn(v->chartWidget()->shownBarList(), c.barDate()), c.forward);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }

    // Older days merged in front complete the week of the event.
    void olderDaysCompleteTheAdjustedWeek()
    {
        const ExRightsWeeks::Case c = ExRightsWeeks::cases().at(2); // dividend on a Wednesday, week
        storeEvent(QStringLiteral("600302"), c);
        const KLineList all = ExRightsWeeks::days();
        server->setBars(51, 600302, 4, dayRecords(all.mid(4))); // from the Wednesday on
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(PeriodWeek);
        v->setSymbol(QStringLiteral("600302"), QStringLiteral("复权"));
        v->jumpToDate(QStringLiteral("2024-04-09"));
        QTRY_COMPARE(v->dailyBars.size(), 3);

        server->setBars(51, 600302, 4, dayRecords(all));
        v->requestOlderBars(10, v->chartWidget()->visibleCount());
        QVERIFY(waitForRequests(2));
        QCOMPARE(server->requests().last().times, 20240402u);
        QTRY_COMPARE(v->dailyBars.size(), 7);
        verifyAdjusted(v, c);
    }

    void realtimeModeAsksTheLatest()
    {
        serve(600202, QDate(2022, 1, 3), 600);
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeRequestMode(true);
        v->setSymbol(QStringLiteral("600202"), QStringLiteral("丙"));
        v->requestBars(20230105);
        QVERIFY(waitForRequests(1));
        QCOMPARE(server->requests().last().times, 0u);
        QCOMPARE(v->historyAnchor, 0);
        QTRY_COMPARE(v->barCount(), 420);

        // With a load-more pending a date anchor stands.
        v->requestOlderBars(10, 100);
        QVERIFY(v->loadMorePending);
        v->requestBars(20230105);
        QCOMPARE(v->historyAnchor, 20230105);
        QVERIFY(waitForRequests(3));
        QCOMPARE(server->requests().at(1).times, uint(v->rawBars.first().timeKey));
        QCOMPARE(server->requests().at(2).times, 20230105u);
    }

    // A wheel zoom-out at the left edge with no earlier view change asks for
    // 30 more bars; the bar first in view keeps its place.
    void zoomOutAtTheLeftEdge()
    {
        serve(600203, QDate(2022, 1, 3), 420);
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        load(v, QStringLiteral("600203"), 420);
        const qint64 firstKey = v->rawBars.first().timeKey;
        chart->setViewRange(0, 200); // the first view change is only swallowed
        serve(600203, QDate(2020, 1, 1), 420);
        wheelOut(chart);
        QVERIFY(waitForRequests(2));
        QCOMPARE(server->requests().last().times, uint(firstKey));
        QTRY_COMPARE(v->rawBars.size(), 840);
        QCOMPARE(chart->startIndex(), 420 - 30);
        QCOMPARE(chart->visibleCount(), 230);
        QCOMPARE(v->historyAnchor, 0);
    }

    void repeatedPageExhaustsTheHistory()
    {
        serve(600204, QDate(2022, 1, 3), 420);
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        load(v, QStringLiteral("600204"), 420);
        chart->setViewRange(0, 100); // swallowed
        chart->setViewRange(0, 150);
        QCOMPARE(server->requests().size(), 1);
        chart->setViewRange(0, 180); // widened at the left edge
        QVERIFY(waitForRequests(2));
        QTRY_VERIFY(v->historyExhausted);
        QVERIFY(!v->loadMorePending);
        QCOMPARE(v->rawBars.size(), 420);
        chart->setViewRange(0, 210);
        v->requestOlderBars(30, 210);
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 2);
    }

    // A failed page ends the load-more; the same page may be asked again.
    void failedPageIsAskedAgain()
    {
        serve(600212, QDate(2022, 1, 3), 420);
        HostedView h;
        ChartView *v = h.view;
        load(v, QStringLiteral("600212"), 420);
        server->setBars(51, 600212, 4, QByteArray()); // the server has nothing older
        v->requestOlderBars(30, 100);
        QTRY_VERIFY(!v->loadMorePending);
        QVERIFY(!v->historyExhausted);
        serve(600212, QDate(2020, 1, 1), 100);
        v->requestOlderBars(30, 100);
        QTRY_COMPARE(v->rawBars.size(), 520);
        QCOMPARE(server->requests().size(), 3);
        QCOMPARE(server->requests().at(1).times, server->requests().at(2).times);
    }

    // A week chart pages day bars ending the day before its first day bar and
    // shows them as weeks.
    void weekPageAnchorsTheDayBefore()
    {
        serve(600205, QDate(2015, 1, 5), 2100);
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        v->setPeriod(PeriodWeek);
        v->setSymbol(QStringLiteral("600205"), QStringLiteral("丁"));
        v->requestBars(0);
        QTRY_COMPARE(v->dailyBars.size(), 2100);
        const int weeksBefore = v->rawBars.size();

        serve(600205, QDate(2013, 1, 1), 300);
        v->requestOlderBars(10, v->chartWidget()->visibleCount());
        QVERIFY(waitForRequests(2));
        const FakeBarServer::Request r = server->requests().last();
        QCOMPARE(r.times, 20150104u);
        QCOMPARE(int(r.period), 4);
        QCOMPARE(int(r.count), 2100);
        QTRY_COMPARE(v->dailyBars.size(), 2400);
        QCOMPARE(answersOf(ready, v->consumerId).last().second.size(), 300); // day bars
        const KLineList weeks = aggregateBars(v->dailyBars, PeriodWeek);
        QCOMPARE(v->rawBars.size(), weeks.size());
        QVERIFY(v->rawBars.size() > weeksBefore);
        QCOMPARE(v->rawBars.first().timeKey, weeks.first().timeKey);
        QCOMPARE(v->historyAnchor, 0);
    }

    // Paging at the left edge leaves a live view live, also when the page's
    // realtime bars stand.
    void leftEdgePageKeepsTheViewLive()
    {
        serve(600206, QDate(2020, 1, 1), 100);
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setSymbol(QStringLiteral("600206"), QStringLiteral("戊"));
        const KLineList page = IntakeFixtures::days(QDate(2022, 1, 3), 420);
        v->setHistoryBars(page);
        QVERIFY(v->realtimeApplied);
        chart->setViewRange(0, 420); // swallowed
        wheelOut(chart);
        QTRY_COMPARE(v->rawBars.size(), 520);
        QCOMPARE(server->requests().last().times, uint(page.first().timeKey));
        QCOMPARE(v->historyAnchor, 0);
        QVERIFY(v->isShowingLatest());
        QCOMPARE(chart->startIndex(), 100);

        v->upsertBar(IntakeFixtures::dayBar(QDate::fromString(page.last().date, Qt::ISODate).addDays(3), 20));
        QCOMPARE(v->rawBars.size(), 521);
        QVERIFY(v->isShowingLatest());
    }

    void wjfPagesComeFromThePage()
    {
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setUseWjfRealtime(true);
        v->setSymbol(QStringLiteral("600207"), QStringLiteral("己"));
        v->setHistoryBars(IntakeFixtures::days(QDate(2022, 1, 3), 200));
        QSignalSpy wjf(v, &ChartView::wjfLoadMoreRequested);
        const KLineList older = IntakeFixtures::days(QDate(2021, 1, 4), 50);
        v->prependHistoryBars(older);
        QCOMPARE(v->rawBars.size(), 200); // nothing was asked for

        v->requestOlderBars(20, 100);
        QCOMPARE(wjf.size(), 1);
        QCOMPARE(wjf.first().first().toString(), v->viewId());
        v->prependHistoryBars(older);
        QCOMPARE(v->rawBars.size(), 250);
        QVERIFY(!v->loadMorePending);
        v->prependHistoryBars(IntakeFixtures::days(QDate(2020, 1, 6), 50));
        QCOMPARE(v->rawBars.size(), 250);
        QTest::qWait(30);
        QVERIFY(server->requests().isEmpty());
    }

    // A week view fed by 网际风 holds no broker days, only the days the page
    // pushes beside its folded weeks: its older pages are asked of the page
    // and merged all the same.
    void wjfWeekPagesComeFromThePage()
    {
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(PeriodWeek);
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setUseWjfRealtime(true);
        v->setSymbol(QStringLiteral("600209"), QStringLiteral("辛"));
        const KLineList recent = IntakeFixtures::days(QDate(2022, 1, 3), 200);
        v->setPushedDayBars(recent);
        v->setHistoryBars(aggregateBars(recent, PeriodWeek));
        const int weeks = v->rawBars.size();
        QVERIFY(weeks > 0);
        QSignalSpy wjf(v, &ChartView::wjfLoadMoreRequested);
        v->requestOlderBars(20, 100);
        QCOMPARE(wjf.size(), 1);

        KLineList all = IntakeFixtures::days(QDate(2021, 1, 4), 250);
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const ChartShow::KLineData &b) { return b.timeKey >= recent.first().timeKey; }),
                  all.end());
        all += recent;
        v->setPushedDayBars(all);
        v->prependHistoryBars(aggregateBars(all, PeriodWeek));
        QVERIFY(!v->loadMorePending);
        QCOMPARE(v->rawBars.size(), aggregateBars(all, PeriodWeek).size());
        QVERIFY(v->rawBars.size() > weeks);
    }

    // The broker's history, held for the page's realtime bars, shows alone
    // at the settle time when the page sends nothing.
    void brokerHistoryAloneAtTheSettleTime()
    {
        serve(600208, QDate(2022, 1, 3), 420);
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy visual(v, &ChartView::realtimeVisualUpdated);
        v->setRealtimeWaitTimes(600, 1800); // room for a loaded machine to answer first
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setSymbol(QStringLiteral("600208"), QStringLiteral("庚"));
        QElapsedTimer clock;
        clock.start();
        v->restartRealtimeWait();
        v->requestBars(0);
        QTRY_VERIFY(!v->bufferedHistory.isEmpty());
        QCOMPARE(v->barCount(), 0);
        QTRY_COMPARE(v->barCount(), 420);
        QVERIFY(clock.elapsed() >= 550); // coarse timers may fire up to 5% early
        QCOMPARE(visual.size(), 1);
        QVERIFY(!v->waitingForRealtime);
        QVERIFY(!v->realtimeApplied);
    }

    // The page's history joins the held broker history at once.
    void pageHistoryJoinsAtOnce()
    {
        serve(600213, QDate(2022, 1, 3), 420);
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setSymbol(QStringLiteral("600213"), QStringLiteral("癸"));
        v->restartRealtimeWait();
        v->requestBars(0);
        QTRY_VERIFY(!v->bufferedHistory.isEmpty());
        const KLineList broker = v->bufferedHistory;
        // The page's history overlaps and reaches one day further.
        KLineList page = broker.mid(400);
        page.append(IntakeFixtures::dayBar(QDate::fromString(broker.last().date, Qt::ISODate).addDays(3), 30));
        v->setHistoryBars(page);
        QCOMPARE(v->barCount(), 421);
        QCOMPARE(v->rawBars[410].close, broker[410].close);
        QVERIFY(!v->waitingForRealtime);
        QVERIFY(v->realtimeApplied);
        QVERIFY(!v->settleTimer->isActive());
    }

    // Intraday the page's history reaches later minutes of the broker's
    // last day: those join it (the broker's own minutes stand).
    void pageMinutesJoinTheBrokersDay()
    {
        QByteArray records;
        for (int m = 571; m <= 580; ++m) // 09:31 .. 09:40
            records += FakeBarServer::minuteRecord(2024, 3, 15, m, 10, 10, 10, 10, 1000, 100);
        server->setBars(51, 600217, 9, records);
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setPeriod(PeriodM1);
        v->setSymbol(QStringLiteral("600217"), QStringLiteral("寅"));
        v->restartRealtimeWait();
        v->requestBars(0);
        QTRY_VERIFY(!v->bufferedHistory.isEmpty());
        QCOMPARE(v->bufferedHistory.size(), 10);
        KLineList page;
        for (int m = 576; m <= 590; ++m) { // 09:36 .. 09:50
            ChartShow::KLineData b;
            b.date = QStringLiteral("2024-03-15");
            b.time = barTimeText(m);
            b.timeKey = minuteTimeKey(2024, 3, 15, m);
            b.open = b.high = b.low = b.close = 20;
            page.append(b);
        }
        v->setHistoryBars(page);
        QCOMPARE(v->barCount(), 20);
        QCOMPARE(v->rawBars.at(9).close, 10.0f);  // 09:40 of the broker
        QCOMPARE(v->rawBars.at(10).close, 20.0f); // 09:41 of the page
        QCOMPARE(v->rawBars.last().time, QStringLiteral("09:50"));
    }

    // A tick before the history is held, not shown alone; the late history
    // then takes it in.
    void tickBeforeTheHistory()
    {
        serve(600214, QDate(2022, 1, 3), 420);
        server->setSilent(true);
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeWaitTimes(100, 1800);
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setSymbol(QStringLiteral("600214"), QStringLiteral("子"));
        v->restartRealtimeWait();
        v->requestBars(0);
        QVERIFY(waitForRequests(1));
        const KLineList series = decodeNetBars(4, FakeBarServer::daySeries(QDate(2022, 1, 3), 420));
        const ChartShow::KLineData tick =
            IntakeFixtures::dayBar(QDate::fromString(series.last().date, Qt::ISODate).addDays(3), 30);
        v->upsertBar(tick);
        QTRY_VERIFY(v->settleElapsed); // the settle time passed without history
        QCOMPARE(v->barCount(), 0);
        server->answerPending();
        QTRY_COMPARE(v->barCount(), 421);
        QCOMPARE(v->rawBars.last().timeKey, tick.timeKey);
        QVERIFY(!v->waitingForRealtime);
    }

    // The page's bars come while the view waits for the broker: in a week
    // view each source keys the running week by the last day it has, yet
    // the week shows once, as the bar reaching the later day; a live bar of
    // an earlier day of it is dropped. Day bars merge by key.
    void pageBarsBeforeTheBrokersOncePerBucket_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("serverLast");
        QTest::addColumn<QDate>("pageLast");
        const QDate wed(2024, 3, 13), thu(2024, 3, 14);
        QTest::newRow("week, the page a day ahead") << int(PeriodWeek) << wed << thu;
        QTest::newRow("week, the broker a day ahead") << int(PeriodWeek) << thu << wed;
        QTest::newRow("week, both to the same day") << int(PeriodWeek) << thu << thu;
        QTest::newRow("day, the page a day ahead") << int(PeriodDay) << wed << thu;
        QTest::newRow("day, the broker a day ahead") << int(PeriodDay) << thu << wed;
    }
    void pageBarsBeforeTheBrokersOncePerBucket()
    {
        QFETCH(int, period);
        QFETCH(QDate, serverLast);
        QFETCH(QDate, pageLast);
        const auto daysTo = [](const QDate &first, const QDate &last, float close) {
            KLineList out;
            for (QDate d = first; d <= last; d = d.addDays(1))
                if (d.dayOfWeek() <= 5)
                    out.append(IntakeFixtures::dayBar(d, close));
            return out;
        };
        server->setBars(51, 600219, 4, dayRecords(daysTo(QDate(2024, 1, 2), serverLast, 10)));
        server->setSilent(true);
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setPeriod(period);
        v->setSymbol(QStringLiteral("600219"), QStringLiteral("卯"));
        v->restartRealtimeWait();
        v->requestBars(0);
        QVERIFY(waitForRequests(1));
        // The page's bars reach back less far and close at 20.
        KLineList page = daysTo(QDate(2024, 2, 5), pageLast, 20);
        if (period != PeriodDay)
            page = aggregateBars(page, period);
        v->mergeBars(page);
        QCOMPARE(v->barCount(), 0); // held for the broker
        server->answerPending();
        QTRY_VERIFY(v->barCount() > 0);

        const QDate last = std::max(serverLast, pageLast);
        const auto bucketsOf = [period](const KLineList &bars) {
            QStringList out;
            for (const ChartShow::KLineData &b : bars) {
                const QDate d = QDate::fromString(b.date, Qt::ISODate);
                int year = 0;
                out << (period == PeriodDay ? b.date : QString::number(d.weekNumber(&year) + year * 100));
            }
            return out;
        };
        QStringList expected = bucketsOf(daysTo(QDate(2024, 1, 2), last, 0));
        expected.removeDuplicates();
        QStringList buckets = bucketsOf(v->rawBars);
        QCOMPARE(buckets.size(), expected.size());
        QCOMPARE(buckets.removeDuplicates(), 0);
        QCOMPARE(v->rawBars.last().date, last.toString(Qt::ISODate));
        QCOMPARE(v->rawBars.last().close, pageLast > serverLast ? 20.f : 10.f); // the same day: the held bar stands

        // Friday trades, then a stale bar of Wednesday comes late.
        v->upsertBar(IntakeFixtures::dayBar(QDate(2024, 3, 15), 40));
        QCOMPARE(v->rawBars.last().date, QStringLiteral("2024-03-15"));
        QCOMPARE(v->rawBars.last().close, 40.f);
        const int count = v->barCount();
        QCOMPARE(count, expected.size() + (period == PeriodDay ? 1 : 0));
        v->upsertBar(IntakeFixtures::dayBar(QDate(2024, 3, 13), 50));
        QCOMPARE(v->barCount(), count);
        QCOMPARE(v->rawBars.last().close, 40.f);
        if (period == PeriodDay)
            QCOMPARE(v->rawBars.at(count - 3).close, 50.f);
        else
            QVERIFY(std::none_of(v->rawBars.cbegin(), v->rawBars.cend(),
                                 [](const ChartShow::KLineData &b) { return b.close == 50.f; }));
    }

    // History later than the settle time is shown when it comes.
    void lateHistoryShownOnArrival()
    {
        serve(600215, QDate(2022, 1, 3), 420);
        server->setSilent(true);
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeWaitTimes(50, 1800);
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setSymbol(QStringLiteral("600215"), QStringLiteral("丑"));
        v->restartRealtimeWait();
        v->requestBars(0);
        QVERIFY(waitForRequests(1));
        QTRY_VERIFY(v->settleElapsed);
        server->answerPending();
        QTRY_COMPARE(v->barCount(), 420);
        QVERIFY(!v->waitingForRealtime);
    }

    // Without the broker's history the page's held bars stand alone.
    void failedHistoryLetsThePageBarsStand()
    {
        server->setSilent(true); // and it has no bars of 600216
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeRequestMode(true);
        v->setRealtimeFollow(true);
        v->setSymbol(QStringLiteral("600216"), QStringLiteral("寅"));
        v->restartRealtimeWait();
        v->requestBars(0);
        QVERIFY(waitForRequests(1));
        v->setHistoryBars(IntakeFixtures::days(QDate(2022, 1, 3), 50));
        QCOMPARE(v->barCount(), 0);
        server->answerPending();
        QTRY_COMPARE(v->barCount(), 50);
        QVERIFY(!v->waitingForRealtime);
    }

    // A failed day side request is sent again by the next reload.
    void failedSideRequestIsSentAgain()
    {
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        v->setPeriod(PeriodWeek);
        v->setSymbol(QStringLiteral("600209"), QStringLiteral("辛"));
        v->requestBars(0); // the server has no bars of 600209
        QTRY_COMPARE(failuresOf(failed, v->consumerId), 2);
        QVERIFY(v->requestedAnchors.isEmpty());
        QVERIFY(v->chartWidget()->currentNoticeText().startsWith(QStringLiteral("no data")));

        serve(600209, QDate(2014, 1, 6), 2200);
        v->requestBars(0);
        QTRY_COMPARE(v->dailyBars.size(), 2100);
        QVERIFY(!v->rawBars.isEmpty());
    }

    // Provisional minutes without an answer in time: the old bars show, and
    // the history that comes later does not take the minutes again.
    void provisionalWaitRunsOut()
    {
        serve(600210, QDate(2022, 1, 3), 600);
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy appended(v, &ChartView::futureMinutesAppended);
        v->setRealtimeWaitTimes(350, 100);
        v->setRealtimeRequestMode(true);
        v->setPeriod(PeriodWeek);
        load(v, QStringLiteral("600210"), aggregateBars(decodeNetBars(4, FakeBarServer::daySeries(QDate(2022, 1, 3), 600)), PeriodWeek).size());
        QTRY_COMPARE(v->dailyBars.size(), 600);
        const KLineList weeks = v->rawBars;

        server->setSilent(true);
        v->showProvisionalBars(nextMondayMinutes(v->dailyBars));
        v->requestBars(0);
        QVERIFY(waitForRequests(2));
        QTRY_VERIFY(!v->awaitingProvisional);
        QCOMPARE(v->rawBars.size(), weeks.size());
        QVERIFY(v->skipNextMinuteBatch);

        server->answerPending();
        QTRY_VERIFY(v->requestedAnchors.isEmpty());
        QCOMPARE(v->rawBars.size(), weeks.size());
        QCOMPARE(appended.size(), 0);
    }

    // Provisional minutes answered in time: the history takes them in.
    void provisionalBarsJoinTheHistory()
    {
        serve(600217, QDate(2022, 1, 3), 600);
        HostedView h;
        ChartView *v = h.view;
        v->setRealtimeRequestMode(true);
        v->setPeriod(PeriodWeek);
        const int weekCount =
            aggregateBars(decodeNetBars(4, FakeBarServer::daySeries(QDate(2022, 1, 3), 600)), PeriodWeek).size();
        load(v, QStringLiteral("600217"), weekCount);
        QTRY_COMPARE(v->dailyBars.size(), 600);

        server->setSilent(true);
        const QDate monday = nextMonday(v->dailyBars);
        v->showProvisionalBars(nextMondayMinutes(v->dailyBars));
        v->requestBars(0);
        QVERIFY(waitForRequests(2));
        server->answerPending();
        QTRY_VERIFY(!v->awaitingProvisional);
        QCOMPARE(v->rawBars.size(), weekCount + 1);
        QCOMPARE(v->dailyBars.last().timeKey, IntakeFixtures::dayKey(monday));
        QVERIFY(!v->waitTimer->isActive());
    }

    // Two charts: 科创50 (SH000688, asked as an index) and a stock. The bar
    // server announces new data while the index's request waits, so the index
    // is asked again while its first answer is still owed.
    void stockChartKeepsItsOwnBarsAfter68_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("stockName");
        QTest::addColumn<bool>("command68");
        QTest::newRow("68, the stock of the index's digits waits") << "SZ000688" << "国城矿业" << true;
        QTest::newRow("control: no 68") << "SZ000688" << "国城矿业" << false;
        QTest::newRow("control: 68, a stock of other digits waits") << "SH600000" << "浦发银行" << true;
    }
    void stockChartKeepsItsOwnBarsAfter68()
    {
        QFETCH(QString, stock);
        QFETCH(QString, stockName);
        QFETCH(bool, command68);
        mdc->setInFlightTimeout(30000);
        const quint32 stockCode = MarketDataCenter::normalizeSymbol(stock).toUInt();
        // The index near 1000, the stock near 5.
        server->setBars(54, 688, 4, FakeBarServer::daySeries(QDate(2022, 1, 3), 500, 100000));
        server->setBars(51, stockCode, 4, FakeBarServer::daySeries(QDate(2022, 1, 3), 500, 500));
        server->setSilent(true);
        HostedView hIndex(QStringLiteral("test_index"));
        HostedView hStock(QStringLiteral("test_stock"));
        ChartView *index = hIndex.view;
        ChartView *share = hStock.view;
        index->setSymbol(QStringLiteral("SH000688"), QStringLiteral("科创50"));
        share->setSymbol(stock, stockName);
        QVERIFY(index->isIndexView());
        QVERIFY(!share->isIndexView());
        index->requestBars(0);
        QVERIFY(waitForRequests(1));
        share->requestBars(0); // waits behind the index
        if (command68) {
            server->pushCommand(68, 20240106);
            QVERIFY(waitForRequests(2));
            QCOMPARE(int(server->requests().at(1).cmd), 54);
        }
        server->setSilent(false);
        server->answerPending();
        QTRY_VERIFY_WITH_TIMEOUT(index->rawBars.size() == 420 && share->rawBars.size() == 420, 10000);
        QTest::qWait(50); // a late answer would land now
        const QString cacheKey = QStringLiteral("d:%1:5:51").arg(stockCode, 6, 10, QLatin1Char('0'));
        for (const KLineList &bars : {share->rawBars, mdc->cachedBars(cacheKey)}) {
            QCOMPARE(bars.size(), 420);
            QVERIFY2(bars.last().close < 20, qPrintable(QString::number(bars.last().close)));
        }
        QVERIFY(index->rawBars.last().close > 900);
        QVERIFY(mdc->cachedBars(QStringLiteral("d:000688:5:54")).last().close > 900);
    }

private:
    static QDate nextMonday(const KLineList &days)
    {
        QDate d = QDate::fromString(days.last().date, Qt::ISODate).addDays(1);
        while (d.dayOfWeek() != 1)
            d = d.addDays(1);
        return d;
    }
    // Three minutes of the Monday after the last day bar.
    static KLineList nextMondayMinutes(const KLineList &days)
    {
        const QDate d = nextMonday(days);
        KLineList out;
        for (int m = 570; m < 573; ++m) {
            ChartShow::KLineData bar = IntakeFixtures::dayBar(d, 12);
            bar.timeKey = minuteTimeKey(d.year(), d.month(), d.day(), m);
            bar.time = QStringLiteral("09:%1").arg(m - 540);
            out.append(bar);
        }
        return out;
    }
};
KELVANE_TEST(ChartViewLoadingTest)

#include "tst_chartviewloading.moc"
