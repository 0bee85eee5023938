#include "testmain.h"
#include "watchlistfixture.h"

#include "scriptedprompts.h"

using namespace WatchlistTest;

namespace {

void writeFileNamed(const QString &name, const QByteArray &bytes)
{
    QFile f(GlobalFavoritePanel::poolsDirPath() + name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFileNamed(const QString &name)
{
    QFile f(GlobalFavoritePanel::poolsDirPath() + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The pools folder lists "qrfav_*.blk" whatever the case of the suffix (a
// file copied from Windows: qrfav_x.BLK). On a system whose file names
// tell the cases apart, that pool is still the file listed: its stocks show,
// an edit writes that file and makes no second one, and one pool is one
// column even when both spellings lie in the folder.
class PoolFileSuffixCaseTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(); }
    void cleanup() { unpinClocks(); }

    void aPoolIsTheFileListed_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("shown");
        const QStringList both{"600000", "600001"};
        QTest::newRow("qrfav_x.BLK") << QStringList{"qrfav_x.BLK"} << both;
        QTest::newRow("qrfav_x.Blk") << QStringList{"qrfav_x.Blk"} << both;
        QTest::newRow("control: qrfav_x.blk") << QStringList{"qrfav_x.blk"} << both;
    }
    void aPoolIsTheFileListed()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, shown);
        for (const QString &name : files)
            writeFileNamed(name, "1600000\r\n1600001\r\n");
        writePool("qrfav_a", {"600519"});
        // The saved order names the pool by its block name.
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", QStringList{"qrfav_x", "qrfav_a"});
        ScriptedPrompts prompts;
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QCOMPARE(blockOrder(*panel), (QStringList{"qrfav_x", "qrfav_a"}));
        QCOMPARE(panel->poolRecords().at(0).codes, shown);
        // An edit writes the file the pool is, and no second one.
        QVERIFY(panel->addCodeToPool(0, "600002"));
        QCOMPARE(QDir(GlobalFavoritePanel::poolsDirPath()).entryList({"qrfav_x.*"}, QDir::Files), files);
        QCOMPARE(readFileNamed(files.first()), QByteArray("1600000\r\n1600001\r\n1600002\r\n"));
        panel->loadPools();
        QCOMPARE(blockOrder(*panel), (QStringList{"qrfav_x", "qrfav_a"}));
        QCOMPARE(panel->poolRecords().at(0).codes, (QStringList{"600000", "600001", "600002"}));
    }

    // Both spellings in the folder (one written beside the other): one
    // column, so that a stock moved between "two" pools is not moved within
    // one file, out of it.
    void bothSpellingsMakeOneColumn()
    {
        writeFileNamed("qrfav_x.BLK", "1600000\r\n");
        writeFileNamed("qrfav_x.blk", "1600000\r\n1600001\r\n");
        writePool("qrfav_y", {"600519"});
        ScriptedPrompts prompts;
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QCOMPARE(blockOrder(*panel), (QStringList{"qrfav_x", "qrfav_y"}));
        // 600000 dragged from the first column onto the second.
        panel->moveStockToPool(0, 0, 1, 0);
        panel->loadPools();
        QStringList all;
        for (const WatchPoolRecord &r : panel->poolRecords())
            all += r.codes;
        QVERIFY2(all.contains("600000"), qPrintable(all.join(',')));
    }
};

KELVANE_TEST(PoolFileSuffixCaseTest)

#include "tst_poolfilesuffixcase.moc"
