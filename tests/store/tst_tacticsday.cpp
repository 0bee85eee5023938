#include "testmain.h"

#include "clock.h"
#include "datafile.h"
#include "marketday.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QReadLocker>
#include <QTest>
#include <QWriteLocker>

// tactics.txt carries the day of its lists and the scanner's marks of the
// running day: lists of another day are never read back as the day's, and
// the day's marks come back after a restart on the day. 2024-06-03 is a
// Monday.

namespace {

const QDate monday(2024, 6, 3);
const QDate tuesday(2024, 6, 4);

QString tacticsPath()
{
    return appDirPath + QStringLiteral("/data/tactics.txt");
}

bool putFile(const QByteArray &bytes, const QDateTime &modified = QDateTime())
{
    QDir().mkpath(QFileInfo(tacticsPath()).absolutePath());
    QFile f(tacticsPath());
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        return false;
    return !modified.isValid() || f.setFileTime(modified, QFileDevice::FileModificationTime);
}

QStringList listCodes(size_t k)
{
    QReadLocker table(&stockTableLock);
    QMutexLocker lock(&fightListsMutex);
    QStringList codes;
    for (const Stock *s : fightLists[k])
        codes << s->code;
    return codes;
}

void setListsDay(const QDate &day)
{
    QMutexLocker lock(&fightListsMutex);
    fightListsDay = day;
}

Stock record(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    return stockMap.at(code);
}

} // namespace

class TacticsDayTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(!openFreshStockDb().isEmpty()); }
    void init()
    {
        StockSqlMng().loadStocks();
        QFile::remove(tacticsPath());
        QMutexLocker lock(&fightListsMutex);
        for (StockPtrList &list : fightLists)
            list.clear();
    }
    void cleanup()
    {
        setListsDay(QDate());
        marketDayStartSecs = 0;
        Clock::pin(QDateTime());
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    // Lists are read only into lists of their own day. A file written
    // before the day was kept holds the lists of the day of its last
    // change: a file changed Tuesday 08:50 holds Monday's (Tuesday's
    // clearing had not come).
    void listsAreReadOnlyOnTheirDay_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QDateTime>("modified"); // invalid: now
        QTest::addColumn<QDate>("standing");     // the lists' day in memory
        QTest::addColumn<bool>("read");
        const QByteArray mondays("\n11\n1\n\nlists=20240603\n");
        QTest::newRow("Monday's lists into Monday's") << mondays << QDateTime() << monday << true;
        QTest::newRow("Monday's lists into Tuesday's") << mondays << QDateTime() << tuesday << false;
        const QByteArray dayless("\n11\n1\n\n");
        const QDateTime tuesday0850 = Clock::at(tuesday, QTime(8, 50));
        const QDateTime tuesday0940 = Clock::at(tuesday, QTime(9, 40));
        QTest::newRow("no day, changed Tuesday 08:50, into Monday's") << dayless << tuesday0850 << monday << true;
        QTest::newRow("no day, changed Tuesday 08:50, into Tuesday's") << dayless << tuesday0850 << tuesday << false;
        QTest::newRow("no day, changed Tuesday 09:40, into Tuesday's") << dayless << tuesday0940 << tuesday << true;
        QTest::newRow("a day that is no date") << QByteArray("\n11\n1\n\nlists=2024-06-03\n") << tuesday0940
                                               << tuesday << false;
    }
    void listsAreReadOnlyOnTheirDay()
    {
        QFETCH(QByteArray, file);
        QFETCH(QDateTime, modified);
        QFETCH(QDate, standing);
        QFETCH(bool, read);
        QVERIFY(putFile(file, modified));
        setListsDay(standing);
        DataFile::readTactics();
        QCOMPARE(listCodes(1), read ? QStringList{"300011"} : QStringList());
        QCOMPARE(listCodes(2), read ? QStringList{"600000"} : QStringList());
        // What is written is the lists in memory, with their day.
        QVERIFY(DataFile::writeTactics());
        QFile back(tacticsPath());
        QVERIFY(back.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = back.readAll().split('\n');
        QCOMPARE(lines.value(1), read ? QByteArray("11") : QByteArray());
        QCOMPARE(lines.value(4), "lists=" + standing.toString(QStringLiteral("yyyyMMdd")).toLatin1());
    }

    // The scanner's marks of the running market day go to the file and come
    // back on that day (a mark set since stays; the higher breakout level),
    // never on another.
    void theDaysMarksComeBackOnTheDay_data()
    {
        QTest::addColumn<QDate>("readOn");
        QTest::addColumn<bool>("back");
        QTest::newRow("the same day") << monday << true;
        QTest::newRow("the next day") << tuesday << false;
    }
    void theDaysMarksComeBackOnTheDay()
    {
        QFETCH(QDate, readOn);
        QFETCH(bool, back);
        setListsDay(monday);
        marketDayStartSecs = Clock::at(monday, QTime(0, 0)).toSecsSinceEpoch();
        {
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap.at(QStringLiteral("600000"));
            s.swordListed = s.touchedLimit = s.belowMark85 = s.tacticBought = true;
            s.breakoutLevel = 11;
            Stock &t = stockMap.at(QStringLiteral("000001"));
            t.turnListed = t.strongRise = true;
            setAlertBought(t, true);
        }
        QVERIFY(DataFile::writeTactics());
        StockSqlMng().loadStocks(); // a restart: fresh records
        QVERIFY(!record(QStringLiteral("600000")).touchedLimit);
        {
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap.at(QStringLiteral("600000"));
            s.breakoutLevel = 11.5f; // set since, higher
            s.openDipped = true;
        }
        marketDayStartSecs = Clock::at(readOn, QTime(0, 0)).toSecsSinceEpoch();
        DataFile::readTactics();
        const Stock s = record(QStringLiteral("600000"));
        QCOMPARE(s.swordListed && s.touchedLimit && s.belowMark85 && s.tacticBought, back);
        QVERIFY(!s.turnListed && !s.strongRise);
        QVERIFY(s.openDipped);
        QCOMPARE(s.breakoutLevel, 11.5f);
        const Stock t = record(QStringLiteral("000001"));
        QCOMPARE(t.turnListed && t.strongRise && alertBought(t), back);
        QVERIFY(!t.touchedLimit);
    }
};

KELVANE_TEST(TacticsDayTest)
#include "tst_tacticsday.moc"
