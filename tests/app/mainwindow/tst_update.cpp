#include "testmain.h"

#include "clock.h"
#include "databaselock.h"
#include "datafile.h"
#include "diskfull.h"
#include "fileusewatch.h"
#include "globals.h"
#include "limituprow.h"
#include "loginharness.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "marketfile.h"
#include "marketpage.h"
#include "progresswindow.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "webapistate.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QReadLocker>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QtEndian>

#include <functional>
#include <memory>
#include <utility>

namespace {

const char *const energyTable =
    "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),hot1 VARCHAR(50),"
    "hot1num INT,hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
    "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)";

// A day snapshot: the highest stock id, then 114-byte records of which only
// code and id are set.
QByteArray snapshot(qint32 highestId, const QList<QPair<int, int>> &codeIds)
{
    QByteArray b(4, '\0');
    qToLittleEndian(highestId, b.data());
    for (const auto &ci : codeIds) {
        QByteArray rec(114, '\0');
        qToLittleEndian(qint32(ci.first), rec.data());
        qToLittleEndian(qint32(ci.second), rec.data() + 4);
        b += rec;
    }
    return b;
}

// A day snapshot of one stock with its day's close and the close before.
QByteArray snapshotWithClose(qint32 highestId, int code, int id, float close, float preclose)
{
    QByteArray b = snapshot(highestId, {{code, id}});
    qToLittleEndian(close, b.data() + 4 + 52);
    qToLittleEndian(preclose, b.data() + 4 + 56);
    return b;
}

// The day's snapshot with 600000 closed at 11.00 (10.00 before) and a new
// listing, 301999 with id 20, the highest.
QByteArray snapshotWithNewListing()
{
    return snapshotWithClose(20, 600000, 1, 11.0f, 10.0f) + snapshot(0, {{301999, 20}}).mid(4);
}

// The new-stock lists answered for that snapshot, and whether the day is
// stored after each.
void newListingRows()
{
    QTest::addColumn<QByteArray>("newStocks");
    QTest::addColumn<bool>("stored");
    QTest::newRow("the list holds it (control)") << QByteArray(R"({"stock_list":[{"id":20,"code":"301999","name":"新股"}]})")
                                                 << true;
    QTest::newRow("an empty list") << QByteArray(R"({"stock_list":[]})") << false;
    QTest::newRow("another stock only")
        << QByteArray(R"({"stock_list":[{"id":19,"code":"301998","name":"另一新股"}]})") << false;
}

// Runs then once, when the watched object's dynamic property name changes:
// a step of a workflow that sets it.
class PropertyHook : public QObject
{
public:
    QByteArray name;
    std::function<void()> then;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (then && event->type() == QEvent::DynamicPropertyChange
            && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == name)
            std::exchange(then, {})();
        return QObject::eventFilter(watched, event);
    }
};

// One day's limit-up list as the web API sends it.
QByteArray limitupList(const QString &code, const QString &name, const QString &reason)
{
    const QJsonArray rows{QJsonObject{{"code", code},
                                      {"name", name},
                                      {"reson1", reason},
                                      {"reson2", reason},
                                      {"reson3", reason},
                                      {"price", 10.0},
                                      {"inc", 0.1},
                                      {"time", 1704245400},
                                      {"state", "2天2板"}}};
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// The first column of every row of a query, as texts.
QStringList column(const QString &dbPath, const QString &sql)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("update_probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next())
                values << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("update_probe"));
    return values;
}

QStringList storedLimitupDays(const QString &dbPath)
{
    return column(dbPath, QStringLiteral("SELECT DISTINCT limitupdate FROM limitups ORDER BY limitupdate"));
}

QStringList storedEnergyDays(const QString &dbPath)
{
    return column(dbPath, QStringLiteral("SELECT date FROM Energy ORDER BY date"));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QVariant stockInfoValue(const QString &dbPath, const QString &code, const QString &column)
{
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("update_probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT %1 FROM stockinfo WHERE code = ?").arg(column));
            q.addBindValue(code);
            if (q.exec() && q.next())
                value = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("update_probe"));
    return value;
}

QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

QList<ScriptedPrompts::Call> messages(const ScriptedPrompts &prompts)
{
    return prompts.calls(ScriptedPrompts::MessageCall);
}

bool hasMessage(const ScriptedPrompts &prompts, const QString &title, const QString &textPart)
{
    for (const auto &c : messages(prompts)) {
        if (c.title == title && c.text.contains(textPart))
            return true;
    }
    return false;
}

int messageCount(const ScriptedPrompts &prompts, const QString &text)
{
    int n = 0;
    for (const auto &c : messages(prompts))
        n += c.text == text;
    return n;
}

QString allMessages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const auto &c : messages(prompts))
        out << c.title + ": " + c.text;
    return out.join('\n');
}

} // namespace

// The start-up update before login, with the web API, the account server
// and the stock database of the login harness.
class AutoUpdateTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;
    std::unique_ptr<QSignalSpy> status;

    // Model data of 2024-01-05 (Friday) after the close; the newest stored
    // limit-up day is Wednesday, so Thursday and Friday are missing.
    void prepare()
    {
        h = std::make_unique<LoginHarness>();
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(16, 0)));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code,name,limitupdate,enter_time,resons) "
                                                "values ('600000','浦发银行','2024-01-03',1704245400,'银行')"));
        h->upgrade["modeldate"] = "2024-01-05";
        h->api.setRoute("api/limituplist=2024-01-04", 200, limitupList("600000", "浦发银行", "银行"));
        h->api.setRoute("api/limituplist=2024-01-05", 200, limitupList("000001", "平安银行", "金融"));
        h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, snapshot(11, {{600000, 1}, {1, 2}}));
        h->onBuilt = [this](MainWindow &w) { status = std::make_unique<QSignalSpy>(&w, &MainWindow::loginmsg); };
    }

private slots:
    void cleanup()
    {
        status.reset();
        h.reset();
        Clock::pin(QDateTime());
    }

    // A date the server gives is a day or nothing, and the data date is
    // shown as text: markup in one names no file, neither at this start nor
    // from Setup/lasttime at the next.
    void serverDatesAreDaysShownAsText_data()
    {
        QTest::addColumn<QString>("modelDate");
        QTest::addColumn<QString>("storedDate");
        QTest::addColumn<QString>("ready");
        const QString markup = QStringLiteral("<img src=\"file://%1/secret.png\">");
        QTest::newRow("a model date holding markup")
            << QString("2024-01-05" + markup) << "2024-01-04" << "准备就绪";
        QTest::newRow("a stored data date holding markup")
            << QString("2024-01-04" + markup) << QString("2024-01-04" + markup) << "准备就绪";
        QTest::newRow("a plain model date") << "2024-01-05" << "2024-01-04" << "自动更新完成，准备就绪";
    }
    void serverDatesAreDaysShownAsText()
    {
        QFETCH(QString, modelDate);
        QFETCH(QString, storedDate);
        QFETCH(QString, ready);
        QTemporaryDir secrets;
        QVERIFY(OutsideHtml::writeSecrets(secrets.path()));
        FileUseWatch watch(secrets.path());
        QVERIFY(watch.isValid());
        prepare();
        h->upgrade["modeldate"] = modelDate.arg(secrets.path());
        tradeSettings->setValue("Setup/lasttime", storedDate.arg(secrets.path()));
        QVERIFY(h->build(ready));
        QLabel *label = h->window().dataDateStatus();
        label->grab();
        QCOMPARE(watch.used(), QStringList());
        QVERIFY2(!tradeSettings->value("Setup/lasttime").toString().startsWith("2024-01-05<"),
                 qPrintable(tradeSettings->value("Setup/lasttime").toString()));
        if (ready == QStringLiteral("准备就绪"))
            QVERIFY(!texts(*status).contains(QStringLiteral("检测到新数据，正在自动更新...")));
        else
            QCOMPARE(label->text(), QStringLiteral(" 当前数据：2024-01-05 最新数据：2024-01-05"));
    }

    void modelDateOfTheStoredDataNeedsNoUpdate()
    {
        prepare();
        h->upgrade["modeldate"] = "2024-01-04";
        QVERIFY(h->build());
        QVERIFY(!texts(*status).contains(QStringLiteral("检测到新数据，正在自动更新...")));
        QVERIFY(h->api.requestsTo("api/download=curdayinfo_2024-01-05").isEmpty());
        QVERIFY(LoginHarness::loginButton()->isEnabled());
    }

    // Both missing days are fetched and counted before the model data; the
    // run ends with the new data date stored.
    void missingDaysAreFetchedBeforeTheModelData()
    {
        prepare();
        QVERIFY(h->build(QStringLiteral("自动更新完成，准备就绪")));
        const QStringList lines = texts(*status);
        const int first = lines.indexOf(QStringLiteral("正在补充涨历史数据：2024-01-04（1/2）"));
        const int second = lines.indexOf(QStringLiteral("正在补充涨历史数据：2024-01-05（2/2）"));
        const int model = lines.indexOf(QStringLiteral("正在下载模型数据..."));
        QVERIFY2(first >= 0 && first < second && second < model, qPrintable(lines.join('\n')));
        QCOMPARE(storedLimitupDays(h->dbPath),
                 (QStringList{"2024-01-03", "2024-01-04", "2024-01-05"}));
        QCOMPARE(tradeSettings->value("Setup/lasttime").toString(), QStringLiteral("2024-01-05"));
        QCOMPARE(h->window().dataDateStatus()->text(), QStringLiteral(" 当前数据：2024-01-05 最新数据：2024-01-05"));
        QVERIFY(!LoginHarness::loginWindow()->findChild<QPushButton *>("pushButton_skipUpdate")->isVisible());
        QVERIFY(LoginHarness::loginButton()->isEnabled());
    }

    // The day's trading runs on the new snapshot: the table is reloaded, so
    // prices and the limits computed from them are the new day's.
    void theTableIsReloadedAfterTheUpdate()
    {
        prepare();
        h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, snapshotWithClose(11, 600000, 1, 11.0f, 10.0f));
        QVERIFY(h->build(QStringLiteral("自动更新完成，准备就绪")));
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "price").toDouble(), 11.0);
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(QStringLiteral("600000"));
        QVERIFY(it != stockMap.end());
        QCOMPARE(it->second.price, 11.0f);
        QCOMPARE(it->second.limitUpPrice, 12.1f);
        QCOMPARE(it->second.limitDownPrice, 9.9f);
    }

    // The newest stored limit-up day cannot be read when the run starts
    // (another program holds the file's lock until the next step): the run
    // stops, naming the read, instead of going on as if no day were
    // missing. A file that reads (control) fills both days.
    void unreadableNewestDayStopsTheRun_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked for the first step") << true;
        QTest::newRow("free (control)") << false;
    }
    void unreadableNewestDayStopsTheRun()
    {
        QFETCH(bool, locked);
        prepare();
        std::unique_ptr<DatabaseLock> held;
        bool lockTaken = false;
        h->onBuilt = [&](MainWindow &w) {
            status = std::make_unique<QSignalSpy>(&w, &MainWindow::loginmsg);
            if (!locked)
                return;
            QObject::connect(&w, &MainWindow::loginmsg, &w, [&](const QString &text) {
                if (text == QStringLiteral("检测到新数据，正在自动更新...")) {
                    held = std::make_unique<DatabaseLock>(h->dbPath, stockDb);
                    lockTaken = held->locked;
                } else {
                    held.reset();
                }
            });
        };
        QVERIFY(h->build(locked ? QStringLiteral("自动更新失败，请手工更新后再登录。")
                                : QStringLiteral("自动更新完成，准备就绪")));
        QCOMPARE(lockTaken, locked);
        QCOMPARE(texts(*status).contains(QStringLiteral("股票数据库读取失败，请稍后重试！")), locked);
        QCOMPARE(storedLimitupDays(h->dbPath),
                 locked ? QStringList{"2024-01-03"} : (QStringList{"2024-01-03", "2024-01-04", "2024-01-05"}));
        QCOMPARE(h->api.requestsTo("api/download=curdayinfo_2024-01-05").isEmpty(), locked);
    }

    // Skip while a day is being fetched: the login window is free at once,
    // and nothing after that fetch runs. 更新模型 asked for meanwhile is
    // refused: the run still waits for its fetch.
    void skipDuringAFetchStopsTheRun()
    {
        prepare();
        h->api.setRoute("api/limituplist=2024-01-04", 200, limitupList("600000", "浦发银行", "银行"), 1500);
        h->onBuilt = [this](MainWindow &w) {
            status = std::make_unique<QSignalSpy>(&w, &MainWindow::loginmsg);
            // Skipped when the slow day's request arrives, so always before its answer.
            QObject::connect(&h->api, &FakeWebApi::requestReceived, &w, [&w](const FakeWebApi::Request &r) {
                if (!r.target.contains("limituplist=2024-01-04"))
                    return;
                LoginHarness::loginWindow()->findChild<QPushButton *>("pushButton_skipUpdate")->click();
                QTimer::singleShot(0, &w, [&w] { w.updateModelData(); });
            });
        };
        QVERIFY(h->build(QStringLiteral("已跳过自动更新，可直接登录")));
        QVERIFY(QTest::qWaitFor([&] { return hasMessage(h->prompts, "提示", "自动更新正在执行中，请稍候。"); }, 5000));
        QVERIFY(LoginHarness::loginButton()->isEnabled());
        // The fetch that was waiting ends; nothing follows it.
        QVERIFY(h->api.waitForRequests(2, 5000));
        QTest::qWait(300);
        QCOMPARE(LoginHarness::loginStatus(), QStringLiteral("已跳过自动更新，可直接登录"));
        QVERIFY(h->api.requestsTo("api/limituplist=2024-01-05").isEmpty());
        QVERIFY(h->api.requestsTo("api/download=curdayinfo_2024-01-05").isEmpty());
        QCOMPARE(tradeSettings->value("Setup/lasttime").toString(), QStringLiteral("2024-01-04"));
    }

    // Closing while a day is being fetched: the close waits for that fetch,
    // then nothing more runs and the threads stop.
    void closeDuringAFetchEndsTheRunFirst()
    {
        prepare();
        h->api.setRoute("api/limituplist=2024-01-04", 200, limitupList("600000", "浦发银行", "银行"), 1000);
        bool closed = false;
        h->onBuilt = [&](MainWindow &w) {
            // Closed when the slow day's request arrives, so always before its answer.
            QObject::connect(&h->api, &FakeWebApi::requestReceived, &w, [&w, &closed](const FakeWebApi::Request &r) {
                if (r.target.contains("limituplist=2024-01-04") && !closed) {
                    closed = true;
                    QTimer::singleShot(0, &w, [&w] { w.close(); });
                }
            });
        };
        h->build(QStringLiteral("never shown"), 1);
        QVERIFY(QTest::qWaitFor([&] { return h->window().isShutDown(); }, 10000));
        QVERIFY(h->api.requestsTo("api/limituplist=2024-01-05").isEmpty());
        QVERIFY(h->api.requestsTo("api/download=curdayinfo_2024-01-05").isEmpty());
        QCOMPARE(tradeSettings->value("Setup/lasttime").toString(), QStringLiteral("2024-01-04"));
    }

    // A day that cannot be fetched stops the run before the days after it
    // and the model data; the data date does not move.
    void failingDayStopsTheRun()
    {
        prepare();
        h->api.setRoute("api/limituplist=2024-01-05", 500, "{}");
        QVERIFY(h->build(QStringLiteral("自动更新失败，请手工更新后再登录。")));
        QVERIFY(texts(*status).contains(QStringLiteral("涨停数据补充失败：2024-01-05")));
        QCOMPARE(storedLimitupDays(h->dbPath), (QStringList{"2024-01-03", "2024-01-04"}));
        QVERIFY(h->api.requestsTo("api/download=curdayinfo_2024-01-05").isEmpty());
        QCOMPARE(tradeSettings->value("Setup/lasttime").toString(), QStringLiteral("2024-01-04"));
        QVERIFY(LoginHarness::loginButton()->isEnabled());
    }

    // A day stored without its energy row (the table refuses it) is named in
    // the last status line; the limit-ups and the model data are stored.
    void dayWithoutAnEnergyRowIsNamed()
    {
        prepare();
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TRIGGER refuse_energy BEFORE INSERT ON Energy "
                                                "WHEN NEW.date = '2024-01-05' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(h->build(QStringLiteral("自动更新完成，能量流转未写入：2024-01-05，可在设置中点【更新能量流转】重建。")));
        QCOMPARE(storedEnergyDays(h->dbPath), QStringList{"2024-01-04"});
        QCOMPARE(storedLimitupDays(h->dbPath), (QStringList{"2024-01-03", "2024-01-04", "2024-01-05"}));
        QCOMPARE(tradeSettings->value("Setup/lasttime").toString(), QStringLiteral("2024-01-05"));
    }

    // The day's snapshot names a new listing (301999, id 20) that the new-
    // stock list answered at 200 lacks: nothing of the day is stored, the
    // stock is named and the data date stays. The run said 自动更新完成 and
    // the stock was in no list until a later day's update. A list that
    // holds it (control) stores it.
    void newListingMissingFromTheList_data()
    {
        newListingRows();
    }
    void newListingMissingFromTheList()
    {
        QFETCH(QByteArray, newStocks);
        QFETCH(bool, stored);
        prepare();
        h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, snapshotWithNewListing());
        h->api.setRoute("api/newstock", 200, newStocks);
        QVERIFY(h->build(stored ? QStringLiteral("自动更新完成，准备就绪")
                                : QStringLiteral("自动更新失败，请手工更新后再登录。")));
        QCOMPARE(texts(*status).filter("301999").isEmpty(), stored);
        QCOMPARE(tradeSettings->value("Setup/lasttime").toString(),
                 stored ? QStringLiteral("2024-01-05") : QStringLiteral("2024-01-04"));
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "price").toDouble(), stored ? 11.0 : 10.0);
        QCOMPARE(stockInfoValue(h->dbPath, "301999", "name").toString(), stored ? QStringLiteral("新股") : QString());
    }

    // New stocks announced but not received: the run fails, nothing stored.
    void failedNewStockFetchFailsTheRun()
    {
        prepare();
        h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, snapshot(20, {{600000, 1}}));
        h->api.setRoute("api/newstock", 500, "{}");
        QVERIFY(h->build(QStringLiteral("自动更新失败，请手工更新后再登录。")));
        QVERIFY(texts(*status).contains(QStringLiteral("正在补充新增股票代码...")));
        QCOMPARE(tradeSettings->value("Setup/lasttime").toString(), QStringLiteral("2024-01-04"));
    }
};

// Runs then once, right after the message at is shown: what changes
// between two steps of a workflow.
class HookedPrompts : public ScriptedPrompts
{
public:
    QString at;
    std::function<void()> then;

    void showMessage(QWidget *parent, MessageKind kind, const QString &title, const QString &text) override
    {
        ScriptedPrompts::showMessage(parent, kind, title, text);
        if (then && text == at)
            std::exchange(then, {})();
    }
};

// The refill of missing limit-up days, the model update and the small
// rules, on a built window.
class DataUpdateTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;

    void build()
    {
        h = std::make_unique<LoginHarness>();
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code,name,limitupdate,enter_time,resons) "
                                                "values ('600000','浦发银行','2024-01-02',1704159000,'银行')"));
        QVERIFY(h->build());
    }

    // 更新模型 for the stored data date, 2024-01-04: its energy row, a
    // snapshot that closes 600000 at 11.00 (10.00 stored) and announces ids
    // up to 20, and the one new stock, sent after newStocksDelayMs.
    void prepareModelUpdate(int newStocksDelayMs = 0)
    {
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')"));
        h->api.setRoute("api/download=curdayinfo_2024-01-04", 200, snapshotWithClose(20, 600000, 1, 11.0f, 10.0f));
        h->api.setRoute("api/newstock", 200, R"({"stock_list":[{"id":20,"code":"301999","name":"新股"}]})",
                        newStocksDelayMs);
        h->prompts.queueConfirm(true); // 更新股票，点击继续！
    }

    void dayStored()
    {
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "price").toDouble(), 11.0);
        QCOMPARE(stockInfoValue(h->dbPath, "301999", "name").toString(), QStringLiteral("新股"));
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(QStringLiteral("600000"));
        QVERIFY(it != stockMap.end());
        QCOMPARE(it->second.price, 11.0f);
    }

private slots:
    void cleanup()
    {
        h.reset();
        Clock::pin(QDateTime());
    }

    void parseDayDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dashed") << "2024-01-05" << QDate(2024, 1, 5);
        QTest::newRow("blanks around") << "  2024-01-05 " << QDate(2024, 1, 5);
        QTest::newRow("eight digits") << "20240105" << QDate(2024, 1, 5);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("no such day") << "2024-02-30" << QDate();
        QTest::newRow("slashes") << "2024/01/05" << QDate();
        QTest::newRow("eight letters") << "abcdefgh" << QDate();
    }
    void parseDayDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(MainWindow::parseDayDate(text), date);
    }

    void popularityText()
    {
        LimitupRow a;
        a.code = "600000";
        a.boardCount = 3;
        a.id = 1;
        LimitupRow b;
        b.code = "000001";
        b.boardCount = 1;
        b.id = 2;
        QCOMPARE(MainWindow::popularityText({a, b}), QStringLiteral("600000,3,1|000001,1,2"));
        QCOMPARE(MainWindow::popularityText({}), QString());
    }

    // Three days, one per tick: 0, 33 and 66 % before each, then 100.
    void refillOfThreeDays()
    {
        build();
        for (const char *day : {"2024-01-03", "2024-01-04", "2024-01-05"})
            h->api.setRoute(QStringLiteral("api/limituplist=%1").arg(QLatin1String(day)), 200,
                            limitupList("600000", "浦发银行", "银行"));
        MainWindow &w = h->window();
        QList<int> values;
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        connect(w.progress()->bar(), &QProgressBar::valueChanged, [&](int v) {
            values << v;
            // What the user sees in the middle of the refill.
            if (v == 33 && !shots.isEmpty())
                w.progress()->grab().save(QDir(shots).filePath("38-refill-progress.png"));
        });
        h->prompts.queueConfirm(true);
        QVERIFY(w.startLimitupRefill(true));
        QCOMPARE(w.progress()->windowTitle(), QStringLiteral("补充最新的数据库记录！"));
        QVERIFY(w.progress()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return values.contains(100); }, 15000));
        QCOMPARE(values, (QList<int>{0, 33, 66, 100}));
        QCOMPARE(w.progress()->label()->text(), QStringLiteral("2024-01-05,已全部完成！ 进度：100%"));
        QCOMPARE(storedLimitupDays(h->dbPath),
                 (QStringList{"2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05"}));
        QCOMPARE(latestLimitupDate, QStringLiteral("2024-01-05"));
        std::vector<PoolRecord> records;
        QVERIFY(DataFile::readPoolRecords(DataFile::poolFilePath("2024-01-05", "popularity"), records));
        QVERIFY(!limitupRows.empty());
        QCOMPARE(records.size(), limitupRows.size());
        QCOMPARE(records.front().code, limitupRows.front().code);
        QCOMPARE(records.front().id, limitupRows.front().id);
    }

    // A day that fails stops the refill, naming the day; the days after it
    // are not fetched, so the newest stored day stays before the gap.
    void failingRefillDayStopsTheRefill()
    {
        build();
        h->api.setRoute("api/limituplist=2024-01-03", 200, limitupList("600000", "浦发银行", "银行"));
        h->api.setRoute("api/limituplist=2024-01-04", 500, "{}");
        h->api.setRoute("api/limituplist=2024-01-05", 200, limitupList("600000", "浦发银行", "银行"));
        MainWindow &w = h->window();
        QVERIFY(w.startLimitupRefill(false));
        QVERIFY(QTest::qWaitFor([&] { return hasMessage(h->prompts, "提示", "2024-01-04"); }, 15000));
        QTest::qWait(500);
        QVERIFY(h->api.requestsTo("api/limituplist=2024-01-05").isEmpty());
        QCOMPARE(storedLimitupDays(h->dbPath), (QStringList{"2024-01-02", "2024-01-03"}));
        QVERIFY(!w.progress()->isVisible());
    }

    // Close only hides the window and the refill goes on: a second 更新数据
    // while a day is being fetched is refused (the running refill shows
    // again) instead of refilling the list under it.
    void secondRefillDuringAFetchIsRefused()
    {
        build();
        h->api.setRoute("api/limituplist=2024-01-03", 200, limitupList("600000", "浦发银行", "银行"), 800);
        h->api.setRoute("api/limituplist=2024-01-04", 200, limitupList("600000", "浦发银行", "银行"));
        h->api.setRoute("api/limituplist=2024-01-05", 200, limitupList("000001", "平安银行", "金融"));
        MainWindow &w = h->window();
        // The user acts while 2024-01-03 is on its way (inside the fetch's wait).
        int second = -1;
        bool shownAgain = false;
        connect(&h->api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &request) {
            if (second >= 0 || !request.path.contains("2024-01-03"))
                return;
            second = 2;
            QTimer::singleShot(0, &w, [&] {
                w.progress()->closeButton()->click();
                const bool hidden = !w.progress()->isVisible();
                second = w.startLimitupRefill(false);
                shownAgain = hidden && w.progress()->isVisible();
            });
        });
        QVERIFY(w.startLimitupRefill(false));
        QVERIFY(QTest::qWaitFor([&] { return second == 0 || second == 1; }, 15000));
        QCOMPARE(second, 0);
        QVERIFY(shownAgain);
        QVERIFY(QTest::qWaitFor([&] { return w.progress()->label()->text().contains("已全部完成"); }, 15000));
        QVERIFY2(messages(h->prompts).isEmpty(), qPrintable(messages(h->prompts).value(0).text));
        QCOMPARE(storedLimitupDays(h->dbPath),
                 (QStringList{"2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05"}));
        QCOMPARE(h->api.requestsTo("api/limituplist=2024-01-03").size(), 1);
        // Done: the next one starts again (and finds nothing missing).
        QVERIFY(!w.startLimitupRefill(false));
        QVERIFY(hasMessage(h->prompts, "提示", "已经是最新日期，不需要更新！"));
    }

    void refillAskedFirstAndUpToDate()
    {
        build();
        MainWindow &w = h->window();
        // Cancel at the question: nothing is asked of the web API.
        QVERIFY(!w.startLimitupRefill(true));
        QCOMPARE(h->prompts.calls(ScriptedPrompts::ConfirmCall).value(0).text,
                 QStringLiteral("为保证数据正确请在17：30分更新!\n节假日可忽略,盘中请取消！"));
        QVERIFY(h->api.requestsTo("api/limituplist=2024-01-03").isEmpty());
        // Nothing missing.
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code,name,limitupdate) "
                                                "values ('600000','浦发银行','2024-01-05')"));
        QVERIFY(!w.startLimitupRefill(false));
        QVERIFY(hasMessage(h->prompts, "提示", "已经是最新日期，不需要更新！"));
        QVERIFY(!w.progress()->isVisible());
    }

    // The newest stored day cannot be read (another program holds the
    // file's lock): the refill names the read instead of "up to date". A
    // file that reads (control) is up to date.
    void refillWithAnUnreadableNewestDay_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked") << true << "股票数据库读取失败，请稍后重试！";
        QTest::newRow("free (control)") << false << "已经是最新日期，不需要更新！";
    }
    void refillWithAnUnreadableNewestDay()
    {
        QFETCH(bool, locked);
        QFETCH(QString, message);
        build();
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into limitups (code,name,limitupdate) "
                                                "values ('600000','浦发银行','2024-01-05')"));
        MainWindow &w = h->window();
        {
            std::unique_ptr<DatabaseLock> held;
            if (locked) {
                held = std::make_unique<DatabaseLock>(h->dbPath, stockDb);
                QVERIFY(held->locked);
            }
            QVERIFY(!w.startLimitupRefill(false));
        }
        QCOMPARE(messages(h->prompts).size(), 1);
        QCOMPARE(messages(h->prompts).value(0).text, message);
        QVERIFY(!w.progress()->isVisible());
    }

    // The window closed while a question of an update is open: the yes that
    // comes back starts nothing.
    void closeInsideAnUpdatesQuestion_data()
    {
        QTest::addColumn<bool>("modelUpdate");
        QTest::addColumn<bool>("closes");
        QTest::newRow("limit-up refill, closed") << false << true;
        QTest::newRow("limit-up refill, control") << false << false;
        QTest::newRow("new stocks of 更新模型, closed") << true << true;
        QTest::newRow("new stocks of 更新模型, control") << true << false;
    }
    void closeInsideAnUpdatesQuestion()
    {
        QFETCH(bool, modelUpdate);
        QFETCH(bool, closes);
        build();
        SteppingPrompts prompts;
        if (closes)
            prompts.meanwhile = [this] { h->window().close(); };
        if (!modelUpdate) {
            prompts.queueConfirm(true);
            QCOMPARE(h->window().startLimitupRefill(true), !closes);
            QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
            return;
        }
        prepareModelUpdate();
        prompts.queueConfirm(true);
        h->window().updateModelData();
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).value(0).text, QStringLiteral("更新股票，点击继续！"));
        // The new-stock list is a request the update waits for: it has
        // arrived, or it never went.
        QCOMPARE(h->api.requestsTo("api/newstock").size(), closes ? 0 : 1);
    }

    // New stocks that cannot be fetched: reported, and no success claimed.
    void modelUpdateWithoutTheNewStocks()
    {
        build();
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')"));
        h->api.setRoute("api/download=curdayinfo_2024-01-04", 200, snapshot(20, {{600000, 1}}));
        h->api.setRoute("api/newstock", 500, "{}");
        h->prompts.queueConfirm(true);
        h->window().updateModelData();
        QVERIFY(hasMessage(h->prompts, "提示", "涨跌家数已更新!"));
        QCOMPARE(h->prompts.calls(ScriptedPrompts::ConfirmCall).value(0).text, QStringLiteral("更新股票，点击继续！"));
        QVERIFY(hasMessage(h->prompts, "提示", "新增股票代码获取失败"));
        QVERIFY(!hasMessage(h->prompts, "提示", "数据更新完成！"));
    }

    // 更新模型 with the same snapshot: the new listing the list lacks is
    // named, nothing of the day stored, never 数据更新完成！.
    void modelUpdateWithANewListingMissing_data()
    {
        newListingRows();
    }
    void modelUpdateWithANewListingMissing()
    {
        QFETCH(QByteArray, newStocks);
        QFETCH(bool, stored);
        build();
        prepareModelUpdate();
        h->api.setRoute("api/download=curdayinfo_2024-01-04", 200, snapshotWithNewListing());
        h->api.setRoute("api/newstock", 200, newStocks);
        h->window().updateModelData();
        QCOMPARE(messageCount(h->prompts, "数据更新完成！"), stored ? 1 : 0);
        if (!stored)
            QVERIFY2(hasMessage(h->prompts, "提示", "股票数据库缺少当日数据中的股票：301999")
                         && hasMessage(h->prompts, "提示", "数据未更新，仍为 2024-01-04。"),
                     qPrintable(allMessages(h->prompts)));
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "price").toDouble(), stored ? 11.0 : 10.0);
        QCOMPARE(stockInfoValue(h->dbPath, "301999", "name").toString(), stored ? QStringLiteral("新股") : QString());
    }

    // 更新模型 stores the day (600000 opens +5.00 % and closes at 11.00), then
    // the table reload meets another program's lock: the table in memory is
    // the day before's (+10.00 %, 10.00), which is said. The next 更新行情,
    // whose list quotes 000001 only, writes nothing back over the day; it
    // wrote 600000's old opening change and close. A reload that reads
    // (control) gives 更新行情 the day's table.
    void lockedReloadThenQuotes_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("reload locked") << true;
        QTest::newRow("reload free (control)") << false;
    }
    void lockedReloadThenQuotes()
    {
        QFETCH(bool, locked);
        build();
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')"));
        QByteArray day = snapshotWithClose(5, 600000, 1, 11.0f, 10.0f);
        qToLittleEndian(5.0f, day.data() + 4 + 64); // openinc
        h->api.setRoute("api/download=curdayinfo_2024-01-04", 200, day);
        MainWindow &w = h->window();
        auto *market = w.findChild<MarketPage *>();
        QVERIFY(market);
        // The day is stored and marked on the update button; the reload follows.
        std::unique_ptr<DatabaseLock> held;
        PropertyHook hook;
        hook.name = "xMarkColor";
        if (locked)
            hook.then = [&] { held = std::make_unique<DatabaseLock>(h->dbPath, stockDb); };
        market->updateButton->installEventFilter(&hook);
        w.updateModelData();
        market->updateButton->removeEventFilter(&hook);
        QCOMPARE(held && held->locked, locked);
        held.reset();
        QCOMPARE(messageCount(h->prompts, "数据更新完成！"), locked ? 0 : 1);
        QCOMPARE(hasMessage(h->prompts, "提示", "股票表未能重新读出"), locked);
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "openinc").toDouble(), 5.0);

        // 更新行情: one quote, 000001 at 2.40.
        QByteArray quote(38, '\0');
        qToLittleEndian(qint32(2), quote.data());
        for (int at : {4, 8, 12, 16})
            qToLittleEndian(2.40f, quote.data() + at);
        qToLittleEndian(2.35f, quote.data() + 24);
        h->api.setRoute("api/getfile=newreallist", 200, quote);
        h->prompts.queueConfirm(true);
        w.showhistrymodel(3);
        QCOMPARE(h->api.requestsTo("api/getfile=newreallist").size(), 1);
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "openinc").toDouble(), 5.0);
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "price").toDouble(), 11.0);
        // The quote in its own column; the stored day's close stays.
        QCOMPARE(stockInfoValue(h->dbPath, "000001", "quoteprice").toFloat(), locked ? 0.f : 2.40f);
        QCOMPARE(stockInfoValue(h->dbPath, "000001", "price").toFloat(), 2.35f);
        QCOMPARE(hasMessage(h->prompts, "提示", "行情未写入数据库"), locked);
    }

    // 更新模型 fetches the reasons of its day (2024-01-04) into the stock
    // records and stores them. A list of an earlier day fetched before (the
    // refill's 2024-01-03, stopped at the 4th) went over them. Without an
    // earlier list (control) the day's reasons are stored either way.
    void modelUpdateStoresTheReasonsOfItsDay_data()
    {
        QTest::addColumn<bool>("earlierList");
        QTest::newRow("an earlier day's list fetched before") << true;
        QTest::newRow("none (control)") << false;
    }
    void modelUpdateStoresTheReasonsOfItsDay()
    {
        QFETCH(bool, earlierList);
        build();
        apiLimitupRows.clear();
        MainWindow &w = h->window();
        if (earlierList) {
            h->api.setRoute("api/limituplist=2024-01-03", 200, limitupList("600000", "浦发银行", "旧原因"));
            h->api.setRoute("api/limituplist=2024-01-04", 500, "{}");
            QVERIFY(w.startLimitupRefill(false));
            QTRY_VERIFY_WITH_TIMEOUT(hasMessage(h->prompts, "提示", "2024-01-04 的涨停数据获取失败"), 15000);
        }
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')"));
        h->api.setRoute("api/download=curdayinfo_2024-01-04", 200, snapshotWithClose(5, 600000, 1, 11.0f, 10.0f));
        h->api.setRoute("api/limituplist=2024-01-04", 200, limitupList("600000", "浦发银行", "当日原因"));
        w.updateModelData();
        QCOMPARE(messageCount(h->prompts, "数据更新完成！"), 1);
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "nvt1arrs").toString(), QStringLiteral("当日原因"));
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "nvt2arrs").toString(), QStringLiteral("当日原因"));
    }

    // The stored largest stock id cannot be read (another program takes
    // the file's lock once the breadth is stored): no stock is taken for
    // new, none is asked for, the read is named and no success is claimed.
    // A file that reads (control) goes on to the new stocks.
    void modelUpdateWithAnUnreadableLargestId_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked after the breadth") << true;
        QTest::newRow("free (control)") << false;
    }
    void modelUpdateWithAnUnreadableLargestId()
    {
        QFETCH(bool, locked);
        build();
        prepareModelUpdate();
        HookedPrompts prompts;
        prompts.queueConfirm(true);
        std::unique_ptr<DatabaseLock> held;
        if (locked) {
            prompts.at = QStringLiteral("涨跌家数已更新!");
            prompts.then = [&] { held = std::make_unique<DatabaseLock>(h->dbPath, stockDb); };
        }
        h->window().updateModelData();
        if (locked)
            QVERIFY(held && held->locked);
        held.reset();
        QCOMPARE(hasMessage(prompts, "提示", "股票数据库读取失败，请稍后重试！"), locked);
        QCOMPARE(h->api.requestsTo("api/newstock").size(), locked ? 0 : 1);
        QCOMPARE(hasMessage(prompts, "提示", "数据更新完成！"), !locked);
        QCOMPARE(stockInfoValue(h->dbPath, "301999", "name").toString(),
                 locked ? QString() : QStringLiteral("新股"));
    }

    void modelUpdateNeedsTheDayRow()
    {
        build();
        h->window().updateModelData();
        QVERIFY(hasMessage(h->prompts, "提示", "涨跌家数更新失败，请先点【更新数据】！"));
        QVERIFY(h->api.requestsTo("api/download=curdayinfo_2024-01-04").isEmpty());
    }

    // 更新模型 waits for the new-stock list while the window takes clicks.
    // An update started then is refused, naming the one that runs, and the
    // waiting one stores the day it downloaded.
    void updateStartedWhileTheModelUpdateWaits_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("nothing else (control)") << QString();
        QTest::newRow("更新模型 again") << "model";
        QTest::newRow("clean-up") << "clean-up";
        QTest::newRow("breadth") << "breadth";
        QTest::newRow("limit-up refill") << "refill";
        QTest::newRow("stock information") << "stock info";
        QTest::newRow("energy rebuild") << "energy";
        QTest::newRow("limit-up reasons") << "reasons";
        QTest::newRow("market quotes") << "quotes";
    }
    void updateStartedWhileTheModelUpdateWaits()
    {
        QFETCH(QString, second);
        build();
        prepareModelUpdate(800);
        MainWindow &w = h->window();
        auto *market = w.findChild<MarketPage *>();
        QVERIFY(market);
        bool asked = false;
        QString runningThen;
        connect(&h->api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (second.isEmpty() || asked || !r.path.contains("api/newstock"))
                return;
            asked = true;
            // Inside the wait for the new stocks.
            QTimer::singleShot(0, &w, [&] {
                runningThen = w.runningDataUpdate();
                if (second == "model")
                    market->modelUpdateButton->click();
                else if (second == "clean-up")
                    w.clearstock();
                else if (second == "breadth")
                    w.showhistrylimitup(4);
                else if (second == "refill")
                    w.startLimitupRefill(false);
                else if (second == "stock info")
                    w.startStockInfoRefreshWorkflow();
                else if (second == "energy")
                    w.rebuildEnergyFlow();
                else if (second == "reasons")
                    w.loadreson(h->dir + "/extern_user.txt");
                else if (second == "quotes")
                    w.showhistrymodel(3);
            });
        });
        market->modelUpdateButton->click();

        if (!second.isEmpty()) {
            QCOMPARE(runningThen, QStringLiteral("更新模型"));
            QVERIFY2(hasMessage(h->prompts, "提示", "更新模型正在执行中，请稍候。"), qPrintable(allMessages(h->prompts)));
        }
        dayStored();
        QCOMPARE(messageCount(h->prompts, "数据更新完成！"), 1);
        QCOMPARE(messageCount(h->prompts, "涨跌家数已更新!"), 1);
        QCOMPARE(h->api.requestsTo("api/download=curdayinfo_2024-01-04").size(), 1);
        for (const char *path : {"api/getlist", "api/getfile=market", "api/limituplist=2024-01-03"})
            QVERIFY2(h->api.requestsTo(path).isEmpty(), path);
        QVERIFY(!w.isEnergyRebuildRunning());
        QVERIFY(!w.isStockInfoRunning());
        QVERIFY(w.runningDataUpdate().isEmpty());
    }

    // The other way round: while the breadth, the clean-up or the market
    // quotes wait for their file, 更新模型 is refused, naming that update,
    // and asks the web API for nothing.
    void modelUpdateWhileAnotherUpdateWaits_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("running");
        QTest::newRow("breadth") << "breadth" << "api/getfile=market" << "更新涨跌家数";
        QTest::newRow("clean-up") << "clean-up" << "api/getlist" << "清理ST/退市";
        QTest::newRow("market quotes") << "quotes" << "api/getfile=newreallist" << "更新行情";
    }
    void modelUpdateWhileAnotherUpdateWaits()
    {
        QFETCH(QString, first);
        QFETCH(QString, path);
        QFETCH(QString, running);
        build();
        prepareModelUpdate();
        h->api.setRoute(path, 500, "{}", 800);
        MainWindow &w = h->window();
        auto *market = w.findChild<MarketPage *>();
        QVERIFY(market);
        bool asked = false;
        QString runningThen;
        connect(&h->api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (asked || !r.path.contains(path))
                return;
            asked = true;
            QTimer::singleShot(0, &w, [&] {
                runningThen = w.runningDataUpdate();
                market->modelUpdateButton->click();
            });
        });
        if (first == "breadth")
            w.showhistrylimitup(4);
        else if (first == "clean-up")
            w.clearstock();
        else
            w.showhistrymodel(3); // its question takes the queued yes
        QVERIFY(asked);
        QCOMPARE(runningThen, running);
        QVERIFY2(hasMessage(h->prompts, "提示", running + "正在执行中，请稍候。"), qPrintable(allMessages(h->prompts)));
        QCOMPARE(messageCount(h->prompts, "涨跌家数已更新!"), 0);
        QVERIFY(h->api.requestsTo("api/download=curdayinfo_2024-01-04").isEmpty());
        QVERIFY(w.runningDataUpdate().isEmpty());
    }

    // A day that cannot be downloaded or stored is said so, with the data
    // date it stays on; never the success text.
    void modelUpdateThatStoresNothingSaysSo_data()
    {
        QTest::addColumn<int>("snapshotStatus");
        QTest::addColumn<bool>("refuseRows");
        QTest::addColumn<QString>("message");
        QTest::newRow("snapshot not received") << 500 << false << "模型数据下载失败，请稍后重试！";
        QTest::newRow("rows refused") << 200 << true << "数据写入失败，请稍后重试！";
    }
    void modelUpdateThatStoresNothingSaysSo()
    {
        QFETCH(int, snapshotStatus);
        QFETCH(bool, refuseRows);
        QFETCH(QString, message);
        build();
        prepareModelUpdate();
        h->api.setRoute("api/download=curdayinfo_2024-01-04", snapshotStatus, snapshotWithClose(5, 600000, 1, 11.0f, 10.0f));
        if (refuseRows)
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TRIGGER refuse_day BEFORE UPDATE ON stockinfo "
                                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        h->window().updateModelData();
        QVERIFY2(hasMessage(h->prompts, "提示", message + "\n数据未更新，仍为 2024-01-04。"),
                 qPrintable(allMessages(h->prompts)));
        QCOMPARE(messageCount(h->prompts, "数据更新完成！"), 0);
        QCOMPARE(stockInfoValue(h->dbPath, "600000", "price").toDouble(), 10.0);
    }

    // The labels for 通达信 after the day is stored: a file not written is
    // named in the last message, which is then never "属性标签更新完成！".
    void tdxLabelsSayWhatWasWritten_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("named");
        QTest::newRow("both written (control)") << QString() << QString();
        QTest::newRow("mark file, disk full") << "mark" << "标记文件 mark.dat 写入失败，保留原文件。";
        QTest::newRow("signal list unreadable") << "signals" << "自定义信号文件 extern_user.txt 未能写入，保留原文件。";
        QTest::newRow("reasons refused by the database") << "reasons" << "涨停原因写入数据库失败，数据库保留原有涨停原因。";
        QTest::newRow("reasons not fetched") << "fetch" << "涨停原因获取失败，保留原有涨停原因。";
    }
    void tdxLabelsSayWhatWasWritten()
    {
        QFETCH(QString, failing);
        QFETCH(QString, named);
        build();
        prepareModelUpdate();
        h->api.setRoute("api/limituplist=2024-01-04", 200,
                        failing == "fetch" ? QByteArray(R"({"error":"x"})") : limitupList("600000", "浦发银行", "银行"));
        const QString tdx = h->dir + "/tdx/";
        QVERIFY(QDir().mkpath(tdx + "T0002/signals"));
        // A mark file that a size limit stops while the database's writes pass.
        QByteArray mark = "[MARK]\r\n01600000=1\r\n";
        if (failing == "mark") {
            const QByteArray line = "k=" + QByteArray(200, 'x') + "\r\n";
            mark += "[OTHER]\r\n" + line.repeated((3 << 20) / line.size());
        }
        QVERIFY(writeBytes(tdx + "T0002/mark.dat", mark));
        // The day's prices pass; the reasons (only they set description) do not.
        if (failing == "reasons")
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TRIGGER refuse_reasons BEFORE UPDATE OF description "
                                                    "ON stockinfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The rows share the program folder.
        const QString signalList = tdx + "T0002/signals/extern_user.txt";
        if (failing == "signals") {
            QFile::remove(signalList);
            QVERIFY(QDir().mkpath(signalList + "/in the way"));
        } else {
            QDir(signalList).removeRecursively();
            QVERIFY(writeBytes(signalList, "1|600000|1|银行|0.00\r\n"));
        }

        const QString savedTdx = tdxDirPath.value();
        const bool savedSync = tdxMarkSyncEnabled;
        const std::vector<LimitupRow> savedRows = dayLimitupRows;
        tdxDirPath = tdx;
        tdxMarkSyncEnabled = true;
        LimitupRow row;
        row.code = "600000";
        dayLimitupRows = {row};
        {
            std::unique_ptr<TestSupport::FileSizeLimit> limit;
            if (failing == "mark")
                limit = std::make_unique<TestSupport::FileSizeLimit>(2 << 20);
            h->window().updateModelData();
        }
        tdxDirPath = savedTdx;
        tdxMarkSyncEnabled = savedSync;
        dayLimitupRows = savedRows;

        dayStored();
        QCOMPARE(messageCount(h->prompts, "数据更新完成！"), 1);
        if (named.isEmpty()) {
            QVERIFY2(hasMessage(h->prompts, "提示", "属性标签更新完成！"), qPrintable(allMessages(h->prompts)));
            QVERIFY(QFile(tdx + "T0002/mark.dat").size() > mark.size());
        } else {
            QVERIFY2(messages(h->prompts).last().text.contains(named), qPrintable(allMessages(h->prompts)));
            QCOMPARE(messageCount(h->prompts, "属性标签更新完成！"), 0);
        }
    }

    // 更新涨跌家数 (the market file into table Energy): the last message says
    // what was stored.
    void breadthUpdateSaysWhatWasStored_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("up");
        QTest::newRow("stored (control)") << QString() << "涨跌家数已更新!" << 1234;
        QTest::newRow("store held by another connection") << "held" << "涨跌家数写入失败，已保留原有涨跌家数，请稍后重试！" << 7;
        QTest::newRow("sentiment files not written") << "sentiment" << "涨跌家数已更新，情绪周期文件写入失败，保留原文件。" << 1234;
        QTest::newRow("market file not received") << "download" << "涨跌家数下载失败，已保留原有涨跌家数，请稍后重试！" << 7;
        // At status 200 in place of the file: cut into records, they were
        // stored and 涨跌家数已更新! was said.
        QTest::newRow("an HTML page") << "html" << "涨跌家数下载失败，已保留原有涨跌家数，请稍后重试！" << 7;
        QTest::newRow("an error object over 4096 bytes") << "big error" << "涨跌家数下载失败，已保留原有涨跌家数，请稍后重试！" << 7;
    }
    void breadthUpdateSaysWhatWasStored()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(int, up);
        build();
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date,up,down) values (3,'2024-01-05',7,8)"));
        QByteArray body = TestSupport::marketRecord(20240105, 123456, 654300, 4599, 250);
        if (fault == "html")
            body = "<html><head><title>维护中</title></head><body><p>服务器维护中，请稍后再试。</p></body></html>";
        else if (fault == "big error")
            body = QByteArray("{\"error\":\"Internal Server Error\",\"trace\":\"") + QByteArray(5000, 'x') + "\"}";
        h->api.setRoute("api/getfile=market", fault == "download" ? 500 : 200, body);
        // The rows share the program folder.
        const QString json = QFileInfo(h->dbPath).absolutePath() + "/sentiment/Sentiment_Cycle.json";
        QFile::remove(json);
        QDir(json).removeRecursively();
        if (fault == "sentiment")
            QVERIFY(QDir().mkpath(json + "/in the way"));
        {
            std::unique_ptr<DatabaseLock> held;
            if (fault == "held") {
                held = std::make_unique<DatabaseLock>(h->dbPath, stockDb);
                QVERIFY(held->locked);
            }
            h->window().showhistrylimitup(4);
        }
        QVERIFY2(hasMessage(h->prompts, "提示", message), qPrintable(allMessages(h->prompts)));
        QCOMPARE(messages(h->prompts).size(), 1);
        QCOMPARE(column(h->dbPath, "SELECT up FROM Energy WHERE date = '2024-01-05'"), QStringList{QString::number(up)});
        QVERIFY(h->window().runningDataUpdate().isEmpty());
    }

    // A refill day whose energy row the table refuses keeps its limit-ups
    // (the refill goes on) and is named when the refill ends, as is a
    // popularity file not written.
    void refillNamesWhatWasNotStored_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("energyDays");
        const QStringList all{"2024-01-03", "2024-01-04", "2024-01-05"};
        QTest::newRow("all stored (control)") << QString() << QString() << all;
        QTest::newRow("energy row refused") << "energy" << "涨停数据已补充到 2024-01-05。\n能量流转未写入：2024-01-04，"
                                            << QStringList{"2024-01-03", "2024-01-05"};
        QTest::newRow("popularity file not written")
            << "popularity" << "涨停数据已补充到 2024-01-05。\n2024-01-05 的人气文件写入失败，保留原文件。" << all;
        // The day's rows stored, then unreadable for the last read: the
        // day's popularity file is kept, not emptied.
        QTest::newRow("day's rows unreadable")
            << "unreadable" << "涨停数据已补充到 2024-01-05。\n2024-01-05 的人气文件写入失败，保留原文件。" << all;
    }
    void refillNamesWhatWasNotStored()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QStringList, energyDays);
        build();
        QVERIFY(StockDbFixture::exec(h->dbPath, energyTable));
        if (fault == "energy")
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TRIGGER refuse_energy BEFORE INSERT ON Energy "
                                                    "WHEN NEW.date = '2024-01-04' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const QString popularity = DataFile::poolFilePath("2024-01-05", "popularity");
        QVERIFY(!popularity.isEmpty());
        QFile::remove(popularity);
        QDir(popularity).removeRecursively();
        if (fault == "popularity")
            QVERIFY(QDir().mkpath(popularity + "/in the way"));
        const QByteArray kept = "600000,3,1";
        if (fault == "unreadable") {
            QVERIFY(QDir().mkpath(QFileInfo(popularity).path()));
            QVERIFY(writeBytes(popularity, kept));
        }
        for (const char *day : {"2024-01-03", "2024-01-04", "2024-01-05"})
            h->api.setRoute(QStringLiteral("api/limituplist=%1").arg(QLatin1String(day)), 200,
                            limitupList("600000", "浦发银行", "银行"));
        MainWindow &w = h->window();
        // At 100 % every day is stored; a column no read can compute breaks
        // the read that follows.
        if (fault == "unreadable")
            connect(w.progress()->bar(), &QProgressBar::valueChanged, [&](int v) {
                if (v == 100)
                    StockDbFixture::exec(h->dbPath, "ALTER TABLE limitups ADD COLUMN unreadable TEXT "
                                                    "AS (json(resons)) VIRTUAL");
            });
        QVERIFY(w.startLimitupRefill(false));
        QVERIFY(QTest::qWaitFor([&] { return w.progress()->label()->text().contains("已全部完成"); }, 15000));
        if (message.isEmpty()) {
            QVERIFY2(messages(h->prompts).isEmpty(), qPrintable(allMessages(h->prompts)));
            QVERIFY(QFileInfo(popularity).isFile());
        } else {
            QVERIFY2(hasMessage(h->prompts, "提示", message), qPrintable(allMessages(h->prompts)));
        }
        QCOMPARE(storedLimitupDays(h->dbPath),
                 (QStringList{"2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05"}));
        QCOMPARE(storedEnergyDays(h->dbPath), energyDays);
        if (fault == "unreadable") {
            QFile file(popularity);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), kept);
        }
        QDir(popularity).removeRecursively();
    }

    // A day not fetched or not stored stops the refill there, and the
    // message says which of the two it was.
    void refillStopsAtADayNotStored_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("not fetched") << 500 << false << "2024-01-04 的涨停数据获取失败，已停止补充，请稍后再试！";
        QTest::newRow("not stored") << 200 << true << "2024-01-04 的涨停数据写入失败，已停止补充，请稍后再试！";
    }
    void refillStopsAtADayNotStored()
    {
        QFETCH(int, status);
        QFETCH(bool, refused);
        QFETCH(QString, message);
        build();
        if (refused)
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TRIGGER refuse_day BEFORE INSERT ON limitups WHEN "
                                                    "NEW.limitupdate = '2024-01-04' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        for (const char *day : {"2024-01-03", "2024-01-05"})
            h->api.setRoute(QStringLiteral("api/limituplist=%1").arg(QLatin1String(day)), 200,
                            limitupList("600000", "浦发银行", "银行"));
        h->api.setRoute("api/limituplist=2024-01-04", status, limitupList("000001", "平安银行", "金融"));
        QVERIFY(h->window().startLimitupRefill(false));
        QTRY_VERIFY_WITH_TIMEOUT(!messages(h->prompts).isEmpty(), 15000);
        QCOMPARE(messages(h->prompts).size(), 1);
        QCOMPARE(messages(h->prompts).first().text, message);
        QCOMPARE(storedLimitupDays(h->dbPath), (QStringList{"2024-01-02", "2024-01-03"}));
        QVERIFY(h->api.requestsTo("api/limituplist=2024-01-05").isEmpty());
    }

    // The Close button only closes: it sets the flag the scanner reads, and
    // a new progress window clears it.
    void closeOnlyClosesTheWindow()
    {
        build();
        MainWindow &w = h->window();
        w.processbox("x");
        QCOMPARE(w.progress()->size(), QSize(400, 200));
        QVERIFY(w.progress()->isModal());
        w.progress()->closeButton()->click();
        QVERIFY(!w.progress()->isVisible());
        QVERIFY(progressClosedByUser.load());
        w.processbox("y");
        QVERIFY(!progressClosedByUser.load());
        w.processwin(42);
        QCOMPARE(w.progress()->label()->text(), QStringLiteral("正在下载数据：42%"));
        w.curprocess(7, "浦发银行");
        QCOMPARE(w.progress()->label()->text(), QStringLiteral("正在处理股票：浦发银行"));
        QCOMPARE(w.progress()->bar()->value(), 7);
        w.progress()->close();
    }

    void tdxWriteBackFollowsTheFolder()
    {
        const QString saved = tdxDirPath.value();
        tdxDirPath.clear();
        QVERIFY(!MainWindow::tdxWriteBackEnabled());
        tdxDirPath = TestSupport::programDir() + "/no-such-tdx/";
        QVERIFY(!MainWindow::tdxWriteBackEnabled());
        tdxDirPath = TestSupport::programDir() + "/";
        QVERIFY(MainWindow::tdxWriteBackEnabled());
        tdxDirPath = saved;
    }
};

KELVANE_TEST(AutoUpdateTest)
KELVANE_TEST(DataUpdateTest)
#include "tst_update.moc"
