// The service sends the day snapshot in whole 114-byte records. One that
// ends inside a record was cut on its way: it is not the day, and an update
// that stored it would move the data date with the stocks after the cut
// left on the day before (their close, and the limits the next day takes
// from it).

#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "stockdbfixture.h"

#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

// 600000 (id 1), 000001 (id 2) and 300750 (id 3), closed at 11.00, 2.50
// and 12.00; cut, the last record ends after its first 60 bytes.
QByteArray daySnapshot(bool cut)
{
    QByteArray b(4, '\0');
    qToLittleEndian(qint32(11), b.data());
    const struct
    {
        int code, id;
        float close, preclose;
    } records[] = {{600000, 1, 11.0f, 10.0f}, {1, 2, 2.5f, 2.35f}, {300750, 3, 12.0f, 10.0f}};
    for (const auto &r : records) {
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

QString storedPrice(const QString &dbPath, const QString &code)
{
    return StockDbFixture::select(dbPath, QStringLiteral("SELECT price FROM stockinfo WHERE code = ?"), {code}).value(0);
}

QString allMessages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const auto &c : prompts.calls(ScriptedPrompts::MessageCall))
        out << c.title + ": " + c.text;
    return out.join('\n');
}

} // namespace

class CutDaySnapshotTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;

private slots:
    void cleanup()
    {
        h.reset();
        Clock::pin(QDateTime());
    }

    // 更新模型 and the start-up update with the snapshot cut inside 300750's
    // record. Before, the cut record was dropped and the rest stored as the
    // day: 数据更新完成！ (自动更新完成), the data date moved on to the new day
    // and 300750 kept the day before's close of 10.00. Now the update ends as
    // a failed download and the data date stays. The whole snapshot is the
    // control.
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
        h = std::make_unique<LoginHarness>();
        const QString stored = QStringLiteral("2024-01-04"); // the program folder's data date
        QString day;
        if (startup) {
            Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(16, 0)));
            day = QStringLiteral("2024-01-05");
            h->upgrade["modeldate"] = day;
            h->api.setRoute("api/limituplist=2024-01-05", 200, "[]");
            h->api.setRoute("api/download=curdayinfo_2024-01-05", 200, daySnapshot(cut));
            QVERIFY(h->build(cut ? QStringLiteral("自动更新失败，请手工更新后再登录。")
                                 : QStringLiteral("自动更新完成，准备就绪")));
        } else {
            Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
            QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,"
                                                    "total INT,date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,"
                                                    "hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,"
                                                    "maxvol INT,up INT DEFAULT 0,down INT DEFAULT 0,"
                                                    "limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)"));
            QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values (3,'2024-01-04')"));
            QVERIFY(h->build());
            QCOMPARE(currentDataDate.value(), stored);
            day = stored;
            h->api.setRoute(QStringLiteral("api/download=curdayinfo_") + day, 200, daySnapshot(cut));
            h->window().updateModelData();
            const QString messages = allMessages(h->prompts);
            QVERIFY2(messages.contains(QStringLiteral("数据更新完成！")) == !cut, qPrintable(messages));
            QVERIFY2(messages.contains(QStringLiteral("模型数据下载失败")) == cut, qPrintable(messages));
        }
        QCOMPARE(storedPrice(h->dbPath, QStringLiteral("600000")), cut ? QStringLiteral("10") : QStringLiteral("11"));
        QCOMPARE(storedPrice(h->dbPath, QStringLiteral("300750")), cut ? QStringLiteral("10") : QStringLiteral("12"));
        QCOMPARE(currentDataDate.value(), cut ? stored : day);
    }
};
KELVANE_TEST(CutDaySnapshotTest)

#include "tst_cutdaysnapshot.moc"
