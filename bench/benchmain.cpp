#include "bench.h"

#include "globals.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace {

std::map<QString, std::function<void()>> &benches()
{
    static std::map<QString, std::function<void()>> all;
    return all;
}

QString currentBench;

} // namespace

namespace Bench {

bool add(const char *name, std::function<void()> body)
{
    benches()[QString::fromUtf8(name)] = std::move(body);
    return true;
}

void report(const QString &what, double value, const QString &unit)
{
    std::printf("%s: %s %.3f %s\n", qPrintable(currentBench), qPrintable(what), value, qPrintable(unit));
    std::fflush(stdout);
}

double timeMs(int n, const std::function<void()> &body)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        body();
    return double(t.nsecsElapsed()) / 1e6 / std::max(1, n);
}

} // namespace Bench

int main(int argc, char **argv)
{
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir; // benchmarks write their files here
    appDirPath = dir.path();
    openSettings(dir.path());
    publishUiScale(1.0, 1.0);

    const QString filter = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto &[name, body] : benches()) {
        if (!filter.isEmpty() && !name.contains(filter))
            continue;
        currentBench = name;
        body();
    }
    closeSettings();
    return 0;
}
