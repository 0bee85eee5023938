// 备标池 is 通达信's block "bbc": a block that cannot be read at a reload (the
// other program holds or rewrites it) is no empty pool. The pool shown and
// the arming of its stocks stay; only a block read whole replaces them.

#include "testmain.h"

#include "datafile.h"
#include "fightmodel.h"
#include "fightpage.h"
#include "marketfixture.h"
#include "marketstate.h"
#include "tdxblockfile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTableView>

using namespace MarketFixture;

namespace {

// The block's path taken by a folder: opening it fails as a file held by
// another program does.
bool makeBlockUnreadable()
{
    const QString path = tdxBlockFilePath(QStringLiteral("bbc"));
    return QFile::remove(path) && QDir().mkpath(path);
}

bool makeBlockReadable(const QByteArray &text)
{
    QDir(tdxBlockFilePath(QStringLiteral("bbc"))).removeRecursively();
    return writeReservePool(text);
}

} // namespace

class ReservePoolReadTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        installFive();
        QVERIFY(makeBlockReadable("1600001\n1600002\n"));
        resetFightLists();
    }
    void cleanup() { QVERIFY(makeBlockReadable(QByteArray())); }

    void anUnreadableBlockKeepsThePoolAndItsArming_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("pool");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("executed");
        const QStringList both{"600001", "600002"};
        for (const char *road : {"the 09:26 clearing", "the selector back on 备标池", "the model tables' refresh"}) {
            QTest::newRow(road) << road << false << both << both << QStringList{"600001"};
            QTest::newRow(qPrintable(QStringLiteral("control: %1, the block read").arg(road)))
                << road << true << QStringList{"600002"} << QStringList{"600002"} << QStringList{};
        }
    }
    void anUnreadableBlockKeepsThePoolAndItsArming()
    {
        QFETCH(QString, road);
        QFETCH(bool, readable);
        QFETCH(QStringList, pool);
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, executed);
        for (const char *code : {"600001", "600002"})
            loaded(code)->allowBuyOnVolume = true;
        loaded("600001")->fightExecute1 = true;
        FightPage page;
        QCOMPARE(codes(reservePool), QStringList({"600001", "600002"}));

        // 通达信 holds the block, or it lost 600001 and was read whole.
        QVERIFY(readable ? makeBlockReadable("1600002\n") : makeBlockUnreadable());
        if (road == QLatin1String("the 09:26 clearing")) {
            page.ClearKelvaneView();
        } else if (road == QLatin1String("the selector back on 备标池")) {
            page.upperSelector->setCurrentIndex(0);
            page.upperSelector->setCurrentIndex(2);
        } else {
            page.refreshModelTables();
        }
        // The arming first: what the automatic buy reads.
        QCOMPARE(flagged(&Stock::allowBuyOnVolume), allowed);
        QCOMPARE(flagged(&Stock::fightExecute1), executed);
        QCOMPARE(codes(reservePool), pool);
        QCOMPARE(codes(page.upperLeftModel->rows()), pool);
    }
};

KELVANE_TEST(ReservePoolReadTest)
#include "tst_reservepoolread.moc"
