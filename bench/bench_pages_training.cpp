/*
 * Times the folding of 100,000 one-minute bars into 60-minute bars; the input is built once,
 * outside the timing.
 */
#include "bench.h"

#include "chartbenchdata.h"
#include "periodkeys.h"

namespace {

// Passed to measure explicitly, so KELVANE_BENCH_RUNS does not change this count.
constexpr int Runs = 31;

} // namespace

KELVANE_BENCH("pages.training")
{
    const KLineList minutes = ChartBenchData::sessionMinuteBars(100000, QDate(2015, 1, 5));
    int hours = 0;
    const Bench::Timing t = Bench::measure([&] { hours = StoneRoom::aggregateMinuteBars(minutes, 60).size(); }, Runs);
    Bench::report(QStringLiteral("100,000 one-minute bars to 60 minutes, the room's fold (target 20 ms)"), t.median,
                  QStringLiteral("ms"),
                  QStringLiteral("median of %1; fastest %2 ms; %3 bars").arg(Runs).arg(t.fastest, 0, 'f', 3).arg(hours));
}
