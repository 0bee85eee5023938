#pragma once

// The benchmark program. Each bench_<area>.cpp registers its measurements
// with KELVANE_BENCH(name) { ... } and prints its figures with report().
// `kelvane_bench` runs them all; `kelvane_bench <filter>` runs the names
// that contain the filter.

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace Bench {

bool add(const char *name, std::function<void()> body);
// One result line: "<bench>: <what> <value> <unit>  (<note>)".
void report(const QString &what, double value, const QString &unit, const QString &note = QString());
// Runs body n times and returns the mean milliseconds per run.
double timeMs(int n, const std::function<void()> &body);

// Milliseconds of one call over `runs` calls after `warmUp` calls: the median
// and the fastest (the fastest is the steadier figure on a busy machine).
// runs < 1 takes runs(), warm-up then at most as many calls.
struct Timing
{
    double median = 0;
    double fastest = 0;
};
Timing measure(const std::function<void()> &work, int runs = 0, int warmUp = 3);
// Timed calls per measurement: 31, or KELVANE_BENCH_RUNS when set (a few
// suffice when counting instructions under callgrind).
int runs();

} // namespace Bench

#define KELVANE_BENCH_CAT2(a, b) a##b
#define KELVANE_BENCH_CAT(a, b) KELVANE_BENCH_CAT2(a, b)
#define KELVANE_BENCH(name)                                                                       \
    static void KELVANE_BENCH_CAT(benchBody_, __LINE__)();                                       \
    static const bool KELVANE_BENCH_CAT(benchAdded_, __LINE__) =                                 \
        Bench::add(name, KELVANE_BENCH_CAT(benchBody_, __LINE__));                               \
    static void KELVANE_BENCH_CAT(benchBody_, __LINE__)()
