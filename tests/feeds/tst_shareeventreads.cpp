// The share counts a chart reads are those stored now: a read that failed
// is asked again, and rows written since the stored ex-rights data last
// changed are read.

#include "testmain.h"

#include "stockdbfixture.h"
#include "xdxradjust.h"

#include <QTest>

class ShareEventReadsTest : public QObject
{
    Q_OBJECT
    QString db;

    void insertShares(int id, const QString &symbol, const QString &date, int pre, int post)
    {
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into SHARE_EVENT (ID,SYMBOL,DATE,PRE_SHARES,POST_SHARES) "
                                                        "values (%1,'%2','%3',%4,%5)")
                                             .arg(id)
                                             .arg(symbol, date)
                                             .arg(pre)
                                             .arg(post)));
    }

private slots:
    void initTestCase()
    {
        db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
    }

    // The table cannot be read (here: it is gone for a moment): no counts,
    // and the next read asks again once it is back. The failed read was
    // kept for the life of the process.
    void failedReadIsAskedAgain()
    {
        insertShares(1, "600100", "2024-01-05", 100, 200);
        QVERIFY(StockDbFixture::exec(db, "ALTER TABLE SHARE_EVENT RENAME TO SHARE_EVENT_AWAY"));
        QVERIFY(loadShareEventsFromDB(QStringLiteral("600100")).isEmpty());
        QVERIFY(StockDbFixture::exec(db, "ALTER TABLE SHARE_EVENT_AWAY RENAME TO SHARE_EVENT"));
        const QVector<ShareEvent> shares = loadShareEventsFromDB(QStringLiteral("600100"));
        QCOMPARE(shares.size(), 1);
        QCOMPARE(shares.first().shares, 200.0);
    }

    // A change stored since (the refresh says so: noteRightsDataChanged) is
    // read; it was read only after a restart. Without a change the counts
    // read once are kept (control): the database is not asked again.
    void changeStoredSinceIsRead_data()
    {
        QTest::addColumn<bool>("noted");
        QTest::newRow("the change noted") << true;
        QTest::newRow("no change noted (control)") << false;
    }
    void changeStoredSinceIsRead()
    {
        QFETCH(bool, noted);
        const QString code = noted ? QStringLiteral("600200") : QStringLiteral("600300");
        insertShares(noted ? 10 : 20, code, "2023-01-05", 100, 150);
        QCOMPARE(loadShareEventsFromDB(code).size(), 1);
        insertShares(noted ? 11 : 21, code, "2024-01-05", 150, 300);
        if (noted)
            noteRightsDataChanged();
        QCOMPARE(loadShareEventsFromDB(code).size(), noted ? 2 : 1);
    }
};
KELVANE_TEST(ShareEventReadsTest)

#include "tst_shareeventreads.moc"
