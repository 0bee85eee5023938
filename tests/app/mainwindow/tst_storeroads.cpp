// What a workflow says it stored is what the stock database holds: codes
// from outside in the table's form, names a refresh renamed stored when it
// says so, and a ladder day that cannot be read said, not shown empty.

#include "testmain.h"

#include "clock.h"
#include "databaselock.h"
#include "datafile.h"
#include "debugcapture.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketpage.h"
#include "modelviewmodel.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "toplist.h"
#include "xdxradjust.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QReadLocker>
#include <QTest>
#include <QTextCodec>
#include <QtEndian>

#include <memory>
#include <utility>

namespace {

// One 114-byte record of a day snapshot: code, id, close and the close before.
QByteArray snapshotRecord(int code, int id, float close, float preclose)
{
    QByteArray rec(114, '\0');
    qToLittleEndian(qint32(code), rec.data());
    qToLittleEndian(qint32(id), rec.data() + 4);
    qToLittleEndian(close, rec.data() + 52);
    qToLittleEndian(preclose, rec.data() + 56);
    return rec;
}

// The stored data date's snapshot: 600000 closed at 11.00 and, when asked,
// a new listing 301999 (id 20) closed at 12.50.
QByteArray daySnapshot(bool withListing)
{
    QByteArray b(4, '\0');
    qToLittleEndian(qint32(withListing ? 20 : 11), b.data());
    b += snapshotRecord(600000, 1, 11.0f, 10.0f);
    if (withListing)
        b += snapshotRecord(301999, 20, 12.5f, 12.0f);
    return b;
}

QByteArray newStockList(const QString &code)
{
    const QJsonObject listing{{"id", 20}, {"code", code}, {"name", "新股"}};
    return QJsonDocument(QJsonObject{{"stock_list", QJsonArray{listing}}}).toJson(QJsonDocument::Compact);
}

// "column value" of every stockinfo row of that id or code, as the file
// holds it now.
QStringList stored(const QString &dbPath, const QString &sql, const QVariantList &values)
{
    return StockDbFixture::select(dbPath, sql, values);
}

QString storedName(const QString &dbPath, const QString &code)
{
    return stored(dbPath, QStringLiteral("SELECT name FROM stockinfo WHERE code = ?"), {code}).value(0);
}

bool hasMessage(const ScriptedPrompts &prompts, const QString &textPart)
{
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall)) {
        if (c.text.contains(textPart))
            return true;
    }
    return false;
}

QString allMessages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.title + ": " + c.text;
    return out.join('\n');
}

struct Limits
{
    bool found = false;
    QString name;
    float up = 0;
    float down = 0;
};

Limits limitsOf(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    if (it == stockMap.end() || it->second.retired)
        return {};
    return {true, it->second.name, it->second.limitUpPrice, it->second.limitDownPrice};
}

const char *const energyTable =
    "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),hot1 VARCHAR(50),"
    "hot1num INT,hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
    "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)";

} // namespace

class StoreRoadsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;

    void build()
    {
        h = std::make_unique<LoginHarness>();
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')"));
        QVERIFY(h->build());
    }

    // 更新模型 of the stored data date (2024-01-04) with that snapshot; the
    // question "更新股票，点击继续！" answered yes.
    void updateModel(bool withListing, const QString &listedCode = QString())
    {
        h->api.setRoute("api/download=curdayinfo_2024-01-04", 200, daySnapshot(withListing));
        if (withListing) {
            h->api.setRoute("api/newstock", 200, newStockList(listedCode));
            h->prompts.queueConfirm(true);
        }
        h->window().updateModelData();
    }

    int doneMessages() const
    {
        int n = 0;
        for (const auto &c : h->prompts.calls(ScriptedPrompts::MessageCall))
            n += c.text == QStringLiteral("数据更新完成！");
        return n;
    }

private slots:
    void cleanup()
    {
        h.reset();
        Clock::pin(QDateTime());
    }

    // The new-stock list spells the day's new listing (301999, id 20,
    // closed at 12.50) as it likes. A code with its market in front or
    // behind is the stock of the table's form, stored as six digits with
    // the 创业板 limits (15.00 / 10.00): it was stored as the list spelt it
    // (every lookup of 301999 missed it, "SZ…" took main-board limits,
    // 13.75). An entry that is no code of that stock is stored nowhere: the
    // day is refused and the next 更新模型 with a right list stores it; "30199"
    // kept id 20 and refused every later day. "301999" is the control.
    void newListingCodesAreTheTables_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::addColumn<bool>("aCode");
        QTest::newRow("six digits (control)") << "301999" << true;
        QTest::newRow("market in front") << "SZ301999" << true;
        QTest::newRow("market in front, small letters") << "sz301999" << true;
        QTest::newRow("market behind") << "301999.SZ" << true;
        QTest::newRow("blanks around") << " 301999 " << true;
        QTest::newRow("five digits") << "30199" << false;
        QTest::newRow("the other market in front") << "SH301999" << false;
        QTest::newRow("no digits") << "新股" << false;
    }
    void newListingCodesAreTheTables()
    {
        QFETCH(QString, listed);
        QFETCH(bool, aCode);
        build();
        DebugCapture debug;
        updateModel(true, listed);
        QVERIFY2(doneMessages() == (aCode ? 1 : 0), qPrintable(allMessages(h->prompts)));
        if (!aCode) {
            QVERIFY2(hasMessage(h->prompts, "股票数据库缺少当日数据中的股票：301999"), qPrintable(allMessages(h->prompts)));
            QCOMPARE(stored(h->dbPath, "SELECT code FROM stockinfo WHERE id = 20", {}), QStringList());
            QVERIFY2(debug.contains(listed.trimmed()), "the entry skipped is named");
            // The next 更新模型, with a list that spells it right.
            updateModel(true, QStringLiteral("301999"));
            QVERIFY2(doneMessages() == 1, qPrintable(allMessages(h->prompts)));
        }
        QCOMPARE(stored(h->dbPath, "SELECT code, name FROM stockinfo WHERE id = 20", {}), QStringList{"301999 新股"});
        const Limits limits = limitsOf(QStringLiteral("301999"));
        QVERIFY(limits.found);
        QCOMPARE(limits.up, 15.0f);
        QCOMPARE(limits.down, 10.0f);
    }

    // The start-up update stores the new listing the same way: "SZ301999"
    // is 301999 with the 创业板 limits; it was stored as spelt. "301999" is
    // the control.
    void startupNewListingCodeIsTheTables_data()
    {
        QTest::addColumn<QString>("listed");
        QTest::newRow("six digits (control)") << "301999";
        QTest::newRow("market in front") << "SZ301999";
    }
    void startupNewListingCodeIsTheTables()
    {
        QFETCH(QString, listed);
        h = std::make_unique<LoginHarness>();
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(16, 0)));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code,name,limitupdate,enter_time,resons) "
                                                "values ('600000','浦发银行','2024-01-04',1704331800,'银行')"));
        h->upgrade["modeldate"] = "2024-01-05";
        h->api.setRoute("api/limituplist=2024-01-05", 200, "[]");
        h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, daySnapshot(true));
        h->api.setRoute("api/newstock", 200, newStockList(listed));
        QVERIFY(h->build(QStringLiteral("自动更新完成，准备就绪")));
        QCOMPARE(stored(h->dbPath, "SELECT code, name FROM stockinfo WHERE id = 20", {}), QStringList{"301999 新股"});
        const Limits limits = limitsOf(QStringLiteral("301999"));
        QVERIFY(limits.found);
        QCOMPARE(limits.up, 15.0f);
    }

    // 更新股票基础信息 renames 600000 "ST浦发" (股票名称更新：2/2). The names are
    // stored when it says so: a 更新模型 right after (which reloads the table
    // from the database), an end without the close or a restart find them.
    // They were renamed in memory only: 更新模型 brought 浦发银行 back, and the
    // close wrote it over again. A close right after the refresh stored them
    // (control).
    void refreshedNamesAreStored_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("更新模型, then the close") << "model update";
        QTest::newRow("an end without the close") << "no close";
        QTest::newRow("the close and a restart (control)") << "close";
    }
    void refreshedNamesAreStored()
    {
        QFETCH(QString, then);
        build();
        const QJsonArray list{QJsonObject{{"code", "600000"}, {"py", "STPF"}, {"name", "ST浦发"}},
                              QJsonObject{{"code", "SZ000001"}, {"py", "PAYHX"}, {"name", "平安银行"}}};
        h->api.setRoute("api/getlist", 200, QJsonDocument(list).toJson(QJsonDocument::Compact));
        MainWindow &w = h->window();
        w.startStockInfoRefreshWorkflow();
        QVERIFY(QTest::qWaitFor([&] { return !w.isStockInfoRunning(); }, 15000));
        QVERIFY2(hasMessage(h->prompts, "股票名称更新：2/2"), qPrintable(allMessages(h->prompts)));
        QCOMPARE(limitsOf(QStringLiteral("600000")).name, QStringLiteral("ST浦发"));
        if (then == QStringLiteral("no close")) {
            QCOMPARE(storedName(h->dbPath, "600000"), QStringLiteral("ST浦发"));
            QCOMPARE(stored(h->dbPath, "SELECT pinying FROM stockinfo WHERE code = ?", {"000001"}), QStringList{"PAYHX"});
            return;
        }
        if (then == QStringLiteral("model update")) {
            updateModel(false);
            QVERIFY2(doneMessages() == 1, qPrintable(allMessages(h->prompts)));
            QCOMPARE(storedName(h->dbPath, "600000"), QStringLiteral("ST浦发"));
        }
        w.exitApplication();
        QCOMPARE(storedName(h->dbPath, "600000"), QStringLiteral("ST浦发"));
        QVERIFY(h->restart());
        // An ST stock is not in the table; its name is kept in the file.
        QVERIFY(!limitsOf(QStringLiteral("600000")).found);
        QCOMPARE(storedName(h->dbPath, "600000"), QStringLiteral("ST浦发"));
    }

    // Names the database refuses end the refresh with the reason; the table
    // keeps its names. It said 股票名称更新 with the loaded stocks counted as
    // renamed (in memory, for the close to write after all). Names stored
    // (control) are counted.
    void refusedNamesAreSaid_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused") << true;
        QTest::newRow("stored (control)") << false;
    }
    void refusedNamesAreSaid()
    {
        QFETCH(bool, refused);
        build();
        if (refused)
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TRIGGER refuse_names BEFORE UPDATE OF pinying ON "
                                                    "stockinfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        h->api.setRoute("api/getlist", 200, R"([{"code":"600000","py":"PFX","name":"浦发新名"}])");
        MainWindow &w = h->window();
        w.startStockInfoRefreshWorkflow();
        QVERIFY(QTest::qWaitFor([&] { return !w.isStockInfoRunning(); }, 15000));
        QVERIFY2(hasMessage(h->prompts, "股票名称与简码写入失败") == refused, qPrintable(allMessages(h->prompts)));
        QVERIFY2(hasMessage(h->prompts, "股票名称更新：1/1") == !refused, qPrintable(allMessages(h->prompts)));
        QCOMPARE(limitsOf(QStringLiteral("600000")).name, refused ? QStringLiteral("浦发银行") : QStringLiteral("浦发新名"));
        if (refused)
            QCOMPARE(storedName(h->dbPath, "600000"), QStringLiteral("浦发银行"));
    }

    // The refresh renames a record: its limits are those of its new name at
    // once, an ST stock's 10.50 / 9.50 from its close of 10.00. They stayed
    // the main board's 11.00 / 9.00 until the next quote. A new name on the
    // same board keeps them (control).
    void renamedRecordTakesTheLimitsOfItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("up");
        QTest::addColumn<float>("down");
        QTest::newRow("named ST") << "ST浦发" << 10.5f << 9.5f;
        QTest::newRow("another name, the same board (control)") << "浦发新名" << 11.0f << 9.0f;
    }
    void renamedRecordTakesTheLimitsOfItsName()
    {
        QFETCH(QString, name);
        QFETCH(float, up);
        QFETCH(float, down);
        build();
        const QJsonArray list{QJsonObject{{"code", "600000"}, {"py", "PF"}, {"name", name}}};
        h->api.setRoute("api/getlist", 200, QJsonDocument(list).toJson(QJsonDocument::Compact));
        MainWindow &w = h->window();
        w.startStockInfoRefreshWorkflow();
        QVERIFY(QTest::qWaitFor([&] { return !w.isStockInfoRunning(); }, 15000));
        QVERIFY2(hasMessage(h->prompts, "股票名称更新：1/1"), qPrintable(allMessages(h->prompts)));
        const Limits renamed = limitsOf(QStringLiteral("600000"));
        QCOMPARE(renamed.name, name);
        QCOMPARE(renamed.up, up);
        QCOMPARE(renamed.down, down);
    }

    // 更新模型 takes the day's reasons and circulating values into the stock
    // records and stores them at once, as it says: the value (12345 from
    // the list's 123450000) was kept in memory only, for the close to write
    // or a reload to drop. The reasons were stored (control).
    void modelUpdateStoresWhatItTook_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("the circulating value") << "circulation_value" << "12345";
        QTest::newRow("the second reason (control)") << "nvt2arrs" << "新能源";
    }
    void modelUpdateStoresWhatItTook()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        build();
        const QJsonArray day{QJsonObject{{"code", "600000"}, {"name", "浦发银行"}, {"reson1", "新能源"},
                                         {"reson2", "新能源"}, {"reson3", "新能源"}, {"value", 123450000.0},
                                         {"time", 1704331800}, {"state", "2天2板"}}};
        h->api.setRoute("api/limituplist=2024-01-04", 200, QJsonDocument(day).toJson(QJsonDocument::Compact));
        updateModel(false);
        QVERIFY2(doneMessages() == 1, qPrintable(allMessages(h->prompts)));
        QCOMPARE(stored(h->dbPath, QStringLiteral("SELECT %1 FROM stockinfo WHERE code = ?").arg(column), {"600000"}),
                 QStringList{value});
    }

    // Reasons the database refuses (a reasons file, 更新模型's list of the
    // day) are said to be not stored, and the records put back: the close
    // afterwards (the database writable again) keeps the stored 金融. The
    // records kept 新能源 and the close wrote it, against the words. Stored
    // reasons stay (control).
    void refusedReasonsAreNotKept_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a reasons file, refused") << "file" << true;
        QTest::newRow("更新模型's list, refused") << "model update" << true;
        QTest::newRow("a reasons file, stored (control)") << "file" << false;
    }
    void refusedReasonsAreNotKept()
    {
        QFETCH(QString, road);
        QFETCH(bool, refused);
        build();
        if (refused)
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TRIGGER refuse_reasons BEFORE UPDATE OF nvt2arrs ON "
                                                    "stockinfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        MainWindow &w = h->window();
        if (road == QStringLiteral("file")) {
            const QString path = QDir(h->dir).filePath(QStringLiteral("extern_user.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("1|600000|1|新能源|0.00\r\n")));
            file.close();
            w.loadreson(path);
        } else {
            const QJsonArray day{QJsonObject{{"code", "600000"}, {"name", "浦发银行"}, {"reson1", "新能源"},
                                             {"reson2", "新能源"}, {"reson3", "新能源"}}};
            h->api.setRoute("api/limituplist=2024-01-04", 200, QJsonDocument(day).toJson(QJsonDocument::Compact));
            updateModel(false);
        }
        QVERIFY2(hasMessage(h->prompts, "涨停原因写入数据库失败") == refused, qPrintable(allMessages(h->prompts)));
        const QString kept = refused ? QStringLiteral("金融") : QStringLiteral("新能源");
        {
            QReadLocker lock(&stockTableLock);
            QCOMPARE(stockMap.at(QStringLiteral("600000")).nvt2arrs, kept);
        }
        QVERIFY(StockDbFixture::exec(h->dbPath, "DROP TRIGGER IF EXISTS refuse_reasons"));
        w.exitApplication();
        QCOMPARE(stored(h->dbPath, "SELECT nvt2arrs FROM stockinfo WHERE code = ?", {"600000"}), QStringList{kept});
    }

    // 更新行情 whose list did not arrive whole stores nothing, and says so; it
    // ended without a word. A whole list is stored quietly (control).
    void quotesNotStoredAreSaid_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("extra");
        QTest::newRow("failed download") << 500 << 0;
        QTest::newRow("cut download") << 200 << 10;
        QTest::newRow("whole list (control)") << 200 << 0;
    }
    void quotesNotStoredAreSaid()
    {
        QFETCH(int, status);
        QFETCH(int, extra);
        build();
        // One quote, 000001 at 2.40.
        QByteArray quote(38, '\0');
        qToLittleEndian(qint32(2), quote.data());
        for (int at : {4, 8, 12, 16})
            qToLittleEndian(2.40f, quote.data() + at);
        qToLittleEndian(2.35f, quote.data() + 24);
        h->api.setRoute("api/getfile=newreallist", status, quote + QByteArray(extra, '\0'));
        h->prompts.queueConfirm(true);
        h->window().showhistrymodel(3);
        QCOMPARE(h->api.requestsTo("api/getfile=newreallist").size(), 1);
        const bool whole = status == 200 && extra == 0;
        QVERIFY2(hasMessage(h->prompts, "行情下载失败") == !whole, qPrintable(allMessages(h->prompts)));
        // At the fen: the quote in its own column; a list not stored leaves
        // the stored day's close as it was.
        QCOMPARE(stored(h->dbPath,
                        whole ? "SELECT CAST(ROUND(quoteprice * 100) AS INTEGER) FROM stockinfo WHERE code = ?"
                              : "SELECT CAST(ROUND(price * 100) AS INTEGER) FROM stockinfo WHERE code = ?",
                        {"000001"}),
                 QStringList{whole ? "240" : "235"});
    }

    // The reload of 更新模型 writes the buy-point lists to tactics.txt before
    // it reads them again; a write that fails (here the file's place is
    // taken by a folder) is said. It was passed over without a word. A
    // write that works says nothing (control).
    void reloadSaysTheListsWereNotWritten_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("tactics.txt cannot be written") << true;
        QTest::newRow("it can (control)") << false;
    }
    void reloadSaysTheListsWereNotWritten()
    {
        QFETCH(bool, fails);
        build();
        const QString tactics = QDir(h->dir).filePath(QStringLiteral("data/tactics.txt"));
        QFile::remove(tactics);
        QDir(tactics).removeRecursively();
        if (fails)
            QVERIFY(QDir().mkpath(tactics + QStringLiteral("/in the way")));
        updateModel(false);
        QVERIFY2(hasMessage(h->prompts, "数据更新完成！"), qPrintable(allMessages(h->prompts)));
        QVERIFY2(hasMessage(h->prompts, "tactics.txt") == fails, qPrintable(allMessages(h->prompts)));
        QDir(tactics).removeRecursively();
    }

    // The refresh stores a change of 600000's share count (and no ex-rights
    // event); a chart that read the counts before reads them again. They
    // were read only after a restart: the read before was kept.
    void refreshedShareCountsAreReadAgain()
    {
        build();
        h->api.setRoute("api/getlist", 200, R"([{"code":"600000","py":"PFYH","name":"浦发银行"}])");
        h->api.setRoute("api/adjust-data", 200,
                        R"({"adjust_data":{"x":[{"code":"600000","date":"2024-01-05","event":"增发",)"
                        R"("preShares":1000,"postShares":1200}]}})");
        QCOMPARE(loadShareEventsFromDB(QStringLiteral("600000")).size(), 0);
        MainWindow &w = h->window();
        w.startStockInfoRefreshWorkflow();
        QVERIFY(QTest::qWaitFor([&] { return !w.isStockInfoRunning(); }, 15000));
        QVERIFY2(hasMessage(h->prompts, "股本新增：1"), qPrintable(allMessages(h->prompts)));
        const QVector<ShareEvent> shares = loadShareEventsFromDB(QStringLiteral("600000"));
        QCOMPARE(shares.size(), 1);
        QCOMPARE(shares.first().shares, 1200.0);
    }

    // 《 and the 类型 box on a day whose ladder rows cannot be read: the
    // read is said, and the ladder keeps the day and the rows it showed
    // (2024-01-04, 600000 on its second limit-up). The day was shown as
    // 2024-01-03 with no rows, as if it had none. A day that reads steps
    // back (control).
    void ladderDayThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("readable");
        QTest::newRow("《 onto a damaged day") << "previous" << false;
        QTest::newRow("《 onto a day that reads (control)") << "previous" << true;
        QTest::newRow("类型: the database locked") << "database" << false;
        QTest::newRow("类型: the toplist file unreadable") << "file" << false;
        QTest::newRow("类型: the toplist file reads (control)") << "file" << true;
    }
    void ladderDayThatCannotBeRead()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, readable);
        build();
        // Many rows a day, so that the table spans pages and 2024-01-03's
        // lie in its middle; the index finds the days without reading them.
        QStringList values;
        for (const auto &[day, rows] : {std::make_pair("2024-01-02", 100), std::make_pair("2024-01-03", 150),
                                        std::make_pair("2024-01-02", 100)}) {
            for (int i = 0; i < rows; ++i)
                values << QStringLiteral("('000001','平安银行','%1','2天2板','银行','%2')")
                              .arg(QLatin1String(day), QString(300, 'x'));
        }
        values << QStringLiteral("('600000','浦发银行','2024-01-04','2天2板','银行','')");
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code,name,limitupdate,boards,resons,description) "
                                                "values " + values.join(',')));
        QVERIFY(StockDbFixture::exec(h->dbPath, "create index limitup_days on limitups(limitupdate)"));
        MainWindow &w = h->window();
        auto *market = w.findChild<MarketPage *>();
        ModelViewModel *ladder = market->modelTab;
        QCOMPARE(ladder->sourceBox->currentIndex(), 0);
        emit ladder->showhistrymodel(2); // today: 2024-01-04
        QCOMPARE(ladder->shownDate, QStringLiteral("2024-01-04"));
        QCOMPARE(ladder->toplistModel->rowCount(), 1);

        const QString toplist = DataFile::poolFilePath(QStringLiteral("2024-01-04"), QStringLiteral("toplist"));
        // No lists of the day from an earlier row (the rows share the folder).
        QVERIFY(QDir(QFileInfo(toplist).path()).removeRecursively());
        if (gesture == QStringLiteral("file")) {
            QVERIFY(QDir().mkpath(readable ? QFileInfo(toplist).path() : toplist));
            if (readable)
                QVERIFY(DataFile::writePoolFile(QStringLiteral("000001,2,2|600000,3,1"), "2024-01-04", "toplist"));
        }
        if (gesture == QStringLiteral("previous") && !readable)
            QVERIFY(StockDbFixture::damageTablePage(h->dbPath, QStringLiteral("limitups")));
        {
            std::unique_ptr<DatabaseLock> held;
            if (gesture == QStringLiteral("database")) {
                ladder->sourceBox->setCurrentIndex(1); // no file: no rows
                QCOMPARE(ladder->toplistModel->rowCount(), 0);
                ladder->sourceBox->setCurrentIndex(0);
                QCOMPARE(ladder->toplistModel->rowCount(), 1);
                ladder->sourceBox->setCurrentIndex(1);
                held = std::make_unique<DatabaseLock>(h->dbPath, StockSqlMng::database());
                QVERIFY(held->locked);
                // What it showed: 600000 from the database, before the file's none.
                ladder->sourceBox->setCurrentIndex(0);
            } else if (gesture == QStringLiteral("file")) {
                ladder->sourceBox->setCurrentIndex(1);
            } else {
                ladder->prevDayButton->click();
            }
        }
        const int shownSource = gesture == QStringLiteral("previous") ? 0 : 1;
        if (readable) {
            QVERIFY2(h->prompts.calls(ScriptedPrompts::MessageCall).isEmpty(), qPrintable(allMessages(h->prompts)));
            QCOMPARE(ladder->sourceBox->currentIndex(), shownSource);
            QCOMPARE(ladder->shownDate, gesture == QStringLiteral("previous") ? QStringLiteral("2024-01-03")
                                                                              : QStringLiteral("2024-01-04"));
            // 2024-01-03 holds 000001 (its first row); the file both stocks.
            QCOMPARE(ladder->toplistModel->rowCount(), gesture == QStringLiteral("previous") ? 1 : 2);
            return;
        }
        QVERIFY2(hasMessage(h->prompts, "未能读出"), qPrintable(allMessages(h->prompts)));
        QCOMPARE(ladder->shownDate, QStringLiteral("2024-01-04"));
        QCOMPARE(ladder->ladderDateEdit->date(), QDate(2024, 1, 4));
        QCOMPARE(ladder->toplistModel->rowCount(), gesture == QStringLiteral("database") ? 0 : 1);
        QCOMPARE(ladder->sourceBox->currentIndex(), gesture == QStringLiteral("database") ? 1 : 0);
    }
};
KELVANE_TEST(StoreRoadsTest)

#include "tst_storeroads.moc"
