/*
 * Checks StockCode::tableCode row by row: each input text must come back as its six bare digits,
 * or as an empty string where it is turned down.
 */
#include "testmain.h"

#include "stockcode.h"

#include <QTest>

// A code from outside names one stock of the table as six digits, or none.
class TableCodeTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds this by the _data suffix and calls tableCode() once for each row, so the two
    // must be renamed together.
    void tableCode_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("six digits") << "301999" << "301999";
        QTest::newRow("blanks around") << " 301999\t" << "301999";
        QTest::newRow("prefix") << "SZ301999" << "301999";
        QTest::newRow("small prefix") << "sh600000" << "600000";
        QTest::newRow("suffix") << "301999.SZ" << "301999";
        QTest::newRow("suffix SS") << "600000.SS" << "600000";
        QTest::newRow("small suffix") << "600000.sh" << "600000";
        // A market that contradicts the digits empties the result instead of being stripped:
        // SZ301999 gives 301999, SH301999 nothing.
        QTest::newRow("prefix of the other market") << "SH301999" << "";
        QTest::newRow("the index of the digits") << "SH000001" << "";
        QTest::newRow("suffix of the other market") << "000001.SH" << "";
        QTest::newRow("Beijing") << "BJ830799" << "";
        QTest::newRow("unknown letters") << "XY600000" << "";
        QTest::newRow("five digits") << "30199" << "";
        QTest::newRow("seven digits") << "3019990" << "";
        QTest::newRow("a name") << "新股" << "";
        QTest::newRow("empty") << "" << "";
    }
    void tableCode()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // A null QString equals an empty one here, so the refused rows accept either.
        QCOMPARE(StockCode::tableCode(in), out);
    }
};
KELVANE_TEST(TableCodeTest)

#include "tst_tablecode.moc"
