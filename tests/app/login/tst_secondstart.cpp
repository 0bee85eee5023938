// One program at a time on a program folder: a second start while another
// holds the folder is refused with a message and writes nothing; a lock
// left by a start that crashed does not keep the next one out.

#include "testmain.h"

#include "loginharness.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "stockdbfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <QTextCodec>

#include <cstdlib>
#include <memory>

namespace {

// What a start claims: the program folder's data folder.
QString folderLockPath(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("data/kelvane.lock"));
}

QString reasonsOf(const QString &dbPath, const QString &code)
{
    return StockDbFixture::select(dbPath, QStringLiteral("SELECT nvt2arrs FROM stockinfo WHERE code = ?"), {code})
        .value(0);
}

QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.title + ": " + c.text;
    return out;
}

// Built, and either ready for a login or refused: true once it is one of them.
bool settled(LoginHarness &h)
{
    h.build(QStringLiteral("准备就绪"), 1);
    return QTest::qWaitFor([&] {
        return LoginHarness::loginStatus() == QStringLiteral("准备就绪") || !messages(h.prompts).isEmpty();
    }, 10000);
}

// The × of the login window, as a user closes a window of the program
// before logging in.
void closeLoginWindow()
{
    LoginWindow *login = LoginHarness::loginWindow();
    if (login && login->isVisible())
        login->close();
}

const char staleLockVariable[] = "KELVANE_STALE_FOLDER_LOCK";

} // namespace

class SecondStartTest : public QObject
{
    Q_OBJECT

private slots:
    // The first start holds the program folder; a second one (a double
    // click) is refused with a message, loads nothing and, closed by the ×
    // of its login window, writes nothing back. It read the stock table at
    // start and wrote it whole at its close: the reasons the first one
    // stored (新能源) were 金融 again, with no word. One start (control)
    // keeps what it stored itself.
    void secondStartWritesNothingBack_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("another start holds the folder") << true;
        QTest::newRow("one start (control)") << false;
    }
    void secondStartWritesNothingBack()
    {
        QFETCH(bool, held);
        LoginHarness h;
        std::unique_ptr<QLockFile> first;
        if (held) {
            first = std::make_unique<QLockFile>(folderLockPath(h.dir));
            QVERIFY(first->tryLock(0));
        }
        QVERIFY(settled(h));
        MainWindow &w = h.window();
        if (held) {
            // The first start stores the reasons it loaded from a file.
            QVERIFY(StockDbFixture::exec(h.dbPath, "update stockinfo set nvt2arrs = '新能源' where code = '600000'"));
        } else {
            const QString path = QDir(h.dir).filePath(QStringLiteral("extern_user.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("1|600000|1|新能源|0.00\r\n")));
            file.close();
            w.loadreson(path);
            QCOMPARE(messages(h.prompts), QStringList{"涨停原因更新: 涨停原因数据已从文件加载还原成功！"});
        }
        QCOMPARE(reasonsOf(h.dbPath, "600000"), QStringLiteral("新能源"));
        closeLoginWindow();
        QCOMPARE(reasonsOf(h.dbPath, "600000"), QStringLiteral("新能源"));
        if (!held)
            return;
        const QStringList said = messages(h.prompts);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(QStringLiteral("提示: ")) && said.first().contains(QStringLiteral("已在运行"))
                     && said.first().contains(QDir::toNativeSeparators(QDir(h.dir).filePath("data"))),
                 qPrintable(said.join('\n')));
        QVERIFY(!LoginHarness::loginWindow() || !LoginHarness::loginWindow()->isVisible());
        QVERIFY(!w.hasStockDatabase());
        // Once the first start has ended, the next one runs.
        first.reset();
        QVERIFY(h.restart());
        QVERIFY(h.window().hasStockDatabase());
    }

    // A start that crashed left its lock behind; the process is gone, so
    // the next start takes the folder over and runs.
    void lockOfAStartThatCrashed()
    {
        const QString inChild = qEnvironmentVariable(staleLockVariable);
        if (!inChild.isEmpty()) {
            // The crashed start: holds the lock and ends without a word.
            QLockFile lock(inChild);
            std::_Exit(lock.tryLock(0) ? 0 : 1);
        }
        LoginHarness h;
        const QString path = folderLockPath(h.dir);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(staleLockVariable), path);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("SecondStartTest"), QStringLiteral("lockOfAStartThatCrashed")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(QFile::exists(path));
        QVERIFY(h.build());
        QVERIFY(h.window().hasStockDatabase());
        QCOMPARE(messages(h.prompts), QStringList());
    }
};
KELVANE_TEST(SecondStartTest)

#include "tst_secondstart.moc"
