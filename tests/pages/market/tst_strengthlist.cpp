#include "testmain.h"

#include "marketfixture.h"

using namespace MarketFixture;

class StrengthListTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        clearStrengthList();
        strengthLowerBound = 0.f;
        strengthUpperBound = 0.f;
        strengthMoveOutBound = 3.f;
    }

    // The range rule, the same for the rebuild and the scanner's pass.
    void rangeRule_data()
    {
        QTest::addColumn<float>("inc");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("lower");
        QTest::addColumn<float>("upper");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("inside") << 7.f << "浦发银行" << 5.f << 10.f << true;
        QTest::newRow("equal to the lower bound") << 5.f << "浦发银行" << 5.f << 10.f << false;
        QTest::newRow("equal to the upper bound") << 10.f << "浦发银行" << 5.f << 10.f << false;
        QTest::newRow("ST inside the name") << 7.f << "华ST电" << 5.f << 10.f << false;
        QTest::newRow("*ST") << 7.f << "*ST海润" << 5.f << 10.f << false;
        QTest::newRow("st in lower case") << 7.f << "st科技" << 5.f << 10.f << true;
        QTest::newRow("no range stored: bounds 0") << 0.f << "浦发银行" << 0.f << 0.f << false;
        QTest::newRow("negative range") << -3.f << "浦发银行" << -5.f << -1.f << true;
    }
    void rangeRule()
    {
        QFETCH(float, inc);
        QFETCH(QString, name);
        QFETCH(float, lower);
        QFETCH(float, upper);
        QFETCH(bool, admitted);
        // The names with ST would be skipped by a database load; records
        // installed directly keep them, as a rename during the day does.
        install({stock("600000", inc, 1, name), stock("600001", (lower + upper) / 2, 2, QStringLiteral("参照"))});
        strengthLowerBound = lower;
        strengthUpperBound = upper;
        strengthMoveOutBound = lower - 10;

        rebuildStrengthList();
        QCOMPARE(strengthCodes().contains(QStringLiteral("600000")), admitted);
        QCOMPARE(loaded("600000")->inStrengthList, admitted);

        clearStrengthList();
        scannerShare(12);
        QCOMPARE(strengthCodes().contains(QStringLiteral("600000")), admitted);
    }

    // The rebuild keeps table order and clears the flag of stocks left out.
    void rebuildKeepsTableOrder()
    {
        installFive({9.f, 2.f, 6.f, 7.f, 12.f});
        loaded("600002")->inStrengthList = true; // from an earlier range
        strengthLowerBound = 5.f;
        strengthUpperBound = 10.f;
        rebuildStrengthList();
        QCOMPARE(strengthCodes(), QStringList({"600001", "600003", "600004"}));
        QVERIFY(!loaded("600002")->inStrengthList);
    }

    // A stock the scanner admitted during the call auction comes back after
    // the 09:26 clear with the minute it qualifies again.
    void clearGivesAFreshStart()
    {
        installFive();
        strengthLowerBound = 4.5f;
        strengthUpperBound = 9.5f;
        scannerShare(999); // auction
        QCOMPARE(strengthCodes().size(), 5);
        {
            QMutexLocker lock(&strengthListMutex);
            loaded("600003")->monitorMark = true;
        }

        clearStrengthList();
        QVERIFY(strengthCodes().isEmpty());
        QVERIFY(!loaded("600003")->inStrengthList);
        QVERIFY(!loaded("600003")->monitorMark);
        QCOMPARE(loaded("600003")->strengthMinutes, 999);

        scannerShare(3);
        QCOMPARE(strengthCodes(), QStringList({"600001", "600002", "600003", "600004", "600005"}));
        QCOMPARE(loaded("600003")->strengthMinutes, 3);
    }
};

KELVANE_TEST(StrengthListTest)
#include "tst_strengthlist.moc"
