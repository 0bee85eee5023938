#include "testmain.h"
#include "watchlistfixture.h"

#include "scriptedprompts.h"

#include <QDir>

using namespace WatchlistTest;

namespace {

QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        texts << call.text;
    return texts;
}

// An emptied folder with n pool files, qrfav_池000 on, of one stock each.
void writePools(int n)
{
    emptyPoolsFolder();
    for (int i = 0; i < n; ++i)
        writePool(QStringLiteral("qrfav_池%1").arg(i, 3, 10, QLatin1Char('0')), {QStringLiteral("600000")});
}

int poolFileCount()
{
    return QDir(GlobalFavoritePanel::poolsDirPath()).entryList({QStringLiteral("*.blk")}, QDir::Files).size();
}

} // namespace

// The pools folder is read back at every start and reload, a column and a
// table per pool file: a folder of hundreds of files (copied in, made by
// another program) held the window for seconds each time. The panel shows
// at most GlobalFavoritePanel::MaxPools, says so once, and makes no more.
class WatchPoolBoundsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(QDateTime(QDate(2024, 3, 1), QTime(10, 0))); }
    void cleanup() { unpinClocks(); }

    void poolFilesAreBoundedByCount_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("shown");
        QTest::newRow("a folder of 300 pool files") << 300 << int(GlobalFavoritePanel::MaxPools);
        QTest::newRow("control: 3 pool files") << 3 << 3;
        QTest::newRow("control: as many as the panel shows")
            << int(GlobalFavoritePanel::MaxPools) << int(GlobalFavoritePanel::MaxPools);
    }
    void poolFilesAreBoundedByCount()
    {
        QFETCH(int, files);
        QFETCH(int, shown);
        ScriptedPrompts prompts;
        writePools(files);
        auto panel = shownPanel();
        QVERIFY(panel);
        QCOMPARE(panel->poolRecords().size(), shown);
        // The first ones in column order (by name here).
        QCOMPARE(panel->poolRecords().first().blockName, QStringLiteral("qrfav_池000"));
        QStringList said = messages(prompts);
        if (shown < files) {
            QCOMPARE(said.size(), 1);
            QVERIFY2(said.first().contains(QString::number(files)), qPrintable(said.first()));
        } else {
            QCOMPARE(said, QStringList());
        }
        // A reload says nothing new; every file is still there.
        panel->loadPools();
        QCOMPARE(messages(prompts), said);
        QCOMPARE(poolFileCount(), files);
    }

    void aFullPanelMakesNoMorePools_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("made");
        QTest::newRow("a full panel") << int(GlobalFavoritePanel::MaxPools) << false;
        QTest::newRow("control: one short") << int(GlobalFavoritePanel::MaxPools) - 1 << true;
    }
    void aFullPanelMakesNoMorePools()
    {
        QFETCH(int, files);
        QFETCH(bool, made);
        ScriptedPrompts prompts;
        writePools(files);
        auto panel = shownPanel();
        QVERIFY(panel);
        prompts.queueText(QStringLiteral("新池"));
        panel->createPool();
        QCOMPARE(poolFileCount(), files + (made ? 1 : 0));
        QCOMPARE(panel->poolRecords().size(), files + (made ? 1 : 0));
        QCOMPARE(messages(prompts).size(), made ? 0 : 1);
    }
};

KELVANE_TEST(WatchPoolBoundsTest)
#include "tst_poolbounds.moc"
