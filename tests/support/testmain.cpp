/*
 * Runs registered Qt Test classes one after another in a single process. Static initialisers fill
 * the registry and the list of early steps before main starts; main then sets the environment,
 * runs those steps, creates the QApplication and passes each chosen class to runOne. The classes
 * share the current directory, the settings and other globals, so runOne sets these again before
 * each class.
 */
#include "testmain.h"

#include "clock.h"
#include "globals.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

std::map<QString, TestSupport::Factory> &registry()
{
    // Built on first call, so a static initialiser in another source file can register before this
    // file's own statics exist. The map also makes classes run in name order.
    static std::map<QString, TestSupport::Factory> tests;
    return tests;
}

QString currentProgramDir;

std::vector<std::function<void()>> &beforeApplication()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

int runOne(const QString &name, const TestSupport::Factory &factory, const QStringList &args)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        qCritical("cannot make a temporary program folder");
        return 1;
    }
    currentProgramDir = dir.path();
    QDir::setCurrent(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("data"));
    appDirPath = dir.path();
    openSettings(dir.path());
    applySkinColors(1);
    publishUiScale(1.0, 1.0);
    Clock::pin(QDateTime());
    Clock::pinMonotonic(-1);

    // Created only now, so the test's constructor already sees the new folder and open settings;
    // it is destroyed before the settings close.
    std::unique_ptr<QObject> test(factory());
    const int rc = QTest::qExec(test.get(), args);
    test.reset();
    closeSettings();
    // Steps out of the folder before dir's destructor deletes it.
    QDir::setCurrent(QDir::tempPath());
    if (rc != 0)
        qWarning("%s: %d failure(s)", qPrintable(name), rc);
    return rc;
}

} // namespace

namespace TestSupport {

bool registerTest(const char *name, Factory factory)
{
    registry()[QString::fromLatin1(name)] = std::move(factory);
    return true;
}

QString programDir()
{
    return currentProgramDir;
}

bool runBeforeApplication(std::function<void()> step)
{
    beforeApplication().push_back(std::move(step));
    return true;
}

} // namespace TestSupport

int main(int argc, char **argv)
{
    // The build asks for the class names to register one CTest entry each.
    if (argc == 2 && std::strcmp(argv[1], "--list-classes") == 0) {
        for (const auto &entry : registry())
            std::printf("%s\n", qPrintable(entry.first));
        return 0;
    }
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    for (const auto &step : beforeApplication())
        step();
    QApplication app(argc, argv);

    QStringList args = app.arguments();
    const QString program = args.isEmpty() ? QStringLiteral("test") : args.takeFirst();
    QString only;
    // Only a leading name selects a class: with "-silent Foo", only stays empty and every class
    // runs.
    if (!args.isEmpty() && !args.first().startsWith(QLatin1Char('-')))
        only = args.takeFirst();
    args.prepend(program);

    int failures = 0;
    bool ran = false;
    for (const auto &[name, factory] : registry()) {
        if (!only.isEmpty() && name != only)
            continue;
        ran = true;
        failures += runOne(name, factory, args);
    }
    if (!ran) {
        qCritical("no test class named %s", qPrintable(only));
        return 2;
    }
    // An exit status keeps just 8 bits, so returning a count of 256 would read as success.
    return failures == 0 ? 0 : 1;
}
