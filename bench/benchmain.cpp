/*
 * Holds the registry of benchmarks, the timing and print helpers, and the main function that runs
 * them. Bodies are registered by name through Bench::add before main walks the map, so they run in
 * name order, whatever order they were added in. main first sets up the environment, a temporary
 * program folder, settings, colours and fonts, because the bodies share these globals.
 */
#include "bench.h"

#include "embeddedfonts.h"
#include "globals.h"

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

namespace {

std::map<QString, std::function<void()>> &benches()
{
    // A local static is built on first use, so add works even while other files' static objects
    // are still being initialised.
    static std::map<QString, std::function<void()>> all;
    return all;
}

QString currentBench;

} // namespace

namespace Bench {

bool add(const char *name, std::function<void()> body)
{
    // A second body under the same name replaces the first.
    benches()[QString::fromUtf8(name)] = std::move(body);
    return true;
}

void report(const QString &what, double value, const QString &unit, const QString &note)
{
    std::printf("%s: %s %.3f %s", qPrintable(currentBench), qPrintable(what), value, qPrintable(unit));
    if (!note.isEmpty())
        std::printf("  (%s)", qPrintable(note));
    std::printf("\n");
    // Flushed after each line, so finished results are not lost if a later benchmark crashes.
    std::fflush(stdout);
}

// Gives the mean over n calls, without a warm-up. With n of 0 nothing runs, and the max avoids a
// division by zero.
double timeMs(int n, const std::function<void()> &body)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        body();
    return double(t.nsecsElapsed()) / 1e6 / std::max(1, n);
}

int runs()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KELVANE_BENCH_RUNS", &ok);
    // An unset, non-numeric, zero or negative value falls back to 31.
    return ok && n > 0 ? n : 31;
}

Timing measure(const std::function<void()> &work, int runs, int warmUp)
{
    // A count below 1 means the number from the environment. The warm-up is then cut to that
    // number, so a setting of 1 does at most one warm-up pass. The parameter hides the function,
    // hence the Bench:: prefix.
    if (runs < 1) {
        runs = Bench::runs();
        warmUp = std::min(warmUp, runs);
    }
    for (int i = 0; i < warmUp; ++i)
        work();
    std::vector<double> times;
    times.reserve(size_t(std::max(1, runs)));
    QElapsedTimer timer;
    for (int i = 0; i < std::max(1, runs); ++i) {
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // After sorting, 31 times give index 15 as the median and the front as the fastest. An even
    // count takes the upper of the two middle values.
    return {times.at(times.size() / 2), times.front()};
}

} // namespace Bench

int main(int argc, char **argv)
{
    // Set before anything reads the local time, so dates come out the same on any machine.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // Figures do not depend on a screen: paint off screen unless asked otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads its environment variables while QApplication is built, so they must be set before
    // that.
    qputenv("QT_SCALE_FACTOR", "1");
    // Windows as the program makes them (raster only, no GL visual).
    QApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QTemporaryDir dir; // benchmarks write their files here
    appDirPath = dir.path();
    openSettings(dir.path());
    publishUiScale(1.0, 1.0);
    applySkinColors(1); // the table models paint in the dark skin's colours
    // Fonts can be loaded only once the application object exists. If no family comes back, the
    // default font stays.
    const QString family = loadBundledFonts();
    if (!family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
    }

    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int ran = 0;
    for (const auto &[name, body] : benches()) {
        // The filter matches any part of the name, so "pools.tree" also runs pools.treeimport;
        // without one everything runs.
        if (!filter.isEmpty() && !name.contains(filter))
            continue;
        currentBench = name;
        body();
        ++ran;
    }
    closeSettings();
    // A filter that matches nothing ends with code 2, so a mistyped name does not pass for a good
    // run.
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark matches %s\n", qPrintable(filter));
        return 2;
    }
    return 0;
}
