// What the four-chart market window costs per 网际风 quote and per history
// answer.

#include "clock.h"
#include "bench.h"
#include "chartbenchdata.h"

#include "barconversion.h"
#include "chartpagestate.h"
#include "chartview.h"
#include "globals.h"
#include "marketchartwindow.h"
#include "realstockdata.h"
#include "serverendpoints.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QSettings>

#include <memory>

namespace {

QString note(const Bench::Timing &t, int runs)
{
    return QStringLiteral("median of %1; fastest %2 ms").arg(runs).arg(t.fastest, 0, 'f', 3);
}

} // namespace

KELVANE_BENCH("pages.marketwindow")
{
    const QDate today(2024, 3, 15);
    const KLineList history = ChartBenchData::sessionMinuteBars(5000, QDate(2024, 2, 8)); // up to 8 March
    const QString symbol = QStringLiteral("SH600000");

    // A history answer of 5,000 one-minute bars for a 15-minute view: the
    // conversion and the view's state, before the view takes the bars.
    {
        ChartPageState state;
        const Bench::Timing t = Bench::measure([&] {
            state = ChartPageState();
            const KLineList shown = convertWjfBars(history, QStringLiteral("1m"), QStringLiteral("15m"));
            applyWjfHistory(state, symbol, QStringLiteral("15m"), QStringLiteral("1m"), false, shown, history.size(),
                            false);
            applyStockSnapshot(state);
        }, 31);
        Bench::report(QStringLiteral("5,000 one-minute bars converted for a 15-minute view (target 3 ms)"), t.median,
                      QStringLiteral("ms"), note(t, 31) + QStringLiteral("; %1 bars").arg(state.bars.size()));
    }

    // Four one-minute views of one stock with 5,000 bars each, in layout 4.
    const bool wjfWas = wjfRealtimeEnabled;
    wjfRealtimeEnabled = true;
    marketServerHost = QStringLiteral("127.0.0.1");
    serverEndpoints.gatewayPort = 9; // a closed port: the window's gateway stays idle
    for (const QString &id : MarketChartWindow::viewIds)
        chartSettings->setValue(viewSettingsKey(id, QStringLiteral("periodId")), int(PeriodM1));
    auto window = std::make_unique<MarketChartWindow>();
    window->resize(1600, 900);
    window->quadLayout()->trigger();
    window->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
    emit realStockData->chartHistoryReady(symbol, QStringLiteral("1m"), false, history);
    int bars = 0;
    for (ChartView *v : window->allViews())
        bars += v->barCount();

    // One quote, folded into the four views' states (the window's own work)
    // and then into the views themselves.
    qint64 at = Clock::at(today, QTime(9, 31)).toSecsSinceEpoch();
    double volume = 1e6;
    QHash<QString, ChartPageState> states = window->states();
    // 1,000 quotes a run: one alone is below the clock's grain.
    const Bench::Timing fold = Bench::measure([&] {
        for (int i = 0; i < 1000; ++i) {
            at += 1;
            volume += 300;
            for (ChartPageState &s : states)
                applyQuoteToState(s, at, 10.2, volume, volume * 10);
        }
    }, 31);
    Bench::report(QStringLiteral("one quote folded into four views' states of 5,000 bars (target 0.5 ms)"),
                  fold.median, QStringLiteral("µs"),
                  QStringLiteral("median of 31 runs of 1,000 quotes; fastest %1 µs").arg(fold.fastest, 0, 'f', 3));
    const Bench::Timing whole = Bench::measure([&] {
        at += 7;
        volume += 300;
        emit realStockData->chartQuoteUpdated(symbol, false, at, 0, 0, 0, 10.2, volume, volume * 10);
    }, 101);
    Bench::report(QStringLiteral("  the same quote through the window into the four views"), whole.median,
                  QStringLiteral("ms"), note(whole, 101) + QStringLiteral("; %1 bars shown").arg(bars));

    window.reset();
    chartSettings->remove(QStringLiteral("chat"));
    wjfRealtimeEnabled = wjfWas;
    marketServerHost.clear();
    serverEndpoints = ServerEndpoints();
}
