/*
 * Checks the functions that keep one Energy row per day and the sentiment files made from those
 * rows. insertEnergyDay() creates a day with its total and reasons; saveEnergyBreadth() and
 * saveEnergyUpDown() then fill in counts on days already stored. loadEnergyRows() reads them back
 * newest first with a derived level, and exportSentimentCycle() writes up to 40 of the latest
 * days, oldest first, as JSON and as a script. init() drops the table, removes both sentiment
 * files and clears the breadth counts, but toplist files stay on disk between cases, so a case
 * that depends on one writes its own or uses a date of its own.
 */
#include "testmain.h"

#include "breadth.h"
#include "datafile.h"
#include "energystore.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTest>

namespace {

// The marker text keeps a file that cannot be opened apart from one that is empty, which would
// otherwise both read as no bytes.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Logs the refused statement, since a failed QVERIFY on the result would not show the finished
// SQL.
bool exec(const QString &sql)
{
    QSqlQuery q(stockDb);
    if (!q.exec(sql)) {
        qWarning() << sql << q.lastQuery();
        return false;
    }
    return true;
}

// A failed query and an empty result look the same here: both give an invalid QVariant, which
// reads as 0 or empty text.
QVariant scalar(const QString &sql)
{
    QSqlQuery q(stockDb);
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// table_info returns one row per column with the name in field 1. For a missing table it returns
// no rows, so an empty list also tells a case that the table has not been made.
QStringList columnsOfEnergy()
{
    QStringList names;
    QSqlQuery q(stockDb);
    q.exec(QStringLiteral("PRAGMA table_info(Energy)"));
    while (q.next())
        names << q.value(1).toString();
    return names;
}

// The third slot holds the placeholder text with a count of 0, which is stored like any other
// reason and only skipped when the hot spot is computed. The total is a parameter so that a case
// can pass the refused value 0.
LimitupDaySummary summary(const QString &date, int total)
{
    LimitupDaySummary s;
    s.date = date;
    s.total = total;
    s.hot1 = QStringLiteral("机器人");
    s.hot1num = 12;
    s.hot2 = QStringLiteral("算力");
    s.hot2num = 8;
    s.hot3 = QStringLiteral("无数据");
    s.hot3num = 0;
    return s;
}

bool addDay(const QString &date, int total = 50)
{
    return insertEnergyDay(stockDb, date, summary(date, total));
}

// Fills only the date and the reason slots, which is all that the hot spot search needs.
EnergyRow day(const QString &date, const char *h1, int n1, const char *h2 = "", int n2 = 0,
              const char *h3 = "", int n3 = 0)
{
    EnergyRow r;
    r.date = date;
    r.hot1 = QString::fromUtf8(h1);
    r.hot1num = n1;
    r.hot2 = QString::fromUtf8(h2);
    r.hot2num = n2;
    r.hot3 = QString::fromUtf8(h3);
    r.hot3num = n3;
    return r;
}

// Both paths begin with a slash because they are appended directly to appDirPath.
const QString SentimentJson = QStringLiteral("/data/sentiment/Sentiment_Cycle.json");
const QString SentimentJs = QStringLiteral("/data/sentiment/Sentiment_Cycle_data.js");

} // namespace

class EnergyStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        // The export looks up stock names by code, so the list has to be loaded, after the
        // database is open, for 600000 to get its name.
        StockSqlMng().loadStocks();
    }
    void init()
    {
        exec(QStringLiteral("DROP TABLE IF EXISTS Energy"));
        QFile::remove(appDirPath + SentimentJson);
        QFile::remove(appDirPath + SentimentJs);
        // sentimentFilesBothOrNeither() puts a folder at this path. If that case stops early the
        // folder remains, and QFile::remove() does not delete a folder.
        QDir(appDirPath + SentimentJs).removeRecursively();
        // Held to the end of init(), so both counts change under one lock.
        QMutexLocker lock(&breadthMutex);
        breadthUpCount = 0;
        breadthDownCount = 0;
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void breadthLevels_data()
    {
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::addColumn<int>("level");
        // The level comes from up / down: 0.15 gives 2, while 0.25 and 0.3 give 1. From 0.5 to 2,
        // both included, the day is neutral, and 2.5 gives 3.
        QTest::newRow("ratio 0.15") << 30 << 200 << 2;
        QTest::newRow("ratio 0.3") << 60 << 200 << 1;
        QTest::newRow("ratio 0.25 is no longer 2") << 50 << 200 << 1;
        QTest::newRow("ratio 0.5 is neutral") << 100 << 200 << 0;
        QTest::newRow("ratio 2 is neutral") << 400 << 200 << 0;
        QTest::newRow("ratio 2.5") << 500 << 200 << 3;
        // Without a positive down count there is no ratio to take, so the level is 0 however many
        // stocks rise.
        QTest::newRow("no falling stocks") << 100 << 0 << 0;
        QTest::newRow("negative down") << 100 << -5 << 0;
    }
    void breadthLevels()
    {
        QFETCH(int, up);
        QFETCH(int, down);
        QFETCH(int, level);
        QCOMPARE(energyBreadthLevel(up, down), level);
    }

    void startUpCheckWidensAnOldTable()
    {
        // A table without the breadth and highest-board columns, as an existing database may hold
        // it.
        QVERIFY(exec(QStringLiteral(
            "create table Energy (id integer primary key,total int, date varchar(20),"
            "hot1 varchar(50), hot1num int,hot2 varchar(50),hot2num int,hot3 varchar(50),"
            "hot3num int,maxvol int)")));
        // A row stored before the widening shows that old data survives and what the added columns
        // read for it: 0 and empty text.
        QVERIFY(exec(QStringLiteral("insert into Energy (total, date) values (5, '2024-05-08')")));
        QVERIFY(ensureEnergyTable(stockDb));
        QVERIFY(ensureEnergyTable(stockDb));  // twice is harmless
        ensureEnergyHighColumns(stockDb);
        // The order matters in this comparison: added columns go behind the existing ones, which
        // keep their places.
        QCOMPARE(columnsOfEnergy(),
                 QStringList({"id", "total", "date", "hot1", "hot1num", "hot2", "hot2num", "hot3",
                              "hot3num", "maxvol", "up", "down", "limitupnum", "limitdownnum",
                              "highmax", "highcode"}));
        QCOMPARE(scalar("select up from Energy").toInt(), 0);
        QCOMPARE(scalar("select highcode from Energy").toString(), QString(""));
    }

    void insertDay()
    {
        // A date of blanks counts as no date.
        QVERIFY(!addDay(QStringLiteral("  ")));
        // A summary of another day, or of a day without limit-ups, is refused.
        QVERIFY(!insertEnergyDay(stockDb, QStringLiteral("2024-05-10"),
                                 summary(QStringLiteral("2024-05-09"), 50)));
        QVERIFY(!addDay(QStringLiteral("2024-05-10"), 0));
        QVERIFY(columnsOfEnergy().isEmpty());  // refused before the table is made

        // The date is trimmed before it is compared with the summary's and before it is stored;
        // otherwise the query below would not find the day.
        QVERIFY(insertEnergyDay(stockDb, QStringLiteral(" 2024-05-10 "),
                                summary(QStringLiteral("2024-05-10"), 50)));
        QVERIFY(columnsOfEnergy().contains("limitdownnum"));  // made whole
        // The text ends in 050 because hot3num is 0 and the total of 50 follows it directly.
        QCOMPARE(scalar("select hot1 || hot1num || hot2 || hot2num || hot3 || hot3num || total "
                        "from Energy where date = '2024-05-10'")
                     .toString(),
                 QStringLiteral("机器人12算力8无数据050"));

        // Already stored: true, nothing written.
        QVERIFY(insertEnergyDay(stockDb, QStringLiteral("2024-05-10"),
                                summary(QStringLiteral("2024-05-10"), 99)));
        // The second summary had a total of 99, so the 50 shows that the first one stands.
        QCOMPARE(scalar("select count(*) from Energy").toInt(), 1);
        QCOMPARE(scalar("select total from Energy").toInt(), 50);
    }

    void loadRows()
    {
        // Two rows put in beforehand make it visible if a failed load clears or changes the size
        // of the list.
        std::vector<EnergyRow> rows(2);
        QVERIFY(!loadEnergyRows(stockDb, rows));  // no table: untouched
        QCOMPARE(int(rows.size()), 2);

        QVERIFY(addDay(QStringLiteral("2024-05-08")));
        QVERIFY(addDay(QStringLiteral("2024-05-10")));
        QVERIFY(addDay(QStringLiteral("2024-05-09")));
        QVERIFY(exec("update Energy set up = 30, down = 200, limitdownnum = 21, maxvol = 7 "
                     "where date = '2024-05-09'"));
        // The same list is passed again and ends with 3 rows, not 2 + 3, so a successful load
        // replaces what was there.
        QVERIFY(loadEnergyRows(stockDb, rows));
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(rows[0].date, QStringLiteral("2024-05-10"));
        QCOMPARE(rows[1].date, QStringLiteral("2024-05-09"));
        QCOMPARE(rows[2].date, QStringLiteral("2024-05-08"));
        // 30 / 200 = 0.15 gives level 2. Row 0 never had its breadth saved, so its level is 0.
        QCOMPARE(rows[1].level, 2);
        QCOMPARE(rows[1].limitdownnum, 21);
        QCOMPARE(rows[1].maxvol, 7);
        QCOMPARE(rows[1].hot2, QStringLiteral("算力"));
        QCOMPARE(rows[0].level, 0);

        // The index returned is that of the next older day, one place after the match. A match in
        // the last place has no successor, hence -1 for the oldest day and for a list of one.
        QCOMPARE(energyIndexAfterDate(rows, QStringLiteral("2024-05-10")), 1);
        QCOMPARE(energyIndexAfterDate(rows, QStringLiteral("2024-05-09")), 2);
        QCOMPARE(energyIndexAfterDate(rows, QStringLiteral("2024-05-08")), -1);
        QCOMPARE(energyIndexAfterDate({rows[0]}, QStringLiteral("2024-05-10")), -1);
    }

    void hotSpot()
    {
        // A: 6 + 5 and B: 9 + 2 both reach 11; A got there first.
        std::vector<EnergyRow> rows = {day("d1", "B", 9, "A", 6), day("d2", "A", 5, "B", 2)};
        EnergyHotSpot hot = computeEnergyHotSpot(rows, 5, 0);
        QCOMPARE(hot.name, QStringLiteral("A"));
        QCOMPARE(hot.start, 0);
        // Five days were asked for, but the window is cut to the two rows there are.
        QCOMPARE(hot.count, 2);
        // The same sums with the slots swapped: on d2, B reaches 11 before A does. The tie is
        // therefore settled by reading order, row by row and slot by slot, not by name.
        rows = {day("d1", "A", 6, "B", 9), day("d2", "B", 2, "A", 5)};
        QCOMPARE(computeEnergyHotSpot(rows, 5, 0).name, QStringLiteral("B"));

        // "无数据" and blank texts never count, nor do counts of 0.
        rows = {day("d1", "无数据", 30, " 无数据 ", 30, "  ", 30), day("d2", "C", 0, " D ", 1)};
        hot = computeEnergyHotSpot(rows, 5, 0);
        // D wins with a count of 1, and its name comes back without the blanks around it.
        QCOMPARE(hot.name, QStringLiteral("D"));
        // The cell holds the text with its blanks, so it has to be trimmed before it is compared
        // with the hot name.
        QVERIFY(isEnergyHotCell(hot, rows, 1, 6));
        // Column 7 is the count next to the hot name; only name columns can be hot.
        QVERIFY(!isEnergyHotCell(hot, rows, 1, 7));
        QVERIFY(!isEnergyHotCell(hot, rows, 0, 4));

        // With three rows and offset 10 the window is the last row.
        rows = {day("d1", "A", 9), day("d2", "A", 9), day("d3", "C", 1)};
        // The offset is cut to the last index, 2. The 18 for A lies outside that window, so C wins
        // with 1.
        hot = computeEnergyHotSpot(rows, 5, 10);
        QCOMPARE(hot.start, 2);
        QCOMPARE(hot.count, 1);
        QCOMPARE(hot.name, QStringLiteral("C"));
        // A cell outside the window is never marked, whatever its text.
        QVERIFY(!isEnergyHotCell(hot, rows, 0, 4));
        QVERIFY(isEnergyHotCell(hot, rows, 2, 4));

        hot = computeEnergyHotSpot(rows, 1, 0);
        QCOMPARE(hot.count, 1);
        QCOMPARE(computeEnergyHotSpot({}, 5, 0).name, QString());
    }

    void saveUpDown()
    {
        QVERIFY(addDay(QStringLiteral("2024-05-10")));
        {
            QMutexLocker lock(&breadthMutex);
            // A negative count is refused even though the day is stored, so the row keeps its
            // values.
            breadthUpCount = -1;
            breadthDownCount = 3;
        }
        QVERIFY(!saveEnergyUpDown(stockDb, QStringLiteral("2024-05-10")));
        {
            QMutexLocker lock(&breadthMutex);
            breadthUpCount = 3120;
            breadthDownCount = 1870;
        }
        // Valid counts do not create a day: without a row for the date the call reports failure.
        QVERIFY(!saveEnergyUpDown(stockDb, QStringLiteral("2024-05-11")));
        QVERIFY(saveEnergyUpDown(stockDb, QStringLiteral("2024-05-10")));
        QCOMPARE(scalar("select up || '/' || down from Energy").toString(), QStringLiteral("3120/1870"));

        exec(QStringLiteral("DROP TABLE Energy"));
        QVERIFY(!saveEnergyUpDown(stockDb, QStringLiteral("2024-05-10")));
    }

    void highestBoard()
    {
        // Values that no result would have, so the check shows that both outputs are overwritten
        // even when the day has no toplist file.
        int highmax = -1;
        QString highcode = QStringLiteral("x");
        highestBoardOfDay(QStringLiteral("2024-05-01"), highmax, highcode);
        QCOMPARE(highmax, 0);
        QCOMPARE(highcode, QString(""));

        // The first record with the largest count wins.
        QVERIFY(DataFile::writePoolFile(QStringLiteral("600000,3,1|300750,5,3|000001,5,2|002009,1,9"),
                                        QStringLiteral("2024-05-01"), QStringLiteral("toplist")));
        // Only the second field is compared: 300750 and 000001 both have 5 and the earlier one
        // stays, while the 9 in the third field of 002009 plays no part.
        highestBoardOfDay(QStringLiteral("2024-05-01"), highmax, highcode);
        QCOMPARE(highmax, 5);
        QCOMPARE(highcode, QStringLiteral("300750"));
    }

    void saveBreadthAndExport()
    {
        QVERIFY(ensureEnergyTable(stockDb));
        QVERIFY(addDay(QStringLiteral("2024-05-09")));
        QVERIFY(addDay(QStringLiteral("2024-05-10")));
        QVERIFY(DataFile::writePoolFile(QStringLiteral("600000,4,1|300750,2,3"),
                                        QStringLiteral("2024-05-10"), QStringLiteral("toplist")));
        // A code that is not in the stock list, to see what the export gives as its name.
        QVERIFY(DataFile::writePoolFile(QStringLiteral("999999,6,1"), QStringLiteral("2024-05-09"),
                                        QStringLiteral("toplist")));
        const std::vector<MarketBreadthDay> days = {
            {QStringLiteral("2024-05-09"), 1000, 4000, 30, 40},
            {QStringLiteral("2024-05-10"), 3000, 2000, 80, 5},
            {QStringLiteral("2024-05-11"), 1, 1, 1, 1},  // not in the table
        };
        // Succeeds although 2024-05-11 has no row: days that are not stored are passed over, not
        // added, which the count of 2 confirms.
        QVERIFY(saveEnergyBreadth(stockDb, days));
        QCOMPARE(scalar("select count(*) from Energy").toInt(), 2);
        QCOMPARE(scalar("select up||','||down||','||limitupnum||','||limitdownnum||','||highmax||','||"
                        "highcode from Energy where date = '2024-05-10'")
                     .toString(),
                 QStringLiteral("3000,2000,80,5,4,600000"));

        const QByteArray json = fileBytes(appDirPath + SentimentJson);
        // The script is the same JSON wrapped in an assignment, so a page can load it with a
        // script tag and both files always carry the same data.
        QCOMPARE(fileBytes(appDirPath + SentimentJs), "window.__SENTIMENT_CYCLE__=" + json + ";\n");
        const QJsonArray arr = QJsonDocument::fromJson(json).array();
        QCOMPARE(arr.size(), 2);
        const QJsonObject first = arr.at(0).toObject(), last = arr.at(1).toObject();
        QCOMPARE(first.value("date").toString(), QStringLiteral("2024-05-09"));  // oldest first
        QCOMPARE(first.value("highcode").toString(), QStringLiteral("999999"));
        QCOMPARE(first.value("name").toString(), QString(""));  // not a known stock
        QCOMPARE(last.value("name").toString(), QStringLiteral("浦发银行"));
        QCOMPARE(last.value("highmax").toInt(), 4);
        QCOMPARE(last.value("hot1").toString(), QStringLiteral("机器人"));
        QStringList keys = last.keys();
        keys.sort();
        // The exact key set: id and maxvol are columns that stay out of the export, and name is
        // added from the stock list.
        QStringList expected = {"total", "date", "hot1", "hot1num", "hot2", "hot2num", "hot3",
                                "hot3num", "up", "down", "limitupnum", "limitdownnum", "highmax",
                                "highcode", "name"};
        expected.sort();
        QCOMPARE(keys, expected);
    }

    // A toplist file that is there but cannot be read whole is no day
    // without boards (nor one whose board is what came before the damage):
    // the day's breadth is stored and its highest board kept. A file that
    // reads (control) gives the day its board.
    void unreadableToplistKeepsTheStoredBoard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stored");
        // The expected text shows which part was updated: the first four numbers are new in each
        // case, the last two change only when the toplist can be read.
        QTest::newRow("a folder in its place") << "folder" << "3000,2000,80,5,4,600000";
        QTest::newRow("a damaged record after a lower board") << "damaged" << "3000,2000,80,5,4,600000";
        QTest::newRow("a file that reads") << "whole" << "3000,2000,80,5,2,300750";
    }
    void unreadableToplistKeepsTheStoredBoard()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stored);
        const QString day = QStringLiteral("2024-05-10");
        QVERIFY(ensureEnergyTable(stockDb));
        QVERIFY(addDay(day));
        QVERIFY(DataFile::writePoolFile(QStringLiteral("600000,4,1"), day, QStringLiteral("toplist")));
        // Stores the board 4 of 600000, the value that has to survive an unreadable file later on.
        QVERIFY(saveEnergyBreadth(stockDb, {{day, 1, 1, 1, 1}}));

        const QString toplist = DataFile::poolFilePath(day, QStringLiteral("toplist"));
        if (kind == "folder") {
            QVERIFY(QFile::remove(toplist));
            QVERIFY(QDir().mkpath(toplist));  // there, and no file to read
        } else {
            QVERIFY(DataFile::writePoolFile(QStringLiteral("300750,2,3"), day, QStringLiteral("toplist")));
            if (kind == "damaged") {
                QFile f(toplist);
                QVERIFY(f.open(QIODevice::Append));
                // The damage follows a complete record with 2 boards. A reader that kept what came
                // before it would store 2,300750, so the expected 4,600000 shows that the whole
                // file was set aside.
                QVERIFY(f.write(QByteArray::fromHex("0000000c0036")) == 6);  // cut short
            }
        }
        // Reports success in all three cases, because an unreadable toplist does not stop the
        // breadth from being saved.
        QVERIFY(saveEnergyBreadth(stockDb, {{day, 3000, 2000, 80, 5}}));
        QCOMPARE(scalar(QStringLiteral("select up||','||down||','||limitupnum||','||limitdownnum||','||"
                                       "highmax||','||highcode from Energy where date = '%1'")
                            .arg(day))
                     .toString(),
                 stored);
        // The path may be a file or a folder, so both ways of removal are tried;
        // removeRecursively() also returns true when nothing is left. init() does not clear
        // toplists, and a folder left here would block later writes to this path.
        QFile::remove(toplist);
        QVERIFY(QDir(toplist).removeRecursively());
    }

    // The page reads either sentiment file: a write that fails on one
    // leaves both as they were.
    void sentimentFilesBothOrNeither()
    {
        QVERIFY(ensureEnergyTable(stockDb));
        // Leaves both files in their state for an empty table. The day added next makes the
        // following export differ, so a JSON file written on its own would show.
        QVERIFY(exportSentimentCycle(stockDb));
        QVERIFY(addDay(QStringLiteral("2024-05-10")));
        QVERIFY(QFile::remove(appDirPath + SentimentJs));
        QVERIFY(QDir().mkpath(appDirPath + SentimentJs));  // the script cannot be written
        QVERIFY(!exportSentimentCycle(stockDb));
        // The JSON file could have been written, but it still holds the old empty array because
        // the script could not be.
        QCOMPARE(fileBytes(appDirPath + SentimentJson), QByteArray("[]"));
        QVERIFY(QDir(appDirPath + SentimentJs).removeRecursively());
    }

    void exportEmptyTable()
    {
        QVERIFY(!exportSentimentCycle(stockDb));  // no table: nothing written
        QVERIFY(!QFile::exists(appDirPath + SentimentJson));
        // An empty table is different from a missing one: it exports an empty array and succeeds.
        QVERIFY(ensureEnergyTable(stockDb));
        QVERIFY(exportSentimentCycle(stockDb));
        QCOMPARE(fileBytes(appDirPath + SentimentJson), QByteArray("[]"));
        QCOMPARE(fileBytes(appDirPath + SentimentJs), QByteArray("window.__SENTIMENT_CYCLE__=[];\n"));
    }

    void exportLastFortyDays()
    {
        QVERIFY(ensureEnergyTable(stockDb));
        // One transaction around the 45 inserts spares SQLite a commit for each of them.
        QVERIFY(stockDb.transaction());
        for (int i = 1; i <= 45; ++i)
            QVERIFY(addDay(QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate)));
        QVERIFY(stockDb.commit());
        // A NULL column has to come out as JSON null, not as empty text.
        QVERIFY(exec("update Energy set hot2 = NULL"));
        QVERIFY(exportSentimentCycle(stockDb));
        const QJsonArray arr = QJsonDocument::fromJson(fileBytes(appDirPath + SentimentJson)).array();
        QCOMPARE(arr.size(), 40);
        // The days run from 2024-01-02 to 2024-02-15. Keeping the latest 40 of 45 drops the first
        // five, so the export begins at 2024-01-07.
        QCOMPARE(arr.first().toObject().value("date").toString(), QStringLiteral("2024-01-07"));
        QCOMPARE(arr.last().toObject().value("date").toString(), QStringLiteral("2024-02-15"));
        QVERIFY(arr.first().toObject().value("hot2").isNull());
        // toInt() on a JSON string would give 0, so this also shows that totals are written as
        // numbers.
        QCOMPARE(arr.first().toObject().value("total").toInt(), 50);
    }
};
KELVANE_TEST(EnergyStoreTest)

#include "tst_energystore.moc"
