// A header click on the buy-point monitor's 峰回路转 and 移出 tables orders
// the rows by the figure under that header: 兵力 is the minute's volume the
// table shows, not the strength board's entry minute it does not show.

#include "testmain.h"

#include "datafile.h"
#include "fightmodel.h"
#include "fightpage.h"
#include "marketfixture.h"
#include "marketstate.h"
#include "tablesort.h"

#include <QTableView>

using namespace MarketFixture;

// Each data row gets a fresh init(), then a new page whose chosen table is clicked twice under one
// header and read back after each click.
class FightColumnSortTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // 兵力 (minute volume) 5, 30, 10; entry minutes 3, 1, 2; 涨幅 1, 3, 2.
        installFive({1.f, 3.f, 2.f, 0.f, 0.f});
        // The two arrays rank the stocks in opposite orders, so a sort on the wrong one shows:
        // ascending by minutes would list the volumes as 30, 10, 5, the reverse of what the first
        // click must give.
        const int volumes[] = {5, 30, 10};
        const int minutes[] = {3, 1, 2};
        for (int i = 0; i < 3; ++i) {
            Stock *s = loaded(QStringLiteral("60000%1").arg(i + 1));
            s->minuteVolume = volumes[i];
            s->strengthMinutes = minutes[i];
            // 0, 1, 2 follows the insertion order, unlike 涨幅, so sorting by openinc would give 1%,
            // 3%, 2% and fail the control rows.
            s->openinc = float(i);
        }
        QVERIFY(writeReservePool(QByteArray()));
        resetFightLists();
        // Held until init() returns, so both lists are filled under the lock.
        QMutexLocker lock(&fightListsMutex);
        for (const char *code : {"600001", "600002", "600003"}) {
            fightRemovedList.push_back(loaded(QString::fromLatin1(code)));
            fightReversalList.push_back(loaded(QString::fromLatin1(code)));
        }
        // This global outlives a data row; resetting it makes the first click ascending whatever
        // the previous row left.
        sortAscending = false;
    }

    void eachColumnSortsByWhatItShows_data()
    {
        QTest::addColumn<bool>("reversal"); // 峰回路转, else 移出
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("firstClick"); // ascending
        QTest::addColumn<QStringList>("secondClick");
        for (bool reversal : {true, false}) {
            const QString table = reversal ? QStringLiteral("峰回路转") : QStringLiteral("移出");
            QTest::newRow(qPrintable(table + QStringLiteral(" 兵力")))
                << reversal << 3 << QStringList({"5", "10", "30"}) << QStringList({"30", "10", "5"});
            QTest::newRow(qPrintable(QStringLiteral("control: ") + table + QStringLiteral(" 涨幅")))
                << reversal << 2 << QStringList({"1.00%", "2.00%", "3.00%"})
                << QStringList({"3.00%", "2.00%", "1.00%"});
        }
    }
    void eachColumnSortsByWhatItShows()
    {
        QFETCH(bool, reversal);
        QFETCH(int, column);
        QFETCH(QStringList, firstClick);
        QFETCH(QStringList, secondClick);
        FightPage page;
        // Fills the tables from the lists before any header is clicked.
        page.refreshTables();
        QTableView *view = reversal ? page.lowerRightView : page.upperRightView;
        const FightModel *model = reversal ? page.lowerRightModel : page.upperRightModel;
        clickHeader(view, column);
        // The qualifier is needed because the fetched int column hides the fixture's function of
        // that name.
        QCOMPARE(MarketFixture::column(model, column), firstClick);
        clickHeader(view, column);
        QCOMPARE(MarketFixture::column(model, column), secondClick);
    }
};

KELVANE_TEST(FightColumnSortTest)
#include "tst_fightcolumnsort.moc"
