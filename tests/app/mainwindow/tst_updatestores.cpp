// What 更新模型 and the start-up update store stays what they stored: a day
// snapshot cut on its way is no day, and a listing's name the new-stock list
// stored is the table's at once, so the close does not write the old one
// back.

#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "stockdbfixture.h"
#include "stocktable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QReadLocker>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

struct SnapshotRecord
{
    int code, id;
    float close, preclose;
};

// A day snapshot: the header (the largest id), then 114-byte records; cut,
// the last record ends after its first 60 bytes.
QByteArray daySnapshot(int header, std::initializer_list<SnapshotRecord> records, bool cut = false)
{
    QByteArray b(4, '\0');
    qToLittleEndian(qint32(header), b.data());
    for (const SnapshotRecord &r : records) {
        QByteArray rec(114, '\0');
        qToLittleEndian(qint32(r.code), rec.data());
        qToLittleEndian(qint32(r.id), rec.data() + 4);
        qToLittleEndian(r.close, rec.data() + 52);
        qToLittleEndian(r.preclose, rec.data() + 56);
        b += rec;
    }
    if (cut)
        b.chop(114 - 60);
    return b;
}

QString storedValue(const QString &dbPath, const char *column, int id)
{
    return StockDbFixture::select(dbPath, QStringLiteral("SELECT %1 FROM stockinfo WHERE id = ?").arg(QLatin1String(column)),
                                  {id})
        .value(0);
}

QString allMessages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.title + ": " + c.text;
    return out.join('\n');
}

} // namespace

class UpdateStoresTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;
    // The program folder's data date.
    const QString storedDay = QStringLiteral("2024-01-04");

    // The start-up update of 2024-01-05 with snapshot, the window built
    // when its run ends with the last status line it should.
    void startUpdate(const QByteArray &snapshot, bool succeeds)
    {
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(16, 0)));
        h->upgrade["modeldate"] = "2024-01-05";
        h->api.setRoute("api/limituplist=2024-01-05", 200, "[]");
        h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, snapshot);
        QVERIFY(h->build(succeeds ? QStringLiteral("自动更新完成，准备就绪")
                                  : QStringLiteral("自动更新失败，请手工更新后再登录。")));
    }

    // 更新模型 of the stored data date with snapshot, the question
    // "更新股票，点击继续！" answered yes; its boxes, one a line.
    QString updateModel(const QByteArray &snapshot)
    {
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
        StockDbFixture::exec(h->dbPath, "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,"
                                        "date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),hot2num INT,"
                                        "hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,down INT DEFAULT 0,"
                                        "limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)");
        StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')");
        if (!h->build() || currentDataDate.value() != storedDay)
            return QStringLiteral("<not built>");
        h->api.setRoute(QStringLiteral("api/download=curdayinfo_") + storedDay, 200, snapshot);
        h->prompts.queueConfirm(true);
        h->window().updateModelData();
        return allMessages(h->prompts);
    }

private slots:
    void init() { h = std::make_unique<LoginHarness>(); }
    void cleanup()
    {
        h.reset();
        Clock::pin(QDateTime());
    }

    // The snapshot cut inside 300750's record (600000, 000001 and 300750
    // closed at 11.00, 2.50 and 12.00). Before, the cut record was dropped
    // and the rest stored as the day: 数据更新完成！ (自动更新完成), the data
    // date moved on and 300750 kept the day before's close. Now the update
    // ends as a failed download, nothing stored, the data date kept. The
    // whole snapshot is the control.
    void cutSnapshotIsNotTheDay_data()
    {
        QTest::addColumn<bool>("startup");
        QTest::addColumn<bool>("cut");
        QTest::newRow("更新模型, cut") << false << true;
        QTest::newRow("更新模型, whole (control)") << false << false;
        QTest::newRow("start-up update, cut") << true << true;
        QTest::newRow("start-up update, whole (control)") << true << false;
    }
    void cutSnapshotIsNotTheDay()
    {
        QFETCH(bool, startup);
        QFETCH(bool, cut);
        const QByteArray snapshot =
            daySnapshot(11, {{600000, 1, 11.0f, 10.0f}, {1, 2, 2.5f, 2.35f}, {300750, 3, 12.0f, 10.0f}}, cut);
        if (startup) {
            startUpdate(snapshot, !cut);
            if (QTest::currentTestFailed())
                return;
        } else {
            const QString messages = updateModel(snapshot);
            QVERIFY2(messages.contains(QStringLiteral("数据更新完成！")) == !cut, qPrintable(messages));
            QVERIFY2(messages.contains(QStringLiteral("模型数据下载失败")) == cut, qPrintable(messages));
        }
        QCOMPARE(storedValue(h->dbPath, "price", 1), cut ? QStringLiteral("10") : QStringLiteral("11"));
        QCOMPARE(storedValue(h->dbPath, "price", 3), cut ? QStringLiteral("10") : QStringLiteral("12"));
        QCOMPARE(currentDataDate.value(), startup && !cut ? QStringLiteral("2024-01-05") : storedDay);
    }

    // 301888 (id 15) was listed days ago as "N新股乙"; the new-stock list
    // names it "新股乙" again, beside the day's listing 301999 (id 20) under
    // "30199", no stock code (the day is refused: 股票数据库缺少当日数据中的
    // 股票), or "301999" (control). The rename is stored by the update;
    // before, the table kept "N新股乙" (no limits) and the close wrote it
    // back over the stored "新股乙": the stock had no price limits for good.
    // Now the record takes the stored name, with its 创业板 limit 24.00 from
    // its close of 20.00, and the close keeps it.
    void renameStoredByAnUpdateIsKept_data()
    {
        QTest::addColumn<bool>("startup");
        QTest::addColumn<QString>("listed");
        QTest::newRow("更新模型, the day refused") << false << "30199";
        QTest::newRow("更新模型, the day stored (control)") << false << "301999";
        QTest::newRow("start-up update, the day refused") << true << "30199";
        QTest::newRow("start-up update, the day stored (control)") << true << "301999";
    }
    void renameStoredByAnUpdateIsKept()
    {
        QFETCH(bool, startup);
        QFETCH(QString, listed);
        const bool dayStored = listed == QStringLiteral("301999");
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into stockinfo (id,code,name,price,preclose,industry) "
                                                "values (15,'301888','N新股乙',20,20,'电池')"));
        const QJsonArray list{QJsonObject{{"id", 15}, {"code", "301888"}, {"name", "新股乙"}},
                              QJsonObject{{"id", 20}, {"code", listed}, {"name", "新股"}}};
        h->api.setRoute("api/newstock", 200,
                        QJsonDocument(QJsonObject{{"stock_list", list}}).toJson(QJsonDocument::Compact));
        const QByteArray snapshot = daySnapshot(20, {{600000, 1, 11.0f, 10.0f}, {301999, 20, 12.5f, 12.0f}});
        if (startup) {
            startUpdate(snapshot, dayStored);
            if (QTest::currentTestFailed())
                return;
        } else {
            const QString messages = updateModel(snapshot);
            QVERIFY2(messages.contains(QStringLiteral("数据更新完成！")) == dayStored, qPrintable(messages));
            QVERIFY2(messages.contains(QStringLiteral("股票数据库缺少当日数据中的股票：301999")) == !dayStored,
                     qPrintable(messages));
        }
        QCOMPARE(storedValue(h->dbPath, "name", 15), QStringLiteral("新股乙"));
        {
            QReadLocker lock(&stockTableLock);
            const auto it = stockMap.find(QStringLiteral("301888"));
            QVERIFY(it != stockMap.end() && !it->second.retired);
            QCOMPARE(it->second.name, QStringLiteral("新股乙"));
            QCOMPARE(it->second.limitUpPrice, 24.0f);
        }
        h->window().exitApplication();
        QCOMPARE(storedValue(h->dbPath, "name", 15), QStringLiteral("新股乙"));
    }
};
KELVANE_TEST(UpdateStoresTest)

#include "tst_updatestores.moc"
