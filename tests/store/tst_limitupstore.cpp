/*
 * Checks how StockSqlMng stores limit-up days in an SQLite table and reads them back as lists,
 * searches, summaries and neighbouring days. Rows get in by two routes: insertLimitups takes them
 * from apiLimitupRows with the day from limitupDaySummary, while store() writes a row directly to
 * set up cases that the first route would not give. Results mostly come back through globals:
 * hisLimitupRows for searches, limitupRows for the streak list and limitupDaySummary for the
 * grouped day. init() opens a fresh database before each test, but most of these globals live on
 * between tests, so a test sets the ones it depends on.
 */
#include "testmain.h"

#include "databaselock.h"
#include "debugcapture.h"
#include "globals.h"
#include "limituprow.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QWriteLocker>
#include <QTest>

#include <memory>

namespace {

// Three calendar days in a row over the end of a leap February. As ISO text they sort in date
// order, which the newest-day and neighbour checks rely on.
const QString kDay1 = QStringLiteral("2024-02-28");
const QString kDay2 = QStringLiteral("2024-02-29");
const QString kDay3 = QStringLiteral("2024-03-01");

// Seconds since the epoch for a local wall-clock time, so a row stored with at(day, 9, 31) is
// expected to read back as "09:31" in the machine's own zone.
qint64 at(const QString &day, int hour, int minute)
{
    return QDateTime(QDate::fromString(day, Qt::ISODate), QTime(hour, minute)).toSecsSinceEpoch();
}

// The columns of a limitups row that tests vary; store() fills price and description with fixed
// values.
struct Stored
{
    QString code;  // with suffix
    QString name;
    QString day;
    // 0 stands for a row without a limit-up time; the reader then falls back on the stored day.
    qint64 enterTime = 0;
    QString boards;
    QString resons;
    QString content;
    // A fraction, as the table keeps it: 0.1 reads back as 10 percent.
    double inc = 0.1;
    // The unit as stored; the reader divides by 10000 and truncates, so 99999 reads back as 9.
    int circulation = 0;
};

// Writes a row straight into limitups; its id.
int store(const Stored &r)
{
    QSqlQuery q(stockDb);
    q.prepare(QStringLiteral("insert into limitups (code,name,limitupdate,enter_time,circulation_value,"
                             "price,inc,boards,resons,description,content) values (?,?,?,?,?,?,?,?,?,?,?)"));
    // The placeholders are positional, so these values must stay in the order of the column list
    // above. Price 12.5 and description "desc" are the same for each row, and tests compare
    // against them.
    for (const QVariant &v : {QVariant(r.code), QVariant(r.name), QVariant(r.day), QVariant(r.enterTime),
                              QVariant(r.circulation), QVariant(12.5), QVariant(r.inc),
                              QVariant(r.boards), QVariant(r.resons), QVariant(QStringLiteral("desc")),
                              QVariant(r.content)})
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        // Never a row id, so callers can test the result with "> 0".
        return -1;
    }
    return q.lastInsertId().toInt();
}

int rowsOf(const QString &day)
{
    QSqlQuery q(stockDb);
    q.prepare(QStringLiteral("select count(*) from limitups where limitupdate = ?"));
    q.addBindValue(day);
    // -1 for a count that could not be read, so a failed query does not pass as a day with 0 rows.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// A row as the fetch delivers it, before storing: the symbol has its exchange suffix, code is the
// first six characters ("600000.SS" gives "600000"), and inc is in percent where the table holds a
// fraction. The limit-up time is on kDay3, so use it with that summary date.
LimitupRow apiRow(const QString &symbol, const QString &name, const QString &boards, float inc = 10.0f)
{
    LimitupRow r;
    r.symbol = symbol;
    r.code = symbol.left(6);
    r.name = name;
    r.boards = boards;
    r.inc = inc;
    r.price = 8.8f;
    r.enter_time = qint32(at(kDay3, 9, 31));
    r.circulation_value = 123456;
    r.resons = QStringLiteral("机器人");
    r.description = QStringLiteral("描述");
    return r;
}

// insertLimitups takes the day to store from this summary. It is reset first so that totals and
// hot reasons of an earlier test do not remain, and changed under the mutex that guards it.
void setSummaryDate(const QString &day)
{
    QMutexLocker lock(&todayLimitupMutex);
    limitupDaySummary = LimitupDaySummary();
    limitupDaySummary.date = day;
}

// Keeps the order of the rows, so a comparison checks sorting as well as membership.
QStringList namesOf(const std::vector<LimitupRow> &rows)
{
    QStringList names;
    for (const LimitupRow &r : rows)
        names << r.name;
    return names;
}

} // namespace

// Each test works on its own database file, so row ids start again at 1 and no stored day carries
// over.
class LimitupStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        // getnewamount depends on this date, so a value left by another test must not reach the
        // next one.
        currentDataDate.clear();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    // The number before 天 is the days and the one after it the boards. "5天3板" gives 5 and 3;
    // without a number in front of 天, or without 天 at all, both are 0.
    void parseBoards_data()
    {
        QTest::addColumn<QString>("boards");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("boardCount");
        QTest::newRow("5天3板") << QStringLiteral("5天3板") << 5 << 3;
        QTest::newRow("days alone") << QStringLiteral("5天") << 5 << 0;
        QTest::newRow("no 天 is a first board") << QStringLiteral("2连板") << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("no numbers") << QStringLiteral("天板") << 0 << 0;
        QTest::newRow("first board text") << QStringLiteral("首板") << 0 << 0;
    }
    void parseBoards()
    {
        QFETCH(QString, boards);
        QFETCH(int, days);
        QFETCH(int, boardCount);
        // Starts at -1, a value no case expects, so an output that the parser leaves unset fails
        // the test.
        qint32 d = -1, b = -1;
        parseLimitupBoards(boards, d, b);
        QCOMPARE(d, days);
        QCOMPARE(b, boardCount);
    }

    // The energy row of a stored day is written once from its grouped summary;
    // a day without limit-ups writes nothing.
    void energyDayComesFromTheStoredGroups()
    {
        // Both rows have the reason 机器人, so the day forms a single group: total 2 and hot1 机器人.
        apiLimitupRows = {apiRow("600000.SS", "浦发银行", "首板"),
                          apiRow("300750.SZ", "宁德时代", "5天3板", 20.0f)};
        setSummaryDate(kDay3);
        QVERIFY(StockSqlMng().insertLimitups());
        // The leading space must not make this another day. The plain date in the next call then
        // finds the row already there, and the count below stays 1.
        QVERIFY(StockSqlMng().insertEnergyDay(QStringLiteral(" ") + kDay3));
        QVERIFY(StockSqlMng().insertEnergyDay(kDay3));
        QSqlQuery q(stockDb);
        QVERIFY(q.exec(QStringLiteral("select count(*), max(total), max(hot1) from Energy")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 2);
        QCOMPARE(q.value(2).toString(), QStringLiteral("机器人"));
        // Ends the select so that it holds no read on the database during the calls that follow.
        q.finish();
        // A day without rows and an empty day both answer false.
        QVERIFY(!StockSqlMng().insertEnergyDay(QStringLiteral("2001-01-01")));
        QVERIFY(!StockSqlMng().insertEnergyDay(QString()));
    }

    // A day goes in once; the first-board text is stored empty and reads
    // back as "首板"; the date comes from the summary, inc as a fraction.
    void dayIsWrittenOnceAndRoundTrips()
    {
        // One plain first board and one streak, at 10 and 20 percent, so both forms of the boards
        // text make the round trip.
        apiLimitupRows = {apiRow("600000.SS", "浦发银行", "首板"),
                          apiRow("300750.SZ", "宁德时代", "5天3板", 20.0f)};
        setSummaryDate(kDay3);
        QVERIFY(StockSqlMng().insertLimitups());
        QCOMPARE(rowsOf(kDay3), 2);

        QSqlQuery q(stockDb);
        QVERIFY(q.exec(QStringLiteral("select code, boards, inc, limitupdate from limitups order by id")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("600000.SS"));
        // A null would also read as an empty string in the next check, so null is ruled out
        // separately.
        QVERIFY(!q.value(1).isNull());
        QCOMPARE(q.value(1).toString(), QString());
        // apiRow gave 10.0 percent, which is stored divided by 100.
        QCOMPARE(q.value(2).toDouble(), 0.1);
        QCOMPARE(q.value(3).toString(), kDay3);
        q.finish();

        // Fetched again, the day differs: nothing is written.
        apiLimitupRows.push_back(apiRow("000001.SZ", "平安银行", ""));
        // True means that the day is in the table, not that rows were added: the third row just
        // pushed is left out and the count stays 2.
        QVERIFY(StockSqlMng().insertLimitups());
        QCOMPARE(rowsOf(kDay3), 2);

        StockSqlMng().searchLimitupsByReason(QStringLiteral("机器人"));
        QCOMPARE(hisLimitupRows.size(), size_t(2));
        // Both rows have the same limit-up time, so the test picks them by code and does not
        // depend on their order.
        for (const LimitupRow &r : hisLimitupRows) {
            if (r.code == QLatin1String("600000")) {
                QCOMPARE(r.boards, QStringLiteral("首板"));
                QCOMPARE(r.boardCount, 0);
                QCOMPARE(r.dayCount, 0);
                QCOMPARE(r.inc, 10.0f);
            } else {
                QCOMPARE(r.code, QStringLiteral("300750"));
                QCOMPARE(r.boards, QStringLiteral("5天3板"));
                QCOMPARE(r.dayCount, 5);
                QCOMPARE(r.boardCount, 3);
                QCOMPARE(r.circulation_value, 12); // 123456 / 10000, truncated
            }
            QCOMPARE(r.time, QStringLiteral("09:31"));
            QCOMPARE(r.limitupdate, kDay3);
        }
    }

    // Nothing to store is not "stored": the day stays unstored.
    void dayWithoutRowsStoresNothingAndSaysSo()
    {
        apiLimitupRows.clear();
        setSummaryDate(kDay3);
        // The summary names a day, yet with no rows to write the answer is false, and
        // countLimitups below still reports the day as missing.
        QVERIFY(!StockSqlMng().insertLimitups());
        QCOMPARE(rowsOf(kDay3), 0);
        QVERIFY(!StockSqlMng().countLimitups(kDay3));
    }

    // A day read part-way (a damaged page) is no day: the groups read before
    // stay (they were emptied, as if the day had none), and no summary of
    // half of it goes into Energy.
    void dayReadPartWayMakesNoSummary()
    {
        QSqlDatabase db = stockDb;
        // One commit for all 300 inserts instead of one for each. db is a handle to the same
        // connection as stockDb, so the inserts in store() belong to this transaction.
        QVERIFY(db.transaction());
        // 300 rows with 80 characters of content each spread the table over many pages, so a
        // damaged page can stop a read after some rows have come. The code is padded to five
        // digits after the 6: i = 7 gives "600007.SS".
        for (int i = 0; i < 300; ++i)
            QVERIFY(store({QStringLiteral("6%1.SS").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("股份%1").arg(i),
                           kDay3, at(kDay3, 9, 31) + i, "", QStringLiteral("机器人%1").arg(i % 7), QString(80, QLatin1Char('x'))})
                    > 0);
        QVERIFY(db.commit());
        std::vector<LimitupRow> groups;
        // The whole day reads before the damage, which gives the 300 rows that the failed read
        // must leave alone.
        QVERIFY(StockSqlMng().loadLimitupGroups(kDay3, groups));
        QCOMPARE(groups.size(), size_t(300));

        QVERIFY(StockDbFixture::damageTablePage(stockDb.databaseName(), QStringLiteral("limitups")));
        DebugCapture log;
        QVERIFY(!StockSqlMng().loadLimitupGroups(kDay3, groups));
        // The failed call was given the filled vector, and neither clears it nor replaces it with
        // the part it could read.
        QCOMPARE(groups.size(), size_t(300));
        QVERIFY(log.contains(QStringLiteral("stopped part-way")));
        QVERIFY(!StockSqlMng().insertEnergyDay(kDay3));
        QSqlQuery q(stockDb);
        // Energy may or may not have been created by the refused call; if it exists, it must hold
        // no row.
        QVERIFY(q.exec(QStringLiteral("select count(*) from sqlite_master where name = 'Energy'")) && q.next());
        if (q.value(0).toInt() > 0) {
            q.finish();
            QVERIFY(q.exec(QStringLiteral("select count(*) from Energy")) && q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
    }

    // A stored day whose rows cannot be counted (a damaged page) is not
    // known to be missing: it is not stored a second time, and a search
    // that stops part-way shows no rows rather than some. A table that
    // reads (control) finds the day stored.
    void unreadableDayIsNotStoredAgain_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a damaged page") << true;
        QTest::newRow("a table that reads") << false;
    }
    void unreadableDayIsNotStoredAgain()
    {
        QFETCH(bool, damaged);
        QSqlDatabase db = stockDb;
        QVERIFY(db.transaction());
        // In the fresh table these rows take the ids 1 to 300, so a higher id below can only come
        // from insertLimitups.
        for (int i = 0; i < 300; ++i)
            QVERIFY(store({QStringLiteral("6%1.SS").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("股份%1").arg(i),
                           kDay3, at(kDay3, 9, 31) + i, "", QStringLiteral("机器人%1").arg(i % 7), QString(80, QLatin1Char('x'))})
                    > 0);
        QVERIFY(db.commit());
        if (damaged)
            QVERIFY(StockDbFixture::damageTablePage(stockDb.databaseName(), QStringLiteral("limitups")));

        // A read that stops part-way says so and leaves the rows as they were.
        hisLimitupRows.clear();
        // The reasons run from 机器人0 to 机器人6, and the search matches part of the text, so an intact
        // table gives all 300 rows.
        QCOMPARE(StockSqlMng().searchLimitupsByReason(QStringLiteral("机器人")), !damaged);
        QCOMPARE(hisLimitupRows.size(), size_t(damaged ? 0 : 300));

        apiLimitupRows = {apiRow("600000.SS", "浦发银行", ""), apiRow("300750.SZ", "宁德时代", "")};
        setSummaryDate(kDay3);
        // Nothing is written in either case, but the answers differ: true when the day is found
        // stored, false when that cannot be told.
        QCOMPARE(StockSqlMng().insertLimitups(), !damaged);
        QCOMPARE(StockDbFixture::select(stockDb.databaseName(), "select count(*) from limitups where id > 300"),
                 QStringList{"0"});
        // Starts as the opposite of the expected value, so the check fails if countLimitups does
        // not set it.
        bool counted = damaged;
        QCOMPARE(StockSqlMng().countLimitups(kDay3, &counted), !damaged);
        QCOMPARE(counted, !damaged);
    }

    void missingTableIsCreated()
    {
        // Dropped outright, so insertLimitups has to create the table before it can store the row.
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(), QStringLiteral("drop table limitups")));
        apiLimitupRows = {apiRow("600000.SS", "浦发银行", "")};
        setSummaryDate(kDay3);
        QVERIFY(StockSqlMng().insertLimitups());
        QCOMPARE(rowsOf(kDay3), 1);
    }

    // A failing row leaves no part of the day, so the day can be fetched
    // and stored again later.
    void failedRowLeavesNoPartialDay()
    {
        QSqlQuery q(stockDb);
        // The trigger aborts the insert of the second of three rows. The first is already written
        // by then, so a count of 0 shows that it was rolled back.
        QVERIFY(q.exec(QStringLiteral(
            "create trigger refuse before insert on limitups when new.name = 'BAD' "
            "begin select raise(abort, 'refused'); end")));
        apiLimitupRows = {apiRow("600000.SS", "浦发银行", ""), apiRow("600001.SS", "BAD", ""),
                          apiRow("600002.SS", "第三股份", "")};
        setSummaryDate(kDay3);
        QVERIFY(!StockSqlMng().insertLimitups());
        QCOMPARE(rowsOf(kDay3), 0);

        QVERIFY(q.exec(QStringLiteral("drop trigger refuse")));
        // The same rows and date go in once the trigger is gone: the failed attempt left nothing
        // that makes the day count as stored.
        QVERIFY(StockSqlMng().insertLimitups());
        QCOMPARE(rowsOf(kDay3), 3);
    }

    void readerTakesDateFromEnterTime()
    {
        // Stored under another day: the limit-up time decides.
        store({"600000.SS", "浦发银行", kDay1, at(kDay2, 14, 56), "2天2板", "银行", "", 0.0995, 99999});
        // No limit-up time: the stored day, no time.
        store({"000001.SZ", "平安银行", kDay1, 0, "", "银行", "", 0.1, 0});
        // Both rows carry the reason 银行, and the newest comes first.
        StockSqlMng().searchLimitupsByReason(QStringLiteral("银行"));
        QCOMPARE(hisLimitupRows.size(), size_t(2));
        const LimitupRow &newest = hisLimitupRows[0];
        QCOMPARE(newest.code, QStringLiteral("600000"));
        QCOMPARE(newest.limitupdate, kDay2);
        QCOMPARE(newest.time, QStringLiteral("14:56"));
        // 0.0995 as a fraction is 9.95 percent.
        QCOMPARE(newest.inc, 9.95f);
        QCOMPARE(newest.circulation_value, 9);
        QCOMPARE(newest.description, QStringLiteral("desc"));
        // Search results are not tied to a place in the stock table; -1 marks that.
        QCOMPARE(newest.stockIndex, -1);
        QVERIFY(newest.id > 0);
        const LimitupRow &undated = hisLimitupRows[1];
        QCOMPARE(undated.limitupdate, kDay1);
        QCOMPARE(undated.time, QString());
    }

    // Names starting with ST or *ST are left out of the grouped day, its total and the searches:
    // of three rows one remains, and searching for "ST" itself finds none.
    void stRowsAreNeverRead()
    {
        store({"600000.SS", "浦发银行", kDay3, at(kDay3, 9, 30), "", "银行"});
        store({"600005.SS", "ST钢铁", kDay3, at(kDay3, 9, 31), "", "银行"});
        store({"000006.SZ", "*ST海润", kDay3, at(kDay3, 9, 32), "", "银行"});
        std::vector<LimitupRow> out;
        StockSqlMng().loadLimitupGroups(kDay3, out);
        QCOMPARE(namesOf(out), QStringList{"浦发银行"});
        QCOMPARE(limitupDaySummary.total, 1);
        StockSqlMng().searchLimitupsByName(QStringLiteral("ST"));
        QVERIFY(hisLimitupRows.empty());
    }

    // Streaks of two or more of the day, matched to the stock table: the
    // first row of a code takes the stock, a second one and rows without a
    // stock go, names with a capital S go.
    void consecutiveList()
    {
        StockSqlMng mng;
        // loadLimitups matches its rows against the stock table, so the stocks have to be loaded
        // first.
        mng.loadStocks();
        // Of these seven rows two remain. The third repeats 000001, the fourth has no streak, the
        // fifth has a capital S in its name, the sixth has no stock and the last belongs to
        // another day.
        store({"000001.SZ", "平安银行", kDay3, at(kDay3, 9, 40), "2天2板", "银行"});
        store({"600000.SS", "浦发银行", kDay3, at(kDay3, 9, 35), "5天3板", "金融"});
        store({"000001.SZ", "平安银行", kDay3, at(kDay3, 9, 41), "3天2板", "银行"});
        store({"300750.SZ", "宁德时代", kDay3, at(kDay3, 9, 30), "", "电池"});
        store({"300011.SZ", "S创业电池", kDay3, at(kDay3, 9, 30), "4天4板", "电池"});
        store({"600999.SS", "未上市", kDay3, at(kDay3, 9, 30), "3天3板", "电池"});
        store({"002009.SZ", "跌停股份", kDay2, at(kDay2, 9, 30), "3天3板", "电池"});
        mng.loadLimitups(kDay3);

        // Three boards come before two, although 平安银行 was stored first.
        QCOMPARE(namesOf(limitupRows), (QStringList{"浦发银行", "平安银行"}));
        const LimitupRow &pufa = limitupRows[0];
        QCOMPARE(pufa.code, QStringLiteral("600000"));
        // The text is rebuilt for display: "5天3板" becomes its board count with an arrow, while
        // dayCount keeps the 5.
        QCOMPARE(pufa.boards, QStringLiteral("3 ↑"));
        QCOMPARE(pufa.boardCount, 3);
        QCOMPARE(pufa.dayCount, 5);
        QCOMPARE(pufa.label, QStringLiteral("金融"));
        QCOMPARE(pufa.resons, QStringLiteral("金融"));
        QCOMPARE(pufa.price, 12.5f);
        // store() wrote 0.1, which would be 10 percent, so this change does not come from the
        // stored row.
        QCOMPARE(pufa.inc, 9.95f);
        QVERIFY(pufa.atLimitUp);
        QCOMPARE(pufa.reason2, QStringLiteral("金融"));
        // The id of the stock, not of the limitups row: this row was stored second and has the id
        // 2 there.
        QCOMPARE(pufa.id, 1);
        QCOMPARE(pufa.stockIndex, stockPositionOfId(1));
        // stockIndex is a position in stockList, so it must lead back to the stock with the same
        // code.
        QCOMPARE(stockList[size_t(pufa.stockIndex)]->code, pufa.code);
        QCOMPARE(limitupRows[1].stockIndex, stockPositionOfId(2));

        // A failing query leaves the list as it was: a day that cannot be
        // read is no day without rows (it was emptied).
        const size_t shown = limitupRows.size();
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(), QStringLiteral("drop table limitups")));
        QVERIFY(!mng.loadLimitups(kDay3));
        QCOMPARE(limitupRows.size(), shown);
        QCOMPARE(limitupRows[0].code, QStringLiteral("600000"));
    }

    // The ladder is in board-count order whatever the limit-up page shows:
    // its weekly ranking gives column 3 the meaning of price.
    void ladderInBoardOrderInEveryMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("limit-up lists shown") << 0;
        QTest::newRow("weekly ranking shown") << 1;
    }
    void ladderInBoardOrderInEveryMode()
    {
        QFETCH(int, mode);
        StockSqlMng mng;
        mng.loadStocks();
        // Stored in rising order, the leader the cheapest.
        const struct
        {
            Stored row;
            double price;
        } rows[] = {{{"600000.SS", "浦发银行", kDay3, at(kDay3, 9, 35), "2天2板", "金融"}, 30},
                    {{"300750.SZ", "宁德时代", kDay3, at(kDay3, 9, 36), "3天3板", "电池"}, 20},
                    {{"000001.SZ", "平安银行", kDay3, at(kDay3, 9, 37), "6天5板", "银行"}, 5}};
        for (const auto &r : rows) {
            const int id = store(r.row);
            QVERIFY(id > 0);
            QSqlQuery q(stockDb);
            // store() writes the same price for each row, so the differing ones are set afterwards
            // by id.
            q.prepare(QStringLiteral("update limitups set price = ? where id = ?"));
            q.addBindValue(r.price);
            q.addBindValue(id);
            QVERIFY(q.exec());
        }
        limitupBoardMode = mode;
        mng.loadLimitups(kDay3);
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the mode set for later tests.
        limitupBoardMode = 0;
        QCOMPARE(namesOf(limitupRows), (QStringList{"平安银行", "宁德时代", "浦发银行"}));
    }

    void groupedDaySetsHotReasons()
    {
        // Counts on over all groups, so each row gets its own name and a time one minute before
        // the previous one: 股0 at 10:59, 股9 at 10:50. All ten share one code, so the groups count
        // rows and not codes.
        int minute = 0;
        auto add = [&](const char *reason, int n) {
            for (int i = 0; i < n; ++i, ++minute)
                store({"600000.SS", QStringLiteral("股%1").arg(minute), kDay3,
                       at(kDay3, 10, 59 - minute), "", QString::fromUtf8(reason)});
        };
        add("甲", 3);
        // The largest group, yet 其他 is never a hot reason: it counts in the total and heads the
        // list, while hot1 is 甲 with 3.
        add("其他", 4);
        add("乙", 2);
        add("丙", 1);
        // Rows that must not count. The ST row would raise 甲 to 4 and the total to 11, and the
        // other day's row would add the group 丁.
        store({"600005.SS", "ST甲", kDay3, at(kDay3, 9, 30), "", "甲"});
        store({"600000.SS", "昨日", kDay2, at(kDay2, 9, 30), "", "丁"});

        std::vector<LimitupRow> out;
        StockSqlMng().loadLimitupGroups(kDay3, out);
        QCOMPARE(limitupDaySummary.date, kDay3);
        QCOMPARE(limitupDaySummary.total, 10);
        QCOMPARE(limitupDaySummary.hot1, QStringLiteral("甲"));
        QCOMPARE(limitupDaySummary.hot1num, 3);
        QCOMPARE(limitupDaySummary.hot2, QStringLiteral("乙"));
        QCOMPARE(limitupDaySummary.hot2num, 2);
        QCOMPARE(limitupDaySummary.hot3, QStringLiteral("丙"));
        QCOMPARE(limitupDaySummary.hot3num, 1);

        // Largest group first, earliest time first inside a group.
        QStringList reasons;
        for (const LimitupRow &r : out)
            reasons << r.resons;
        QCOMPARE(reasons, (QStringList{"其他", "其他", "其他", "其他", "甲", "甲", "甲", "乙", "乙", "丙"}));
        // Rows 0 to 3 are 其他, so 甲 starts at 4. Its last stored row, 股2 at 10:57, is the earliest,
        // and 股0 at 10:59 ends the group.
        QCOMPARE(out[4].name, QStringLiteral("股2"));
        QCOMPARE(out[6].name, QStringLiteral("股0"));
    }

    void groupedDayWithFewReasons()
    {
        store({"600000.SS", "甲股", kDay3, at(kDay3, 9, 30), "", "其他"});
        store({"600001.SS", "乙股", kDay3, at(kDay3, 9, 31), "", "芯片"});
        std::vector<LimitupRow> out;
        StockSqlMng().loadLimitupGroups(kDay3, out);
        // 其他 is passed over, which leaves one hot reason. The places without a group get the text
        // 无数据 and the count 0, while the total still includes the 其他 row.
        QCOMPARE(limitupDaySummary.hot1, QStringLiteral("芯片"));
        QCOMPARE(limitupDaySummary.hot1num, 1);
        QCOMPARE(limitupDaySummary.hot2, QStringLiteral("无数据"));
        QCOMPARE(limitupDaySummary.hot2num, 0);
        QCOMPARE(limitupDaySummary.hot3, QStringLiteral("无数据"));
        QCOMPARE(limitupDaySummary.total, 2);

        // A failing query keeps the summary and the list (it emptied the
        // list, as if the day had no rows).
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(), QStringLiteral("drop table limitups")));
        // Asks for another day than the one loaded, so a summary date changed by the failed call
        // would show.
        QVERIFY(!StockSqlMng().loadLimitupGroups(kDay2, out));
        QCOMPARE(out.size(), size_t(2));
        QCOMPARE(limitupDaySummary.date, kDay3);
        QCOMPARE(limitupDaySummary.hot1, QStringLiteral("芯片"));
    }

    void days()
    {
        StockSqlMng mng;
        // With no day stored there is no latest date, and adjacentLimitupDate gives back the day
        // it was asked about.
        QCOMPARE(mng.latestDate(0), QString());
        QCOMPARE(mng.adjacentLimitupDate(kDay2, 0), kDay2);
        for (const QString &day : {kDay1, kDay2, kDay3})
            store({"600000.SS", "浦发银行", day, at(day, 9, 30), "", "银行"});

        QCOMPARE(mng.latestDate(0), kDay3);
        QCOMPARE(mng.latestDate(1), QString()); // no table stopdown
        // The argument selects the table: 0 is limitups and 1 is stopdown. Another number gives an
        // empty date.
        QCOMPARE(mng.latestDate(7), QString());
        QVERIFY(mng.countLimitups(kDay2));
        QVERIFY(!mng.countLimitups(QStringLiteral("2024-03-02")));

        // Direction 0 goes to the day before and 1 to the day after. At either end of the stored
        // days the day itself comes back.
        QCOMPARE(mng.adjacentLimitupDate(kDay1, 0), kDay1); // the oldest day
        QCOMPARE(mng.adjacentLimitupDate(kDay2, 0), kDay1);
        QCOMPARE(mng.adjacentLimitupDate(kDay2, 1), kDay3);
        QCOMPARE(mng.adjacentLimitupDate(kDay3, 1), kDay3);
        // The starting day need not be stored: the nearest stored day before it is found.
        QCOMPARE(mng.adjacentLimitupDate(QStringLiteral("2024-03-10"), 0), kDay3);
        // A direction other than 0 or 1 gives an empty date.
        QCOMPARE(mng.adjacentLimitupDate(kDay2, 2), QString());

        QVERIFY(StockDbFixture::exec(stockDb.databaseName(),
                                     QStringLiteral("create table stopdown (id integer primary key, date text)")));
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(),
                                     QStringLiteral("insert into stopdown (date) values ('2024-01-05'), ('2024-01-09')")));
        QCOMPARE(mng.latestDate(1), QStringLiteral("2024-01-09"));
    }

    // A day that cannot be read (another program holds the file's lock) is
    // no "none": the answer says it failed. An empty table (control) has
    // no day, and says so as an answer.
    void daysOfAFileThatCannotBeRead_data()
    {
        QTest::addColumn<int>("stored"); // days stored before the lock
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked") << 3 << true;
        QTest::newRow("locked, no day stored") << 0 << true;
        QTest::newRow("free (control)") << 3 << false;
        QTest::newRow("free, no day stored (control)") << 0 << false;
    }
    void daysOfAFileThatCannotBeRead()
    {
        QFETCH(int, stored);
        QFETCH(bool, locked);
        const QStringList all{kDay1, kDay2, kDay3};
        for (const QString &day : all.mid(0, stored))
            store({"600000.SS", "浦发银行", day, at(day, 9, 30), "", "银行"});
        // Taken only after the rows are stored, as the lock would stop those writes too. The
        // pointer keeps it to the end of the test, and releases it also when a check fails and
        // returns early.
        std::unique_ptr<DatabaseLock> held;
        if (locked) {
            held = std::make_unique<DatabaseLock>(stockDb.databaseName(), stockDb);
            QVERIFY(held->locked);
        }
        StockSqlMng mng;
        // Set to the opposite of the expected answer before each call, so a call that leaves ok
        // untouched fails the check.
        bool ok = locked;
        QCOMPARE(mng.latestDate(0, &ok), locked || stored == 0 ? QString() : kDay3);
        QCOMPARE(ok, !locked);
        ok = locked;
        // The date is empty in all cases, so only ok tells a missing table, which is an answer,
        // from a file that could not be read.
        QCOMPARE(mng.latestDate(1, &ok), QString()); // no table stopdown
        QCOMPARE(ok, !locked);
        ok = locked;
        // Three outcomes: empty when locked, the day before when days are stored, and the asked
        // day itself when there are none.
        QCOMPARE(mng.adjacentLimitupDate(kDay2, 0, &ok), locked ? QString() : stored ? kDay1 : kDay2);
        QCOMPARE(ok, !locked);
        ok = locked;
        // Free, both cases give kDay3: as the newest stored day it has none after it, and in an
        // empty table it comes back as asked.
        QCOMPARE(mng.adjacentLimitupDate(kDay3, 1, &ok), locked ? QString() : kDay3);
        QCOMPARE(ok, !locked);
    }

    void searchesBindTheirTexts()
    {
        store({"600000.SS", "康'泰", kDay1, at(kDay1, 9, 30), "", "新\"能源", "龙头 首阴"});
        store({"000001.SZ", "平安银行", kDay3, at(kDay3, 9, 30), "", "银行", "龙头 分歧"});
        store({"300750.SZ", "宁德时代", kDay2, at(kDay2, 9, 30), "", "电池", "首阴 龙头"});
        StockSqlMng mng;

        // A quote mark is ordinary text to look for, and only one name contains it.
        mng.searchLimitupsByName(QStringLiteral("'"));
        QCOMPARE(namesOf(hisLimitupRows), QStringList{"康'泰"});
        mng.searchLimitupsByReason(QStringLiteral("\""));
        QCOMPARE(namesOf(hisLimitupRows), QStringList{"康'泰"});
        // Pasted into the statement, this text would make the condition true for each row; as a
        // bound value it is a name that no row has.
        mng.searchLimitupsByName(QStringLiteral("' OR '1'='1"));
        QVERIFY(hisLimitupRows.empty());
        // Matches anywhere in the code: at the start of 000001 and inside 600000.
        mng.searchLimitupsByCode(QStringLiteral("000"));
        QCOMPARE(namesOf(hisLimitupRows), (QStringList{"平安银行", "康'泰"})); // newest first
        // The stored code includes its suffix, so an exchange can be searched for as well.
        mng.searchLimitupsByCode(QStringLiteral(".SZ"));
        QCOMPARE(namesOf(hisLimitupRows), (QStringList{"平安银行", "宁德时代"}));

        // Each word must occur, in whichever order: one note reads "龙头 首阴", the other "首阴 龙头". The
        // third has no 首阴 and stays out.
        mng.searchLimitupsByContent({QStringLiteral("龙头"), QStringLiteral("首阴")});
        QCOMPARE(namesOf(hisLimitupRows), (QStringList{"宁德时代", "康'泰"}));
        mng.searchLimitupsByContent({QStringLiteral("龙头")});
        QCOMPARE(hisLimitupRows.size(), size_t(3));
        // No words means no rows, not all of them.
        mng.searchLimitupsByContent({});
        QVERIFY(hisLimitupRows.empty());
        QCOMPARE(rowsOf(kDay1) + rowsOf(kDay2) + rowsOf(kDay3), 3);
    }

    void noteEdit()
    {
        const int id = store({"600000.SS", "浦发银行", kDay1, at(kDay1, 9, 30), "", "银行"});
        StockSqlMng mng;
        QVERIFY(mng.updateLimitupContent(QStringLiteral("低吸'成功"), id));
        // No row has this id, so the update changes nothing and answers false.
        QVERIFY(!mng.updateLimitupContent(QStringLiteral("x"), id + 100));
        mng.searchLimitupsByContent({QStringLiteral("低吸'")});
        QCOMPARE(hisLimitupRows.size(), size_t(1));
        QCOMPARE(hisLimitupRows[0].content, QStringLiteral("低吸'成功"));
    }

    // The columns are added to an old table; the amounts are filled only for
    // the newest day, and only when that day is the data shown.
    void newAmounts()
    {
        const QString path = stockDb.databaseName();
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("drop table limitups")));
        // The table in its earlier shape, without amount and amountbuy1, so getnewamount has to
        // add both columns.
        QVERIFY(StockDbFixture::exec(path, QStringLiteral(
            "create table limitups (id integer primary key,code varchar(20), name varchar(20),"
            "limitupdate varchar(30), enter_time int,circulation_value int,price real,inc real,"
            "boards varchar(30),resons text,description text,content text)")));
        StockSqlMng mng;
        mng.loadStocks();
        {
            // The amounts are worked out from these stock records. The scope ends the write lock
            // before getnewamount is called on the same thread.
            QWriteLocker lock(&stockTableLock);
            Stock &pufa = stockMap.at(QStringLiteral("600000"));
            pufa.currentPrice = 11.0f;
            pufa.enter_time = 2000;
            pufa.amountbuy1 = 5000.5f;
            Stock &pingan = stockMap.at(QStringLiteral("000001"));
            pingan.currentPrice = 0; // no quote yet: the stored price counts
            pingan.enter_time = 1000;
            pingan.amountbuy1 = 0;
        }
        const int old = store({"600000.SS", "浦发银行", kDay2, at(kDay2, 9, 30), "", "银行"});
        const int pufa = store({"600000.SS", "浦发银行", kDay3, at(kDay3, 9, 30), "", "银行"});
        const int pingan = store({"000001.SZ", "平安银行", kDay3, at(kDay3, 9, 31), "", "银行"});
        const int unknown = store({"600999.SS", "未上市", kDay3, at(kDay3, 9, 32), "", "银行"});

        // A pair of -1 means that the query failed, as it does while the columns are absent, so a
        // pair of 0 also shows that they exist. A null reads as 0 too.
        auto amounts = [&](int id) {
            QSqlQuery q(stockDb);
            q.prepare(QStringLiteral("select amount, amountbuy1 from limitups where id = ?"));
            q.addBindValue(id);
            return q.exec() && q.next() ? qMakePair(q.value(0).toDouble(), q.value(1).toDouble())
                                        : qMakePair(-1.0, -1.0);
        };

        // kDay3 is the newest stored day, but the data shown is of kDay2, so its figures must not
        // be written to either day.
        currentDataDate = kDay2;
        mng.getnewamount();
        QCOMPARE(amounts(pufa), qMakePair(0.0, 0.0)); // columns added, nothing filled

        currentDataDate = kDay3;
        mng.getnewamount();
        // Price times enter_time over 100: 11 * 2000 / 100 = 220. amountbuy1 is copied as it is.
        QCOMPARE(amounts(pufa), qMakePair(11.0 * 2000 / 100, double(5000.5f)));
        // 2.35 is the stock's own price and not the 12.5 that store() wrote in the row: 2.35 *
        // 1000 / 100 = 23.5. The cast from float keeps the rounding equal on both sides.
        QCOMPARE(amounts(pingan), qMakePair(double(2.35f) * 1000 / 100, 0.0));
        // No stock has this code, so there is nothing to compute from.
        QCOMPARE(amounts(unknown), qMakePair(0.0, 0.0));
        QCOMPARE(amounts(old), qMakePair(0.0, 0.0));
        // A new market day knows no volume yet: what is stored stays.
        {
            QWriteLocker lock(&stockTableLock);
            // With this field at 0 the product would be 0, and writing it would wipe the 220
            // stored above.
            stockMap.at(QStringLiteral("600000")).enter_time = 0;
        }
        mng.getnewamount();
        QCOMPARE(amounts(pufa), qMakePair(11.0 * 2000 / 100, double(5000.5f)));

        // Missing table: nothing to do, nothing created.
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("drop table limitups")));
        mng.getnewamount();
        QSqlQuery q(stockDb);
        // getnewamount adds columns to an existing table but does not create the table, unlike
        // insertLimitups.
        QVERIFY(!StockSqlMng::tableExists(q, QStringLiteral("limitups")));
    }
};
KELVANE_TEST(LimitupStoreTest)

#include "tst_limitupstore.moc"
