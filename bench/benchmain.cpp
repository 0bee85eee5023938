#include "benchregistry.h"

#include "embeddedfonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace Bench {

std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}

bool add(const char *name, Function run)
{
    registry().push_back({QString::fromUtf8(name), std::move(run)});
    return true;
}

void report(const QString &name, double value, const char *unit, const QString &note)
{
    QTextStream out(stdout);
    out << name << ": " << QString::number(value, 'f', 3) << ' ' << unit;
    if (!note.isEmpty())
        out << "  (" << note << ')';
    out << '\n';
}

Timing measure(const std::function<void()> &work, int runs, int warmUp)
{
    for (int i = 0; i < warmUp; ++i)
        work();
    std::vector<double> times;
    times.reserve(runs);
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.front()};
}

} // namespace Bench

int main(int argc, char **argv)
{
    // Figures do not depend on a screen: paint off screen unless asked otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    app.setProperty("uiScale", 1.0);
    app.setProperty("chartTextScaleFactor", 1.0);
    const QString family = loadEmbeddedFonts();
    if (!family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamily(family);
        QApplication::setFont(font);
    }

    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int ran = 0;
    for (const Bench::Entry &e : Bench::registry()) {
        if (!only.isEmpty() && !e.name.contains(only))
            continue;
        QTextStream(stdout) << "== " << e.name << '\n';
        e.run();
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark matches %s\n", argv[1]);
        return 2;
    }
    return 0;
}
