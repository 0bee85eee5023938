#include "testmain.h"
#include "watchlistfixture.h"

#include "scriptedprompts.h"

#include <QTemporaryDir>

using namespace WatchlistTest;

// What an export writes for the other program is the pool's codes, six
// digits each. A line of the pool file that is no code ("abc", "12345", a
// file edited by hand) is shown as a row of no stock; the 同花顺 export wrote
// it into the .sel file as a code and counted it in its 成功导出 message.
class ExportedCodesTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(); }
    void cleanup() { unpinClocks(); }

    void anExportWritesCodesOnly_data()
    {
        QTest::addColumn<bool>("ths");
        QTest::addColumn<QByteArray>("pool");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("同花顺: letters and five digits") << true << QByteArray("1600000\nabc\n12345\n0000001\n")
                                                      << QByteArray("600000\r\n000001\r\n");
        QTest::newRow("同花顺: a line shorter than a code, alone beside one") << true
                                                                     << QByteArray("0300750\n6000\n")
                                                                     << QByteArray("300750\r\n");
        QTest::newRow("control: 同花顺, block lines") << true << QByteArray("1600000\n0000001\n1830799\n")
                                                    << QByteArray("600000\r\n000001\r\n830799\r\n");
        QTest::newRow("control: 通达信, letters and five digits") << false
                                                             << QByteArray("1600000\nabc\n12345\n0000001\n")
                                                             << QByteArray("1600000\r\n0000001\r\n");
    }
    void anExportWritesCodesOnly()
    {
        QFETCH(bool, ths);
        QFETCH(QByteArray, pool);
        QFETCH(QByteArray, written);
        writeRaw(QStringLiteral("qrfav_a"), pool);
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QTemporaryDir dir;
        const QString path = dir.filePath(ths ? QStringLiteral("a.sel") : QStringLiteral("a.blk"));
        ScriptedPrompts prompts;
        prompts.queuePath(path);
        panel->exportActivePool(ths);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text,
                 QStringLiteral("成功导出 %1 只股票到文件：\n%2").arg(written.count('\n')).arg(path));
    }
};

KELVANE_TEST(ExportedCodesTest)

#include "tst_exportedcodes.moc"
