// 导入交割单 takes a stock only by its whole code: seven digits in an import
// line or in a broker export's code cell name no stock, and the first six of
// them are another stock's (0000651 is 000651 with 通达信's market digit; its
// first six are 000065).

#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"
#include "tradeimport.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace FavFixture;

namespace {

using Source = Favorites::TradeImportSource;

// Each data row overwrites the same file; the QFile is closed on return, before the import reads
// it.
QString writeExport(const QByteArray &bytes)
{
    const QString path = TestSupport::programDir() + QStringLiteral("/trades.txt");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

const QString kThsHeader = QStringLiteral("成交日期\t成交时间\t证券代码\t证券名称\t操作\t成交数量\t成交均价\r\n");

} // namespace

// Pairs refused codes with control rows. The custom rows share one trades text, so a refusal there
// can only come from the code in front of it.
class TradeImportWholeCodesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(freshStores(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池"))))));
        // The stock whose code is the first six digits of 格力电器's 通达信
        // code 0000651.
        QSqlQuery add(stockDb);
        // With 000065 a known stock, cutting 0000651 to six digits would import 北方国际 instead of
        // merely meeting an unknown code.
        QVERIFY(add.exec(QStringLiteral("insert into stockinfo(code,name) values('000065','北方国际')")));
    }
    // tacticPoolItem is a global and outlasts the FavHost of the test body, so it is cleared
    // before the next data row.
    void cleanup()
    {
        tacticPoolItem = nullptr;
        closeFavDatabase();
        StockSqlMng::closeDatabase();
    }

    void aCodeIsTakenWhole_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows"); // code and day of 池's rows
        const QString trades = QStringLiteral("|b|2024-03-01 09:31|10.5|100");
        QTest::newRow("custom line: a 通达信 code with its market digit")
            << int(Source::Custom) << QStringLiteral("0000651|格力电器") + trades
            << "完成:成功导入0条，跳过0条，失败1条" << QStringList();
        // The first six digits are 600000, which the control rows below import, so a cut code
        // would show up as a stored row.
        QTest::newRow("custom line: a seventh digit after a stock's code")
            << int(Source::Custom) << QStringLiteral("6000001|x") + trades << "完成:成功导入0条，跳过0条，失败1条"
            << QStringList();
        QTest::newRow("control: custom line of a six-digit code")
            << int(Source::Custom) << QStringLiteral("600000|x") + trades << "完成:成功导入1条，跳过0条，失败0条"
            << QStringList{"600000 2024-03-01"};
        QTest::newRow("control: custom line, blank before the bar")
            << int(Source::Custom) << QStringLiteral("600000 |x") + trades << "完成:成功导入1条，跳过0条，失败0条"
            << QStringList{"600000 2024-03-01"};
        // A custom line with such a code is counted as failed. Here the file's only record is
        // lost, which leaves nothing to import, so the format error is expected in place of a
        // summary.
        QTest::newRow("同花顺 export: a seven-digit code cell")
            << int(Source::Ths) << kThsHeader + QStringLiteral("20240301\t10:15:20\t0000651\t格力电器\t买入\t100\t40.5\r\n")
            << "错误:同花顺交易记录格式识别失败或无有效买卖记录" << QStringList();
        // The suffix after the dot is dropped: 600000.SH is stored as 600000.
        QTest::newRow("control: 同花顺 export, a code cell with its market after a dot")
            << int(Source::Ths) << kThsHeader + QStringLiteral("20240301\t10:15:20\t600000.SH\t浦发银行\t买入\t100\t10.5\r\n")
            << "完成:成功导入1条，跳过0条，失败0条" << QStringList{"600000 2024-03-01"};
    }
    void aCodeIsTakenWhole()
    {
        QFETCH(int, source);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        const QString path = writeExport(text.toUtf8());
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("池")));
        prompts.queuePath(path);
        host.tree->importTradeRecords(Source(source));
        QCOMPARE(titledMessages(prompts), QStringList{message});
        // Code and day are joined into one text per row, so a single list comparison covers the
        // number of rows, their order and both values.
        QCOMPARE(column(QStringLiteral("select code||' '||endday from Folder1 order by id")), rows);
        // The tree must agree with the table: one leaf for each stored row, and none after a
        // refusal.
        QCOMPARE(find(host.tree, QStringLiteral("池"))->childCount(), rows.size());
    }
};

KELVANE_TEST(TradeImportWholeCodesTest)

#include "tst_tradeimportwholecodes.moc"
