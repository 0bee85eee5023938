/*
 * Checks how stock records held in memory are written back to the stockinfo table, and what is
 * left in both places when a save is refused or fails. A typical test edits a loaded record under
 * the table lock, or fills one of the global lists daySnapshotStocks and apiLimitupRows, then
 * calls one save method of StockSqlMng. It reads the row directly with SQL, and in several tests
 * loads the table again to see that the load understands what the save wrote. A fresh database
 * must be open and loaded before the records are used, since the helpers look codes up in the
 * loaded table.
 */
#include "testmain.h"

#include "clock.h"
#include "debugcapture.h"
#include "failingcommit.h"
#include "limituprow.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QWriteLocker>
#include <QTest>
#include <QTimeZone>
#include <QScopeGuard>

namespace {

// One stockinfo value of the row with that id; an invalid value when absent.
QVariant cell(const char *column, int id)
{
    // The column name is put into the text because a placeholder can stand only for a value; the
    // id is bound. A null cell, a missing row and a failed query all convert to 0 or an empty
    // string, so a comparison with 0 does not by itself prove that the row is there.
    QSqlQuery q(stockDb);
    q.prepare(QStringLiteral("SELECT %1 FROM stockinfo WHERE id = ?").arg(QLatin1String(column)));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

// The bigkline flags and the bit each one is stored in.
struct FlagBit
{
    // A pointer to member lets one loop walk the flags: s.*kFlagBits[i].flag is the flag of record
    // s that entry i names, for reading or setting.
    bool Stock::*flag;
    int bit;
};
// The position in this array is the "flag" index of the bigkline test, whose loops count to 7. An
// entry added here needs those loops, the "all" index 7 and its expected word changed with it.
const FlagBit kFlagBits[] = {
    {&Stock::bigklineBit1, 1}, {&Stock::bigklineBit5, 5}, {&Stock::bigklineBit6, 6},
    {&Stock::bigklineBit7, 7}, {&Stock::bigklineBit8, 8}, {&Stock::bigklineBit9, 9},
    {&Stock::bigklineBit10, 10},
};

// Returns a copy made under the read lock, so a test can keep it and compare it after a later load
// has changed the table's record. Changing the copy does not change the table; editLoaded() does
// that. The code must be in the table, as at() adds no entry for a missing one.
Stock loaded(const char *code)
{
    QReadLocker lock(&stockTableLock);
    return stockMap.at(QLatin1String(code));
}

// Runs f on the table's own record with the write lock held. f has to take its Stock by reference,
// or it edits a copy, and it should not call loaded() or editLoaded(), which would ask for the
// same lock again.
template <typename F>
void editLoaded(const char *code, F f)
{
    QWriteLocker lock(&stockTableLock);
    f(stockMap.at(QLatin1String(code)));
}

// Five of the six arguments are texts of the same type, so the compiler cannot notice two that are
// swapped: the order is code, three reasons, label, description. The texts go through fromUtf8
// because they are Chinese; the code is plain ASCII digits.
LimitupRow limitupRow(const char *code, const char *resons, const char *reason2,
                      const char *reason3, const char *label, const char *description)
{
    LimitupRow r;
    r.code = QLatin1String(code);
    r.resons = QString::fromUtf8(resons);
    r.reason2 = QString::fromUtf8(reason2);
    r.reason3 = QString::fromUtf8(reason3);
    r.label = QString::fromUtf8(label);
    r.description = QString::fromUtf8(description);
    return r;
}

} // namespace

// The tests name a stock by its code in memory and by its row id in the file: 600000 is row 1 and
// 000001 is row 2. Both have to be kept in step when a check is added.
class StockWriteBackTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each of its data rows, so no
    // row sees what an earlier one stored. The load comes after the opening because it fills the
    // table from the database just opened.
    void init()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();
    }
    // These lists are global and a load is not relied on to empty them, so they are cleared here.
    // Qt Test also calls this after a test that failed halfway, which a clear at the end of the
    // test body would miss.
    void cleanup()
    {
        daySnapshotStocks.clear();
        apiLimitupRows.clear();
    }

    // Each single-flag row expects one bit in the word: index 1 is bit 5, so the word is 1 << 5 =
    // 32.
    void bigklineIsTheInverseOfTheLoad_data()
    {
        QTest::addColumn<int>("flag"); // index into kFlagBits, -1 none, 7 all
        QTest::addColumn<int>("word");
        QTest::newRow("none") << -1 << 0;
        for (int i = 0; i < 7; ++i)
            QTest::newRow(qPrintable(QStringLiteral("bit %1").arg(kFlagBits[i].bit)))
                << i << (1 << kFlagBits[i].bit);
        // All seven bits together: 2 + 32 + 64 + 128 + 256 + 512 + 1024 = 2018, which is 0x7e2.
        // Bits 0 and 2 to 4 stay clear.
        QTest::newRow("all") << 7 << 0x7e2;
    }
    void bigklineIsTheInverseOfTheLoad()
    {
        QFETCH(int, flag);
        QFETCH(int, word);
        Stock s = loaded("000001");
        // Sets or clears every listed flag, so nothing the record was loaded with remains. With
        // flag 2 only bigklineBit6 is set; -1 matches no index and clears all, 7 sets all.
        for (int i = 0; i < 7; ++i)
            s.*kFlagBits[i].flag = flag == 7 || flag == i;
        daySnapshotStocks = {s};
        QVERIFY(StockSqlMng().saveRealtime());
        // The stored word is checked apart from the round trip: if the save and the load both
        // mixed up the same two bits, the flags would still come back equal.
        QCOMPARE(cell("bigkline", 2).toInt(), word);
        StockSqlMng().loadStocks();
        const Stock back = loaded("000001");
        for (const FlagBit &fb : kFlagBits)
            QCOMPARE(back.*fb.flag, s.*fb.flag);
    }

    void loadedRecordsGoBackUnchanged()
    {
        // Row 1 carries bits 1, 5 and 10; written back as loaded it keeps them.
        daySnapshotStocks = {loaded("600000"), loaded("000001")};
        QVERIFY(StockSqlMng().saveRealtime());
        // 2 + 32 + 1024 = 1058. The row beside it holds 0, so a word written to the wrong row
        // would show.
        QCOMPARE(cell("bigkline", 1).toInt(), (1 << 1) | (1 << 5) | (1 << 10));
        QCOMPARE(cell("bigkline", 2).toInt(), 0);
        QCOMPARE(cell("whitetype", 1).toInt(), 2);
        QCOMPARE(cell("inc", 1).toFloat(), 9.95f);
    }

    // Storing no record would pass for the day stored (the data date moves
    // on it): an empty snapshot is refused and no row changes.
    void emptySnapshotIsNoDay()
    {
        daySnapshotStocks.clear();
        const QVariant before = cell("price", 1);
        QVERIFY(!StockSqlMng().saveRealtime());
        QCOMPARE(cell("price", 1), before);
        // A refusal must not leave a transaction begun, or the next save on this connection would
        // start inside it.
        QVERIFY(noTransactionLeftOpen());
    }

    // Builds a record from nothing instead of editing a loaded one, so the values found afterwards
    // can only come from the save. The fractions are all multiples of an eighth, which a float
    // holds exactly, so nothing is lost on the way through the database.
    void saveRealtimeWritesTheSnapshotColumns()
    {
        Stock s;
        s.id = 2;
        s.code = QStringLiteral("000001");
        // Differs from the stored name on purpose: after the reload the name is still the row's
        // own, which shows that this save leaves the name column alone.
        s.name = QStringLiteral("改名不写");
        s.enter_time = 123456;
        s.price = 2.5f;
        s.preclose = 2.25f;
        s.high = 2.75f;
        s.prehigh = 3.0f;
        s.low = 2.0f;
        s.prelow = 1.75f;
        s.ma5 = 2.125f;
        s.ma14 = 2.375f;
        s.whitepos = 1.5f;
        s.yellowpos = 1.25f;
        s.m15yellowpos = 0.5f;
        s.m60yellowpos = 0.75f;
        s.whitetype = 3;
        s.amountbuy1 = 4500.5f;
        s.high40days = 3.5f;
        s.num = 7;
        s.digit = 8;
        s.inc = 6.25f;
        s.openinc = 1.5f;
        s.amplitude = 4.75f;
        s.inc5 = 12.5f;
        s.onwhite10 = true;
        s.stop = true;
        s.stopwave = 11;
        s.threewave = 12;
        s.klinetype = 13;
        s.m5maxvol = 14000;
        daySnapshotStocks = {s};
        DebugCapture log;
        QVERIFY(StockSqlMng().saveRealtime());
        QVERIFY(log.contains(QStringLiteral("Transaction committed successfully")));
        QVERIFY(!log.contains(QStringLiteral("Error updating record")));
        QCOMPARE(cell("lastinc", 2).toFloat(), 6.25f); // from inc, like inc

        StockSqlMng().loadStocks();
        const Stock b = loaded("000001");
        QCOMPARE(b.name, QStringLiteral("平安银行"));
        QCOMPARE(b.enter_time, 123456);
        QCOMPARE(b.price, 2.5f);
        QCOMPARE(b.preclose, 2.25f);
        QCOMPARE(b.high, 2.75f);
        QCOMPARE(b.prehigh, 3.0f);
        QCOMPARE(b.low, 2.0f);
        QCOMPARE(b.prelow, 1.75f);
        QCOMPARE(b.ma5, 2.125f);
        QCOMPARE(b.ma14, 2.375f);
        QCOMPARE(b.whitepos, 1.5f);
        QCOMPARE(b.yellowpos, 1.25f);
        QCOMPARE(b.m15yellowpos, 0.5f);
        QCOMPARE(b.m60yellowpos, 0.75f);
        QCOMPARE(b.whitetype, 3);
        QCOMPARE(b.amountbuy1, 4500.5f);
        QCOMPARE(b.high40days, 3.5f);
        QCOMPARE(b.num, 7);
        QCOMPARE(b.digit, 8);
        QCOMPARE(b.inc, 6.25f);
        QCOMPARE(b.lastinc, 6.25f);
        QCOMPARE(b.openinc, 1.5f);
        QCOMPARE(b.amplitude, 4.75f);
        QCOMPARE(b.inc5, 12.5f);
        QVERIFY(b.onwhite10);
        QVERIFY(b.stop);
        QCOMPARE(b.stopwave, 11);
        QCOMPARE(b.threewave, 12);
        QCOMPARE(b.klinetype, 13);
        QCOMPARE(b.m5maxvol, 14000);
        QCOMPARE(loaded("600000").price, 10.0f); // not in the snapshot
    }

    // The quote's figures with their day, never over the stored day's close
    // and low: those are judged with that day's lines and counts after a
    // restart. This row used to read the quote's price back from "price"
    // and its low from "low".
    void savePricesWritesTheRunningQuote()
    {
        // Each candidate source has its own value, so the row tells which field was used: price
        // 9.0 against currentPrice 2.5, and low 1.0 against dayLow 2.25.
        editLoaded("000001", [](Stock &s) {
            s.price = 9.0f; // the stored close: not written
            s.currentPrice = 2.5f;
            s.dayLow = 2.25f;
            s.low = 1.0f;
            s.preclose = 2.375f;
            s.enter_time = 4321;
            s.amountbuy1 = 5.5f;
            s.inc = 6.25f;
            s.openinc = 1.25f;
            s.quoteDay = QDate(2024, 3, 15);
        });
        QVERIFY(StockSqlMng().savePrices());
        QCOMPARE(cell("quoteprice", 2).toFloat(), 2.5f);
        QCOMPARE(cell("quoteday", 2).toString(), QStringLiteral("2024-03-15"));
        // Still the fixture's close and low: neither 9.0 nor 2.5 went into price, and neither 1.0
        // nor 2.25 into low.
        QCOMPARE(cell("price", 2).toFloat(), 2.35f);
        QCOMPARE(cell("low", 2).toFloat(), 0.f);
        QCOMPARE(cell("preclose", 2).toFloat(), 2.375f);
        QCOMPARE(cell("enter_time", 2).toInt(), 4321);
        QCOMPARE(cell("amountbuy1", 2).toFloat(), 5.5f);
        QCOMPARE(cell("inc", 2).toFloat(), 6.25f);
        QCOMPARE(cell("openinc", 2).toFloat(), 1.25f);
        // A stock no source quoted keeps the snapshot's: no day of its own.
        QCOMPARE(cell("quoteprice", 1).toFloat(), 10.0f);
        QVERIFY(cell("quoteday", 1).isNull());

        // Loaded again, the quote is the running price with its day, the
        // close the stored day's.
        StockSqlMng().loadStocks();
        const Stock b = loaded("000001");
        QCOMPARE(b.price, 2.35f);
        QCOMPARE(b.currentPrice, 2.5f);
        QCOMPARE(b.quoteDay, QDate(2024, 3, 15));
        // The day snapshot is the stored day's own again: no quote of its own.
        daySnapshotStocks.push_back(loaded("000001"));
        // The record saved here was loaded with a running price of 2.5 and a valid quoteDay, yet
        // both quote columns end up null. The save clears them itself and does not copy what the
        // record holds.
        QVERIFY(StockSqlMng().saveRealtime());
        QVERIFY(cell("quoteprice", 2).isNull() && cell("quoteday", 2).isNull());
        StockSqlMng().loadStocks();
        // With no stored quote the load falls back to the close, so both prices are 2.35 here.
        QCOMPARE(loaded("000001").currentPrice, loaded("000001").price);
        QVERIFY(!loaded("000001").quoteDay.isValid());
    }

    // A stock no quote reached (or one whose quote carried no prices) keeps
    // its stored quote and previous close rather than storing 0 for them;
    // the stored close and low are never the quote's.
    void savePricesKeepsWhatNoQuoteGave_data()
    {
        QTest::addColumn<float>("current");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<float>("storedQuote");
        QTest::addColumn<float>("storedPreclose");
        QTest::newRow("no quote reached it") << 10.f << 9.09f << 10.f << 9.09f;
        // Zero in memory means that no price was given: 10 and 9.09 stay in the row although the
        // record holds 0 for both.
        QTest::newRow("a quote of no prices") << 0.f << 0.f << 10.f << 9.09f;
        QTest::newRow("quoted") << 2.45f << 2.40f << 2.45f << 2.40f;
    }
    void savePricesKeepsWhatNoQuoteGave()
    {
        QFETCH(float, current);
        QFETCH(float, preclose);
        QFETCH(float, storedQuote);
        QFETCH(float, storedPreclose);
        // The update below names quoteprice, and SQL refuses a column the table does not have, so
        // the quote columns are made sure of first.
        QVERIFY(StockSqlMng::addQuoteColumns(stockDb));
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(),
                                     QStringLiteral("update stockinfo set low = 9.5, quoteprice = 10 where id = 1")));
        // The row was changed behind the table's back. Loading again makes memory and file start
        // from the same values before the record is edited.
        StockSqlMng().loadStocks();
        editLoaded("600000", [&](Stock &s) {
            s.dayLow = 2.31f;
            s.currentPrice = current;
            s.preclose = preclose;
        });
        QVERIFY(StockSqlMng().savePrices());
        // In all three cases the record's dayLow is 2.31, so 9.5 here shows that the day's low did
        // not replace the stored one.
        QCOMPARE(cell("low", 1).toFloat(), 9.5f);
        QCOMPARE(cell("price", 1).toFloat(), 10.f);
        QCOMPARE(cell("quoteprice", 1).toFloat(), storedQuote);
        QCOMPARE(cell("preclose", 1).toFloat(), storedPreclose);
    }

    // In the session the day's change and amounts are stored; before the
    // day's opening the table holds the day started again from the close
    // (no change, no amount) and the row keeps the stored day's.
    void saveStockInfoWritesTextsAndQuotes_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("quotes");
        // Naming the time zone keeps the cases the same on a machine set to another one. In June
        // 2024 the 4th is a Tuesday and the 8th a Saturday.
        const auto shanghai = [](int day, int h, int m) {
            return QDateTime(QDate(2024, 6, day), QTime(h, m), QTimeZone("Asia/Shanghai"));
        };
        QTest::newRow("Tuesday 14:00") << shanghai(4, 14, 0) << true;
        QTest::newRow("Tuesday 15:30, after the close") << shanghai(4, 15, 30) << true;
        QTest::newRow("Tuesday 08:50, before the opening") << shanghai(4, 8, 50) << false;
        // The hour alone would fall within a session; it is the weekday that keeps the quote from
        // being stored.
        QTest::newRow("Saturday 10:00") << shanghai(8, 10, 0) << false;
    }
    void saveStockInfoWritesTextsAndQuotes()
    {
        QFETCH(QDateTime, at);
        QFETCH(bool, quotes);
        Clock::pin(at);
        // A failed check returns from the middle of the test. The guard lifts the pinned time on
        // that path too, so later tests do not run at this one's hour.
        const auto unpin = qScopeGuard([] { Clock::pin(QDateTime()); });
        const float storedInc = cell("inc", 1).toFloat();
        const float storedOpenInc = cell("openinc", 1).toFloat();
        const float storedAmount = cell("amountbuy1", 1).toFloat();
        // The quote columns may hold nothing yet. An empty value converts to 0 and to an empty
        // string both before and after the save, so the comparison holds for it as well.
        const QVariant storedQuote = cell("quoteprice", 1);
        const QVariant storedQuoteDay = cell("quoteday", 1);
        editLoaded("600000", [](Stock &s) {
            s.name = QStringLiteral("浦发新名");
            s.pinying = QStringLiteral("PFXM");
            s.circulation_value = 123;
            s.nvt1arrs = QStringLiteral("一");
            s.nvt2arrs = QStringLiteral("二");
            s.nvt3arrs = QStringLiteral("三");
            s.description = QStringLiteral("说明");
            s.amountbuy1 = 7.5f;
            s.inc = -2.5f;
            s.openinc = 0.5f;
            // The quote whole: its change with its price and day.
            s.currentPrice = 9.75f;
            s.quoteDay = QDate(2024, 3, 15);
        });
        QVERIFY(StockSqlMng().saveStockInfo());
        // Before the opening the stored quote stays whole, with its day.
        QCOMPARE(cell("quoteprice", 1).toFloat(), quotes ? 9.75f : storedQuote.toFloat());
        QCOMPARE(cell("quoteday", 1).toString(), quotes ? QStringLiteral("2024-03-15") : storedQuoteDay.toString());
        QCOMPARE(cell("price", 1).toFloat(), 10.f);
        QCOMPARE(cell("name", 1).toString(), QStringLiteral("浦发新名"));
        QCOMPARE(cell("pinying", 1).toString(), QStringLiteral("PFXM"));
        QCOMPARE(cell("circulation_value", 1).toInt(), 123);
        QCOMPARE(cell("nvt1arrs", 1).toString(), QStringLiteral("一"));
        QCOMPARE(cell("nvt2arrs", 1).toString(), QStringLiteral("二"));
        QCOMPARE(cell("nvt3arrs", 1).toString(), QStringLiteral("三"));
        QCOMPARE(cell("description", 1).toString(), QStringLiteral("说明"));
        QCOMPARE(cell("amountbuy1", 1).toFloat(), quotes ? 7.5f : storedAmount);
        // At 14:00 the row takes -2.5 from the record; at 08:50 it keeps the figure read before
        // the save, while the name and the other texts are written in both cases.
        QCOMPARE(cell("inc", 1).toFloat(), quotes ? -2.5f : storedInc);
        QCOMPARE(cell("openinc", 1).toFloat(), quotes ? 0.5f : storedOpenInc);
        QCOMPARE(cell("name", 2).toString(), QStringLiteral("平安银行"));
    }

    // The reasons go to nvt1arrs, nvt2arrs and nvt3arrs in that order. For 600000 the first two
    // are empty and the label takes their place; for 000001 they are filled and its label is
    // ignored. The loaded record and the row both receive the result.
    void conceptsFromTheLimitupList()
    {
        apiLimitupRows = {
            limitupRow("600000", "", "", "三", "标签", "描述"),
            limitupRow("600000", "后来的", "后来的", "", "", ""), // only the first row counts
            limitupRow("000001", "一", "二", "三b", "不用", "d2"),
        };
        QVERIFY(StockSqlMng().saveConceptArrays(true));
        const Stock pufa = loaded("600000");
        QCOMPARE(pufa.nvt1arrs, QStringLiteral("标签"));
        QCOMPARE(pufa.nvt2arrs, QStringLiteral("标签"));
        QCOMPARE(pufa.nvt3arrs, QStringLiteral("三"));
        QCOMPARE(pufa.description, QStringLiteral("描述"));
        QCOMPARE(cell("nvt1arrs", 1).toString(), QStringLiteral("标签"));
        QCOMPARE(cell("nvt2arrs", 1).toString(), QStringLiteral("标签"));
        QCOMPARE(cell("nvt3arrs", 1).toString(), QStringLiteral("三"));
        QCOMPARE(cell("description", 1).toString(), QStringLiteral("描述"));
        QCOMPARE(cell("nvt1arrs", 2).toString(), QStringLiteral("一"));
        QCOMPARE(cell("nvt2arrs", 2).toString(), QStringLiteral("二"));
        QCOMPARE(cell("nvt3arrs", 2).toString(), QStringLiteral("三b"));
        QCOMPARE(cell("nvt2arrs", 3).toString(), QStringLiteral("锂电池")); // not in the list
    }

    void conceptsFromTheRecords()
    {
        // The list holds different texts for the same stock, so a save that read it in spite of
        // the false argument would be caught.
        apiLimitupRows = {limitupRow("000001", "不用", "不用", "不用", "", "")};
        editLoaded("000001", [](Stock &s) { s.nvt2arrs = QStringLiteral("文件里的"); });
        QVERIFY(StockSqlMng().saveConceptArrays(false));
        QCOMPARE(cell("nvt2arrs", 2).toString(), QStringLiteral("文件里的"));
        QCOMPARE(cell("nvt1arrs", 2).toString(), QString());
    }

    // After a load that failed the table is older than the file: its texts
    // are written over nothing, from either source.
    void conceptsOfATableNotWholeAreNotWritten_data()
    {
        QTest::addColumn<bool>("fromLimitups");
        QTest::newRow("from the limit-up list") << true;
        QTest::newRow("from the records (a reasons file)") << false;
    }
    void conceptsOfATableNotWholeAreNotWritten()
    {
        QFETCH(bool, fromLimitups);
        apiLimitupRows = {limitupRow("000001", "一", "二", "三", "", "")};
        editLoaded("000001", [](Stock &s) { s.nvt2arrs = QStringLiteral("旧表里的"); });
        markStockTableLoadFailed();
        DebugCapture log;
        QVERIFY(!StockSqlMng().saveConceptArrays(fromLimitups));
        QVERIFY(log.contains(QStringLiteral("the stock table did not load whole")));
        QCOMPARE(cell("nvt2arrs", 2).toString(), QStringLiteral("金融"));
        // The refusal comes before the records are touched: with the list as source, this text
        // would otherwise have become the list's second reason.
        QCOMPARE(loaded("000001").nvt2arrs, QStringLiteral("旧表里的"));
    }

    // A commit that fails undoes the rows but not the records: the file is back at the old concept
    // while memory keeps the new one. The commit failure stays in force, so savePrices() meets it
    // too and must also close its transaction.
    void failedCommitRollsBackAndKeepsTheRecords()
    {
        apiLimitupRows = {limitupRow("000001", "一", "二", "三", "", "")};
        QVERIFY(failCommitsAfter(QStringLiteral("UPDATE"), QStringLiteral("stockinfo")));
        DebugCapture log;
        QVERIFY(!StockSqlMng().saveConceptArrays(true));
        QVERIFY(log.contains(QStringLiteral("Transaction failed:")));
        QVERIFY(noTransactionLeftOpen());
        QCOMPARE(cell("nvt2arrs", 2).toString(), QStringLiteral("金融"));
        QCOMPARE(loaded("000001").nvt2arrs, QStringLiteral("二"));
        QVERIFY(!StockSqlMng().savePrices());
        QVERIFY(noTransactionLeftOpen());
    }

    void pinyinProgressFigures()
    {
        QJsonArray data;
        auto entry = [](const char *code, const char *py, const char *name) {
            return QJsonObject{{"code", QString::fromUtf8(code)}, {"py", QString::fromUtf8(py)},
                               {"name", QString::fromUtf8(name)}};
        };
        // Mixes usable entries with ones that have no code, no letters, no object at all or no
        // matching row. The first code has blanks around it and still has to reach row 1.
        data << entry(" 600000 ", "PFXM", "浦发新名") << entry("000001", "PAYH", "")
             << entry("300750", "NDSD", "宁德时代") << entry("688001", "KCJR", "科创金融")
             << entry("600005", "STGT", "ST钢铁") << entry("000006", "STHR", "*ST海润")
             << entry("600007", "X", "-") << entry("600008", "TPYH", "停牌银行")
             << entry("", "KONG", "空代码") << entry("002009", "", "空拼音")
             << QJsonValue(42) << entry("999999", "ZZ", "没有这行");
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::pinyinDataSaved);
        store.savePinyinData(data, 10, 100, 5);
        QCOMPARE(saved.count(), 1);
        // Eight of the twelve entries are counted, and with the 10 passed in as already done that
        // makes 18. The last figure stops at 0 when more are stored than the 5 passed in.
        QCOMPARE(saved.at(0), (QList<QVariant>{18, 100, 0}));
        QCOMPARE(cell("pinying", 1).toString(), QStringLiteral("PFXM"));
        QCOMPARE(cell("name", 1).toString(), QStringLiteral("浦发新名"));
        QCOMPARE(cell("pinying", 2).toString(), QStringLiteral("PAYH"));
        QCOMPARE(cell("name", 2).toString(), QStringLiteral("平安银行")); // empty name: kept
        QCOMPARE(cell("name", 9).toString(), QStringLiteral("跌停股份"));
        QCOMPARE(cell("pinying", 9).toString(), QString());

        store.savePinyinData(QJsonArray{entry("300011", "CYDC", "")}, 0, 5, 3);
        // The figures come from the arguments of this call and not from the one before: 0 + 1 = 1
        // done, and 3 - 1 = 2 left.
        QCOMPARE(saved.at(1), (QList<QVariant>{1, 5, 2}));
    }

    // Once stored, the loaded records take the short letters and names, an
    // ST name with an ST stock's limits (10.50 / 9.50 from 10.00); a blank
    // name keeps the record's own, as the row does. A run the store refuses
    // renames none (control for what the table held).
    void pinyinRenamesTheRecordsOnceStored_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("stored") << false;
        QTest::newRow("refused") << true;
    }
    void pinyinRenamesTheRecordsOnceStored()
    {
        QFETCH(bool, refused);
        // The second code has a market prefix and must still find 000001; its name is two blanks,
        // which counts as no name.
        const QJsonArray data{QJsonObject{{"code", "600000"}, {"py", "STPF"}, {"name", "ST浦发"}},
                              QJsonObject{{"code", "SZ000001"}, {"py", "PA"}, {"name", "  "}}};
        if (refused)
            QVERIFY(failCommitsAfter(QStringLiteral("UPDATE"), QStringLiteral("stockinfo")));
        StockSqlMng().savePinyinData(data, 0, 2, 2);
        const Stock pufa = loaded("600000");
        const Stock pingan = loaded("000001");
        QCOMPARE(pufa.name, refused ? QStringLiteral("浦发银行") : QStringLiteral("ST浦发"));
        QCOMPARE(pufa.pinying, refused ? QStringLiteral("PFYH") : QStringLiteral("STPF"));
        // An ordinary stock moves 10 percent, giving 11.00 and 9.00 from 10.00, an ST stock 5
        // percent. The limits therefore have to be worked out again when the name changes.
        QCOMPARE(pufa.limitUpPrice, refused ? 11.0f : 10.5f);
        QCOMPARE(pufa.limitDownPrice, refused ? 9.0f : 9.5f);
        QCOMPARE(pingan.name, QStringLiteral("平安银行"));
        QCOMPARE(pingan.pinying, refused ? QString() : QStringLiteral("PA"));
        // Holds in both cases: file and memory agree on the name whether the run was stored or
        // refused.
        QCOMPARE(cell("name", 1).toString(), pufa.name);
    }

    // Nothing stored is answered once, as a failure: it was answered with
    // the counts as given, which the refresh showed as names updated.
    void pinyinAnswersOnceWhenNothingIsStored()
    {
        const QJsonArray data{QJsonObject{{"code", "600000"}, {"py", "PFXM"}}};
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::pinyinDataSaved);
        QSignalSpy failed(&store, &StockSqlMng::pinyinDataSaveFailed);
        QVERIFY(failCommitsAfter(QStringLiteral("UPDATE"), QStringLiteral("stockinfo")));
        store.savePinyinData(data, 10, 100, 5);
        QCOMPARE(failed.count(), 1);
        QVERIFY(saved.isEmpty());
        QVERIFY(noTransactionLeftOpen());
        QCOMPARE(cell("pinying", 1).toString(), QStringLiteral("PFYH"));

        QSqlQuery q(stockDb);
        // A second kind of failure: with the table gone the update itself cannot run. It must add
        // exactly one more failure signal and still none of success.
        QVERIFY(q.exec(QStringLiteral("DROP TABLE stockinfo")));
        store.savePinyinData(data, 1, 2, 3);
        QCOMPARE(failed.count(), 2);
        QVERIFY(saved.isEmpty());
    }

    void fightSettings()
    {
        StockSqlMng store;
        QVERIFY(store.saveFightSettings(1500, 10.5f, QStringLiteral("急拉"), 1));
        QCOMPARE(cell("openvol", 1).toInt(), 1500);
        QCOMPARE(cell("alertprice", 1).toFloat(), 10.5f);
        QCOMPARE(cell("fightmode", 1).toString(), QStringLiteral("急拉"));
        // An UPDATE that matches no row is not an SQL error, so success of the statement is not
        // enough: the save answers false for an id without a row.
        QVERIFY(!store.saveFightSettings(1500, 10.5f, QStringLiteral("急拉"), 99));

        QVERIFY(store.resetOpenVolAlert());
        QCOMPARE(cell("openvol", 1).toInt(), 0);
        QCOMPARE(cell("alertprice", 1).toFloat(), 0.0f);
        QCOMPARE(cell("fightmode", 1).toString(), QStringLiteral("急拉"));
        // Every row counts as changed, even when all were 0 already.
        QVERIFY(store.resetOpenVolAlert());
    }

    void resetOnAnEmptyOrMissingTable()
    {
        // Replaces the filled database from init() with one whose table has no rows. The reset
        // then changes nothing and answers false, unlike a reset of rows that are already 0.
        QVERIFY(!openFreshStockDb(false).isEmpty());
        StockSqlMng store;
        QVERIFY(!store.resetOpenVolAlert());
        QSqlQuery q(stockDb);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE stockinfo")));
        DebugCapture log;
        QVERIFY(!store.resetOpenVolAlert());
        QVERIFY(!store.saveFightSettings(1, 1, QString(), 1));
        QVERIFY(log.contains(QStringLiteral("Error executing query:")));
    }
};
KELVANE_TEST(StockWriteBackTest)

#include "tst_stockwriteback.moc"
