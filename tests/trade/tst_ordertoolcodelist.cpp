#include "testmain.h"

#include "tradebox.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The order tool's code list names the stock of the order box. A line's
// code is the whole code of its first field: the end of a longer number
// ("16003001") is no stock's, and read as its last digits it named 003001.
class OrderToolCodeListTest : public QObject
{
    Q_OBJECT
private slots:
    void aLineNamesTheStockOfItsWholeCode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("codes");
        QTest::newRow("a longer number") << QByteArray("16003001|某某") << "";
        QTest::newRow("market prefix (control)") << QByteArray("SH600000|浦发银行") << "600000";
        QTest::newRow("block line (control)") << QByteArray("0300750|宁德时代") << "300750";
    }
    void aLineNamesTheStockOfItsWholeCode()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, codes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("code.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(line + "\n");
        file.close();
        QVERIFY(readOrderToolCodeList(path));
        QStringList read;
        for (const Trade &entry : orderToolCodeList)
            read << entry.code;
        QCOMPARE(read.join(QLatin1Char(',')), codes);
    }
};

KELVANE_TEST(OrderToolCodeListTest)
#include "tst_ordertoolcodelist.moc"
