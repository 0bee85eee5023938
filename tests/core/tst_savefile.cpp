#include "testmain.h"

#include "diskfull.h"
#include "globals.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <utility>

using namespace TestSupport;

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

} // namespace

class SaveFileTest : public QObject
{
    Q_OBJECT
private slots:
    void replacesTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pool.txt"));
        QVERIFY(writeFileWhole(path, "old\n"));
        QString error = QStringLiteral("stale");
        QVERIFY(writeFileWhole(path, "new content\n", &error));
        QCOMPARE(error, QString());
        QCOMPARE(fileBytes(path), QByteArray("new content\n"));
        QVERIFY(writeFileWhole(path, QByteArray()));
        QCOMPARE(fileBytes(path), QByteArray());
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("pool.txt")});
    }

    void missingFolderIsAReason()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/such/folder/x.txt"));
        QString error;
        QVERIFY(!writeFileWhole(path, "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    // The size limit of the process: a write past it fails with EFBIG.
    // Contents below and above the write buffer (16 KiB), a limit inside the
    // content and one at zero; each through the one call and in pieces.
    void fileSizeLimitKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("piece"); // 0: one call
        QTest::newRow("buffered content, limit inside it") << 16 << 400 << 0;
        QTest::newRow("buffered content, nothing may be written") << 0 << 400 << 0;
        QTest::newRow("content beyond the buffer") << 20000 << 100000 << 0;
        QTest::newRow("streamed in small pieces") << 16 << 400 << 7;
        QTest::newRow("streamed in large pieces") << 20000 << 100000 << 30000;
    }
    void fileSizeLimitKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QFETCH(int, size);
        QFETCH(int, piece);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pool.txt"));
        const QByteArray old = "600000\n600001\n";
        QVERIFY(writeFileWhole(path, old));
        const QByteArray content = pattern(size);

        bool ok = true;
        QString error;
        {
            FileSizeLimit guard{rlim_t(limit)};
            QVERIFY(guard.isActive());
            if (piece == 0) {
                ok = writeFileWhole(path, content, &error);
            } else {
                WholeFileWriter writer(path);
                ok = writer.open();
                for (int at = 0; ok && at < content.size(); at += piece)
                    ok = writer.write(content.mid(at, piece));
                ok = writer.commit() && ok;
                error = writer.errorString();
            }
        }
        QVERIFY(!ok);
        QCOMPARE(error, qt_error_string(EFBIG)); // the reason, also for a write cut short
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("pool.txt")});
    }

    // A file system that is really full (ENOSPC).
    void fullFileSystemKeepsTheOldFile()
    {
        SmallTmpfs disk(64);
        if (!disk.isMounted())
            QSKIP("this machine does not allow mounting a small tmpfs");
        const QString path = disk.path() + QStringLiteral("/pool.txt");
        const QByteArray old = pattern(1000);
        QVERIFY(writeFileWhole(path, old));
        QString error;
        QVERIFY(!writeFileWhole(path, pattern(200 * 1024), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(filesIn(disk.path()), QStringList{QStringLiteral("pool.txt")});
        // Once there is room again the same call succeeds.
        QVERIFY(writeFileWhole(path, pattern(2000), &error));
        QCOMPARE(fileBytes(path), pattern(2000));
    }

    void cancelledWriterLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pkg.zip"));
        QVERIFY(writeFileWhole(path, "old"));
        {
            WholeFileWriter writer(path);
            QVERIFY(writer.open());
            QVERIFY(writer.write("half"));
            writer.cancel();
            QVERIFY(!writer.commit());
        }
        {
            WholeFileWriter writer(path);
            QVERIFY(writer.open());
            QVERIFY(writer.write("dropped with the writer"));
        }
        QCOMPARE(fileBytes(path), QByteArray("old"));
        QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("pkg.zip")});
    }

    // Files that must agree: when one of them cannot be written, none is
    // replaced (nor created) and no temporary file is left.
    void filesThatMustAgree_data()
    {
        QTest::addColumn<bool>("oldFiles");
        QTest::addColumn<QString>("second"); // relative to the folder
        QTest::addColumn<int>("limit");      // -1: none
        QTest::addColumn<bool>("ok");
        QTest::newRow("both replaced") << true << "b.txt" << -1 << true;
        QTest::newRow("both created") << false << "b.txt" << -1 << true;
        QTest::newRow("second over the size limit") << true << "b.txt" << 200 << false;
        QTest::newRow("second over the size limit, first new") << false << "b.txt" << 200 << false;
        QTest::newRow("second's folder missing") << true << "no/b.txt" << -1 << false;
    }
    void filesThatMustAgree()
    {
        QFETCH(bool, oldFiles);
        QFETCH(QString, second);
        QFETCH(int, limit);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.txt"));
        const QString other = dir.filePath(second);
        if (oldFiles) {
            QVERIFY(writeFileWhole(first, "old a\n"));
            QVERIFY(writeFileWhole(dir.filePath(QStringLiteral("b.txt")), "old b\n"));
        }
        const QStringList before = filesIn(dir.path());
        // The first fits under the limit, the second does not.
        const QByteArray a = pattern(100);
        const QByteArray b = pattern(300);
        bool written = false;
        QString error = QStringLiteral("stale");
        {
            std::unique_ptr<FileSizeLimit> guard;
            if (limit >= 0) {
                guard = std::make_unique<FileSizeLimit>(rlim_t(limit));
                QVERIFY(guard->isActive());
            }
            written = writeFilesWhole({{first, a}, {other, b}}, &error);
        }
        QCOMPARE(written, ok);
        if (ok) {
            QCOMPARE(error, QString());
            QCOMPARE(fileBytes(first), a);
            QCOMPARE(fileBytes(other), b);
            QCOMPARE(filesIn(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
            return;
        }
        QVERIFY2(error.startsWith(other + QStringLiteral(": ")) && error.size() > other.size() + 2, qPrintable(error));
        QCOMPARE(filesIn(dir.path()), before);
        if (oldFiles) {
            QCOMPARE(fileBytes(first), QByteArray("old a\n"));
            QCOMPARE(fileBytes(dir.filePath(QStringLiteral("b.txt"))), QByteArray("old b\n"));
        }
    }

    // A file whose old bytes cannot be read (a link to /proc/self/mem opens
    // and fails every read) could not be put back: the write refuses before
    // anything changes, naming that file. A link to a file that reads
    // (control) is written through.
    void oldBytesThatCannotBeRead_data()
    {
        QTest::addColumn<int>("unreadable"); // index of the unreadable file, -1: none
        QTest::newRow("second unreadable") << 1;
        QTest::newRow("first unreadable") << 0;
        QTest::newRow("both read (control)") << -1;
    }
    void oldBytesThatCannotBeRead()
    {
        QFETCH(int, unreadable);
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("a.txt"));
        const QString link = dir.filePath(QStringLiteral("b.txt"));
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        QVERIFY(writeFileWhole(plain, "old a\n"));
        QVERIFY(writeFileWhole(target, "old b\n"));
        QVERIFY(QFile::link(unreadable >= 0 ? QStringLiteral("/proc/self/mem") : target, link));
        const QStringList before = filesIn(dir.path());
        QList<QPair<QString, QByteArray>> files{{plain, pattern(100)}, {link, pattern(200)}};
        if (unreadable == 0)
            std::swap(files[0], files[1]);
        QString error;
        const bool written = writeFilesWhole(files, &error);
        QCOMPARE(written, unreadable < 0);
        if (written) {
            QCOMPARE(fileBytes(plain), pattern(100));
            QCOMPARE(fileBytes(target), pattern(200));
            return;
        }
        QVERIFY2(error.startsWith(link + QStringLiteral(": ")) && error.size() > link.size() + 2, qPrintable(error));
        QCOMPARE(fileBytes(plain), QByteArray("old a\n"));
        QCOMPARE(fileBytes(target), QByteArray("old b\n"));
        QCOMPARE(QFile::symLinkTarget(link), QStringLiteral("/proc/self/mem"));
        QCOMPARE(filesIn(dir.path()), before);
    }

    // A rename that fails after the first file was renamed: the first gets
    // its old bytes back, or is removed when it was new. When that fails too
    // (the disk filled in between), the first stays new, and the error and
    // leftNew say exactly which file that is.
    void renameFailingBetweenFiles_data()
    {
        QTest::addColumn<bool>("oldFiles");
        QTest::addColumn<qint64>("limitAfter"); // -1: the disk keeps room
        QTest::addColumn<bool>("firstLeftNew");
        QTest::newRow("first put back") << true << qint64(-1) << false;
        QTest::newRow("first was new, removed") << false << qint64(-1) << false;
        QTest::newRow("first cannot be put back") << true << qint64(2) << true;
    }
    void renameFailingBetweenFiles()
    {
        QFETCH(bool, oldFiles);
        QFETCH(qint64, limitAfter);
        QFETCH(bool, firstLeftNew);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.txt"));
        const QString second = dir.filePath(QStringLiteral("b.txt"));
        if (oldFiles) {
            QVERIFY(writeFileWhole(first, "old a\n"));
            QVERIFY(writeFileWhole(second, "old b\n"));
        }
        const QByteArray a = pattern(100);
        QString error;
        QStringList leftNew = {QStringLiteral("stale")};
        bool written = true;
        {
            RenameFault fault(second, limitAfter);
            written = writeFilesWhole({{first, a}, {second, pattern(300)}}, &error, &leftNew);
        }
        QVERIFY(!written);
        QVERIFY2(error.startsWith(second + QStringLiteral(": ")), qPrintable(error));
        const QString newFirst = first + QStringLiteral(" is new (putting the old one back failed: ");
        QCOMPARE(error.contains(newFirst), firstLeftNew);
        QCOMPARE(leftNew, firstLeftNew ? QStringList{first} : QStringList());
        if (firstLeftNew) {
            QVERIFY2(error.endsWith(newFirst + qt_error_string(EFBIG) + QLatin1Char(')')), qPrintable(error));
            QCOMPARE(fileBytes(first), a);
        } else if (oldFiles) {
            QCOMPARE(fileBytes(first), QByteArray("old a\n"));
        } else {
            QVERIFY(!QFile::exists(first));
        }
        // Beside the folder in the way, no temporary file is left.
        QCOMPARE(filesIn(dir.path()), oldFiles ? QStringList{QStringLiteral("a.txt")} : QStringList());
    }

    // A settings file that cannot be written is a failure for that write
    // alone: QSettings' own status stays an error for good once it met one.
    void settingsWriteIsChecked()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cfg"));
        QVERIFY(QDir().mkpath(folder));
        QSettings settings(folder + QStringLiteral("/config_chart.ini"), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue(QStringLiteral("a"), QStringLiteral("一"));
        QVERIFY(syncSettings(&settings));

        // The folder becomes a file: no write can land.
        QVERIFY(QDir(folder).removeRecursively());
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        settings.setValue(QStringLiteral("a"), QStringLiteral("二"));
        QString error;
        QVERIFY(!syncSettings(&settings, &error));
        QVERIFY(error.contains(QStringLiteral("config_chart.ini")));

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(syncSettings(&settings, &error));
        QSettings reread(folder + QStringLiteral("/config_chart.ini"), QSettings::IniFormat);
        reread.setIniCodec("UTF-8");
        QCOMPARE(reread.value(QStringLiteral("a")).toString(), QStringLiteral("二"));
    }
};
KELVANE_TEST(SaveFileTest)

#include "tst_savefile.moc"
