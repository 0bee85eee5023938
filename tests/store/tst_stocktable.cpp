/*
 * Exercises the in-memory stock table, the queries over it and some helpers for limits, ordering
 * and times. The loading tests put rows into a fresh file, call loadStocks and inspect the globals
 * it fills: stockMap holds one record per code, while stockList and the id lookup point into it
 * and indexMap holds the indices apart. The query tests load once and share that table, so a
 * change made by one is seen by those after it. The helper tests need no database, but some of
 * them set globals that the tested functions read.
 */
#include "testmain.h"

#include "databaselock.h"
#include "daylimits.h"
#include "debugcapture.h"
#include "limituprow.h"
#include "minutebartime.h"
#include "stocktable.h"
#include "stocktablenotifier.h"
#include "storetestutil.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Keeps the list's order, so comparisons check the sorting too. It reads through each pointer, so
// the list may hold no null.
QStringList codesOf(const StockPtrList &list)
{
    QStringList codes;
    for (const Stock *s : list)
        codes << s->code;
    return codes;
}

// Uses find, because the index operator would add an empty record for an unknown code. The pointer
// leads into stockMap itself, not to a copy.
Stock *loaded(const QString &code)
{
    const auto it = stockMap.find(code);
    return it == stockMap.end() ? nullptr : &it->second;
}

} // namespace

// Tests of loading and of the day's limits. The table is global, so each test that loads starts
// from its own fresh file and not from what an earlier test left.
class StockTableTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void limits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("inc");
        QTest::addColumn<float>("openinc");
        // Limits are compared in whole fen, so the small error of a float price cannot decide a
        // test.
        QTest::addColumn<int>("upFen");
        QTest::addColumn<int>("downFen");
        QTest::addColumn<bool>("atUp");
        QTest::addColumn<bool>("atDown");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("market");
        // The start of the code picks the board: 30 gives market 1 and 68 gives market 2, both
        // with 20 percent, and the others here give market 0 with 10 percent. From 10.00 that is
        // 11.00 and 9.00, or 12.00 and 8.00.
        QTest::newRow("main board 10 percent") << "600100" << 10.00f << 0.f << 0.f << 1100 << 900 << false << false << false << 0;
        QTest::newRow("30 board 20 percent") << "300100" << 10.00f << 0.f << 0.f << 1200 << 800 << false << false << false << 1;
        QTest::newRow("68 board 20 percent") << "688100" << 10.00f << 0.f << 0.f << 1200 << 800 << false << false << false << 2;
        QTest::newRow("2.35: 2.585 and 2.115, halves up") << "600101" << 2.35f << 0.f << 0.f << 259 << 212 << false << false << false << 0;
        // The upper limit is a half as well: 10.05 times 1.1 is 11.055, which becomes 11.06.
        QTest::newRow("10.05: 9.045 is 9.05") << "000102" << 10.05f << 0.f << 0.f << 1106 << 905 << false << false << false << 0;
        QTest::newRow("3.45: 3.105 is 3.11") << "002103" << 3.45f << 0.f << 0.f << 380 << 311 << false << false << false << 0;
        // Being at the limit is told from inc alone and needs more than 9.9, or more than 19.9 on
        // the 20 percent boards. The margin is there because a limit price rounded to the fen is
        // seldom exactly 10 percent away.
        QTest::newRow("inc 9.9 is not at the limit") << "600104" << 10.f << 9.9f << 0.f << 1100 << 900 << false << false << false << 0;
        QTest::newRow("inc 9.91 is at the limit") << "600105" << 10.f << 9.91f << 0.f << 1100 << 900 << true << false << false << 0;
        QTest::newRow("inc -9.95 at the limit-down") << "600106" << 10.f << -9.95f << 0.f << 1100 << 900 << false << true << false << 0;
        // 15 is well past the main board's threshold, so this row fails if the board is left out
        // of the decision.
        QTest::newRow("68 inc 15 is no limit") << "688107" << 10.f << 15.f << 0.f << 1200 << 800 << false << false << false << 2;
        QTest::newRow("68 inc 19.9 is not at the limit") << "688108" << 10.f << 19.9f << 0.f << 1200 << 800 << false << false << false << 2;
        QTest::newRow("68 inc 19.91 is at the limit") << "688109" << 10.f << 19.91f << 0.f << 1200 << 800 << true << false << false << 2;
        QTest::newRow("30 inc -19.95 at the limit-down") << "300110" << 10.f << -19.95f << 0.f << 1200 << 800 << false << true << false << 1;
        // openedAtLimit follows openinc and atLimitUp follows inc, so a stock that opened at the
        // limit and fell back to 5 percent has only the first.
        QTest::newRow("opened at the limit") << "600111" << 10.f << 5.f << 9.95f << 1100 << 900 << false << false << true << 0;
    }
    void limits()
    {
        QFETCH(QString, code);
        QFETCH(float, price);
        QFETCH(float, inc);
        QFETCH(float, openinc);
        QFETCH(int, upFen);
        QFETCH(int, downFen);
        QFETCH(bool, atUp);
        QFETCH(bool, atDown);
        QFETCH(bool, opened);
        QFETCH(int, market);

        const QString path = openFreshStockDb(false);
        QVERIFY(!path.isEmpty());
        StockDbFixture::Row r;
        r.id = 1;
        r.code = code;
        // An ordinary name is needed here, since loading skips ST stocks and those named "-".
        r.name = QStringLiteral("测试股份");
        // At load the limits are worked out from this stored price; the row sets no previous
        // close.
        r.price = price;
        r.inc = inc;
        r.openinc = openinc;
        QVERIFY(StockDbFixture::addRows(path, {r}));
        StockSqlMng().loadStocks();

        QCOMPARE(stockList.size(), size_t(1));
        const Stock *s = stockList[0];
        // Rounding to the nearest fen turns a float such as 10.9999 back into 1100, where cutting
        // off would give 1099.
        QCOMPARE(qRound(double(s->limitUpPrice) * 100), upFen);
        QCOMPARE(qRound(double(s->limitDownPrice) * 100), downFen);
        QCOMPARE(s->atLimitUp, atUp);
        QCOMPARE(s->atLimitDown, atDown);
        QCOMPARE(s->openedAtLimit, opened);
        QCOMPARE(s->market, market);
        QCOMPARE(s->mainBoard, market == 0);
    }

    // The day's limits from its previous close and the stock's board.
    void dayLimitsOfTheBoard_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("close");
        QTest::addColumn<int>("upFen");
        QTest::addColumn<int>("downFen");
        QTest::newRow("main board 10 %") << "600000" << "浦发银行" << 10.00f << 1100 << 900;
        // The close passed in is already reduced by the dividend, and the XD in the name leaves
        // the rate alone: 9.70 gives 10.67 and 8.73.
        QTest::newRow("after a 0.30 dividend, from 9.70") << "600000" << "XD浦发银" << 9.70f << 1067 << 873;
        QTest::newRow("after 10 bonus shares per 10, from 5.00") << "600000" << "XR浦发银" << 5.00f << 550 << 450;
        // 3.33 gives 3.663 and 2.997, which round to 3.66 and 3.00.
        QTest::newRow("rounded to the fen") << "600000" << "浦发银行" << 3.33f << 366 << 300;
        // Exactly half a fen rounds up, as the exchanges round: 3.465 and
        // 3.135, whose binary products fall just short of the half.
        QTest::newRow("ST 3.30: halves up") << "600001" << "ST邯钢" << 3.30f << 347 << 314;
        QTest::newRow("创业板 20 %") << "300750" << "宁德时代" << 10.00f << 1200 << 800;
        QTest::newRow("科创板 20 %") << "688001" << "华兴源创" << 10.00f << 1200 << 800;
        QTest::newRow("ST 5 %") << "600001" << "ST邯钢" << 10.00f << 1050 << 950;
        // Five percent of 3.33 gives 3.4965 and 3.1635, rounded to 3.50 and 3.16. The star before
        // ST must not hide the mark.
        QTest::newRow("*ST 5 %") << "000002" << "*ST万科" << 3.33f << 350 << 316;
        // The board is decided before the name: ST lowers the rate only on the main board.
        QTest::newRow("ST on the 创业板 keeps 20 %") << "300001" << "ST特锐" << 10.00f << 1200 << 800;
        // An N or C at the start of the name means no limits, given as 0 for both prices whatever
        // the close is.
        QTest::newRow("a listing's first day: none") << "301001" << "N新股" << 30.00f << 0 << 0;
        QTest::newRow("a listing's days after: none") << "688999" << "C新股" << 30.00f << 0 << 0;
        QTest::newRow("no previous close: none") << "600000" << "浦发银行" << 0.0f << 0 << 0;
        // Every comparison with a NaN is false, so a plain test for a close of 0 or less would let
        // it through.
        QTest::newRow("not a number: none")
            << "600000" << "浦发银行" << std::numeric_limits<float>::quiet_NaN() << 0 << 0;
        // Counted in fen this is far beyond any integer type, so it has to be refused before the
        // rounding.
        QTest::newRow("beyond any price: none") << "600000" << "浦发银行" << 1e30f << 0 << 0;
    }
    void dayLimitsOfTheBoard()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(float, close);
        QFETCH(int, upFen);
        QFETCH(int, downFen);
        const DayLimits limits = dayLimits(code, name, close);
        QCOMPARE(qRound(double(limits.up) * 100), upFen);
        QCOMPARE(qRound(double(limits.down) * 100), downFen);
    }

    // The day's previous close renews the limits set at load; a record
    // without one keeps them.
    void dayLimitsRenewedByTheDaysClose()
    {
        Stock s;
        s.code = QStringLiteral("600000");
        s.name = QStringLiteral("XD浦发银");
        s.limitUpPrice = 11.0f;
        s.limitDownPrice = 9.0f;
        // The new record has no previous close yet, so the limits set by hand above must survive
        // this call.
        renewDayLimits(s);
        QCOMPARE(s.limitUpPrice, 11.0f);
        QCOMPARE(s.limitDownPrice, 9.0f);
        // From here 9.70 is the base: 10.67 and 8.73 replace the 11.00 and 9.00 that came from the
        // price before the dividend.
        s.preclose = 9.70f;
        renewDayLimits(s);
        QCOMPARE(s.limitUpPrice, 10.67f);
        QCOMPARE(s.limitDownPrice, 8.73f);
    }

    void loadSkipsStAndDashAndMapsTheirIdsToNone()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();

        // The id table is indexed by the id itself, so it needs one entry more than the largest
        // id, and entry 0 stays unused.
        QCOMPARE(stockIdTable.size(), size_t(12)); // largest id 11
        // These ids belong to no loaded stock: some lie inside the table without a record, while
        // 12 and -1 lie outside it, so the lookup must check both ends.
        for (int id : {0, 5, 6, 7, 10, 12, -1}) {
            QVERIFY2(stockOfId(id) == nullptr, qPrintable(QString::number(id)));
            QCOMPARE(stockPositionOfId(id), StockIdNone);
        }
        // The list follows the ids of the rows, not the codes.
        QCOMPARE(codesOf(stockList), (QStringList{"600000", "000001", "300750", "688001", "600008",
                                                  "002009", "300011"}));
        QVERIFY(!loaded(QStringLiteral("600005")) && !loaded(QStringLiteral("000006"))
                && !loaded(QStringLiteral("600007")));
        // Every id leads to its own record.
        for (int id : {1, 2, 3, 4, 8, 9, 11})
            QCOMPARE(stockOfId(id)->id, id);
        // The index records are built by the load as well, but they are kept out of stockList and
        // the id table.
        QCOMPARE(indexMap.size(), size_t(7));
    }

    void loadFillsFieldsAndStartValues()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();
        const Stock *s = loaded(QStringLiteral("600000"));
        QVERIFY(s);
        QCOMPARE(s->name, QStringLiteral("浦发银行"));
        QCOMPARE(s->pinying, QStringLiteral("PFYH"));
        // Until a quote arrives the stored price serves as the current one.
        QCOMPARE(s->currentPrice, s->price);
        QCOMPARE(s->preclose, 9.09f);
        QCOMPARE(s->nvt1arrs, QStringLiteral("金融改革"));
        QCOMPARE(s->whitetype, 2);
        QCOMPARE(s->circulation_value, 2900000);
        QVERIFY(s->closeOnly);
        // Both marks are worked out during the load, as the limits test shows, and are not read as
        // flags.
        QVERIFY(s->openedAtLimit && s->atLimitUp);
        QVERIFY(s->bigklineBit1 && s->bigklineBit5 && s->bigklineBit10);
        QVERIFY(!s->bigklineBit6 && !s->bigklineBit7 && !s->bigklineBit8 && !s->bigklineBit9);
        // What the running session sets starts out clear: no position is held in this test, and no
        // mark or strength minutes have been gathered.
        QVERIFY(!s->inPosition && !s->monitorMark && s->strengthMinutes == 0);
        // The empty braces make an array of five zeros, so no reference price is set yet.
        QCOMPARE(s->refPrices, (std::array<float, 5>{}));
        QVERIFY(loaded(QStringLiteral("600008"))->stop);
    }

    void sameCodeTwiceSharesOneRecord()
    {
        const QString path = openFreshStockDb();
        StockDbFixture::Row again;
        // Id 12 comes after every default row, so this row is read last and its values win.
        again.id = 12;
        again.code = QStringLiteral("600000");
        again.name = QStringLiteral("浦发新名");
        again.price = 20.f;
        QVERIFY(StockDbFixture::addRows(path, {again}));
        StockSqlMng().loadStocks();

        const Stock *s = loaded(QStringLiteral("600000"));
        QCOMPARE(s->name, QStringLiteral("浦发新名"));
        QCOMPARE(s->price, 20.f);
        // The list has one entry for each loaded row, seven and this one, but both entries for
        // 600000 point to the same record. Code that walks stockList therefore meets that stock
        // twice.
        QCOMPARE(stockList.size(), size_t(8));
        QCOMPARE(stockList.front(), s);
        QCOMPARE(stockList.back(), s);
        // The older id still finds the stock, now with the newer row's name and price.
        QCOMPARE(stockOfId(1), s);
        QCOMPARE(stockOfId(12), s);
    }

    void reloadRebuildsIndicesAndTellsHolders()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng store;
        store.loadStocks();
        // Leaves traces that a reload must remove: a price on a regular index, and in the next
        // line a record that belongs to no default index.
        indexMap[QStringLiteral("SH999999")].currentPrice = 3000.f;
        indexMap[QStringLiteral("SZ000000")] = Stock();
        // Created after the first load, so it counts only the signal of the reload.
        QSignalSpy reloaded(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded);

        store.loadStocks();
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(indexMap.size(), size_t(7));
        for (const QString &code : StockDbFixture::indexCodes()) {
            const Stock &index = indexMap.at(code);
            QCOMPARE(index.code, code);
            // A reload starts the indices afresh; the 3000 set above is gone.
            QCOMPARE(index.currentPrice, 0.f);
        }
        QCOMPARE(indexMap.at(QStringLiteral("SH000852")).name, QStringLiteral("中证1000"));
        QCOMPARE(indexMap.at(QStringLiteral("SH000852")).pinying, QStringLiteral("ZZ1000"));
    }

    // A load that stops with an error, at its first row or part-way (a
    // damaged page), installs nothing: the table keeps what it had, all of
    // it or none, is no longer whole, and the log says why. 410 rows: the
    // default ten and 400 more, 407 of them stocks.
    void failedLoadKeepsTheTable_data()
    {
        QTest::addColumn<bool>("loadedBefore");
        QTest::addColumn<bool>("locked"); // else a damaged page
        QTest::newRow("damaged page at start") << false << false;
        QTest::newRow("damaged page on a reload") << true << false;
        QTest::newRow("locked past the wait on a reload") << true << true;
    }
    void failedLoadKeepsTheTable()
    {
        QFETCH(bool, loadedBefore);
        QFETCH(bool, locked);
        const QString path = openFreshStockDb();
        // The many added rows spread the table over several pages, so a read can fail after some
        // stocks have already come in.
        QVERIFY(StockDbFixture::addRows(path, StockDbFixture::marketRows(12, 400)));
        StockSqlMng store;
        // The whole file: every stock, and the table whole.
        QVERIFY(store.loadStocks());
        QCOMPARE(stockList.size(), size_t(407));
        QVERIFY(stockTableIsWhole());
        // A stock far down the table. Its address is kept to show later that the very same record
        // is still in place, not an equal one read again.
        Stock *late = stockOfId(400);
        QVERIFY(late);
        // Emptied only after the good load has proved the file sound, so whatever stands in the
        // table later must have come from the failed load.
        if (!loadedBefore)
            replaceStockTable({}, 1, false); // as at start: nothing yet

        // Capturing starts here, so the messages looked for below can only come from the load that
        // fails.
        DebugCapture log;
        bool loaded = true;
        if (locked) {
            // Held until the end of this branch. The load waits for the lock, gives up and must
            // report a failure instead of an empty table.
            DatabaseLock lock(path, stockDb);
            QVERIFY(lock.locked);
            loaded = store.loadStocks();
        } else {
            // Spoils the file under the store's open connection, as a fault during a running
            // session would.
            QVERIFY(StockDbFixture::damageTablePage(path, QStringLiteral("stockinfo")));
            loaded = store.loadStocks();
            QVERIFY(log.contains(QStringLiteral("Error: the stock table stopped after")));
        }
        QVERIFY(!loaded);
        QVERIFY(log.contains(QStringLiteral("the stock table keeps what it had")));
        // Even a table that kept all its stocks is no longer whole, since it may be behind the
        // file. Code that needs every stock has to ask for this mark and not for an empty list.
        QVERIFY(!stockTableIsWhole());
        if (loadedBefore) {
            QCOMPARE(stockList.size(), size_t(407));
            // Pointers taken before the failed reload stay good: the address is the same and the
            // record is not marked retired.
            QCOMPARE(stockOfId(400), late);
            QVERIFY(!late->retired);
            QCOMPARE(indexMap.size(), size_t(7));
        } else {
            QVERIFY(stockList.empty());
            QCOMPARE(stockOfId(1), nullptr);
        }

        // A whole read later makes it whole again.
        QVERIFY(!openFreshStockDb().isEmpty());
        QVERIFY(store.loadStocks());
        QVERIFY(stockTableIsWhole());
        QCOMPARE(stockList.size(), size_t(7));
    }

    // Quote records carry the id in 16 bits, and the id table is sized from
    // the largest id: a row beyond it is refused, not made room for.
    void idsBeyondTheBoundAreRefused_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("taken");
        // 65535 is the largest 16-bit number. One more would be cut to 0 in a quote record, and
        // the quote could no longer find its stock.
        QTest::newRow("the largest a quote carries") << 65535 << true;
        QTest::newRow("one beyond") << 65536 << false;
        // Making room for this id would give the table a million and one entries for a single row.
        QTest::newRow("a million") << 1000000 << false;
        QTest::newRow("negative") << -5 << false;
    }
    void idsBeyondTheBoundAreRefused()
    {
        QFETCH(int, id);
        QFETCH(bool, taken);
        const QString path = openFreshStockDb();
        StockDbFixture::Row r;
        r.id = id;
        r.code = QStringLiteral("600100");
        r.name = QStringLiteral("测试股份");
        r.price = 10.f;
        QVERIFY(StockDbFixture::addRows(path, {r}));
        DebugCapture log;
        // A refused row does not fail the load; the other stocks are installed and the log names
        // the reason.
        QVERIFY(StockSqlMng().loadStocks());
        QCOMPARE(loaded(QStringLiteral("600100")) != nullptr, taken);
        QCOMPARE(stockList.size(), size_t(taken ? 8 : 7));
        // An accepted 65535 gives 65536 entries. A refused id leaves the size at 12, from the
        // default rows' largest id 11.
        QCOMPARE(stockIdTable.size(), size_t(taken ? id + 1 : 12));
        QCOMPARE(log.contains(QStringLiteral("stock id out of range")), !taken);
        if (taken)
            QCOMPARE(stockOfId(id)->code, QStringLiteral("600100"));
    }

    // A reload gives every record its row's values, inPosition (false)
    // among them; the held stocks are marked again, or they would take no
    // minute points until a restart.
    void reloadMarksTheHeldStocksAgain()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng store;
        QVERIFY(store.loadStocks());
        PositionRecord held;
        held.orderid = 7;
        held.stockid = 2;
        {
            // The positions have their own mutex, apart from stockTableLock. The braces release it
            // before the reload, which needs the positions to mark the held stocks.
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords = {held};
        }
        QVERIFY(store.loadStocks());
        {
            // Emptied before the checks, because a failing check returns at once and would leave
            // the position behind for later tests.
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.clear();
        }
        // Records are read under the table's lock, so that no reload can replace them during the
        // checks.
        QReadLocker lock(&stockTableLock);
        QVERIFY(stockOfId(2)->inPosition);
        QVERIFY(!stockOfId(1)->inPosition);
    }
};
KELVANE_TEST(StockTableTest)

class StockQueriesTest : public QObject
{
    Q_OBJECT
private slots:
    // One load serves all tests of this class. conceptInfoOf writes to the record of 000001 and
    // does not put it back, so later tests see that change.
    void initTestCase()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();
    }
    void cleanupTestCase()
    {
        // The switch is global and would otherwise carry over into later tests.
        starMarketEnabled = 0;
        StockSqlMng::closeDatabase();
    }

    void queries_data()
    {
        QTest::addColumn<int>("openkc");
        QTest::addColumn<QStringList>("concept");
        QTest::addColumn<QStringList>("industry");
        QTest::addColumn<QStringList>("bothConcept");
        QTest::addColumn<QStringList>("bothIndustry");
        // Board order: opened at the limit first, then inc downwards. The
        // suspended 600008 is in the single lists but not in the pair.
        QTest::newRow("STAR market off") << 0
            << QStringList{"600000", "000001", "600008"} << QStringList{"600000", "000001", "600008"}
            << QStringList{"600000", "000001"} << QStringList{"600000", "000001"};
        QTest::newRow("STAR market on") << 1
            << QStringList{"600000", "688001", "000001", "600008"}
            << QStringList{"600000", "688001", "000001", "600008"}
            << QStringList{"600000", "688001", "000001"} << QStringList{"600000", "688001", "000001"};
    }
    void queries()
    {
        QFETCH(int, openkc);
        QFETCH(QStringList, concept);
        QFETCH(QStringList, industry);
        QFETCH(QStringList, bothConcept);
        QFETCH(QStringList, bothIndustry);
        // The switch is read by each query and not at load, so it takes effect without loading the
        // table again.
        starMarketEnabled = openkc;
        StockSqlMng store;
        StockPtrList a, b, c, d;
        store.stocksOfConcept(a, QStringLiteral("金融"));
        store.stocksOfIndustry(b, QStringLiteral("银行"));
        // One call fills both lists, the concept's into c and the industry's into d. It leaves out
        // suspended stocks, which the two single queries keep.
        store.stocksOfConceptAndIndustry(c, d, QStringLiteral("金融"), QStringLiteral("银行"));
        QCOMPARE(codesOf(a), concept);
        QCOMPARE(codesOf(b), industry);
        QCOMPARE(codesOf(c), bothConcept);
        QCOMPARE(codesOf(d), bothIndustry);
    }

    void conceptMatchesSubstringsButThePairExactText()
    {
        starMarketEnabled = 0;
        StockSqlMng store;
        StockPtrList a, c, d;
        // The text is found in the middle of "金融改革", so this query searches parts of the text and
        // looks at nvt1arrs too.
        store.stocksOfConcept(a, QStringLiteral("改革")); // nvt1arrs of 600000
        QCOMPARE(codesOf(a), QStringList{"600000"});
        // Each text is only the first character of a stored value. A search for parts would find
        // stocks, but the pair compares whole values and finds none.
        store.stocksOfConceptAndIndustry(c, d, QStringLiteral("金"), QStringLiteral("银"));
        QVERIFY(c.empty() && d.empty());
    }

    void conceptInfoOf()
    {
        starMarketEnabled = 0;
        StockSqlMng store;
        // The null entry stands for old content. The call must clear the list before filling it,
        // or codesOf below would read through that pointer.
        StockPtrList concepts{nullptr}, industries;
        QString concept2, industry, description, concept3;
        // The spaces around the code are dropped before the lookup.
        QVERIFY(store.conceptInfoOf(concepts, industries, QStringLiteral(" 600000 "), &concept2,
                                    &industry, &description, &concept3));
        QCOMPARE(concept2, QStringLiteral("金融"));
        QCOMPARE(industry, QStringLiteral("银行"));
        QCOMPARE(description, QStringLiteral("上海的银行"));
        QCOMPARE(concept3, QStringLiteral("央企"));
        // Same result as the pair query: 600008 is missing because it is suspended, and 688001
        // because the STAR market is off.
        QCOMPARE(codesOf(concepts), (QStringList{"600000", "000001"}));
        QCOMPARE(codesOf(industries), (QStringList{"600000", "000001"}));

        // The record fills what the database row lacks; absent outputs are fine.
        stockMap.at(QStringLiteral("000001")).nvt3arrs = QStringLiteral(" 数字货币 ");
        // The three null outputs are skipped, so a caller can ask for a single text.
        QVERIFY(store.conceptInfoOf(concepts, industries, QStringLiteral("000001"), nullptr,
                                    nullptr, nullptr, &concept3));
        // The text comes from the record set above, with its outer spaces removed.
        QCOMPARE(concept3, QStringLiteral("数字货币"));

        // No concept of its own: no list of every stock without one.
        QVERIFY(store.conceptInfoOf(concepts, industries, QStringLiteral("002009")));
        // An empty concept would equal that of every other stock without one. The industry list is
        // still filled.
        QVERIFY(concepts.empty());
        QCOMPARE(codesOf(industries), (QStringList{"300750", "300011", "002009"}));

        QVERIFY(!store.conceptInfoOf(concepts, industries, QStringLiteral("   ")));
        QVERIFY(concepts.empty());
        // A failed call leaves both lists empty, so a caller never shows those of the stock asked
        // for before.
        QVERIFY(!store.conceptInfoOf(concepts, industries, QStringLiteral("999999")));
        QVERIFY(concepts.empty() && industries.empty());
    }

    void boardOrder_data()
    {
        QTest::addColumn<bool>("aOpened");
        QTest::addColumn<float>("aInc");
        QTest::addColumn<int>("aWhite");
        QTest::addColumn<bool>("aAtLimit");
        QTest::addColumn<bool>("bOpened");
        QTest::addColumn<float>("bInc");
        QTest::addColumn<int>("bWhite");
        QTest::addColumn<bool>("bAtLimit");
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // The keys are asked in turn: opened at the limit, inc, whitetype, at the limit now. Here
        // the first decides, although b's inc is far higher.
        QTest::newRow("opened at the limit wins over inc") << true << 1.f << 0 << false << false << 9.f << 0 << false << true << false;
        // b leads in whitetype and stands at the limit, but both come after inc and are not
        // reached.
        QTest::newRow("higher inc first") << false << 5.f << 0 << false << false << 3.f << 9 << true << true << false;
        QTest::newRow("same inc: higher whitetype") << false << 3.f << 1 << false << false << 3.f << 2 << false << false << true;
        QTest::newRow("same all but at limit") << false << 3.f << 1 << true << false << 3.f << 1 << false << true << false;
        // Equal stocks must give false both ways; std::sort requires that of its comparator.
        QTest::newRow("equal: neither") << false << 3.f << 1 << true << false << 3.f << 1 << true << false << false;
        // A plain comparison would treat a NaN as equal to every number and let whitetype decide,
        // which puts a first. Instead the NaN goes behind, even behind -5.
        QTest::newRow("nan never ahead of a number") << false << nan << 9 << true << false << -5.f << 0 << false << false << true;
        QTest::newRow("two nans fall to whitetype") << false << nan << 2 << false << false << nan << 1 << false << true << false;
    }
    void boardOrder()
    {
        QFETCH(bool, aOpened);
        QFETCH(float, aInc);
        QFETCH(int, aWhite);
        QFETCH(bool, aAtLimit);
        QFETCH(bool, bOpened);
        QFETCH(float, bInc);
        QFETCH(int, bWhite);
        QFETCH(bool, bAtLimit);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        Stock a, b;
        a.openedAtLimit = aOpened;
        a.inc = aInc;
        a.whitetype = aWhite;
        a.atLimitUp = aAtLimit;
        b.openedAtLimit = bOpened;
        b.inc = bInc;
        b.whitetype = bWhite;
        b.atLimitUp = bAtLimit;
        // Both directions are asked, because a comparator that answered true to both would have no
        // valid order.
        QCOMPARE(compareStocksForBoard(&a, &b), aFirst);
        QCOMPARE(compareStocksForBoard(&b, &a), bFirst);
    }

    void sortingWithNansStaysInRange()
    {
        // A comparator that is no strict weak order lets std::sort run past
        // the end; many not-a-number changes used to be such a case.
        std::vector<Stock> records(200);
        // Holds pointers into records, which has its full size from the start and never grows, so
        // they stay good.
        StockPtrList list;
        for (size_t i = 0; i < records.size(); ++i) {
            // Every third stock gets a NaN, 67 of the 200, and the rest share the values 0 to 16.
            // So the sort meets many ties as well as many NaNs.
            records[i].inc = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : float(i % 17);
            list.push_back(&records[i]);
        }
        std::sort(list.begin(), list.end(), compareStocksForBoard);
        const auto firstNan = std::find_if(list.begin(), list.end(),
                                           [](const Stock *s) { return std::isnan(s->inc); });
        // All NaNs must end up together at the back. A single one among the numbers would show
        // that the order is not consistent.
        QVERIFY(std::all_of(firstNan, list.end(), [](const Stock *s) { return std::isnan(s->inc); }));
        QVERIFY(std::is_sorted(list.begin(), firstNan, compareStocksForBoard));
    }
};
KELVANE_TEST(StockQueriesTest)

class StockHelpersTest : public QObject
{
    Q_OBJECT
private slots:
    void defaultIndexCodes_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::newRow("60001") << 60001 << "SH999999";
        // Two ids lead to the same index, so the eight ids give seven records, the number a load
        // creates.
        QTest::newRow("60002 also Shanghai") << 60002 << "SH999999";
        QTest::newRow("60003") << 60003 << "SH000688";
        QTest::newRow("60004") << 60004 << "SZ399001";
        QTest::newRow("60005") << 60005 << "SH399905";
        QTest::newRow("60006") << 60006 << "SH000852";
        QTest::newRow("60007") << 60007 << "SZ399006";
        QTest::newRow("60008") << 60008 << "SH399300";
        // The ids just outside the range, on either side, must give null and not the nearest
        // index.
        QTest::newRow("60000 is none") << 60000 << "";
        QTest::newRow("60009 is none") << 60009 << "";
        QTest::newRow("a stock id is none") << 1 << "";
    }
    void defaultIndexCodes()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        // The write lock is needed even for a lookup, because the call can add a record to
        // indexMap.
        QWriteLocker lock(&stockTableLock);
        indexMap.clear(); // a missing record is made on demand
        // The leading colons pick the tested function; without them the name would mean this test
        // slot.
        Stock *s = ::defaultIndexCodes(id);
        if (code.isEmpty()) {
            QVERIFY(!s);
            return;
        }
        QVERIFY(s);
        QCOMPARE(s->code, code);
        QVERIFY(!s->name.isEmpty());
        // The pointer leads to the record in the map, filed under its own code, so what a caller
        // writes there is seen by other readers.
        QCOMPARE(&indexMap.at(code), s);
        // A second call finds the record made by the first and does not replace it.
        QCOMPARE(::defaultIndexCodes(id), s);
    }

    void minuteBarEnd_data()
    {
        QTest::addColumn<QTime>("in");
        QTest::addColumn<QTime>("out");
        // The first bar takes in everything from the call auction on: any time from 9:15 up to
        // 9:30:59 belongs to the bar ending at 9:31.
        QTest::newRow("call auction start") << QTime(9, 15, 0) << QTime(9, 31);
        QTest::newRow("last second before the first bar ends") << QTime(9, 30, 59) << QTime(9, 31);
        // A bar is named after its end and does not include it, so 9:31:00 already counts for
        // 9:32.
        QTest::newRow("whole minute goes to the next") << QTime(9, 31, 0) << QTime(9, 32);
        QTest::newRow("10:00:00 ends at 10:01") << QTime(10, 0, 0) << QTime(10, 1);
        QTest::newRow("mid minute") << QTime(10, 0, 30) << QTime(10, 1);
        QTest::newRow("morning close cap") << QTime(11, 29, 59) << QTime(11, 30);
        // By the rule for whole minutes this would go to 11:31, outside the session. The last
        // moment of the morning is therefore kept in the 11:30 bar, and 15:00:00 is treated alike.
        QTest::newRow("11:30:00 stays") << QTime(11, 30, 0) << QTime(11, 30);
        // Outside the sessions no bar is looked for; only the seconds are cut off.
        QTest::newRow("lunch keeps its minute") << QTime(11, 45, 10) << QTime(11, 45);
        QTest::newRow("afternoon open") << QTime(13, 0, 0) << QTime(13, 1);
        QTest::newRow("afternoon close cap") << QTime(14, 59, 30) << QTime(15, 0);
        QTest::newRow("15:00:00 stays") << QTime(15, 0, 0) << QTime(15, 0);
        QTest::newRow("after the close") << QTime(15, 10, 20) << QTime(15, 10);
        QTest::newRow("before the auction") << QTime(9, 10, 42) << QTime(9, 10);
    }
    void minuteBarEnd()
    {
        QFETCH(QTime, in);
        QFETCH(QTime, out);
        const QDate day(2024, 3, 8);
        // Only the time of day is moved to the bar's end; the date stays the same.
        const QDateTime end = minuteBarEndTime(QDateTime(day, in));
        QCOMPARE(end, QDateTime(day, out));
    }

    void sortLimitupRows_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("order"); // codes with flag true
        // The flag asks for a column's own first direction, not for ascending order: code, inc and
        // boards start from the highest, the other columns of this mode from the lowest.
        QTest::newRow("code descending") << 0 << 0 << "C B A";
        QTest::newRow("name ascending") << 0 << 1 << "B C A";
        QTest::newRow("inc descending") << 0 << 2 << "A C B";
        QTest::newRow("boards descending") << 0 << 3 << "C A B";
        QTest::newRow("reason ascending") << 0 << 4 << "C A B";
        QTest::newRow("enter time ascending") << 0 << 5 << "B A C";
        // These times are text. With two digits for the hour, the order of the text is the order
        // of the clock.
        QTest::newRow("time ascending") << 0 << 6 << "B A C";
        QTest::newRow("bid amount ascending") << 0 << 7 << "A B C";
        QTest::newRow("amount ascending") << 0 << 8 << "C B A";
        // In mode 1 some columns sort by another field. The bids 1, 2, 3 give C B A, while inc
        // would have given A C B.
        QTest::newRow("ranking: inc column is bid amount descending") << 1 << 2 << "C B A";
        // The prices 5, 9, 7 give B C A; the board counts 2, 1, 3 would have given C A B.
        QTest::newRow("ranking: boards column is price descending") << 1 << 3 << "B C A";
        QTest::newRow("ranking: enter time column is label descending") << 1 << 5 << "A C B";
        QTest::newRow("ranking: name unchanged") << 1 << 1 << "B C A";
    }
    void sortLimitupRows()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(QString, order);
        auto make = [](const char *code, const char *name, float inc, int boards, const char *reason,
                       int enter, const char *time, float bid, float amount, float price,
                       const char *label) {
            LimitupRow r;
            r.code = QString::fromLatin1(code);
            r.name = QString::fromUtf8(name);
            r.inc = inc;
            r.boardCount = boards;
            r.resons = QString::fromUtf8(reason);
            r.enter_time = enter;
            r.time = QString::fromLatin1(time);
            r.amountbuy1 = bid;
            r.amount = amount;
            r.price = price;
            r.label = QString::fromUtf8(label);
            return r;
        };
        // In no field do two rows share a value, so each order is fully determined and does not
        // depend on how the sort treats ties.
        const std::vector<LimitupRow> rows{
            make("A", "c", 10.f, 2, "b", 200, "09:40", 1.f, 30.f, 5.f, "z"),
            make("B", "a", 5.f, 1, "c", 100, "09:31", 2.f, 20.f, 9.f, "x"),
            make("C", "b", 7.f, 3, "a", 300, "10:02", 3.f, 10.f, 7.f, "y"),
        };
        auto codes = [](const std::vector<LimitupRow> &v) {
            QStringList out;
            for (const LimitupRow &r : v)
                out << r.code;
            return out.join(QLatin1Char(' '));
        };
        // The sort reads this global to choose the field, so it has to be set before the call.
        limitupBoardMode = mode;
        std::vector<LimitupRow> sorted = rows;
        sortLimitupRowsByColumn(sorted, column, true);
        QCOMPARE(codes(sorted), order);
        // Sorts the vector that is already in order, so clearing the flag must really turn it
        // round.
        sortLimitupRowsByColumn(sorted, column, false);
        QStringList reversed = order.split(QLatin1Char(' '));
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(codes(sorted), reversed.join(QLatin1Char(' ')));
        // Back to the mode used by the plain rows, for whatever runs after this.
        limitupBoardMode = 0;
    }
    void sortLimitupRowsUnknownColumnKeepsRows()
    {
        std::vector<LimitupRow> rows(3);
        rows[0].code = QStringLiteral("B");
        rows[1].code = QStringLiteral("A");
        rows[2].code = QStringLiteral("C");
        // Columns run from 0 to 8. For 9 the rows must keep their places, B before A, since
        // sorting by some default field would show here.
        sortLimitupRowsByColumn(rows, 9, true);
        QCOMPARE(rows[0].code, QStringLiteral("B"));
        QCOMPARE(rows[1].code, QStringLiteral("A"));
    }
};
KELVANE_TEST(StockHelpersTest)

#include "tst_stocktable.moc"
