#include "testmain.h"
#include "barserverrig.h"
#include "intakefixtures.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "chanrequest.h"
#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "fakebarserver.h"
#include "fakewebapi.h"
#include "globals.h"
#include "graphiccache.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "subchartindicators.h"
#include "subchartwidget.h"
#include "timeaxiswidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>
#include <QWriteLocker>

#include <cmath>
#include <memory>

using IntakeFixtures::dayBar;
using IntakeFixtures::indexOfDate;
using ViewFixtures::HostedView;

namespace {

// Codes of these tests alone: events and share counts are read per code.
const QString BonusCode = QStringLiteral("603154");
const QString ChipCode = QStringLiteral("603155");
const QString ValueCode = QStringLiteral("603156");
const QString ChanCode = QStringLiteral("603157");
const QString AxisCode = QStringLiteral("603158");

// A 10-for-10 bonus goes ex on Monday 2020-03-23: the stock closes at 10.59
// before it and at 5.30 from it on. The days run from 2020-03-02 to
// 2020-04-10.
const QDate ExDay(2020, 3, 23);
KLineList bonusDays()
{
    KLineList bars;
    for (QDate d(2020, 3, 2); d <= QDate(2020, 4, 10); d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5)
            bars.append(dayBar(d, d < ExDay ? 10.59f : 5.30f));
    }
    return bars;
}

QByteArray dayRecords(const KLineList &bars)
{
    QByteArray out;
    const auto cents = [](float p) { return qint32(std::lround(double(p) * 100)); };
    for (const ChartShow::KLineData &b : bars)
        out += FakeBarServer::dayRecord(qint32(b.timeKey), cents(b.open), cents(b.high), cents(b.low), cents(b.close),
                                        0, quint32(b.volume));
    return out;
}

// The close the chart shows on a day; NaN when it shows no such bar.
double shownClose(const ChartView *v, const QString &date)
{
    const KLineList &shown = v->chartWidget()->shownBarList();
    const int i = indexOfDate(shown, date);
    return i < 0 ? std::nan("") : double(shown.at(i).close);
}

bool atCent(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

void putStock(const QString &code, float price)
{
    Stock s;
    s.code = code;
    s.price = price;
    s.currentPrice = price;
    QWriteLocker lock(&stockTableLock);
    stockMap[code] = s;
}

QString floatValueShown(const ChartView *v)
{
    const QVector<InfoBarSegment> parts = v->infoBarWidget()->segments();
    for (int i = 0; i + 1 < parts.size(); ++i) {
        if (parts.at(i).text == QStringLiteral("流通市值："))
            return parts.at(i + 1).text;
    }
    return QStringLiteral("<none>");
}

} // namespace

// A chart view in a replay shows nothing after its cursor: what it derives
// from its bars (the adjusted prices, the panes, the Chan analysis, the time
// axis, the info bar) is made of the bars up to the cursor, and made again
// when the cursor moves.
class ReplayCutTest : public QObject
{
    Q_OBJECT

    QString db;
    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<ScriptedPrompts> prompts;

private slots:
    void initTestCase()
    {
        db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,CASH_DIV,"
                                                        "RATION_RATIO,RATION_PRICE,UPDATED_AT) "
                                                        "values ('%1','2020-03-23',1,10,0,0,0,0)")
                                             .arg(BonusCode)));
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into SHARE_EVENT (SYMBOL,DATE,PRE_SHARES,POST_SHARES) "
                                                        "values ('SH%1','2019-01-02',0,100000000),"
                                                        "('SH%2','2019-01-02',0,100000000)")
                                             .arg(ChipCode, ValueCode)));
    }
    void init()
    {
        server = TestSupport::listeningBarServer(30000);
        QVERIFY(server);
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        prompts.reset();
        MarketDataCenter::resetInstance();
        server.reset();
    }

    // 前复权 divides by the events up to the cursor's day only, on every road
    // that puts the cursor there, and again as the cursor moves: the day
    // before the bonus shows what it traded at until the replay passes the
    // ex day.
    void forwardPricesStopAtTheCursor_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<double>("close0318"); // 2020-03-18 as shown
        QTest::newRow("stepped back before the ex day") << "step" << "2020-03-18" << 10.59;
        QTest::newRow("sent to a day before the ex day") << "jump" << "2020-03-18" << 10.59;
        QTest::newRow("scrolled to a day before the ex day") << "scroll" << "2020-03-18" << 10.59;
        QTest::newRow("stepped back after the ex day") << "step" << "2020-03-25" << 5.295;
        QTest::newRow("on the last bar") << "step" << "2020-04-10" << 5.295;
    }
    void forwardPricesStopAtTheCursor()
    {
        QFETCH(QString, road);
        QFETCH(QString, cursor);
        QFETCH(double, close0318);
        const KLineList days = bonusDays();
        HostedView h;
        ChartView *v = h.view;
        v->setSymbol(BonusCode, QStringLiteral("送股"));
        if (road == QLatin1String("jump")) {
            server->setBars(51, BonusCode.toUInt(), 4, dayRecords(days));
            v->jumpToDate(cursor);
            QTRY_VERIFY_WITH_TIMEOUT(v->barCount() > 0, 10000);
        } else {
            v->applyBars(v->code(), PeriodDay, days);
            if (road == QLatin1String("scroll"))
                QVERIFY(v->scrollToDate(cursor));
            else
                v->stepBars(indexOfDate(days, cursor) - (days.size() - 1));
        }
        QCOMPARE(v->lastBarDate(), cursor);
        QVERIFY2(atCent(shownClose(v, QStringLiteral("2020-03-18")), close0318),
                 qPrintable(QString::number(shownClose(v, QStringLiteral("2020-03-18")))));
        // The cursor's own day always shows what it traded at.
        QVERIFY(atCent(shownClose(v, cursor), cursor < QLatin1String("2020-03-23") ? 10.59 : 5.30));
        // 不复权 and back to 前复权 at the cursor: the same.
        v->chartWidget()->setAdjustType(AdjustNone);
        QVERIFY(atCent(shownClose(v, QStringLiteral("2020-03-18")), 10.59));
        v->chartWidget()->setAdjustType(AdjustForward);
        QVERIFY2(atCent(shownClose(v, QStringLiteral("2020-03-18")), close0318),
                 qPrintable(QString::number(shownClose(v, QStringLiteral("2020-03-18")))));

        // Stepped on to the last bar the bonus is reached, and back it is not.
        const int back = indexOfDate(days, cursor) - (days.size() - 1);
        v->stepBars(1000);
        QVERIFY(atCent(shownClose(v, QStringLiteral("2020-03-18")), 5.295));
        if (back < 0) {
            v->stepBars(back);
            QVERIFY(atCent(shownClose(v, QStringLiteral("2020-03-18")), close0318));
        }
        QVERIFY(prompts->calls().isEmpty());
    }

    // The panes compute over the bars up to the cursor: 40 hidden limit-up
    // days take no part in where the chips lie at the cursor.
    void panesComputeOverTheCut()
    {
        KLineList days = IntakeFixtures::days(QDate(2021, 1, 4), 160);
        for (int i = 120; i < days.size(); ++i) {
            ChartShow::KLineData &b = days[i];
            b.close = days[i - 1].close * 1.1f;
            b.open = b.low = days[i - 1].close;
            b.high = b.close;
        }
        HostedView h;
        ChartView *v = h.view;
        QVERIFY(!v->subChartWidgets().isEmpty());
        IndicatorInstance chips;
        chips.typeId = QStringLiteral("chip_follow");
        v->indicatorControllerObject()->setSubIndicator(1, chips);
        v->setSymbol(ChipCode, QStringLiteral("筹码"));
        v->applyBars(v->code(), PeriodDay, days);
        v->stepBars(-40);
        QCOMPARE(v->barCount(), 120);

        const SubChartWidget *pane = v->subChartWidgets().first();
        QCOMPARE(pane->indicatorId(), QStringLiteral("chip_follow"));
        const SubChartResults cut = recomputeIndicator(days.mid(0, 120), v->floatShareCounts().mid(0, 120),
                                                       QStringLiteral("chip_follow"), {});
        QCOMPARE(pane->results()[0].size(), 120);
        QCOMPARE(pane->results()[0].last(), cut[0].last());
        // A pane added in the replay gets the same bars.
        SubChartWidget *added = v->addSubChart(2);
        QVERIFY(added);
        added->setIndicator(QStringLiteral("chip_follow"), {}, QColor(), 1, 1);
        QCOMPARE(added->results()[0].size(), 120);

        // Stepped on, the pane follows the cursor.
        v->stepBars(10);
        const SubChartResults on = recomputeIndicator(days.mid(0, 130), v->floatShareCounts().mid(0, 130),
                                                      QStringLiteral("chip_follow"), {});
        QCOMPARE(pane->results()[0].size(), 130);
        QCOMPARE(pane->results()[0].last(), on[0].last());
    }

    // The info bar's float value in a replay is the cursor's close times its
    // shares, not today's price; live it is today's price.
    void floatValueAtTheCursor()
    {
        putStock(ValueCode, 100.0f);
        KLineList days = IntakeFixtures::days(QDate(2021, 1, 4), 60);
        for (ChartShow::KLineData &b : days)
            b.close = 10.0f;
        HostedView h(QStringLiteral("replay_value"), QSize(900, 560));
        ChartView *v = h.view;
        v->setSymbol(ValueCode, QStringLiteral("市值"));
        v->applyBars(v->code(), PeriodDay, days);
        QCOMPARE(floatValueShown(v), QStringLiteral("100亿")); // live: 100.00 × 10^8
        v->stepBars(-5);
        QCOMPARE(floatValueShown(v), QStringLiteral("10亿"));
        v->stepBars(5);
        QCOMPARE(floatValueShown(v), QStringLiteral("100亿"));
    }

    // The time axis names the shown bars only: with a half-year suspension
    // after the cursor, neither the blank slots right of it nor the
    // crosshair's box there name the days after the suspension.
    void theAxisNamesNoHiddenDay()
    {
        KLineList days = IntakeFixtures::days(QDate(2021, 1, 4), 63); // to 2021-03-31
        QCOMPARE(days.last().date, QStringLiteral("2021-03-31"));
        days += IntakeFixtures::days(QDate(2021, 10, 8), 20);
        HostedView h;
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        ChartView *v = h.view;
        v->setSymbol(AxisCode, QStringLiteral("停牌"));
        v->applyBars(v->code(), PeriodDay, days);
        v->stepBars(-20);
        QCOMPARE(v->lastBarDate(), QStringLiteral("2021-03-31"));
        KChartWidget *chart = v->chartWidget();
        const int c = chart->barCount();
        chart->setViewState(c - 30, 40, 10); // ten blank slots right of the cursor

        const TimeAxisWidget *axis = v->timeAxisWidget();
        for (const TimeAxisFrame::Label &label : axis->frame().labels)
            QVERIFY2(!label.text.contains(QLatin1String("10-")), qPrintable(label.text));

        // The crosshair on the cursor's bar (the control), then past it.
        const auto boxAt = [chart, axis](int i) {
            chart->setCrosshair(i, 10.0, chart->indexToX(i), chart->height() / 2);
            return axis->frame().boxText;
        };
        QCOMPARE(boxAt(c - 1), QStringLiteral("2021-03-31"));
        const QString past = boxAt(c);
        QVERIFY2(!past.startsWith(QLatin1String("2021-10")), qPrintable(past));
    }

    // A replay's slots right of its cursor name no time at all: any there
    // is one the replay has not reached (a minute chart stepped back named
    // its blank slots with the minutes after its cursor). A live chart's
    // blank slots go on naming the times to come (the control).
    void theSlotsPastTheCursorAreUnnamed_data()
    {
        QTest::addColumn<bool>("stepped");
        QTest::newRow("stepped back") << true;
        QTest::newRow("live") << false;
    }
    void theSlotsPastTheCursorAreUnnamed()
    {
        QFETCH(bool, stepped);
        HostedView h;
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        ChartView *v = h.view;
        v->setSymbol(AxisCode, QStringLiteral("停牌"));
        v->setPeriod(PeriodM5);
        v->applyBars(v->code(), PeriodM5, IntakeFixtures::fiveMinuteBars(QDate(2021, 1, 4), 240));
        if (stepped)
            v->stepBars(-20);
        KChartWidget *chart = v->chartWidget();
        const int c = chart->barCount();
        chart->setViewState(c - 40, 80, 40); // forty blank slots right of the last bar shown
        int past = 0;
        for (const TimeAxisFrame::Label &label : v->timeAxisWidget()->frame().labels) {
            if (label.index >= c)
                ++past;
        }
        QCOMPARE(past > 0, !stepped);
    }
};

// The Chan analysis of a replay is asked of, and drawn from, the bars up to
// the cursor (the analysis service a fake on 127.0.0.1).
class ReplayChanTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeWebApi> api;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<HostedView> hosted;
    ChartView *v = nullptr;
    KLineList bars;

    static QByteArray answer(const KLineList &of)
    {
        const QJsonObject bi{{QStringLiteral("start"), QJsonObject{{QStringLiteral("ts"), of[0].timeKey}}},
                             {QStringLiteral("end"), QJsonObject{{QStringLiteral("ts"), of[9].timeKey}}}};
        return QJsonDocument(QJsonObject{{QStringLiteral("bis"), QJsonArray{bi}}}).toJson(QJsonDocument::Compact);
    }
    // A stored analysis of the view's stock made of bars up to lastKey.
    void store(qint64 lastKey)
    {
        GraphicCache cache(QStringLiteral("test_replay_chan_seed"));
        GraphicCacheEntry e;
        e.windowHash = QString::number(lastKey);
        e.cacheKey = chanCacheKey(ChanCode, PeriodDay, 1, e.windowHash);
        e.category = ChanRequest::Category;
        e.symbol = ChanCode;
        e.periodId = PeriodDay;
        e.adjustType = 1;
        e.sourceId = ChanRequest::SourceId;
        e.dataVersion = lastKey;
        e.payload = QJsonDocument::fromJson(answer(bars)).object();
        QVERIFY(cache.replaceGroup(e));
    }
    bool drawn() const { return v->indicatorControllerObject()->hasChanApiResult(); }

private slots:
    void initTestCase() { QVERIFY(!StockDbFixture::create(TestSupport::programDir(), false).isEmpty()); }
    void init()
    {
        api = std::make_unique<FakeWebApi>();
        QVERIFY(api->listen());
        chartSettings->setValue(QStringLiteral("ChanApi/ServiceUrl"),
                                QString(api->baseUrl() + QStringLiteral("v1/analyze/single")));
        prompts = std::make_unique<ScriptedPrompts>();
        hosted = std::make_unique<HostedView>(QStringLiteral("replay_chan"));
        v = hosted->view;
        v->setChanRequestTimeout(5000);
        bars = ViewFixtures::dayBars(60);
        v->setSymbol(ChanCode, QStringLiteral("缠论"));
        v->applyBars(ChanCode, PeriodDay, bars);
    }
    void cleanup()
    {
        hosted.reset();
        prompts.reset();
        api.reset();
        chartSettings->remove(QStringLiteral("ChanApi"));
        StoreFixtures::RawDb(QStringLiteral("graphic_cache.db")).exec(QStringLiteral("DELETE FROM GRAPHIC_CACHE"));
    }

    // The request holds the bars up to the cursor; at the last bar, all.
    void theRequestEndsAtTheCursor()
    {
        QCOMPARE(v->buildChanRequestBody().value(QStringLiteral("bars")).toArray().size(), 60);
        v->stepBars(-20);
        const QJsonArray sent = v->buildChanRequestBody().value(QStringLiteral("bars")).toArray();
        QCOMPARE(sent.size(), 40);
        QCOMPARE(qint64(sent.last().toObject().value(QStringLiteral("ts")).toDouble()), bars.at(39).timeKey);
    }

    // A stored analysis is drawn only where the cursor has reached its last
    // bar: one made of the shown bars is, one made of later bars is not, and
    // stepping moves it in and out.
    void aStoredAnalysisOfLaterBarsIsNotDrawn()
    {
        v->stepBars(-20); // the cursor on bar 39
        store(bars.at(39).timeKey);
        QVERIFY(v->loadCachedChanResult()); // made of exactly the shown bars
        store(bars.last().timeKey);
        v->stepBars(1);
        QVERIFY(!drawn());
        QVERIFY(!v->loadCachedChanResult());
        v->stepBars(100); // to the last bar
        QVERIFY(drawn());
        v->stepBars(-1);
        QVERIFY(!drawn());
    }

    // An answer that comes after the replay stepped back before its last bar
    // is stored, and drawn only once the cursor is back there.
    void anAnswerOfBarsSteppedBackFromIsNotDrawn()
    {
        api->setRoute(QStringLiteral("/v1/analyze/single"), 200, answer(bars), 300);
        v->stepBars(-5);
        v->requestChanAnalysis();
        v->stepBars(-5);
        GraphicCacheEntry row;
        const auto stored = [&row] {
            GraphicCache cache(QStringLiteral("test_replay_chan_read"));
            return cache.findLatest(ChanRequest::Category, ChanCode, PeriodDay, 1, ChanRequest::SourceId, &row);
        };
        QTRY_VERIFY_WITH_TIMEOUT(stored(), 5000);
        QCOMPARE(row.dataVersion, bars.at(54).timeKey);
        QVERIFY(!drawn());
        v->stepBars(5);
        QVERIFY(drawn());
        QVERIFY(prompts->calls().isEmpty());
    }
};

KELVANE_TEST(ReplayCutTest)
KELVANE_TEST(ReplayChanTest)
#include "tst_replaycut.moc"
