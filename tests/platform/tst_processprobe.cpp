/*
 * Checks the process probe against a real process on Linux, its path splitting on plain strings,
 * and the replacement of the shared instance by a fake. The real process is a copy of the sleep
 * program under a name chosen by the test, so finding it cannot be due to some other running
 * program.
 */
#include "testmain.h"

#include "processprobe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class ProcessProbeTest : public QObject
{
    Q_OBJECT
private slots:
    // A running program whose name is longer than the kernel's 15-byte
    // "comm" shows under its whole file name, case as it is.
    void runningProgramIsListedWithItsWholeName()
    {
#if !defined(__linux__)
        QSKIP("the /proc probe is Linux only");
#else
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (sleep.isEmpty())
            QSKIP("no sleep program");
        QTemporaryDir dir;
        // The name takes 28 bytes in UTF-8; cut to 15 it would read "网际风Quote-" and the check
        // would fail.
        const QString name = QStringLiteral("网际风Quote-Long-Name.exe");
        const QString copy = QDir(dir.path()).filePath(name);
        QVERIFY(QFile::copy(sleep, copy));
        QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner);
        // The file exists by now but is not running, so a match here would mean the probe lists
        // files and not processes.
        QVERIFY(!ProcessProbe::instance().runningExecutableNames().contains(name));
        QProcess process;
        process.start(copy, {QStringLiteral("5")});
        QVERIFY(process.waitForStarted());
        const QStringList names = ProcessProbe::instance().runningExecutableNames();
        // The list was taken while the copy ran; killing it before the check means a failed check
        // leaves no process behind.
        process.kill();
        process.waitForFinished();
        QVERIFY2(names.contains(name), qPrintable(names.join(',')));
#endif
    }

    void baseNameTakesEitherSeparator_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::newRow("unix") << "/opt/wjf/网际风.exe" << "网际风.exe";
        QTest::newRow("windows") << "C:\\网际风\\网际风.exe" << "网际风.exe";
        QTest::newRow("bare") << "网际风.exe" << "网际风.exe";
        // Covers three things at once: the last separator of either kind counts, the trailing
        // space is dropped and the capitals of the extension stay.
        QTest::newRow("mixed") << "Z:/wine\\drive/网际风.EXE " << "网际风.EXE";
    }
    void baseNameTakesEitherSeparator()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(ProcessProbe::baseName(path), base);
    }

    void installedProbeAnswersUntilRemoved()
    {
        FakeProcessProbe fake({QStringLiteral("a.exe")});
        ProcessProbe *previous = ProcessProbe::install(&fake);
        QCOMPARE(ProcessProbe::instance().runningExecutableNames(), QStringList{QStringLiteral("a.exe")});
        // The fake lives on the stack, so the previous probe must be back before the test returns.
        ProcessProbe::install(previous);
        QVERIFY(&ProcessProbe::instance() != &fake);
    }
};

KELVANE_TEST(ProcessProbeTest)
#include "tst_processprobe.moc"
