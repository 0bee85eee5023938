#include "testmain.h"
#include "intakefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "debugcapture.h"
#include "kchartwidget.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "xdxradjust.h"

#include <QSignalSpy>
#include <QTest>
#include <QWriteLocker>

#include <cmath>

using IntakeFixtures::dayBar;
using IntakeFixtures::days;
using ViewFixtures::HostedView;

// The bar intake of a chart view: merges, the user's place, the adjusted
// copies and float shares from the stock database, index views and the
// target date of a history load. Bars come as a page pushes them.
class ChartViewIntakeTest : public QObject
{
    Q_OBJECT

    QString db;

    void insertShares(const QString &symbol, const QString &date, double post)
    {
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into SHARE_EVENT (SYMBOL,DATE,PRE_SHARES,POST_SHARES) "
                                                        "values ('%1','%2',0,%3)")
                                             .arg(symbol, date)
                                             .arg(post)));
    }
    void insertBonus(const QString &symbol, const QString &date, double bonusPerTen)
    {
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,CASH_DIV,"
                                                        "RATION_RATIO,RATION_PRICE,UPDATED_AT) "
                                                        "values ('%1','%2',1,%3,0,0,0,0)")
                                             .arg(symbol, date)
                                             .arg(bonusPerTen)));
    }

private slots:
    void initTestCase()
    {
        db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
    }

    void mergeByKeyAndTheSameLastDay()
    {
        HostedView h;
        ChartView *v = h.view;
        const KLineList first = days(QDate(2023, 1, 2), 10);
        v->mergeBars(first); // no code yet: ignored
        QCOMPARE(v->barCount(), 0);

        v->setSymbol(QStringLiteral("600110"), QStringLiteral("甲"));
        v->setHistoryBars(first);
        QCOMPARE(v->barCount(), 10);

        ChartShow::KLineData changed = first[3];
        changed.close = 99;
        const ChartShow::KLineData next = dayBar(QDate(2023, 1, 16), 11);
        v->mergeBars({next, changed});
        QCOMPARE(v->rawBars.size(), 11);
        QCOMPARE(v->rawBars[3].close, 99.0f);
        QCOMPARE(v->rawBars.last().timeKey, qint64(20230116));
        QCOMPARE(v->chartWidget()->shownBarList()[3].close, 99.0f);

        // The same last day again: the incoming bars go, also the changed one before it.
        ChartShow::KLineData again = first[5];
        again.close = 55;
        ChartShow::KLineData lastAgain = next;
        lastAgain.close = 12;
        v->mergeBars({again, lastAgain});
        QCOMPARE(v->rawBars.size(), 11);
        QCOMPARE(v->rawBars[5].close, first[5].close);
        QCOMPARE(v->rawBars.last().close, 11.0f);
    }

    // Intraday every answer shares the shown day: it is merged by key, so
    // minutes missed meanwhile fill in and no shown minute is lost.
    void intradayAnswersMergeByKey()
    {
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(PeriodM5);
        v->setSymbol(QStringLiteral("600110"), QStringLiteral("甲"));
        const auto bar = [](int end, float close) {
            ChartShow::KLineData b;
            b.date = QStringLiteral("2024-03-15");
            b.time = barTimeText(end);
            b.timeKey = minuteTimeKey(2024, 3, 15, end);
            b.open = b.high = b.low = b.close = close;
            return b;
        };
        v->mergeBars({bar(575, 10), bar(580, 10), bar(585, 10)});
        v->upsertBar(bar(620, 11)); // live, after the link came back
        QCOMPARE(v->rawBars.size(), 4);
        v->mergeBars({bar(580, 12), bar(590, 12), bar(595, 12), bar(600, 12), bar(605, 12), bar(610, 12),
                      bar(615, 12)});
        QCOMPARE(v->rawBars.size(), 10);
        QCOMPARE(v->rawBars.at(1).close, 12.0f); // replaced in place
        QCOMPARE(v->rawBars.at(0).close, 10.0f); // held, not in the answer
        QCOMPARE(v->rawBars.last().close, 11.0f);
        QCOMPARE(v->rawBars.last().time, QStringLiteral("10:20"));
    }

    // A tick on the last bar keeps the right edge when the latest bar was in
    // view, and an older place otherwise.
    void tickKeepsThePlace()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setPeriod(PeriodM5);
        v->setSymbol(QStringLiteral("600112"), QStringLiteral("乙"));
        const KLineList bars = IntakeFixtures::fiveMinuteBars(QDate(2024, 1, 2), 300);
        v->setHistoryBars(bars);
        QCOMPARE(v->setVisibleCount(100), 100);
        QCOMPARE(chart->startIndex(), 200);
        QSignalSpy visual(v, &ChartView::realtimeVisualUpdated);

        ChartShow::KLineData tick = bars.last();
        tick.close = 20;
        v->upsertBar(tick);
        QCOMPARE(chart->barCount(), 300);
        QCOMPARE(chart->startIndex(), 200);
        QCOMPARE(chart->visibleCount(), 100);
        QCOMPARE(v->rawBars.last().close, 20.0f);
        QCOMPARE(visual.size(), 1);

        tick.timeKey += 5;
        v->upsertBar(tick);
        QCOMPARE(chart->barCount(), 301);
        QCOMPARE(chart->startIndex(), 201);
        QCOMPARE(chart->visibleCount(), 100);

        chart->setViewRange(50, 100);
        tick.timeKey += 5;
        v->upsertBar(tick);
        QCOMPARE(chart->barCount(), 302);
        QCOMPARE(chart->startIndex(), 50);
        QCOMPARE(chart->visibleCount(), 100);
    }

    // 300 bars all in view and 420 remembered: 500 arriving show 420.
    void widthGrowsBackToTheRememberedCount()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setInitialVisibleCount(420);
        v->setSymbol(QStringLiteral("600113"), QStringLiteral("丙"));
        const KLineList all = days(QDate(2020, 1, 2), 500);
        v->setHistoryBars(all.mid(0, 300));
        QCOMPARE(chart->visibleCount(), 300);
        QCOMPARE(chart->startIndex(), 0);
        v->mergeBars(all);
        QCOMPARE(chart->barCount(), 500);
        QCOMPARE(chart->visibleCount(), 420);
        QCOMPARE(chart->startIndex(), 80);
    }

    // Share events 1000 on 2020-01-01 and 0 on 2021-01-01: every bar from
    // 2020-01-01 on carries 1000. A bonus of 10 per 10 on 2020-06-01 halves
    // the forward prices before it and doubles the backward ones from it.
    void sharesAndAdjustmentFromTheDatabase()
    {
        insertShares(QStringLiteral("600114"), QStringLiteral("2020-01-01"), 1000);
        insertShares(QStringLiteral("600114"), QStringLiteral("2021-01-01"), 0);
        insertBonus(QStringLiteral("600114"), QStringLiteral("2020-06-01"), 10);
        HostedView h;
        ChartView *v = h.view;
        v->setSymbol(QStringLiteral("600114"), QStringLiteral("丁"));
        const KLineList bars = days(QDate(2019, 12, 23), 400);
        v->setHistoryBars(bars);

        const QVector<double> &shares = v->floatShareCounts();
        QCOMPARE(shares.size(), bars.size());
        QCOMPARE(v->exRightsEvents.size(), 1);
        for (int i = 0; i < bars.size(); ++i) {
            const bool afterFirst = bars[i].timeKey >= 20200101;
            QCOMPARE(shares[i], afterFirst ? 1000.0 : 0.0);
            const bool beforeBonus = bars[i].timeKey < 20200601;
            QVERIFY2(std::abs(v->forwardBars[i].close - (beforeBonus ? bars[i].close / 2 : bars[i].close)) < 1e-4,
                     qPrintable(bars[i].date));
            QVERIFY2(std::abs(v->backwardBars[i].close - (beforeBonus ? bars[i].close : bars[i].close * 2)) < 1e-4,
                     qPrintable(bars[i].date));
        }
        // The chart shows the forward-adjusted bars.
        QVERIFY(std::abs(v->chartWidget()->shownBarList().first().close - bars.first().close / 2) < 1e-4);
    }

    // A realtime chart gets about two bar updates a second. The ex-rights
    // events are read once per stock, again only after the stored events
    // changed, and a stock without events writes no failure line.
    void exRightsReadOncePerStock()
    {
        insertBonus(QStringLiteral("600116"), QStringLiteral("2024-01-03"), 10);
        HostedView h;
        ChartView *v = h.view;
        v->setPeriod(PeriodM5);
        DebugCapture log;
        const int before = exRightsEventReads();
        v->setSymbol(QStringLiteral("600116"), QStringLiteral("戊"));
        const KLineList bars = IntakeFixtures::fiveMinuteBars(QDate(2024, 1, 2), 200);
        v->setHistoryBars(bars);
        ChartShow::KLineData tick = bars.last();
        for (int i = 0; i < 120; ++i) {
            tick.close = 10.0f + 0.01f * float(i % 7);
            if (i % 20 == 19)
                tick.timeKey += 5;
            v->upsertBar(tick);
        }
        QCOMPARE(exRightsEventReads() - before, 1);
        QCOMPARE(v->exRightsEvents.size(), 1);

        // New events stored: read again with the next bar, once.
        insertBonus(QStringLiteral("600116"), QStringLiteral("2024-01-04"), 5);
        noteRightsDataChanged();
        for (int i = 0; i < 10; ++i)
            v->upsertBar(tick);
        QCOMPARE(exRightsEventReads() - before, 2);
        QCOMPARE(v->exRightsEvents.size(), 2);

        // Another stock, without events: one read and no failure.
        v->setSymbol(QStringLiteral("600117"), QStringLiteral("己"));
        v->setHistoryBars(bars);
        for (int i = 0; i < 10; ++i)
            v->upsertBar(tick);
        QCOMPARE(exRightsEventReads() - before, 3);
        QVERIFY(v->exRightsEvents.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("loadEventsFromDB")));
    }

    void indexHasNoAdjustmentOrShares()
    {
        insertBonus(QStringLiteral("999999"), QStringLiteral("2020-06-01"), 10);
        insertBonus(QStringLiteral("SH999999"), QStringLiteral("2020-06-01"), 10);
        HostedView h;
        ChartView *v = h.view;
        v->setSymbol(QStringLiteral("999999"), QStringLiteral("上证指数"));
        QVERIFY(v->isIndexView());
        const KLineList bars = days(QDate(2020, 5, 1), 50);
        v->setHistoryBars(bars);
        QVERIFY(v->exRightsEvents.isEmpty());
        QCOMPARE(v->floatShareCounts(), QVector<double>(50, 0.0));
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(v->forwardBars[i].close, bars[i].close);
            QCOMPARE(v->backwardBars[i].close, bars[i].close);
        }
    }

    // The double track line takes its turnover from the float shares of
    // the bars it is drawn on. Shares 100000 and volume 1000 move its dynamic
    // average with the rising closes; without shares it stays on the first
    // bar. A stock with shares shown before leaves none of them behind for
    // an index or a stock without share events.
    void doubleTrackTakesTheSharesOfTheShownStock_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("moves");
        insertShares(QStringLiteral("600120"), QStringLiteral("2020-01-01"), 100000);
        insertShares(QStringLiteral("600121"), QStringLiteral("2020-01-01"), 100000);
        QTest::newRow("index") << "999999" << "上证指数" << false;
        QTest::newRow("stock without share events") << "600119" << "庚" << false;
        QTest::newRow("stock with share events") << "600121" << "壬" << true;
    }
    void doubleTrackTakesTheSharesOfTheShownStock()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, moves);
        HostedView h;
        ChartView *v = h.view;
        IndicatorInstance track;
        track.instanceId = QStringLiteral("double_track_line-1");
        track.typeId = QStringLiteral("double_track_line");
        v->indicatorControllerObject()->setMainInstances({track});
        const KLineList bars = days(QDate(2020, 5, 4), 30);
        const auto dma = [v] {
            const QVector<OverlayLine> &lines = v->chartWidget()->waveLineList();
            return lines.isEmpty() ? QVector<double>() : lines.first().values;
        };

        v->setSymbol(QStringLiteral("600120"), QStringLiteral("辛"));
        v->setHistoryBars(bars);
        QCOMPARE(dma().size(), bars.size());
        QVERIFY(dma().last() > dma().first());

        v->setSymbol(code, name);
        v->setHistoryBars(bars);
        QCOMPARE(dma().size(), bars.size());
        QCOMPARE(dma().last() > dma().first(), moves);
    }

    // An instrument is its digits and whether it is an index: 000001 is
    // 上证指数 and 平安银行. Going from one to the other holds nothing of the
    // old bars, and the new answer is not merged with them (same days, so
    // the merge would keep what the view had).
    void anInstrumentIsItsDigitsAndWhetherItIsAnIndex_data()
    {
        QTest::addColumn<QString>("fromCode");
        QTest::addColumn<QString>("fromName");
        QTest::addColumn<QString>("toCode");
        QTest::addColumn<QString>("toName");
        QTest::addColumn<bool>("newInstrument");
        QTest::newRow("index to the stock of its digits") << "000001" << "上证指数" << "000001" << "平安银行" << true;
        QTest::newRow("stock to the index of its digits") << "000001" << "平安银行" << "000001" << "上证指数" << true;
        QTest::newRow("another stock to it") << "600000" << "浦发银行" << "000001" << "平安银行" << true;
        QTest::newRow("the same stock again") << "000001" << "平安银行" << "SZ000001" << "平安银行" << false;
    }
    void anInstrumentIsItsDigitsAndWhetherItIsAnIndex()
    {
        QFETCH(QString, fromCode);
        QFETCH(QString, fromName);
        QFETCH(QString, toCode);
        QFETCH(QString, toName);
        QFETCH(bool, newInstrument);
        const auto priced = [](float base) {
            KLineList bars = ViewFixtures::dayBars(30);
            for (ChartShow::KLineData &b : bars) {
                b.open += base;
                b.high += base;
                b.low += base;
                b.close += base;
            }
            return bars;
        };
        const KLineList before = priced(fromName == QStringLiteral("上证指数") ? 2990 : 0);
        const KLineList after = priced(toName == QStringLiteral("上证指数") ? 2990 : 4);
        HostedView h;
        ChartView *v = h.view;
        v->setSymbol(fromCode, fromName);
        v->setHistoryBars(before);
        QCOMPARE(v->barsForAdjustType().last().close, before.last().close);

        v->setSymbol(toCode, toName);
        QCOMPARE(v->isIndexView(), toName == QStringLiteral("上证指数"));
        QCOMPARE(v->barsForAdjustType().isEmpty(), newInstrument);
        QCOMPARE(v->forwardBars.isEmpty(), newInstrument);
        QVERIFY(v->bufferedHistory.isEmpty() && v->bufferedRealtime.isEmpty());
        v->mergeBars(after);
        const KLineList &shown = newInstrument ? after : before;
        QCOMPARE(v->barsForAdjustType().size(), shown.size());
        QCOMPARE(v->barsForAdjustType().last().close, shown.last().close);
        QCOMPARE(v->chartWidget()->shownBarList().last().close, shown.last().close);
    }

    void indexVolumeFromTheStockTable()
    {
        {
            QWriteLocker lock(&stockTableLock);
            indexMap[QStringLiteral("SH999999")].enter_time = 4321;
        }
        KLineList bars = days(QDate(2024, 1, 2), 3);
        ChartView::patchIndexVolume(QStringLiteral(" sh999999 "), bars);
        QCOMPARE(bars[2].volume, qint64(4321));
        QCOMPARE(bars[1].volume, qint64(1000));

        KLineList other = days(QDate(2024, 1, 2), 3);
        ChartView::patchIndexVolume(QStringLiteral("SZ399001"), other);
        ChartView::patchIndexVolume(QString(), other);
        QCOMPARE(other[2].volume, qint64(1000));
        KLineList none;
        ChartView::patchIndexVolume(QStringLiteral("SH999999"), none);
        QVERIFY(none.isEmpty());
        QWriteLocker lock(&stockTableLock);
        // A new day's volume is unknown until its first quote: the bar
        // keeps its own.
        indexMap[QStringLiteral("SH999999")].enter_time = 0;
        KLineList unknown = days(QDate(2024, 1, 2), 3);
        lock.unlock();
        ChartView::patchIndexVolume(QStringLiteral("SH999999"), unknown);
        QCOMPARE(unknown[2].volume, qint64(1000));
        lock.relock();
        indexMap.erase(QStringLiteral("SH999999"));
    }

    // A target date without a bar of its own (a Saturday) puts the cursor on
    // the last bar before it and keeps the replay; one that no bar reaches
    // back to is reported with the page's symbol and date, ends the replay
    // and shows none of the later bars.
    void targetDate()
    {
        ScriptedPrompts prompts;
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600115"), QStringLiteral("戊"));
        const KLineList bars = days(QDate(2024, 1, 2), 20);
        const auto sendTo = [v](const QString &date) {
            v->targetDate = date;
            v->targetAsLimit = true;
            v->dateMessagePending = true;
            v->replayAnchorActive = true;
            v->replayAnchorDate = date;
        };

        sendTo(QStringLiteral("2024-01-06"));
        v->dateMessageSymbol = QStringLiteral("SH600115");
        v->dateMessageDate = QStringLiteral("2024-01-06");
        v->applyBars(v->code(), PeriodDay, bars);
        QVERIFY(prompts.calls(ScriptedPrompts::MessageCall).isEmpty());
        QCOMPARE(chart->limitIndex(), 3);
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-05"));
        QVERIFY(v->replayAnchorActive);
        QVERIFY(v->targetDate.isEmpty());
        QVERIFY(!v->dateMessagePending);
        QVERIFY(v->dateMessageSymbol.isEmpty());

        sendTo(QStringLiteral("2024-01-10"));
        v->applyBars(v->code(), PeriodDay, bars);
        QCOMPARE(chart->limitIndex(), 6);

        sendTo(QStringLiteral("2023-12-30"));
        v->dateMessageSymbol = QStringLiteral("SH600115");
        v->dateMessageDate = QStringLiteral("2023-12-30");
        v->applyBars(v->code(), PeriodDay, bars);
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        const ScriptedPrompts::Call box = prompts.calls(ScriptedPrompts::MessageCall).first();
        QCOMPARE(box.messageKind, Prompts::Warning);
        QCOMPARE(box.title, QStringLiteral("提示"));
        QCOMPARE(box.text, QStringLiteral("找不到该日期的历史数据（可能是非交易日或者停牌）。\n股票：SH600115\n日期：2023-12-30"));
        QCOMPARE(chart->barCount(), 0);
        QVERIFY(!chart->isLimited());
        QVERIFY(!v->replayAnchorActive);
        QVERIFY(v->replayAnchorDate.isEmpty());
        QVERIFY(v->targetDate.isEmpty());
        QVERIFY(!v->dateMessagePending);
        QVERIFY(v->dateMessageSymbol.isEmpty());

        // Without message texts: the view's code and the target date.
        sendTo(QStringLiteral("20231230"));
        v->applyBars(v->code(), PeriodDay, bars);
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).last().text,
                 QStringLiteral("找不到该日期的历史数据（可能是非交易日或者停牌）。\n股票：600115\n日期：20231230"));

        // A later load at a date the bars hold shows them again.
        sendTo(QStringLiteral("2024-01-10"));
        v->applyBars(v->code(), PeriodDay, bars);
        QCOMPARE(chart->limitIndex(), 6);
        QCOMPARE(v->lastBarDate(), QStringLiteral("2024-01-10"));
    }
};
KELVANE_TEST(ChartViewIntakeTest)

#include "tst_chartviewintake.moc"
