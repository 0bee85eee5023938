// A new listing's name loses its first days' mark ("N新股乙" → "新股乙") when
// the new-stock list of an update names it again. The rename is stored by
// the update and is the name the stock keeps: a day the update then
// refuses (a stock of the day without its row) must not leave the old name
// in the table for the close to write back over the stored one.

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

// The day snapshot of 2024-01-04 and 2024-01-05 alike: 600000 (id 1) and
// the day's new listing 301999 (id 20), the header its largest id.
QByteArray snapshotWithListing()
{
    QByteArray b(4, '\0');
    qToLittleEndian(qint32(20), b.data());
    const struct
    {
        int code, id;
        float close, preclose;
    } records[] = {{600000, 1, 11.0f, 10.0f}, {301999, 20, 12.5f, 12.0f}};
    for (const auto &r : records) {
        QByteArray rec(114, '\0');
        qToLittleEndian(qint32(r.code), rec.data());
        qToLittleEndian(qint32(r.id), rec.data() + 4);
        qToLittleEndian(r.close, rec.data() + 52);
        qToLittleEndian(r.preclose, rec.data() + 56);
        b += rec;
    }
    return b;
}

// The new-stock list: the day's listing under listedCode, and 301888 (id
// 15, listed days ago as "N新股乙") under the name it trades by now.
QByteArray newStockList(const QString &listedCode)
{
    const QJsonArray list{QJsonObject{{"id", 15}, {"code", "301888"}, {"name", "新股乙"}},
                          QJsonObject{{"id", 20}, {"code", listedCode}, {"name", "新股"}}};
    return QJsonDocument(QJsonObject{{"stock_list", list}}).toJson(QJsonDocument::Compact);
}

QString storedName(const QString &dbPath, int id)
{
    return StockDbFixture::select(dbPath, QStringLiteral("SELECT name FROM stockinfo WHERE id = ?"), {id}).value(0);
}

struct Record
{
    QString name;
    float up = 0;
};

Record recordOf(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    if (it == stockMap.end() || it->second.retired)
        return {};
    return {it->second.name, it->second.limitUpPrice};
}

QString allMessages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.title + ": " + c.text;
    return out.join('\n');
}

} // namespace

class ListingRenameTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;

private slots:
    void cleanup()
    {
        h.reset();
        Clock::pin(QDateTime());
    }

    // 更新模型 and the start-up update, each with a list whose entry for the
    // day's listing is no stock code ("30199": the day is refused, 股票数据库
    // 缺少当日数据中的股票) or a right one (control). The rename of 301888 is
    // stored by the update; before, the table kept "N新股乙" (no limits) and
    // the close wrote it back over the stored "新股乙": the stock traded with
    // no price limits for good. Now the record takes the stored name, with
    // its 创业板 limit 24.00 from its close of 20.00, and the close keeps it.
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
        h = std::make_unique<LoginHarness>();
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into stockinfo (id,code,name,price,preclose,industry) "
                                                "values (15,'301888','N新股乙',20,20,'电池')"));
        h->api.setRoute("api/newstock", 200, newStockList(listed));
        if (startup) {
            Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(16, 0)));
            h->upgrade["modeldate"] = "2024-01-05";
            h->api.setRoute("api/limituplist=2024-01-05", 200, "[]");
            h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, snapshotWithListing());
            QVERIFY(h->build(dayStored ? QStringLiteral("自动更新完成，准备就绪")
                                       : QStringLiteral("自动更新失败，请手工更新后再登录。")));
        } else {
            Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,"
                                                    "total INT,date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,"
                                                    "hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,"
                                                    "maxvol INT,up INT DEFAULT 0,down INT DEFAULT 0,"
                                                    "limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)"));
            QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')"));
            QVERIFY(h->build());
            QCOMPARE(recordOf(QStringLiteral("301888")).name, QStringLiteral("N新股乙"));
            h->api.setRoute("api/download=curdayinfo_2024-01-04", 200, snapshotWithListing());
            h->prompts.queueConfirm(true); // 更新股票，点击继续！
            h->window().updateModelData();
            const QString messages = allMessages(h->prompts);
            QVERIFY2(messages.contains(QStringLiteral("数据更新完成！")) == dayStored, qPrintable(messages));
            QVERIFY2(messages.contains(QStringLiteral("股票数据库缺少当日数据中的股票：301999")) == !dayStored,
                     qPrintable(messages));
        }
        QCOMPARE(storedName(h->dbPath, 15), QStringLiteral("新股乙"));
        const Record renamed = recordOf(QStringLiteral("301888"));
        QCOMPARE(renamed.name, QStringLiteral("新股乙"));
        QCOMPARE(renamed.up, 24.0f);

        h->window().exitApplication();
        QCOMPARE(storedName(h->dbPath, 15), QStringLiteral("新股乙"));
    }
};
KELVANE_TEST(ListingRenameTest)

#include "tst_listingrenames.moc"
