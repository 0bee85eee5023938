#include "testmain.h"

#include "clock.h"
#include "datafile.h"
#include "daysession.h"
#include "globals.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketdays.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "tradesettings.h"
#include "tradetables.h"

#include <QMutexLocker>
#include <QPair>
#include <QReadLocker>
#include <QSettings>
#include <QTest>
#include <QWriteLocker>

// The buy-point monitor's lists carry their day: the day before's
// candidates never buy on the new day, whichever way the program came into
// it (a start before 09:26 and a sleep, a first start after the clearing, a
// login after it), and the day's own candidates keep what they need to be
// bought across a restart or a reload of the table.

namespace {

using namespace MarketDays;

const QString catl = QStringLiteral("300750");   // id 3, 创业板
const QString battery = QStringLiteral("300011"); // id 11, 创业板
const QString pingan = QStringLiteral("000001");  // id 2, main board

// The trade settings of the rows: 猛攻时限 minute 30 (10:00), 峰回路转 on for
// streaks up to 5, every stock of the rows small enough.
const QList<QPair<const char *, int>> tradeKeys = {{"Trade/maxshizhi", 2000},  {"Trade/limittime", 30},
                                                   {"Trade/maxbuytime", 240},  {"Trade/fqsoubankey", 1},
                                                   {"Trade/fqsoubannum", 5},   {"Trade/fqhotkey", 0}};

// The 创业板 stocks carry bit 10 of bigkline: listed in 一剑封喉, a second's
// trading buys them (创业板票放量启动上车). 000001 is on its first board.
void armedForTheStrike(LoginHarness &h)
{
    for (const auto &key : tradeKeys)
        tradeSettings->setValue(QLatin1String(key.first), key.second);
    QVERIFY(StockDbFixture::exec(h.dbPath, "update stockinfo set bigkline = 1024 where code in ('300750', '300011')"));
    QVERIFY(StockDbFixture::exec(h.dbPath, "update stockinfo set circulation_value = 100"));
    QVERIFY(StockDbFixture::exec(h.dbPath, "update stockinfo set num = 1, high40days = 2 where code = '000001'"));
}

// The list of every stock the rows trade: 600000 flat at the day's previous
// close, the others up (a 一剑封喉 candidate under 2 % is moved out, a 峰回路转
// one under 1 %).
QByteArray dayList()
{
    return listRecord({10, 10, 10, 10, 10}, 1) + listRecord({2.35f, 2.35f, 2.40f, 2.35f, 2.40f}, 2)
           + listRecord({10, 10, 10.3f, 10, 10.3f}, 3) + listRecord({20, 20, 20.6f, 20, 20.6f}, 11);
}

// Puts the stock in monitor list k as the scan lists it.
void list(size_t k, const QString &stockCode)
{
    QWriteLocker lock(&stockTableLock);
    QMutexLocker lists(&fightListsMutex);
    Stock *s = &stockMap.at(stockCode);
    fightLists[k].push_back(s);
    if (k == 1)
        s->swordListed = true;
    if (k == 2)
        s->turnListed = true;
}

QStringList listed(size_t k)
{
    QReadLocker lock(&stockTableLock);
    QMutexLocker lists(&fightListsMutex);
    QStringList codes;
    for (const Stock *s : fightLists[k])
        codes << s->code;
    return codes;
}

} // namespace

class ScannerDayListsTest : public QObject
{
    Q_OBJECT

    DaySession day;

    bool tick(const QDateTime &t) { return day.tick(t); }

    // A session of day n from h:m with the list flat, the 创业板 stocks armed.
    bool session(int n, int h, int m)
    {
        return day.start(sh(n, h, m), dayList(), armedForTheStrike);
    }

private slots:
    void cleanup()
    {
        day.end();
        for (const auto &key : tradeKeys)
            tradeSettings->remove(QLatin1String(key.first));
        tradeLimitTime = 0;
        tradeFqsoubanNum = 0;
        resetTrading();
    }

    // Monday's 一剑封喉 candidate 300750, written to tactics.txt at Monday's
    // close, is read back by a start before Tuesday's 09:26 (the day before's
    // lists stand until the clearing); the machine then sleeps through 09:26
    // and wakes in the session: the clearing runs at its first tick, and the
    // candidate is not bought.
    void theDayBeforesCandidateIsNotBoughtAfterASleep_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("first");     // the day that listed it
        QTest::addColumn<int>("second");
        QTest::addColumn<QTime>("start");   // on the second day
        QTest::addColumn<QList<QTime>>("ticks");
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("started Tuesday 08:50, woke 09:40")
            << shanghai << 0 << 1 << QTime(8, 50) << QList<QTime>{QTime(9, 40), QTime(9, 40, 1)};
        QTest::newRow("started Tuesday 03:00, woke 10:15")
            << shanghai << 0 << 1 << QTime(3, 0) << QList<QTime>{QTime(10, 15), QTime(10, 15, 1)};
        QTest::newRow("started Monday 08:00 after the weekend, woke 09:31")
            << shanghai << 4 << 7 << QTime(8, 0) << QList<QTime>{QTime(9, 31), QTime(9, 31, 1)};
        QTest::newRow("New York: started Tuesday 08:50, woke 09:40")
            << QByteArray("America/New_York") << 0 << 1 << QTime(8, 50) << QList<QTime>{QTime(9, 40), QTime(9, 40, 1)};
        QTest::newRow("control: started Tuesday 08:50, awake at 09:26:20")
            << shanghai << 0 << 1 << QTime(8, 50) << QList<QTime>{QTime(9, 26, 20), QTime(9, 40), QTime(9, 40, 1)};
    }
    void theDayBeforesCandidateIsNotBoughtAfterASleep()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QTime, start);
        QFETCH(QList<QTime>, ticks);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(session(first, 14, 0));
        list(1, catl);
        QVERIFY(day.restart(sh(second, start.hour(), start.minute())));
        QCOMPARE(listed(1), QStringList{catl}); // shown until the clearing
        for (const QTime &t : ticks)
            QVERIFY(tick(sh(second, t.hour(), t.minute(), t.second())));
        QVERIFY2(day.buyTexts().isEmpty(), qPrintable(day.buyTexts().join('\n')));
        QCOMPARE(listed(1), QStringList());
    }

    // Monday's lists ([300011] in 一剑封喉, [000001] in 峰回路转) are not
    // Tuesday's: a first start after 09:27 does not read them back, nor does
    // a login after the clearing. Control: lists written on Tuesday at 09:35
    // come back after a restart at 09:40, and list 1 buys.
    void theDayBeforesListsAreNotReadAfterTheClearing_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("written");  // the day the lists were written
        QTest::addColumn<bool>("login935"); // started 09:00, logged in at 09:35; else restarted 09:40
        QTest::addColumn<bool>("kept");
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("started Tuesday 09:40") << shanghai << 0 << false << false;
        QTest::newRow("started 09:00, logged in at 09:35") << shanghai << 0 << true << false;
        QTest::newRow("UTC: started Tuesday 09:40") << QByteArray("UTC") << 0 << false << false;
        QTest::newRow("UTC: started 09:00, logged in at 09:35") << QByteArray("UTC") << 0 << true << false;
        QTest::newRow("control: written Tuesday 09:35, restarted 09:40") << shanghai << 1 << false << true;
    }
    void theDayBeforesListsAreNotReadAfterTheClearing()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, written);
        QFETCH(bool, login935);
        QFETCH(bool, kept);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(session(written, written == 1 ? 9 : 14, written == 1 ? 30 : 0));
        list(1, battery);
        list(2, pingan);
        // Written at the close, on Tuesday at 09:35 (no scan ran on them).
        if (written == 1)
            Clock::pin(TestSupport::asMachineReadsIt(sh(1, 9, 35)));
        if (login935) {
            QVERIFY(day.restart(sh(1, 9, 0), false));
            QVERIFY(tick(sh(1, 9, 26, 16)));
            Clock::pin(TestSupport::asMachineReadsIt(sh(1, 9, 35)));
            QVERIFY(day.logIn());
        } else {
            QVERIFY(day.restart(sh(1, 9, 40)));
        }
        QCOMPARE(listed(1), kept ? QStringList{battery} : QStringList());
        QCOMPARE(listed(2), kept ? QStringList{pingan} : QStringList());
        QVERIFY(tick(sh(1, 9, 41)) && tick(sh(1, 9, 41, 1)));
        QVERIFY2(day.tacticBuys == (kept ? 1 : 0), qPrintable(day.buyTexts().join('\n')));
    }

    // The day's 一剑封喉 candidate 600000 touched its limit and broke under
    // 8.5 %; its 峰回路转 candidate 000001 touched 2.59 and fell back, listed.
    // After 猛攻时限 (10:00) the program restarts or reloads its table; then
    // 600000 seals again and 000001 reaches its breakout: both are bought,
    // as on the same day without a restart.
    void theDaysCandidatesAreBoughtAfterARestart_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("road"); // "restart", "reload" or "none"
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("restarted 10:05") << shanghai << "restart";
        QTest::newRow("table reloaded 10:05") << shanghai << "reload";
        QTest::newRow("Auckland: restarted 10:05") << QByteArray("Pacific/Auckland") << "restart";
        QTest::newRow("control: no restart") << shanghai << "none";
    }
    void theDaysCandidatesAreBoughtAfterARestart()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, road);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(session(1, 9, 35));
        list(1, code); // 600000, selected at the open
        // Both seal, then break.
        QVERIFY(day.stream(10, 1, FakeQuoteServer::atLimitUpBit, 1));
        QVERIFY(day.stream(10.21f, 1, FakeQuoteServer::atLimitUpBit, 2));
        QVERIFY(tick(sh(1, 9, 40)));
        QVERIFY(day.stream(8, 1, 0, 1));
        QVERIFY(day.stream(5, 1, 0, 2));
        QVERIFY(tick(sh(1, 9, 41)));
        QCOMPARE(listed(2), QStringList{pingan});
        QCOMPARE(int(day.tacticBuys), 0);
        // The day as the server gives it at 10:05.
        day.serveList(listRecord({10, 10, 11, 10, 10.8f}, 1) + listRecord({2.35f, 2.35f, 2.59f, 2.35f, 2.47f}, 2));
        if (road == "restart") {
            QVERIFY(day.restart(sh(1, 10, 5)));
        } else {
            QVERIFY(tick(sh(1, 10, 5)));
            if (road == "reload")
                QVERIFY(day.window().reloadStockTable());
        }
        QVERIFY(day.stream(10, 1, FakeQuoteServer::atLimitUpBit, 1));
        QVERIFY(day.stream(10.21f, 1, 0, 2));
        QVERIFY(tick(sh(1, 10, 6)) && tick(sh(1, 10, 6, 1)));
        const QStringList bought = day.buyTexts();
        QCOMPARE(bought.size(), 2);
        QVERIFY2(bought.filter(QStringLiteral("一剑封喉 主板票炸板回封")).size() == 1, qPrintable(bought.join('\n')));
        QVERIFY2(bought.filter(QStringLiteral("峰回路转")).size() == 1, qPrintable(bought.join('\n')));
    }

    // 300750 of the day's list 1 was bought at 09:40; a restart at 09:50
    // takes it back into list 1 with what it bought: no second buy signal.
    void aCandidateBoughtBeforeARestartIsNotBoughtAgain_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("restart");
        QTest::newRow("restarted 09:50") << QByteArray("Asia/Shanghai") << true;
        QTest::newRow("New York: restarted 09:50") << QByteArray("America/New_York") << true;
        QTest::newRow("control: no restart") << QByteArray("Asia/Shanghai") << false;
    }
    void aCandidateBoughtBeforeARestartIsNotBoughtAgain()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, restart);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(session(1, 9, 35));
        list(1, catl);
        QVERIFY(tick(sh(1, 9, 40)) && tick(sh(1, 9, 40, 1)));
        QCOMPARE(int(day.tacticBuys), 1);
        if (restart)
            QVERIFY(day.restart(sh(1, 9, 50)));
        QVERIFY(tick(sh(1, 9, 50, 1)) && tick(sh(1, 9, 50, 2)));
        QCOMPARE(listed(1), QStringList{catl});
        QVERIFY2(day.tacticBuys == 1, qPrintable(day.buyTexts().join('\n')));
    }

    // 000001 seals, breaks under 7 %, is listed in 峰回路转 and bought at its
    // breakout at 09:42. The program ends (closed, or without its close: a
    // crash, the power gone) and starts at 09:45; before 猛攻时限 000001
    // seals, breaks and comes back again: no second buy of the day.
    void aCandidateBoughtIsNotBoughtAgainAfterACrash_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("closed");
        QTest::newRow("ended without its close, started 09:45") << QByteArray("Asia/Shanghai") << false;
        QTest::newRow("UTC: ended without its close, started 09:45") << QByteArray("UTC") << false;
        QTest::newRow("control: closed, restarted 09:45") << QByteArray("Asia/Shanghai") << true;
    }
    void aCandidateBoughtIsNotBoughtAgainAfterACrash()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, closed);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(session(1, 9, 35));
        const auto sealBreakAndComeBack = [&](int minute) {
            return day.stream(10.21f, 1, FakeQuoteServer::atLimitUpBit, 2) && tick(sh(1, 9, minute))
                   && day.stream(5, 1, 0, 2) && tick(sh(1, 9, minute + 1)) && day.stream(10.21f, 1, 0, 2)
                   && tick(sh(1, 9, minute + 2));
        };
        QVERIFY(sealBreakAndComeBack(40));
        QVERIFY2(day.tacticBuys == 1, qPrintable(day.buyTexts().join('\n')));
        // The window takes the buy signal (queued to it) before the end.
        QCoreApplication::processEvents();
        day.serveList(listRecord({10, 10, 10, 10, 10}, 1) + listRecord({2.35f, 2.35f, 2.59f, 2.35f, 2.59f}, 2));
        QVERIFY(closed ? day.restart(sh(1, 9, 45)) : day.startAfterACrash(sh(1, 9, 45)));
        QVERIFY(sealBreakAndComeBack(46));
        QVERIFY2(day.tacticBuys == 1, qPrintable(day.buyTexts().join('\n')));
    }
};

KELVANE_TEST(ScannerDayListsTest)
#include "tst_scannerdaylists.moc"
