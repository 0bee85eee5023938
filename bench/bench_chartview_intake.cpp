// What one update costs a chart view: a realtime tick on a long day chart of
// a stock, and a page's latest 420 bars merged into it. Both run the whole
// intake: the merge, the ex-rights events from the stock database, the
// adjusted copies, the float shares, the trade markers and the chart.

#include "clock.h"
#include "bench.h"
#include "chartbenchdata.h"

#include "barmerge.h"
#include "chartservice.h"
#include "chartview.h"
#include "globals.h"
#include "xdxradjust.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// Keys both the rows written to the database and the symbol given to the view, so the intake finds
// events and share changes for the bars it is fed.
const QString Code = QStringLiteral("600519");

// The two tables the intake reads, with ten ex-rights events and eight share
// changes of the stock over the bars' years.
bool writeStockDatabase(const KLineList &bars)
{
    // SQLite creates a missing database file but not a missing directory, so the directory has to
    // exist before the open.
    QDir().mkpath(appDirPath + QStringLiteral("/data"));
    bool ok = true;
    {
        // The inner block ends the lives of the query and the connection handle before
        // removeDatabase below; Qt warns that a connection is still in use if either is alive
        // then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_intake_db"));
        db.setDatabaseName(appDirPath + QStringLiteral("/data/nvtinfo.sq"));
        ok = db.open();
        QSqlQuery q(db);
        // Each step runs only if the ones before it succeeded. The tables are created without "if
        // not exists", so a file that already holds them makes this return false.
        ok = ok
             && q.exec(QStringLiteral("create table XDXR_DATA (ID integer primary key,SYMBOL text,DATE text,TYPE integer,"
                                      "BONUS_RATIO double,CASH_DIV double,RATION_RATIO double,RATION_PRICE double,"
                                      "UPDATED_AT integer)"))
             && q.exec(QStringLiteral("create table SHARE_EVENT (ID integer primary key,SYMBOL text,DATE text,"
                                      "PRE_SHARES double,POST_SHARES double,EVENT text,UPDATED_AT integer)"));
        // Dividing by 11 spreads the ten events inside the history, away from both ends: with 5000
        // bars they fall on indexes 454 to 4545. Each date is that of a real bar.
        for (int i = 1; ok && i <= 10; ++i) {
            q.prepare(QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,CASH_DIV,RATION_RATIO,"
                                     "RATION_PRICE,UPDATED_AT) values (?,?,1,?,?,0,0,0)"));
            q.addBindValue(Code);
            q.addBindValue(bars.at(i * bars.size() / 11).date);
            // Events 3, 6 and 9 carry a bonus ratio besides the cash dividend; the other seven
            // carry cash alone.
            q.addBindValue(i % 3 == 0 ? 1.0 : 0.0);
            q.addBindValue(2.5);
            ok = q.exec();
        }
        for (int i = 1; ok && i <= 8; ++i) {
            q.prepare(QStringLiteral("insert into SHARE_EVENT (SYMBOL,DATE,PRE_SHARES,POST_SHARES) values (?,?,0,?)"));
            q.addBindValue(Code);
            q.addBindValue(bars.at(i * bars.size() / 9).date);
            q.addBindValue(1.0e8 * i);
            ok = q.exec();
        }
        if (!ok)
            std::fprintf(stderr, "stock database: %s\n", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_intake_db"));
    return ok;
}

// Fifty trades on days of the bars in view.
QVector<TradeMark> trades(const KLineList &bars)
{
    QVector<TradeMark> out;
    for (int i = 0; i < 50; ++i) {
        // Every fourth bar back from the newest: the fifty trades reach 196 bars behind the last
        // one, which fits the 200 bars the view shows. The list must hold at least 197 bars.
        const ChartShow::KLineData &bar = bars.at(bars.size() - 1 - i * 4);
        TradeMark t;
        t.side = i % 2;
        t.time = Clock::at(QDate::fromString(bar.date, Qt::ISODate), QTime(10, 30)).toSecsSinceEpoch();
        t.price = bar.close;
        t.quantity = 100;
        out.append(t);
    }
    return out;
}

// Puts a view into its loaded state before timing starts, so a measurement covers only the update
// made to it.
struct IntakeView
{
    IntakeView(const KLineList &bars) : host(new QWidget), service(new ChartService)
    {
        host->resize(1600, 900);
        view = service->createView(QStringLiteral("bench_intake"), host.get());
        view->setRealtimeRequestMode(true);
        view->setRealtimeFollow(true);
        view->setSymbol(Code, QStringLiteral("贵州茅台"));
        view->setHistoryBars(bars);
        view->setVisibleCount(200);
        view->setTradeRecords(trades(bars));
    }
    // Declared before the service, so it is destroyed after it: the widget handed to createView
    // outlives the service.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<ChartService> service;
    ChartView *view = nullptr;
};

// The run count is only printed, so callers pass the number that belongs to their measurement.
QString note(const Bench::Timing &t, int runs)
{
    return QStringLiteral("median of %1; fastest %2 ms").arg(runs).arg(t.fastest, 0, 'f', 3);
}

} // namespace

KELVANE_BENCH("chart.intake")
{
    const KLineList bars = ChartBenchData::dayBars(5000);
    if (!writeStockDatabase(bars))
        return;

    {
        // Each case gets a view of its own, so bars merged in one don't change the other.
        IntakeView v(bars);
        ChartShow::KLineData tick = bars.last();
        int n = 0;
        const Bench::Timing t = Bench::measure([&] {
            // The offset cycles through 0.01 to 0.06 and then 0, so no tick repeats the close of
            // the one before. Date and key stay those of the last bar.
            tick.close = bars.last().close + 0.01f * float(++n % 7);
            v.view->upsertBar(tick);
        });
        Bench::report(QStringLiteral("upsertBar, one tick on 5000 day bars (adjusted, shares, 50 trades)"), t.median,
                      "ms", note(t, 31));
    }

    {
        IntakeView v(bars);
        // Each run: the page's latest 420 bars, one of them a new day.
        constexpr int Runs = 31, WarmUp = 3;
        // Built ahead so that growing and slicing the history isn't timed. Each entry ends one
        // calendar day after the previous one, so pushed in order each brings one day the view
        // hasn't seen.
        std::vector<KLineList> pushes;
        KLineList grown = bars;
        for (int i = 0; i < Runs + WarmUp; ++i) {
            ChartShow::KLineData next = grown.last();
            const QDate day = QDate::fromString(next.date, Qt::ISODate).addDays(1);
            next.date = day.toString(QStringLiteral("yyyy-MM-dd"));
            // The key has to follow the changed date, or the new day would still carry the key of
            // the bar it was copied from.
            next.timeKey = dateKeyFromText(next.date);
            grown.append(next);
            pushes.push_back(grown.mid(grown.size() - 420));
        }
        size_t i = 0;
        // Each call, warm-up included, uses up one entry, so the list must hold Runs + WarmUp of
        // them: 34 here.
        const Bench::Timing t = Bench::measure([&] { v.view->mergeBars(pushes.at(i++)); }, Runs, WarmUp);
        Bench::report(QStringLiteral("mergeBars, 420 page bars into 5000"), t.median, "ms", note(t, Runs));
    }

    // Where the time goes.
    const Bench::Timing events = Bench::measure([] { loadEventsFromDB(Code); });
    Bench::report(QStringLiteral("  of which loadEventsFromDB"), events.median, "ms", note(events, 31));
    // Loaded once outside the timing, so the adjustment below is measured without the database
    // read.
    const QVector<XdxrEvent> ev = loadEventsFromDB(Code);
    const Bench::Timing adjust = Bench::measure([&] {
        adjustBarsForward(bars, ev);
        adjustBarsBackward(bars, ev);
    });
    Bench::report(QStringLiteral("  of which the two adjusted copies"), adjust.median, "ms", note(adjust, 31));
    const QVector<ShareEvent> shares = loadShareEventsFromDB(Code);
    const Bench::Timing counts = Bench::measure([&] { shareCountsForBars(bars, shares); });
    Bench::report(QStringLiteral("  of which the float shares"), counts.median, "ms", note(counts, 31));
    // The slice is cut inside the timed call, so its copy counts too. All 420 keys are already in
    // the history, so unlike the mergeBars case no day is added.
    const Bench::Timing merge = Bench::measure([&] { mergeBarsByKey(bars, bars.mid(bars.size() - 420)); });
    Bench::report(QStringLiteral("  of which mergeBarsByKey"), merge.median, "ms", note(merge, 31));
}
