/*
 * Checks the two SQLite stores behind the chart, one for cached analyses and one for the user's
 * drawings, first directly and then through chart views. A test usually writes through a store or
 * a view and reads back through a second connection or another store object, so that it sees what
 * the file holds and not what an object remembers. The data files are shared between tests, so
 * cleanup deletes the rows after each one. Tests that need an older file, an unreadable one or
 * proof that nothing was written point the program folder at a temporary directory for their
 * duration. Time is pinned in the cache tests, so stamps and expiry can be compared to the second.
 */
#include "testmain.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "clock.h"
#include "drawingstore.h"
#include "drawobject.h"
#include "fakebarserver.h"
#include "globals.h"
#include "graphiccache.h"
#include "hlineobj.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "scriptedprompts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using StoreFixtures::RawDb;
using ViewFixtures::HostedView;

namespace {

// The time the cache tests are pinned to. It is in UTC, so its seconds since the epoch do not
// depend on the machine's time zone.
const QDateTime Noon(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);

// Builds an entry of one fixed group: category, symbol, period, adjust type and source are the
// ones latest() asks for, so a test varies just the key, the hash and the times. An updatedAt of 0
// goes into both time fields and makes upsert() stamp them from the clock; an expiresAt of 0 means
// the row does not expire.
GraphicCacheEntry chanEntry(const QString &key, const QString &hash, qint64 updatedAt, qint64 expiresAt = 0)
{
    GraphicCacheEntry e;
    e.cacheKey = key;
    e.category = QStringLiteral("chan");
    e.symbol = QStringLiteral("600000");
    e.periodId = 5;
    e.adjustType = 1;
    e.sourceId = QStringLiteral("chan_api_v1");
    e.dataVersion = 1700000000000LL;
    e.windowHash = hash;
    e.requestMeta = QJsonObject{{QStringLiteral("n"), 300}};
    e.payload = QJsonObject{{QStringLiteral("bi"), QJsonArray{1, 2}}};
    e.renderMeta = QJsonObject{{QStringLiteral("style"), QJsonObject()}};
    e.createdAt = updatedAt;
    e.updatedAt = updatedAt;
    e.expiresAt = expiresAt;
    return e;
}

// Looks up the group chanEntry() writes to; change the constants in both or neither. The pointer
// is passed on as it is, null included, which the refusal test uses.
bool latest(GraphicCache &cache, GraphicCacheEntry *out)
{
    return cache.findLatest(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1, QStringLiteral("chan_api_v1"),
                            out);
}

// The element comes from the line object's own toJson(), so it can be compared directly with what
// a chart gives back from drawingsToJson(). The price tells one test line from another.
QJsonArray oneLine(double price)
{
    auto line = std::make_unique<HLineObj>();
    line->price = price;
    line->color = Qt::yellow;
    return QJsonArray{line->toJson()};
}

// Points the program folder somewhere else for a while, so a test can see
// whether an operation touched the files at all.
struct ElsewhereFolder
{
    // Both members are initialised before the body runs, so the old folder is saved before it is
    // replaced and the temporary one already exists.
    ElsewhereFolder() : saved(appDirPath) { appDirPath = dir.path(); }
    // Restoring in the destructor covers a test that leaves early on a failed check too. The
    // temporary directory is removed after this, when the members are destroyed.
    ~ElsewhereFolder() { appDirPath = saved; }
    // A new temporary directory has no data folder, so finding one means that something went on to
    // create its file there.
    bool untouched() const { return !QDir(dir.path() + QStringLiteral("/data")).exists(); }

    QTemporaryDir dir;
    QString saved;
};

// A data file as an earlier version left it (its user_version 0): the table
// made by the statement and the rows inserted, in a program folder of its own.
struct EarlierFile
{
    // The folder member is constructed before this body, so the program folder already points at
    // the temporary directory when the raw connection opens the file.
    EarlierFile(const QString &fileName, const QString &createTable, const QStringList &inserts)
    {
        // SQLite creates a missing file but not a missing folder.
        ok = QDir(elsewhere.dir.path()).mkpath(QStringLiteral("data"));
        // A file newly made by SQLite has user_version 0, and nothing here changes it. The
        // connection is local, so it is gone before a test opens its store on the file.
        RawDb raw(fileName);
        ok = ok && raw.exec(createTable);
        // After the first failure ok stays false and the remaining inserts are skipped.
        for (const QString &insert : inserts)
            ok = ok && raw.exec(insert);
    }
    // Keeps the program folder redirected for as long as this object lives, so it must stay in
    // scope while the stores under test are used.
    ElsewhereFolder elsewhere;
    // A test checks this before going on, so a fixture that failed to build is not taken for a
    // fault of the store.
    bool ok = false;
};

// The symbol is the full row key with its period, such as 600000_day. Both values go into one
// arg() call, so a percent sign in the data is not taken for a placeholder. They are pasted
// between single quotes without escaping, so neither may contain one.
QString drawingRow(const QString &symbol, double price)
{
    const QString data = QString::fromUtf8(QJsonDocument(oneLine(price)).toJson(QJsonDocument::Compact));
    return QStringLiteral("INSERT INTO DRAWINGS (SYMBOL, DATA, UPDATED_AT) VALUES ('%1', '%2', 0)").arg(symbol, data);
}

// The drawings table as an earlier file has it, for use with EarlierFile.
const char EarlierDrawings[] =
    "CREATE TABLE DRAWINGS (ID INTEGER PRIMARY KEY AUTOINCREMENT, SYMBOL TEXT, DATA TEXT, UPDATED_AT INTEGER)";

} // namespace

// Works on the cache class directly. Rows fall into groups by category, symbol, period, adjust
// type and source; within a group the window hash tells analyses apart.
class GraphicCacheTest : public QObject
{
    Q_OBJECT
private slots:
    // With the clock standing still, a stamp taken during the test equals Noon exactly.
    void init() { Clock::pin(Noon); }
    // Runs after a failed test too, so neither the pinned time nor leftover rows reach the next
    // one.
    void cleanup()
    {
        Clock::pin(QDateTime());
        RawDb(QStringLiteral("graphic_cache.db")).exec(QStringLiteral("DELETE FROM GRAPHIC_CACHE"));
    }

    void theSchemaIsCreatedExactly()
    {
        GraphicCache cache(QStringLiteral("gc_schema"));
        QVERIFY(cache.open());
        RawDb raw(QStringLiteral("graphic_cache.db"));
        // The name filter leaves out the index SQLite makes by itself for the primary key, whose
        // name starts with sqlite_. Sorting makes the list comparable.
        const QStringList indexes = raw.column(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'GRAPHIC_CACHE' "
                           "AND name LIKE 'idx_%' ORDER BY name"));
        QCOMPARE(indexes, (QStringList{QStringLiteral("idx_graphic_cache_lookup"),
                                       QStringLiteral("idx_graphic_cache_updated")}));
        // SQLite keeps the text of the CREATE statement, so this compares wording: a change of
        // spacing or order in the column's definition fails it as well.
        QVERIFY(raw.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'GRAPHIC_CACHE'"))
                    .toString()
                    .contains(QStringLiteral("EXPIRES_AT INTEGER NOT NULL DEFAULT 0")));
    }

    void lookupsGiveTheNewestRowAndLatestIgnoresTheHash()
    {
        GraphicCache cache(QStringLiteral("gc_latest"));
        // Two rows of one group with different hashes. The latest lookup must pick k2, updated at
        // 2000, while the exact one with hashA must still reach the older k1.
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("k1"), QStringLiteral("hashA"), 1000)));
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("k2"), QStringLiteral("hashB"), 2000)));
        GraphicCacheEntry found;
        QVERIFY(latest(cache, &found));
        QCOMPARE(found.cacheKey, QStringLiteral("k2"));
        QCOMPARE(found.windowHash, QStringLiteral("hashB"));
        // The version does not fit in 32 bits, so a narrowing on the way into or out of the file
        // would show here.
        QCOMPARE(found.dataVersion, 1700000000000LL);
        // Key, hash and time have no influence on the payload, so empty ones will do for the
        // comparison.
        QCOMPARE(found.payload, chanEntry(QString(), QString(), 0).payload);
        QVERIFY(cache.findExact(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1,
                                QStringLiteral("chan_api_v1"), QStringLiteral("hashA"), &found));
        QCOMPARE(found.cacheKey, QStringLiteral("k1"));
        // Another adjust type is another group.
        QVERIFY(!cache.findLatest(QStringLiteral("chan"), QStringLiteral("600000"), 5, 0,
                                  QStringLiteral("chan_api_v1"), &found));
    }

    // A row is dead when its expiry is not 0 and lies before now. With now being Noon, now - 1 is
    // dead, while now itself and now + 60 are live.
    void expiry_data()
    {
        QTest::addColumn<qint64>("expiresAt");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("survivesPurge");
        const qint64 now = Noon.toSecsSinceEpoch();
        QTest::newRow("0 never expires") << qint64(0) << true << true;
        // The row is still in the file at lookup time, so the lookups themselves have to check the
        // expiry and cannot rely on a purge having run.
        QTest::newRow("in the past, not yet purged") << now - 1 << false << false;
        QTest::newRow("equal to now is live") << now << true << true;
        QTest::newRow("in the future") << now + 60 << true << true;
    }

    void expiry()
    {
        QFETCH(qint64, expiresAt);
        QFETCH(bool, found);
        QFETCH(bool, survivesPurge);
        GraphicCache cache(QStringLiteral("gc_expiry"));
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("k"), QStringLiteral("h"), 1000, expiresAt)));
        GraphicCacheEntry out;
        QCOMPARE(latest(cache, &out), found);
        // Both lookups must apply the same expiry rule.
        QCOMPARE(cache.findExact(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1,
                                 QStringLiteral("chan_api_v1"), QStringLiteral("h"), &out),
                 found);
        cache.purgeExpired(Noon.toSecsSinceEpoch());
        RawDb raw(QStringLiteral("graphic_cache.db"));
        // Counted through the raw connection, because a lookup would hide an expired row whether
        // or not the purge had deleted it.
        QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM GRAPHIC_CACHE")).toInt(), survivesPurge ? 1 : 0);
    }

    void upsertTimesAndReplace()
    {
        GraphicCache cache(QStringLiteral("gc_times"));
        // Both times are 0 here, which asks the cache to fill them in from the clock.
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("k"), QStringLiteral("h"), 0)));
        GraphicCacheEntry out;
        QVERIFY(latest(cache, &out));
        QCOMPARE(out.createdAt, Noon.toSecsSinceEpoch());
        QCOMPARE(out.updatedAt, Noon.toSecsSinceEpoch());

        // The same key again replaces the whole row, creation time included.
        GraphicCacheEntry again = chanEntry(QStringLiteral("k"), QStringLiteral("h2"), 0);
        // Moves the pinned time on by 90 seconds, so that a creation time kept from the first
        // write could be told from a new one.
        Clock::pin(Noon.addSecs(90));
        QVERIFY(cache.upsert(again));
        QVERIFY(latest(cache, &out));
        QCOMPARE(out.windowHash, QStringLiteral("h2"));
        QCOMPARE(out.createdAt, Noon.toSecsSinceEpoch() + 90);
        RawDb raw(QStringLiteral("graphic_cache.db"));
        QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM GRAPHIC_CACHE")).toInt(), 1);
        // The key is the row's identity, so an entry without one is refused.
        QVERIFY(!cache.upsert(chanEntry(QString(), QStringLiteral("h"), 0)));
    }

    // One column is broken JSON and the other valid JSON that is an array. Both read as an empty
    // object and the row is still found, with its intact third column parsed as usual.
    void aJsonColumnThatIsNoObjectReadsEmpty()
    {
        GraphicCache cache(QStringLiteral("gc_json"));
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("k"), QStringLiteral("h"), 1000)));
        RawDb raw(QStringLiteral("graphic_cache.db"));
        QVERIFY(raw.exec(QStringLiteral("UPDATE GRAPHIC_CACHE SET PAYLOAD = '[1,2', RENDER_META = '[]'")));
        GraphicCacheEntry out;
        QVERIFY(latest(cache, &out));
        QVERIFY(out.payload.isEmpty());
        QVERIFY(out.renderMeta.isEmpty());
        QCOMPARE(out.requestMeta.value(QStringLiteral("n")).toInt(), 300);
    }

    // Each call here lacks something it needs: the hash, the source or a place for the result. It
    // must be turned down before the file is opened, since opening would leave a data folder in
    // the empty directory.
    void emptyKeysAreRefusedWithoutTouchingTheFile()
    {
        GraphicCache cache(QStringLiteral("gc_refuse"));
        ElsewhereFolder elsewhere;
        GraphicCacheEntry out;
        // A marker: if it is still there at the end, no refused lookup has written to the result.
        out.cacheKey = QStringLiteral("untouched");
        QVERIFY(!cache.findExact(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1,
                                 QStringLiteral("chan_api_v1"), QString(), &out));
        QVERIFY(!cache.findExact(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1, QString(),
                                 QStringLiteral("h"), &out));
        QVERIFY(!cache.findLatest(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1, QString(), &out));
        QVERIFY(!latest(cache, nullptr));
        cache.removeGroup(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1, QString());
        QCOMPARE(out.cacheKey, QStringLiteral("untouched"));
        QVERIFY(elsewhere.untouched());
    }

    void aFailedWriteKeepsTheOldRow()
    {
        GraphicCache cache(QStringLiteral("gc_fail"));
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("k"), QStringLiteral("old"), 1000)));
        RawDb raw(QStringLiteral("graphic_cache.db"));
        // Makes SQLite refuse each insert into the table, which stands in for a write that fails
        // halfway. An upsert that removed the old row first must bring it back.
        QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER no_new BEFORE INSERT ON GRAPHIC_CACHE "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(!cache.upsert(chanEntry(QStringLiteral("k"), QStringLiteral("new"), 2000)));
        // Dropped again here because cleanup deletes rows, not triggers, and later tests insert
        // into the same file.
        QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER no_new")));
        GraphicCacheEntry out;
        QVERIFY(latest(cache, &out));
        QCOMPARE(out.windowHash, QStringLiteral("old"));
    }

    // Until now 科创50 kept its analyses under 000688, the digits of 国城矿业:
    // such a row may be the index's and is dropped once; the index's rows
    // under its market code and other stocks' stay.
    void earlierRowsOfSharedIndexDigitsAreDroppedOnce()
    {
        // Values stand in the order of the table's columns below, without names. Period 5, adjust
        // type 1 and the source match the lookup further down, and the final 0 is an expiry that
        // never comes.
        const auto row = [](const QString &key, const QString &symbol) {
            return QStringLiteral("INSERT INTO GRAPHIC_CACHE VALUES ('%1', 'chan', '%2', 5, 1, 'chan_api_v1', 1, 'h', "
                                  "'{}', '{\"bi\":[1]}', '{}', 1, 1, 0)")
                .arg(key, symbol);
        };
        EarlierFile file(QStringLiteral("graphic_cache.db"),
                         QStringLiteral("CREATE TABLE GRAPHIC_CACHE (CACHE_KEY TEXT PRIMARY KEY, CATEGORY TEXT NOT NULL, "
                                        "SYMBOL TEXT NOT NULL, PERIOD_ID INTEGER NOT NULL, ADJUST_TYPE INTEGER NOT NULL, "
                                        "SOURCE_ID TEXT NOT NULL, DATA_VERSION INTEGER NOT NULL, WINDOW_HASH TEXT NOT "
                                        "NULL, REQUEST_META TEXT NOT NULL, PAYLOAD TEXT NOT NULL, RENDER_META TEXT NOT "
                                        "NULL, CREATED_AT INTEGER NOT NULL, UPDATED_AT INTEGER NOT NULL, EXPIRES_AT "
                                        "INTEGER NOT NULL DEFAULT 0)"),
                         {row("a", "000688"), row("b", "000852"), row("c", "600000"), row("d", "SH000688")});
        QVERIFY(file.ok);
        GraphicCache cache(QStringLiteral("gc_earlier"));
        // Goes through the cache's own lookup, so a row counts as kept only if a view could still
        // be given it.
        const auto found = [&cache](const QString &symbol) {
            GraphicCacheEntry entry;
            return cache.findLatest(QStringLiteral("chan"), symbol, 5, 1, QStringLiteral("chan_api_v1"), &entry);
        };
        QVERIFY(!found(QStringLiteral("000688")));
        // 000852 is treated like 000688: plain digits shared by an index and a stock, so the row's
        // owner cannot be told.
        QVERIFY(!found(QStringLiteral("000852")));
        QVERIFY(found(QStringLiteral("600000")));
        QVERIFY(found(QStringLiteral("SH000688")));
        // Once: 国城矿业's own analysis, stored since, stays.
        GraphicCacheEntry mine = chanEntry(QStringLiteral("mine"), QStringLiteral("h"), 2000);
        mine.symbol = QStringLiteral("000688");
        QVERIFY(cache.upsert(mine));
        // A second cache object on the same file. Were the dropping not recorded in the file,
        // opening it again would take the stock's new row as well.
        GraphicCache again(QStringLiteral("gc_earlier_again"));
        GraphicCacheEntry entry;
        QVERIFY(again.findLatest(QStringLiteral("chan"), QStringLiteral("000688"), 5, 1, QStringLiteral("chan_api_v1"),
                                 &entry));
    }

    void removeGroupTakesEveryHashOfTheGroupOnly()
    {
        GraphicCache cache(QStringLiteral("gc_group"));
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("a"), QStringLiteral("h1"), 1000)));
        // This row expired long ago, at second 1. Lookups no longer show it, but removing the
        // group must delete it too.
        QVERIFY(cache.upsert(chanEntry(QStringLiteral("b"), QStringLiteral("h2"), 1000, 1)));
        GraphicCacheEntry other = chanEntry(QStringLiteral("c"), QStringLiteral("h1"), 1000);
        // Differs from the first row's group in the period alone, so it must be the one left.
        other.periodId = 4;
        QVERIFY(cache.upsert(other));
        cache.removeGroup(QStringLiteral("chan"), QStringLiteral("600000"), 5, 1, QStringLiteral("chan_api_v1"));
        RawDb raw(QStringLiteral("graphic_cache.db"));
        QCOMPARE(raw.column(QStringLiteral("SELECT CACHE_KEY FROM GRAPHIC_CACHE")), QStringList{"c"});
    }

    void periodSeconds_data()
    {
        QTest::addColumn<int>("periodId");
        QTest::addColumn<int>("seconds");
        // Indexed by period id, from one minute at 0 to a year at 9. Months, quarters and years
        // are nominal lengths of 30, 90 and 365 days: 30 * 86400 = 2592000.
        const int table[] = {60, 300, 900, 1800, 3600, 86400, 604800, 2592000, 7776000, 31536000};
        for (int p = 0; p < 10; ++p)
            QTest::addRow("period %d", p) << p << table[p];
        // Ids outside the table give 0, so a caller that divides by the result has to check it
        // first.
        QTest::newRow("unknown 42") << 42 << 0;
        QTest::newRow("negative") << -1 << 0;
    }

    void periodSeconds()
    {
        QFETCH(int, periodId);
        QFETCH(int, seconds);
        QCOMPARE(ChartView::periodSeconds(periodId), seconds);
    }
};
KELVANE_TEST(GraphicCacheTest)

class DrawingStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Tests reuse keys such as 600000_day, so a row left behind would be loaded as the next test's
    // stored drawings.
    void cleanup() { RawDb(QStringLiteral("drawings.db")).exec(QStringLiteral("DELETE FROM DRAWINGS")); }

    void saveLoadAndTheEmptyArray()
    {
        DrawingStore store(QStringLiteral("ds_basic"));
        const QJsonArray drawings = oneLine(10.5);
        QVERIFY(store.save(QStringLiteral("600000_day"), drawings));
        QCOMPARE(store.load(QStringLiteral("600000_day")), drawings);
        // Saving under a key that exists replaces its row: the count below stays at 1.
        QVERIFY(store.save(QStringLiteral("600000_day"), oneLine(11)));
        RawDb raw(QStringLiteral("drawings.db"));
        QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM DRAWINGS")).toInt(), 1);
        // Stored compact.
        QVERIFY(!raw.scalar(QStringLiteral("SELECT DATA FROM DRAWINGS")).toString().contains(QLatin1Char(' ')));

        // An empty array leaves no row, not one holding "[]".
        QVERIFY(store.save(QStringLiteral("600000_day"), QJsonArray()));
        QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM DRAWINGS")).toInt(), 0);
        QVERIFY(store.load(QStringLiteral("600000_day")).isEmpty());
        // An empty key is not a place to store: loading gives nothing and saving reports failure.
        QVERIFY(store.load(QString()).isEmpty());
        QVERIFY(!store.save(QString(), drawings));
    }

    void storedTextThatIsNoArrayLoadsEmpty()
    {
        DrawingStore store(QStringLiteral("ds_bad"));
        RawDb raw(QStringLiteral("drawings.db"));
        // One row holds valid JSON that is an object, the other no JSON at all. The rows are
        // written raw because save() takes an array and could not produce them.
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO DRAWINGS (SYMBOL, DATA, UPDATED_AT) VALUES "
                                        "('a_day', '{\"x\":1}', 0), ('b_day', 'not json', 0)")));
        QVERIFY(store.load(QStringLiteral("a_day")).isEmpty());
        QVERIFY(store.load(QStringLiteral("b_day")).isEmpty());
    }

    void aFailedInsertKeepsTheOldDrawings()
    {
        DrawingStore store(QStringLiteral("ds_trigger"));
        const QJsonArray old = oneLine(9);
        QVERIFY(store.save(QStringLiteral("600000_day"), old));
        RawDb raw(QStringLiteral("drawings.db"));
        // The insert fails while the save is under way. Whatever the save has already removed must
        // be rolled back with it, or the user's earlier drawings would be lost.
        QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON DRAWINGS "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        QVERIFY(!store.save(QStringLiteral("600000_day"), oneLine(12)));
        QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER no_insert")));
        QCOMPARE(store.load(QStringLiteral("600000_day")), old);
        // The store is usable again afterwards: no transaction was left open.
        QVERIFY(store.save(QStringLiteral("600000_day"), oneLine(12)));
        QCOMPARE(store.load(QStringLiteral("600000_day")), oneLine(12));
    }

    void periodKeys_data()
    {
        QTest::addColumn<int>("periodId");
        QTest::addColumn<QString>("key");
        // The position in the list is the period id. These words are the second half of the stored
        // row keys, so changing one would orphan the drawings saved under it.
        const char *keys[] = {"m1", "m5", "m15", "m30", "m60", "day", "week", "month", "quarter", "year"};
        for (int p = 0; p < 10; ++p)
            QTest::addRow("period %d", p) << p << QString::fromLatin1(keys[p]);
        // Unlike periodSeconds(), which answers 0, an unknown id falls back to the day here, so
        // its drawings share the day's row.
        QTest::newRow("42 shares the day") << 42 << QStringLiteral("day");
        QTest::newRow("-1 shares the day") << -1 << QStringLiteral("day");
    }

    void periodKeys()
    {
        QFETCH(int, periodId);
        QFETCH(QString, key);
        QCOMPARE(periodKey(periodId), key);
    }

    // --- Through the view --------------------------------------------------------------

    void twoViewsOfOneStockShareTheRowAndTheLastSaveWins()
    {
        HostedView a(QStringLiteral("draw_a"));
        HostedView b(QStringLiteral("draw_b"));
        // Both views get the same stock and period, and therefore the same row key, 600000_day.
        for (ChartView *v : {a.view, b.view}) {
            v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
            v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));
        }
        a.view->chartWidget()->loadDrawings(oneLine(10));
        // The view saves in answer to this signal. It is emitted by hand, standing in for an edit
        // by the user.
        emit a.view->chartWidget()->drawingsUpdated();
        b.view->chartWidget()->loadDrawings(oneLine(20));
        emit b.view->chartWidget()->drawingsUpdated();
        DrawingStore reader(QStringLiteral("ds_reader"));
        // Read by a third store object, so the answer comes from the file and not from either
        // view.
        QCOMPARE(reader.load(QStringLiteral("600000_day")), b.view->chartWidget()->drawingsToJson());
        RawDb raw(QStringLiteral("drawings.db"));
        QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM DRAWINGS")).toInt(), 1);
    }

    void drawingsComeBackWithTheBarsOfTheirStockAndPeriod()
    {
        DrawingStore store(QStringLiteral("ds_load"));
        QVERIFY(store.save(QStringLiteral("600000_day"), oneLine(10)));
        QVERIFY(store.save(QStringLiteral("600000_week"), oneLine(20)));
        QVERIFY(store.save(QStringLiteral("_day"), oneLine(30)));
        HostedView h(QStringLiteral("draw_load"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();

        // Without a code nothing is loaded.
        v->applyBars(QString(), PeriodDay, ViewFixtures::dayBars(60));
        QVERIFY(chart->drawingsToJson().isEmpty());

        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(chart->drawingsToJson(), store.load(QStringLiteral("600000_day")));
        // Loaded once per stock and period, not on every bar.
        QVERIFY(store.save(QStringLiteral("600000_day"), oneLine(11)));
        v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(61));
        QCOMPARE(chart->drawingsToJson(), oneLine(10));
    }

    void clearDrawingsWipesTheStockAndPeriod()
    {
        HostedView h(QStringLiteral("draw_clear"));
        ChartView *v = h.view;
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));
        v->chartWidget()->loadDrawings(oneLine(10));
        emit v->chartWidget()->drawingsUpdated();
        DrawingStore other(QStringLiteral("ds_other"));
        QVERIFY(other.save(QStringLiteral("600000_week"), oneLine(30)));
        GraphicCache cache(QStringLiteral("gc_clear"));
        // One cached analysis for each adjust type from 0 to 2. Clearing must remove the three of
        // them, not just the one for the type being shown.
        for (int adjust = 0; adjust <= 2; ++adjust) {
            GraphicCacheEntry e = chanEntry(QStringLiteral("k%1").arg(adjust), QStringLiteral("h"), 1000);
            e.adjustType = adjust;
            QVERIFY(cache.upsert(e));
        }
        GraphicCacheEntry otherPeriod = chanEntry(QStringLiteral("week"), QStringLiteral("h"), 1000);
        // Period 6 is the week; its analysis and the weekly drawings above are the controls that
        // must survive.
        otherPeriod.periodId = 6;
        QVERIFY(cache.upsert(otherPeriod));
        v->setDrawTool(1);

        v->clearDrawings();
        QVERIFY(v->chartWidget()->drawingsToJson().isEmpty());
        QVERIFY(other.load(QStringLiteral("600000_day")).isEmpty());
        QCOMPARE(other.load(QStringLiteral("600000_week")), oneLine(30));
        RawDb raw(QStringLiteral("graphic_cache.db"));
        QCOMPARE(raw.column(QStringLiteral("SELECT CACHE_KEY FROM GRAPHIC_CACHE")), QStringList{"week"});
        // This class's cleanup empties only the drawings file, so the cache row left over is
        // deleted here.
        raw.exec(QStringLiteral("DELETE FROM GRAPHIC_CACHE"));
    }

    // A new stock or period is set at once, but the chart shows the old
    // bars and drawings until the new bars come (never, when the bar server
    // fails): drawing or clearing meanwhile acts on the drawings shown.
    void drawingsAreKeptUnderTheStockTheyWereLoadedFor()
    {
        // Starts from a fresh data center, so no connection from an earlier test is used in place
        // of the refusing server.
        MarketDataCenter::resetInstance();
        FakeBarServer server;
        QVERIFY(server.listen());
        server.refuse();
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), server.port());
        DrawingStore store(QStringLiteral("ds_switch"));
        // Rows already exist under the keys the view is about to switch to. A save or a clear
        // under the wrong key would overwrite or delete them, and the checks would notice.
        QVERIFY(store.save(QStringLiteral("000001_day"), oneLine(12)));
        QVERIFY(store.save(QStringLiteral("600000_week"), oneLine(30)));
        GraphicCache cache(QStringLiteral("gc_switch"));
        GraphicCacheEntry chan = chanEntry(QStringLiteral("000001"), QStringLiteral("h"), 1000);
        chan.symbol = QStringLiteral("000001");
        QVERIFY(cache.upsert(chan));

        HostedView h(QStringLiteral("draw_switch"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));

        // From here the view's code is 000001 while the chart still holds the bars and drawings of
        // 600000.
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        v->requestBars(0); // refused: the old bars stay on the chart
        // Lets the event loop run, so that the refused connection is dealt with before the drawing
        // starts.
        QTest::qWait(50);
        chart->loadDrawings(oneLine(10));
        emit chart->drawingsUpdated();
        QCOMPARE(store.load(QStringLiteral("000001_day")), oneLine(12));
        // The edit went to the stock whose drawings are on the chart, not to the one now selected.
        QCOMPARE(store.load(QStringLiteral("600000_day")), oneLine(10));
        v->clearDrawings();
        QCOMPARE(store.load(QStringLiteral("000001_day")), oneLine(12));
        QVERIFY(store.load(QStringLiteral("600000_day")).isEmpty());
        GraphicCacheEntry found;
        // Clearing follows the same rule for cached analyses: the one of the newly selected stock
        // is untouched.
        QVERIFY(cache.findLatest(QStringLiteral("chan"), QStringLiteral("000001"), 5, 1, QStringLiteral("chan_api_v1"),
                                 &found));

        // The same for a period.
        v->setPeriod(PeriodWeek);
        chart->loadDrawings(oneLine(20));
        emit chart->drawingsUpdated();
        QCOMPARE(store.load(QStringLiteral("600000_week")), oneLine(30));

        // The new stock's bars bring its own drawings, saved under it from then on.
        v->setPeriod(PeriodDay);
        v->applyBars(QStringLiteral("000001"), PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(chart->drawingsToJson(), oneLine(12));
        chart->loadDrawings(oneLine(13));
        emit chart->drawingsUpdated();
        QCOMPARE(store.load(QStringLiteral("000001_day")), oneLine(13));
        // The fake server ends with this test, so the data center that was pointed at it is
        // dropped as well.
        MarketDataCenter::resetInstance();
        RawDb(QStringLiteral("graphic_cache.db")).exec(QStringLiteral("DELETE FROM GRAPHIC_CACHE"));
    }

    // 000001 is 平安银行 and 上证指数. The stock keeps the plain key its rows
    // were always stored under; the index stores under its market code.
    void anIndexAndTheStockWithItsDigitsKeepTheirOwnDrawings()
    {
        DrawingStore store(QStringLiteral("ds_index"));
        QVERIFY(store.save(QStringLiteral("000001_day"), oneLine(14)));
        HostedView h(QStringLiteral("draw_index"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        v->applyBars(QStringLiteral("000001"), PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(chart->drawingsToJson(), oneLine(14));

        // The code is the same as before and only the name differs, so the name is what selects
        // the index's key, SH999999_day.
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("上证指数"));
        v->applyBars(QStringLiteral("000001"), PeriodDay, ViewFixtures::dayBars(60));
        QVERIFY(chart->drawingsToJson().isEmpty());
        chart->loadDrawings(oneLine(3004));
        emit chart->drawingsUpdated();
        QCOMPARE(store.load(QStringLiteral("SH999999_day")), oneLine(3004));
        QCOMPARE(store.load(QStringLiteral("000001_day")), oneLine(14));
        v->clearDrawings();
        // Clearing on the index wipes the index's row and leaves the stock with the same digits
        // alone.
        QVERIFY(store.load(QStringLiteral("SH999999_day")).isEmpty());
        QCOMPARE(store.load(QStringLiteral("000001_day")), oneLine(14));

        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        v->applyBars(QStringLiteral("000001"), PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(chart->drawingsToJson(), oneLine(14));
    }

    // Until now an index's drawings were kept under its digits. Digits no
    // stock carries are the index's beyond doubt and move, once, to its
    // market code; 科创50's 000688 is also 国城矿业's and stays.
    void anIndexsEarlierDrawingsMoveToItsMarketCode()
    {
        // Expected outcome: 999999 moves to SH999999, 399001 to SZ399001 and 399006 to SZ399006,
        // each keeping its period. 999999_m5 meets an existing SH999999_m5 and is merged into it.
        // The last three rows stay where they are.
        EarlierFile file(QStringLiteral("drawings.db"), QLatin1String(EarlierDrawings),
                         {drawingRow(QStringLiteral("999999_day"), 1), drawingRow(QStringLiteral("399001_week"), 2),
                          drawingRow(QStringLiteral("399006_m5"), 3), drawingRow(QStringLiteral("SH999999_m5"), 4),
                          drawingRow(QStringLiteral("999999_m5"), 5), drawingRow(QStringLiteral("600000_day"), 6),
                          drawingRow(QStringLiteral("000688_day"), 7), drawingRow(QStringLiteral("SH000688_day"), 8)});
        QVERIFY(file.ok);
        HostedView h(QStringLiteral("draw_earlier"));
        ChartView *v = h.view;
        v->setSymbol(QStringLiteral("999999"), QStringLiteral("上证指数"));
        v->applyBars(QStringLiteral("999999"), PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(v->chartWidget()->drawingsToJson(), oneLine(1));

        DrawingStore store(QStringLiteral("ds_earlier"));
        QCOMPARE(store.load(QStringLiteral("SZ399001_week")), oneLine(2));
        QCOMPARE(store.load(QStringLiteral("SZ399006_m5")), oneLine(3));
        // Drawn under both keys: the earlier lines first, then the later.
        QJsonArray both = oneLine(5);
        both.append(oneLine(4).at(0));
        QCOMPARE(store.load(QStringLiteral("SH999999_m5")), both);
        RawDb raw(QStringLiteral("drawings.db"));
        // Neither pattern matches a market code, which starts with letters, so a hit would be an
        // old row left behind after the move.
        QVERIFY(raw.column(QStringLiteral("SELECT SYMBOL FROM DRAWINGS WHERE SYMBOL LIKE '99%' OR SYMBOL LIKE '39%'"))
                    .isEmpty());
        // Controls: a stock's row, the shared digits and an index row under
        // its market code stay as they are.
        QCOMPARE(store.load(QStringLiteral("600000_day")), oneLine(6));
        QCOMPARE(store.load(QStringLiteral("000688_day")), oneLine(7));
        QCOMPARE(store.load(QStringLiteral("SH000688_day")), oneLine(8));
        // Once per file.
        QVERIFY(raw.exec(drawingRow(QStringLiteral("999999_year"), 9)));
        DrawingStore again(QStringLiteral("ds_earlier_again"));
        QCOMPARE(again.load(QStringLiteral("999999_year")), oneLine(9));
        QVERIFY(again.load(QStringLiteral("SH999999_year")).isEmpty());
    }

    // A file another program holds locked cannot be read: what it stores is
    // unknown, not empty. Lines drawn meanwhile are not saved in place of
    // the stored ones; once the file reads again both are kept.
    void drawingsThatCouldNotBeReadAreNotWrittenOver()
    {
        // Created before the view, so the message the failed save brings up is recorded instead of
        // waiting for a click.
        ScriptedPrompts prompts;
        DrawingStore store(QStringLiteral("ds_locked"));
        QVERIFY(store.save(QStringLiteral("600000_day"), oneLine(10)));
        HostedView h(QStringLiteral("draw_locked"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        {
            RawDb locker(QStringLiteral("drawings.db"));
            // An exclusive transaction on a second connection keeps the view from reading as well
            // as writing.
            QVERIFY(locker.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));
            QVERIFY(chart->drawingsToJson().isEmpty());
            // Still locked: the line stays on the chart unsaved, and the user
            // is told.
            chart->loadDrawings(oneLine(20));
            emit chart->drawingsUpdated();
            // Polled, since the message may arrive only after the event loop has run.
            QTRY_COMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
            QVERIFY(locker.exec(QStringLiteral("COMMIT")));
            QCOMPARE(locker.scalar(QStringLiteral("SELECT DATA FROM DRAWINGS WHERE SYMBOL = '600000_day'")).toString(),
                     QString::fromUtf8(QJsonDocument(oneLine(10)).toJson(QJsonDocument::Compact)));
        }
        chart->loadDrawings(oneLine(20));
        emit chart->drawingsUpdated();
        // The next save reads the row first and puts the stored line ahead of the drawn one,
        // giving 10 and then 20. The chart takes over the merged list too, so later saves start
        // from it.
        QJsonArray both = oneLine(10);
        both.append(oneLine(20).at(0));
        QCOMPARE(store.load(QStringLiteral("600000_day")), both);
        QCOMPARE(chart->drawingsToJson(), both);
        // Still the one message from the locked save; the merge succeeds without another.
        QCOMPARE(prompts.calls().size(), 1);

        // Control: from then on every change is saved as it stands.
        chart->loadDrawings(oneLine(30));
        emit chart->drawingsUpdated();
        QCOMPARE(store.load(QStringLiteral("600000_day")), oneLine(30));
    }

    // Stored elements the chart cannot show (a kind it does not know, no
    // object at all) stay stored when the user draws; clearing wipes them
    // with the rest.
    void drawingsTheChartCannotShowAreKept()
    {
        DrawingStore store(QStringLiteral("ds_unknown"));
        const QJsonObject unknown{{QStringLiteral("type"), QStringLiteral("fibfan")}, {QStringLiteral("x"), 1}};
        QJsonArray stored = oneLine(10);
        // Two kinds of elements the chart cannot turn into a drawing: an object of unknown type
        // and a bare number.
        stored.append(unknown);
        stored.append(7);
        QVERIFY(store.save(QStringLiteral("600000_day"), stored));
        HostedView h(QStringLiteral("draw_unknown"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));
        // The chart reports just the line it can show, so the two others have to be carried by the
        // view.
        QCOMPARE(chart->drawingsToJson(), oneLine(10));

        chart->loadDrawings(oneLine(20));
        emit chart->drawingsUpdated();
        // Drawings on the chart are written first, with the carried elements after them in their
        // stored order.
        QJsonArray expected = oneLine(20);
        expected.append(unknown);
        expected.append(7);
        QCOMPARE(store.load(QStringLiteral("600000_day")), expected);

        v->clearDrawings();
        QVERIFY(store.load(QStringLiteral("600000_day")).isEmpty());
        chart->loadDrawings(oneLine(30));
        emit chart->drawingsUpdated();
        // Clearing must also drop the elements the view was carrying. If only the row were
        // deleted, this save would bring the two back.
        QCOMPARE(store.load(QStringLiteral("600000_day")), oneLine(30));
    }

    void aViewWithoutACodeNeitherSavesNorTouchesTheFiles()
    {
        HostedView h(QStringLiteral("draw_nocode"));
        ChartView *v = h.view;
        v->chartWidget()->loadDrawings(oneLine(10));
        {
            // Covers just the two calls that must not write. When the block ends the program
            // folder is restored, so the count below looks at the regular file.
            ElsewhereFolder elsewhere;
            emit v->chartWidget()->drawingsUpdated();
            v->clearDrawings();
            QVERIFY(elsewhere.untouched());
        }
        // Clearing still empties the chart itself, although there is no key to clear in the files.
        QVERIFY(v->chartWidget()->drawingsToJson().isEmpty());
        RawDb raw(QStringLiteral("drawings.db"));
        QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM DRAWINGS")).toInt(), 0);
    }

    void connectionsAreNamedPerViewAndGoWithIt()
    {
        // The data files cannot be opened: folders stand where they should be.
        ElsewhereFolder elsewhere;
        QDir data(elsewhere.dir.path());
        // SQLite cannot open a directory as a database, so both stores fail to open for as long as
        // this folder is in use.
        QVERIFY(data.mkpath(QStringLiteral("data/drawings.db")));
        QVERIFY(data.mkpath(QStringLiteral("data/graphic_cache.db")));
        QVERIFY(!DrawingStore(QStringLiteral("ds_never")).open());
        QVERIFY(!GraphicCache(QStringLiteral("gc_never")).open());
        {
            HostedView h(QStringLiteral("conn_view"));
            // The view's address is added to its id, so two views with the same id would still
            // have separate connections. Qt keeps connections by name and replaces an existing one
            // when a name is used again.
            const QString suffix = QStringLiteral("conn_view_") + QString::number(quintptr(h.view));
            // The connection is listed even though its file could not be opened.
            QCOMPARE(StoreFixtures::connectionsStartingWith(QStringLiteral("drawings_conn_chartview_conn_view_")),
                     QStringList{QStringLiteral("drawings_conn_chartview_") + suffix});
            QCOMPARE(
                StoreFixtures::connectionsStartingWith(QStringLiteral("graphic_cache_conn_chartview_conn_view_")),
                QStringList{QStringLiteral("graphic_cache_conn_chartview_") + suffix});
            h.view->setSymbol(QStringLiteral("600000"), QString());
            h.view->clearDrawings(); // nothing to write to: silent
        }
        // The view went with the block above and must have removed its named connections, which
        // otherwise stay registered until the program ends.
        QVERIFY(StoreFixtures::connectionsStartingWith(QStringLiteral("drawings_conn_chartview_conn_view_")).isEmpty());
        QVERIFY(StoreFixtures::connectionsStartingWith(QStringLiteral("graphic_cache_conn_chartview_conn_view_"))
                    .isEmpty());
    }
};
KELVANE_TEST(DrawingStoreTest)

#include "tst_chartstores.moc"
