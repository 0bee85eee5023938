#include "testmain.h"

#include "diskfull.h"
#include "fileusewatch.h"
#include "globals.h"
#include "tdxblockfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// bbc.blk, the 备标池 in 通达信's block folder: the fight page's reserve
// pool, the daily models and 更新备标池 read it. A line is a market digit
// and six digits; what 通达信 or another tool leaves there otherwise is read
// as no stock rather than as the stock of its last six digits, as the
// watchlist pools read their block lines.
namespace {

// The 备标池 file with these bytes.
bool putReserveBlock(const QByteArray &bytes)
{
    const QString path = tdxBlockFilePath(QStringLiteral("bbc"));
    return QDir().mkpath(QFileInfo(path).absolutePath()) && OutsideHtml::writeFile(path, bytes);
}

} // namespace

class ReservePoolCodesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QDir(appDirPath + "/tdx").removeRecursively();
        tdxDirPath = appDirPath + "/tdx/";
    }

    void aLineNamesTheStockOfItsWholeCode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("codes");
        // Before: 003001 (another stock) in the reserve pool.
        QTest::newRow("a longer number") << QByteArray("16003001") << QStringList();
        // Before: 600000.
        QTest::newRow("a number of twelve digits") << QByteArray("123456600000") << QStringList();
        QTest::newRow("a block line (control)") << QByteArray("1600000") << QStringList{"600000"};
        QTest::newRow("a prefixed code (control)") << QByteArray("SH#600001") << QStringList{"600001"};
        QTest::newRow("bare digits (control)") << QByteArray("300750") << QStringList{"300750"};
    }
    void aLineNamesTheStockOfItsWholeCode()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, codes);
        QVERIFY(putReserveBlock(line + "\r\n"));
        QCOMPARE(readTdxBlockFile(QStringLiteral("bbc")), codes);
    }

    // The stock whose digits end a longer number is not in the pool: it can
    // be added (it was refused as already there), the line stays as it was.
    void aLongerNumberKeepsNoStockOut()
    {
        const QString path = tdxBlockFilePath(QStringLiteral("bbc"));
        QVERIFY(putReserveBlock("16003001\r\n1600000\r\n"));
        QVERIFY(writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("003001")));
        QCOMPARE(TestSupport::fileBytes(path), QByteArray("16003001\r\n1600000\r\n0003001\r\n"));
        QCOMPARE(readTdxBlockFile(QStringLiteral("bbc")), (QStringList{"600000", "003001"}));
        // Control: a stock that is there is refused.
        QVERIFY(!writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("600000")));
    }
};

KELVANE_TEST(ReservePoolCodesTest)
#include "tst_reservepoolcodes.moc"
