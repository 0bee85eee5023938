/*
 * Checks the process launcher in two ways: by really starting a shell script and reading what it
 * wrote, and by swapping in a fake that only records requests. Both go through
 * ProcessLauncher::instance(), the single point where the fake replaces the system's launcher.
 */
#include "testmain.h"

#include "processlauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class ProcessLauncherTest : public QObject
{
    Q_OBJECT
private slots:
    // The program runs on after the call, in its own folder, with the
    // arguments as they were given (no shell splits or expands them).
    void startsTheProgramDetachedInItsFolder()
    {
#if defined(_WIN32)
        QSKIP("the test program is a shell script");
#else
        QTemporaryDir dir;
        // The space in the name shows that the program path is not split either.
        const QString program = QDir(dir.path()).filePath(QStringLiteral("upgrade tool"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes to out.tmp and renames it at the end, so out.txt exists only once it
        // is complete. Both names are relative, so they land in the folder only if that is the
        // working directory.
        script.write("#!/bin/sh\npwd > out.tmp\nprintf '%s|' \"$@\" >> out.tmp\nmv out.tmp out.txt\n");
        // Closing flushes the script, and a system may refuse to run a file still open for
        // writing.
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        ProcessLauncher &launcher = ProcessLauncher::instance();
        QVERIFY(launcher.startDetached(program, {QStringLiteral("a b"), QStringLiteral("$HOME;x")}));
        const QString out = QDir(dir.path()).filePath(QStringLiteral("out.txt"));
        // A detached process gives no handle to wait on, so the file's appearance is the signal.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));
        QFile result(out);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = result.readAll().split('\n');
        // The temporary path may lead through a symbolic link that pwd shows resolved, so both
        // sides are made canonical.
        QCOMPARE(QFileInfo(QString::fromLocal8Bit(lines.value(0))).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
        // printf repeats its format for each argument, so two bars mean exactly two arguments.
        QCOMPARE(lines.value(1), QByteArray("a b|$HOME;x|"));
#endif
    }

    void missingProgramIsNotStarted()
    {
        QTemporaryDir dir;
        QVERIFY(!ProcessLauncher::instance().startDetached(QDir(dir.path()).filePath(QStringLiteral("nothing"))));
    }

    // The fake takes over while it lives, records every request and answers
    // as told; the system's launcher is back afterwards.
    void fakeRecordsAndAnswers()
    {
        ProcessLauncher *system = &ProcessLauncher::instance();
        {
            FakeProcessLauncher fake;
            QCOMPARE(&ProcessLauncher::instance(), static_cast<ProcessLauncher *>(&fake));
            QVERIFY(ProcessLauncher::instance().startDetached(QStringLiteral("/x/nvtupgrade")));
            fake.succeed = false;
            QVERIFY(!ProcessLauncher::instance().startDetached(QStringLiteral("/y"), {QStringLiteral("1")}));
            // The refused start is recorded as well.
            QCOMPARE(fake.launches.size(), 2);
            QCOMPARE(fake.launches.at(0).program, QStringLiteral("/x/nvtupgrade"));
            QCOMPARE(fake.launches.at(1).arguments, QStringList{QStringLiteral("1")});
        }
        QCOMPARE(&ProcessLauncher::instance(), system);
    }

    void upgradeProgramNameFitsThePlatform()
    {
#if defined(_WIN32)
        QCOMPARE(ProcessLauncher::upgradeProgramName(), QStringLiteral("nvtupgrade.exe"));
#else
        QCOMPARE(ProcessLauncher::upgradeProgramName(), QStringLiteral("nvtupgrade"));
#endif
    }
};

KELVANE_TEST(ProcessLauncherTest)
#include "tst_processlauncher.moc"
