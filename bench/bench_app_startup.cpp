#include "bench.h"

#include "stockdbfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <map>
#include <vector>

// The program's start, as a user gets it: the real program in a fresh
// process, a new user's working folder (no settings yet), a stock database
// of a whole market beside the program, to the first paint of its first
// window. The program's own trace (KELVANE_STARTUP_TRACE) says when each
// step ended.

namespace {

// CLOCK_MONOTONIC: one clock for the bench and the program it starts, and no
// step of the wall clock in the middle of a run.
long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

QString programPath()
{
    const QString set = qEnvironmentVariable("KELVANE_PROGRAM");
    if (!set.isEmpty())
        return set;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/kelvane"));
}

// A whole market's stock table: about as many rows as the shipped file.
bool makeProgramFolder(const QString &dir, const QString &program)
{
    if (!QFile::copy(program, dir + QStringLiteral("/kelvane")))
        return false;
    // The browser engine module lives beside the program when it was built.
    const QString engine = QFileInfo(program).dir().filePath(QStringLiteral("kelvane_webengine.so"));
    if (QFileInfo::exists(engine) && !QFile::copy(engine, dir + QStringLiteral("/kelvane_webengine.so")))
        return false;
    const QString db = StockDbFixture::create(dir);
    if (db.isEmpty())
        return false;
    QVector<StockDbFixture::Row> rows;
    for (int i = 0; i < 5400; ++i) {
        StockDbFixture::Row row;
        row.id = 100 + i;
        // Clear of the fixture's own codes.
        const int n = i % 3 == 0 ? 601000 + i : i % 3 == 1 ? 3000 + i : 301000 + i;
        row.code = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        row.name = QStringLiteral("股票%1").arg(i);
        row.price = 10 + i % 50;
        row.preclose = row.price;
        row.industry = QStringLiteral("行业%1").arg(i % 80);
        row.nvt2arrs = QStringLiteral("概念%1").arg(i % 300);
        rows << row;
    }
    return StockDbFixture::addRows(db, rows);
}

struct Run
{
    bool ok = false;
    QString window;
    // Step name → milliseconds since the step before it (the first: since
    // the process was started).
    std::vector<std::pair<QString, double>> steps;
    // To the login window on the screen, and to the event loop running.
    double total = 0;
    double ready = 0;
    // Resident kilobytes at the first paint: all, and the web engine's libraries.
    double rssKb = 0;
    double webEngineKb = 0;
};

Run startOnce(const QString &programDir, const QString &platform)
{
    Run run;
    QTemporaryDir work; // a new user: no settings files yet
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVANE_STARTUP_TRACE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work.path());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = monotonicNs();
    process.start(programDir + QStringLiteral("/kelvane"), QStringList());
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    long long before = started;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.split(' ');
        if (line.startsWith("startup-rss ") && parts.size() == 3) {
            run.rssKb = parts.at(1).toDouble();
            run.webEngineKb = parts.at(2).toDouble();
            continue;
        }
        if (line.startsWith("startup-window ")) {
            run.window = QString::fromUtf8(line.mid(15));
            continue;
        }
        if (!line.startsWith("startup-mark ") || parts.size() < 3)
            continue;
        const long long at = parts.last().toLongLong();
        const QString name = QString::fromUtf8(line.mid(13, line.size() - 13 - parts.last().size() - 1));
        run.steps.emplace_back(name, double(at - before) / 1e6);
        before = at;
        // Shown early, or by the event loop's first paint.
        if (run.total == 0 && (name == QLatin1String("login window shown") || name == QLatin1String("first paint")))
            run.total = double(at - started) / 1e6;
    }
    run.ready = double(before - started) / 1e6;
    run.ok = run.total > 0 && !run.steps.empty() && run.steps.back().first == QLatin1String("event loop");
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

void measurePlatform(const QString &programDir, const QString &platform, int runs)
{
    startOnce(programDir, platform); // files into the page cache
    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        Run run = startOnce(programDir, platform);
        if (!run.ok) {
            Bench::report(QStringLiteral("%1: a start failed").arg(platform), 0, QStringLiteral("runs"));
            return;
        }
        done.push_back(std::move(run));
    }
    std::vector<double> totals, readies, rss, webEngine;
    std::map<QString, std::vector<double>> bySteps;
    std::vector<QString> order;
    for (const Run &run : done) {
        totals.push_back(run.total);
        readies.push_back(run.ready);
        rss.push_back(run.rssKb / 1024);
        webEngine.push_back(run.webEngineKb / 1024);
        for (const auto &[name, ms] : run.steps) {
            if (!bySteps.count(name))
                order.push_back(name);
            bySteps[name].push_back(ms);
        }
    }
    const QString note = QStringLiteral("median of %1 fresh processes, first window %2").arg(runs).arg(done.front().window);
    Bench::report(QStringLiteral("%1 first window shown").arg(platform), median(totals), QStringLiteral("ms"), note);
    Bench::report(QStringLiteral("%1 event loop running").arg(platform), median(readies), QStringLiteral("ms"));
    for (const QString &name : order)
        Bench::report(QStringLiteral("%1   %2").arg(platform, name), median(bySteps[name]), QStringLiteral("ms"));
    Bench::report(QStringLiteral("%1 resident at the first window").arg(platform), median(rss), QStringLiteral("MB"));
    Bench::report(QStringLiteral("%1   of it the web engine's libraries").arg(platform), median(webEngine),
                  QStringLiteral("MB"));
}

} // namespace

KELVANE_BENCH("app.startup")
{
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        Bench::report(QStringLiteral("program not found: ") + program, 0, QString());
        return;
    }
    QTemporaryDir programDir;
    if (!makeProgramFolder(programDir.path(), program)) {
        Bench::report(QStringLiteral("could not lay out the program folder"), 0, QString());
        return;
    }
    bool ok = false;
    int runs = qEnvironmentVariableIntValue("KELVANE_STARTUP_RUNS", &ok);
    if (!ok || runs < 1)
        runs = 7;
    measurePlatform(programDir.path(), QStringLiteral("offscreen"), runs);
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        measurePlatform(programDir.path(), QStringLiteral("xcb"), runs);
}
