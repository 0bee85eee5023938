#pragma once

// A tiny registry for the benchmark program: each area adds a file with its
// benchmarks and registers them with KELVANE_BENCHMARK(name, function). The
// main runs them all, or those whose name contains the text given as the
// first argument, and prints one line per measured figure.

#include <QString>

#include <functional>
#include <vector>

namespace Bench {

using Function = std::function<void()>;

struct Entry
{
    QString name;
    Function run;
};

std::vector<Entry> &registry();
bool add(const char *name, Function run);

// Prints "name: value unit" in the common report format.
void report(const QString &name, double value, const char *unit, const QString &note = QString());

// Milliseconds of one call of work over runs calls after warmUp calls: the
// median and the fastest (the fastest is the steadier figure on a busy machine).
struct Timing
{
    double median = 0;
    double fastest = 0;
};
Timing measure(const std::function<void()> &work, int runs = 31, int warmUp = 3);

} // namespace Bench

#define KELVANE_BENCHMARK(name, function) \
    static const bool kelvaneBenchRegistered_##function = Bench::add(name, function);
