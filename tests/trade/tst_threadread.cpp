/*
 * Runs ThreadRead's realtime scan and breadth count over a fixture table of ten stocks and checks
 * the signals raised, the marks left on the stocks and the shared candidate lists. A scan test
 * edits stocks and the minute and second globals, sends command 1 and compares the recorded lines;
 * a repeated scan shows whether a mark stops a second alert. Settings, table and lists are
 * process-wide, and the lists hold pointers into the table, so cleanup empties them before it
 * clears the table. The last class scans on a separate thread while the table is reloaded.
 */
#include "testmain.h"

#include "breadth.h"
#include "clock.h"
#include "datafile.h"
#include "globals.h"
#include "marketclock.h"
#include "strengthlist.h"
#include "threadread.h"
#include "tradefixture.h"
#include "tradesettings.h"
#include "tradingclock.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Appears in the buy texts as 6月03日 10:10:05. The rules go by the minute and second given to
// setClock(), not by this time.
const QDateTime pinnedNow(QDate(2024, 6, 3), QTime(10, 10, 5));

// Ten quiet stocks: nothing in them raises anything until a test moves them.
std::vector<Stock> tenStocks()
{
    // The place in this array fixes id and name: 600001 is id 1 and 股票1, 300001 is id 7 and 股票7.
    // The tests use both in the lines they expect.
    const char *codes[] = {"600001", "600002", "600003", "600004", "600005",
                           "600006", "300001", "300002", "688001", "000001"};
    std::vector<Stock> out;
    for (int i = 0; i < 10; ++i) {
        Stock s = TradeFixture::stock(i + 1, QString::fromLatin1(codes[i]), QStringLiteral("股票%1").arg(i + 1));
        // Previous close, open, high and current price are all 10, so the stock has neither risen
        // nor dipped nor broken a level.
        s.price = 10;
        s.preclose = 10;
        s.currentPrice = 10;
        s.openPrice = 10;
        s.dayHigh = 10;
        // 10 % above the previous close of 10 for market 0, 20 % for the others.
        s.limitUpPrice = s.market == 0 ? 11 : 12;
        // Far above the price on purpose; tests of 一剑封喉 and 峰回路转 bring it down to 10.5 or 11 to
        // make a stock a candidate.
        s.high40days = 20;
        s.circulation_value = 10;
        s.industry = QStringLiteral("银行");
        out.push_back(s);
    }
    return out;
}

void setClock(int minute, int second)
{
    // The two values are independent globals. Callers keep them in step, such as minute 5 with
    // second 300, and use 999 with -999 for the call auction.
    marketMinutes = minute;
    tradingSecond = second;
}

// Everything a scan emits, one line per signal in order.
class Recorder : public QObject
{
public:
    // One list for the different signals keeps their order relative to each other, which a
    // separate spy on each signal would lose.
    explicit Recorder(ThreadRead *r)
    {
        connect(r, &ThreadRead::sendsound, this, [this](const QString &n, int k) { lines << QStringLiteral("sound %1 %2").arg(n).arg(k); });
        connect(r, &ThreadRead::sortselfstock, this, [this](int id) { lines << QStringLiteral("sort %1").arg(id); });
        // In a buy line the number is the stock's place in the table, one less than its id: 0 for
        // 600001, 6 for 300001. The code goes into a list of its own because the text lines leave
        // the argument out.
        connect(r, &ThreadRead::custombuy, this, [this](const QString &t, int p, const QString &c) {
            lines << QStringLiteral("custombuy %1 %2").arg(p).arg(t);
            buyCodes << c;
        });
        connect(r, &ThreadRead::showtrades, this, [this](const QString &t, int p, const QString &c) {
            lines << QStringLiteral("showtrades %1 %2").arg(p).arg(t);
            buyCodes << c;
        });
        connect(r, &ThreadRead::zbready, this, [this](const QString &n, int k) { lines << QStringLiteral("zbready %1 %2").arg(k).arg(n); });
        connect(r, &ThreadRead::fqready, this, [this](const QString &n) { lines << QStringLiteral("fqready %1").arg(n); });
        // The code is read while the signal is being delivered, so the recorder keeps no pointer
        // into the table.
        connect(r, &ThreadRead::StopFallFound, this, [this](Stock *s) { lines << QStringLiteral("stopfall %1").arg(s->code); });
    }
    QStringList take()
    {
        // The swap leaves lines empty for the next scan. buyCodes is not reset, so it gathers the
        // buys of a whole test.
        QStringList out;
        out.swap(lines);
        return out;
    }

    // The code each buy signal carries, in order.
    QStringList buyCodes;

private:
    QStringList lines;
};

// The caller holds the mutex of the list, since the list itself is walked here and not a copy.
QStringList codesOf(const StockPtrList &list)
{
    QStringList out;
    for (const Stock *s : list)
        out << s->code;
    return out;
}

void appendToFightList(int k, const QString &code)
{
    // The list stores the address of the stock inside stockMap, so the table lock is held as well,
    // and it is taken before the list's mutex. at() throws for a code that is not in the table.
    QReadLocker tableLock(&stockTableLock);
    QMutexLocker lock(&fightListsMutex);
    fightLists[size_t(k)].push_back(&stockMap.at(code));
}

QStringList strengthCodes()
{
    QMutexLocker lock(&strengthListMutex);
    return codesOf(strengthList);
}

QStringList fightCodes(int k)
{
    QMutexLocker lock(&fightListsMutex);
    return codesOf(fightLists[size_t(k)]);
}

void setHotIndustries(const QStringList &names)
{
    // Both lists change under one lock. The second holds the first five names, or fewer if there
    // are fewer, so a sixth name is in the full list only.
    QMutexLocker lock(&breadthMutex);
    hotIndustryList = names;
    hotIndustryTop5 = names.mid(0, 5);
}

} // namespace

// The realtime scan over a ten-stock table, one rule at a time.
class RealtimeScanTest : public QObject
{
    Q_OBJECT

    ThreadRead *reader = nullptr;
    Recorder *rec = nullptr;

    QStringList scan()
    {
        // The scan runs on the calling thread, so its signals have been recorded when take()
        // collects them.
        reader->command(1);
        return rec->take();
    }
    void edit(const QString &code, const std::function<void(Stock &)> &change) { TradeFixture::edit(code, change); }
    Stock read(const QString &code) { return TradeFixture::read(code); }

private slots:
    void init()
    {
        Clock::pin(pinnedNow);
        TradeFixture::install(tenStocks());
        // Minute 10 is what a stock entering the strength list is expected to carry as
        // strengthMinutes.
        setClock(10, 605);
        // A stock enters strictly between 3 and 8 and leaves under 2. The gap between 2 and 3 lets
        // a listed stock slip a little without dropping out.
        strengthLowerBound = 3;
        strengthUpperBound = 8;
        strengthMoveOutBound = 2;
        // Well above the market value of 10 that the ten stocks have, so the limit stops none of
        // them.
        tradeMaxShizhi = 1000;
        tradeLimitTime = 30;
        tradeMaxBuyTime = 60;
        // Choosing candidates for 一剑封喉 is off until a test sets this to 1; tradeFqsoubanKey does
        // the same for 峰回路转.
        tradeBkpaidanKey = 0;
        tradeFqsoubanKey = 0;
        tradeFqsoubanNum = 3;
        tradeFqhotKey = 0;
        tradeTaolidigit2Key = 0;
        tradeTarrowline = 0;
        tradeTarrowlineScope = 0;
        tradeDeepLimitSecs = 30;
        tradeDeepDec = -1;
        // The last minute in which the upper break still alerts: minute 60 does, 61 does not.
        tradeDeepTime = 60;
        setHotIndustries({});
        reader = new ThreadRead;
        rec = new Recorder(reader);
    }
    void cleanup()
    {
        delete rec;
        delete reader;
        clearStrengthList();
        {
            QMutexLocker lock(&fightListsMutex);
            for (StockPtrList &l : fightLists)
                l.clear();
        }
        TradeFixture::clearTable();
        Clock::pin(QDateTime());
        setClock(0, -999);
    }

    void strengthEntry_data()
    {
        QTest::addColumn<float>("inc");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("entered");
        QTest::newRow("inside the band") << 5.0f << "股票1" << true;
        // The band excludes both of its ends, so exactly 3 and exactly 8 stay out.
        QTest::newRow("at the lower bound") << 3.0f << "股票1" << false;
        QTest::newRow("at the upper bound") << 8.0f << "股票1" << false;
        QTest::newRow("ST in the name") << 5.0f << "*ST股票" << false;
        QTest::newRow("st is another word") << 5.0f << "st股票" << true;
    }
    void strengthEntry()
    {
        QFETCH(float, inc);
        QFETCH(QString, name);
        QFETCH(bool, entered);
        edit(QStringLiteral("600001"), [&](Stock &s) {
            s.inc = inc;
            s.name = name;
        });
        // Entering the list is silent; only the list, the mark and the minute show it.
        QCOMPARE(scan(), QStringList());
        QCOMPARE(strengthCodes(), entered ? QStringList{QStringLiteral("600001")} : QStringList());
        // Mark and list have to agree, and a stock that was not let in keeps minute 0.
        QCOMPARE(read(QStringLiteral("600001")).inStrengthList, entered);
        QCOMPARE(read(QStringLiteral("600001")).strengthMinutes, entered ? 10 : 0);
    }

    // Stocks leave at the start of a pass, below the move-out bound or above
    // the band, and may come back with a new minute.
    void strengthPruning()
    {
        setClock(999, -999); // the call auction
        edit(QStringLiteral("600001"), [](Stock &s) { s.inc = 5; });
        edit(QStringLiteral("600002"), [](Stock &s) { s.inc = 4; });
        scan();
        QCOMPARE(strengthCodes(), (QStringList{QStringLiteral("600001"), QStringLiteral("600002")}));
        QCOMPARE(read(QStringLiteral("600001")).strengthMinutes, 999);

        setClock(3, 185);
        // 2.5 would not be enough to enter, but a stock already listed stays until it falls under
        // 2.
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.inc = 2.5f; // under the band, above the move-out bound
            s.monitorMark = true;
        });
        // 9 is above the upper bound of 8, so a stock that rises out of the band leaves as well.
        edit(QStringLiteral("600002"), [](Stock &s) { s.inc = 9; });
        scan();
        QCOMPARE(strengthCodes(), QStringList{QStringLiteral("600001")});
        QCOMPARE(read(QStringLiteral("600001")).strengthMinutes, 3); // the first minute after the auction
        QVERIFY(!read(QStringLiteral("600002")).inStrengthList);

        edit(QStringLiteral("600001"), [](Stock &s) { s.inc = 1.5f; });
        scan();
        QVERIFY(strengthCodes().isEmpty());
        const Stock gone = read(QStringLiteral("600001"));
        // Leaving the list also takes the monitor mark away, which was set while the stock was
        // listed.
        QVERIFY(!gone.inStrengthList && !gone.monitorMark);

        setClock(12, 725);
        edit(QStringLiteral("600001"), [](Stock &s) { s.inc = 5; });
        scan();
        QCOMPARE(strengthCodes(), QStringList{QStringLiteral("600001")});
        QCOMPARE(read(QStringLiteral("600001")).strengthMinutes, 12);
    }

    void openingVolume_data()
    {
        QTest::addColumn<float>("cap");
        QTest::addColumn<QString>("buy"); // the custombuy line, empty for none
        // The cap is compared with the day's high of 10.2 and not with the price of 10.1: 10.5
        // buys, 10.2 does not. 0 means no cap and gives a different text, and a negative cap
        // blocks the buy.
        QTest::newRow("cap above the day high") << 10.5f << "custombuy 0 买入: 600001 股票1 见龙在田限价买入 ";
        QTest::newRow("cap at the day high") << 10.2f << "";
        QTest::newRow("no cap") << 0.0f << "custombuy 0 买入: 600001 股票1 见龙在田无条件买入 ";
        QTest::newRow("negative cap never buys") << -1.0f << "";
    }
    void openingVolume()
    {
        QFETCH(float, cap);
        QFETCH(QString, buy);
        setClock(0, 20);
        edit(QStringLiteral("600001"), [&](Stock &s) {
            s.openvol = 1000;
            // Holds the traded volume, whatever its name suggests: 1500 is past the watched
            // opening volume of 1000.
            s.enter_time = 1500;
            s.inc = 1;
            s.currentPrice = 10.1f;
            s.dayHigh = 10.2f;
            s.allowBuyOnVolume = true;
            s.closeOnly = false;
            s.buyPriceCap = cap;
        });
        // The alert comes first and does not depend on the buy: rows whose cap blocks the buy
        // still expect the sound and the sort.
        QStringList expected{QStringLiteral("sound 股票1 4"), QStringLiteral("sort 1")};
        if (!buy.isEmpty())
            expected << buy;
        QCOMPARE(scan(), expected);
        // alertBought() must tell the stocks that were bought from those that only raised the
        // alert.
        QCOMPARE(alertBought(read(QStringLiteral("600001"))), !buy.isEmpty());
        // Cuts off the first two words, the signal name and the number, which leaves the text as
        // it was sent, with its trailing blank.
        if (!buy.isEmpty())
            QCOMPARE(reader->lastTradeText, buy.section(QLatin1Char(' '), 2));
        QCOMPARE(scan(), QStringList()); // once per stock
    }

    // 限收盘: a volume buy waits for the set second and a price above the open.
    void closeOnlyWaits_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<float>("price");
        QTest::addColumn<bool>("buys");
        QTest::newRow("at the set second") << 30 << 10.1f << false;
        QTest::newRow("after it, above the open") << 31 << 10.1f << true;
        // The fixture's open is 10, and the price has to be above it, so 10.0 does not buy even
        // after the wait.
        QTest::newRow("after it, at the open") << 31 << 10.0f << false;
    }
    void closeOnlyWaits()
    {
        QFETCH(int, second);
        QFETCH(float, price);
        QFETCH(bool, buys);
        setClock(0, second);
        edit(QStringLiteral("600001"), [&](Stock &s) {
            s.openvol = 1000;
            // Set beforehand so that the volume alert stays quiet and a scan yields either the buy
            // or nothing.
            s.openVolAlerted = true;
            s.allowBuyOnVolume = true;
            s.currentPrice = price;
        });
        QCOMPARE(scan().size(), buys ? 1 : 0);
    }

    void dipRebound()
    {
        // One second before the dip check begins: the stock is already down 2 %, yet it must not
        // be marked.
        setClock(0, 57);
        const auto dip = [](Stock &s) {
            s.currentPrice = 9.8f;
            s.inc = -2;
        };
        edit(QStringLiteral("600001"), [&](Stock &s) {
            dip(s);
            s.openvol = 1000;
        });
        edit(QStringLiteral("600002"), dip); // not watched: openvol 0
        scan();
        QVERIFY(!read(QStringLiteral("600001")).openDipped); // checked from second 58
        setClock(0, 58);
        QCOMPARE(scan(), QStringList());
        QVERIFY(read(QStringLiteral("600001")).openDipped);
        // The dip is marked on the unwatched stock too; the watched volume matters only for the
        // alert on the rebound.
        QVERIFY(read(QStringLiteral("600002")).openDipped);

        setClock(5, 305);
        // Only the change is edited while the price stays at 9.8, so the rebound is judged by inc.
        // 600002 has openvol 0 and stays silent.
        for (const char *code : {"600001", "600002"})
            edit(QString::fromLatin1(code), [](Stock &s) { s.inc = 0.5f; });
        QCOMPARE(scan(), (QStringList{QStringLiteral("sound 股票1 4"), QStringLiteral("sort 1")}));
    }

    void lowerBreak_data()
    {
        QTest::addColumn<float>("breakPrice");
        QTest::addColumn<float>("price");
        QTest::addColumn<bool>("buys");
        QTest::newRow("under the break price") << 9.9f << 9.8f << true;
        QTest::newRow("at the break price") << 9.8f << 9.8f << false;
        // 0.9 is under 1.0 and still does not buy: a break price counts only when it is above 1.
        QTest::newRow("break price of 1 or less") << 1.0f << 0.9f << false;
        // The stream derives 9.50 as (8.57 / 100 + 1) x 8.75 = 9.4998751:
        // at the break price, not under it.
        QTest::newRow("the stream's 9.50 at a break price of 9.50") << 9.5f << (8.57f / 100.0f + 1.0f) * 8.75f << false;
        // 0 is under 9.9 as a number, but it means that no quote has come yet.
        QTest::newRow("no price") << 9.9f << 0.0f << false;
    }
    void lowerBreak()
    {
        QFETCH(float, breakPrice);
        QFETCH(float, price);
        QFETCH(bool, buys);
        edit(QStringLiteral("600001"), [&](Stock &s) {
            s.allowBuyOnBreakDown = true;
            s.breakDownPrice = breakPrice;
            s.currentPrice = price;
        });
        QCOMPARE(scan(), buys ? QStringList{QStringLiteral("custombuy 0 买入: 600001 股票1 下破指定价格无条件买入")}
                              : QStringList());
    }

    void upperBreak_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("alerts");
        QTest::newRow("at the deep time") << 60 << true;
        QTest::newRow("after it") << 61 << false;
    }
    void upperBreak()
    {
        QFETCH(int, minute);
        QFETCH(bool, alerts);
        // The second is kept in step with the minute, 3600 for minute 60.
        setClock(minute, minute * 60);
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.alertprice = 10;
            s.currentPrice = 10.2f;
        });
        QCOMPARE(scan(), alerts ? (QStringList{QStringLiteral("sound 股票1 4"), QStringLiteral("sort 1")}) : QStringList());
    }

    // A fresh settings file: every mirror 0, so a stock with a market value
    // stops after the monitor's own settings.
    void freshSettingsStopAtStepFive()
    {
        // An INI file of its own, so that readTradeSettingMirrors() meets a file without any
        // settings.
        QSettings fresh(TestSupport::programDir() + QStringLiteral("/fresh.ini"), QSettings::IniFormat);
        readTradeSettingMirrors(&fresh);
        QCOMPARE(int(tradeMaxShizhi), 0);
        setClock(0, 30);
        // Its market value of 10 is over the limit of 0. The break-price buy comes earlier in the
        // pass and is still raised.
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.enter_time = 500;
            s.allowBuyOnBreakDown = true;
            s.breakDownPrice = 10.5f;
        });
        edit(QStringLiteral("600002"), [](Stock &s) {
            s.enter_time = 500;
            // 0 is not over the limit of 0, so this stock passes the check and reaches the volume
            // window, where its 500 is sampled.
            s.circulation_value = 0;
        });
        QCOMPARE(scan(), QStringList{QStringLiteral("custombuy 0 买入: 600001 股票1 下破指定价格无条件买入")});
        QCOMPARE(rec->buyCodes.last(), QStringLiteral("600001"));
        QCOMPARE(read(QStringLiteral("600001")).lastSampleVolume, 0); // stopped before the volume window
        QCOMPARE(read(QStringLiteral("600002")).lastSampleVolume, 500);
    }

    // Fifteen-second volume windows and the largest of them.
    void burstVolume()
    {
        // The first pass samples 100. At second 15 a window closes with 400 - 100 = 300, the
        // largest so far, and 400 becomes the new sample. At second 20 the open window stands at
        // 450 - 400 = 50.
        setClock(0, 2);
        edit(QStringLiteral("600001"), [](Stock &s) { s.enter_time = 100; });
        scan();
        setClock(0, 15);
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.enter_time = 400;
            s.inc = 1.5f;
        });
        scan();
        setClock(0, 20);
        edit(QStringLiteral("600001"), [](Stock &s) { s.enter_time = 450; });
        scan();
        const Stock s = read(QStringLiteral("600001"));
        QCOMPARE(s.minuteVolume, 50);
        QCOMPARE(s.lastSampleVolume, 400);
        QCOMPARE(s.maxMinuteVolume, 300);
        QCOMPARE(s.maxVolumeMinute, 0);
        // The change at the time the largest window closed is stored with it.
        QCOMPARE(s.maxVolumeChange, 1.5f);
    }

    // 一剑封喉: chosen in the first minute, bought when a main-board stock
    // seals again after its board broke (a), or a ChiNext stock after the
    // fourth second (b); dropped when it weakens under 2 %.
    void swordSelectionAndBuy()
    {
        tradeBkpaidanKey = 1;
        setClock(0, 30);
        // The values a stock needs to be chosen, shared by two stocks so that a single differing
        // field can rule the second one out.
        const auto strong = [](Stock &s) {
            s.limitUpPrice = 11;
            s.high40days = 10.5f;
            s.currentPrice = 10.4f;
            s.turnoverAmount = 2000;
            s.inc = 4;
            s.low = 9.9f;
            s.ma5 = 10.2f;
            s.m60yellowpos = 10.3f;
            s.bigklineBit10 = true;
        };
        edit(QStringLiteral("600001"), strong);
        edit(QStringLiteral("600002"), [&](Stock &s) {
            strong(s);
            // With the price at 10.4, this is the one condition that 600002 misses; 600001 has
            // 10.3 here and passes.
            s.m60yellowpos = 10.5f; // above the current price
        });
        QCOMPARE(scan(), (QStringList{QStringLiteral("zbready 1 股票1"), QStringLiteral("sound 股票1 4")}));
        QCOMPARE(fightCodes(1), QStringList{QStringLiteral("600001")});

        // (a): at the limit, its board breaks under 8.5 %, then seals again.
        setClock(5, 300);
        // Reaching the limit for the first time raises nothing. The buy needs the whole sequence
        // of limit, break and limit again, one pass for each.
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.atLimitUp = true;
            s.inc = 10;
            s.currentPrice = s.dayHigh = 11;
        });
        QCOMPARE(scan(), QStringList());
        setClock(6, 360);
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.atLimitUp = false;
            // 8 is under the 8.5 at which the board counts as broken.
            s.inc = 8;
            s.currentPrice = 10.8f;
        });
        QCOMPARE(scan(), QStringList());
        setClock(7, 420);
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.atLimitUp = true;
            // Sealed again at 9.6; the buy text carries the price of this moment, 10.96.
            s.inc = 9.6f;
            s.currentPrice = 10.96f;
        });
        QCOMPARE(scan(), (QStringList{QStringLiteral("showtrades 0 买入: 600001 股票1 6月03日 10:10:05一剑封喉 "
                                                     "主板票炸板回封，打板上车 10.96"),
                                      QStringLiteral("sound 股票1 4")}));
        // The board is still sealed, but the buy has been raised and does not repeat.
        QCOMPARE(scan(), QStringList());

        // (b) for ChiNext, and a weakened stock dropped from list 1.
        edit(QStringLiteral("300001"), [](Stock &s) {
            // Marked as listed without being put into list 1: the buy goes by the mark, and the
            // check of list 1 below finds 600001 alone.
            s.swordListed = true;
            s.bigklineBit10 = true;
            s.currentPrice = 11.5f;
        });
        edit(QStringLiteral("600002"), [](Stock &s) {
            s.swordListed = true;
            s.monitorMark = true;
            // Just under the 2 % that a listed 一剑封喉 stock has to hold.
            s.inc = 1.9f;
        });
        // The stock has to be in list 1 as well as marked, since the scan is expected to move it
        // from there to list 0.
        appendToFightList(1, QStringLiteral("600002"));
        QCOMPARE(scan(), (QStringList{QStringLiteral("zbready 3 股票2"),
                                      QStringLiteral("showtrades 6 买入: 300001 股票7 6月03日 10:10:05一剑封喉 "
                                                     "创业板票放量启动上车 11.50"),
                                      QStringLiteral("sound 股票7 4")}));
        QCOMPARE(fightCodes(0), QStringList{QStringLiteral("600002")});
        // A bought stock stays in list 1; only the weakened one has left.
        QCOMPARE(fightCodes(1), QStringList{QStringLiteral("600001")});
        const Stock dropped = read(QStringLiteral("600002"));
        QVERIFY(dropped.belowMark5 && !dropped.monitorMark);
    }

    // A candidate tactics.txt puts back in list 1 or 2 (a load gives every
    // record fresh marks) is judged as one the scan listed itself: bought,
    // or dropped when it weakens. A stock the scan moves out to list 0 loses
    // the monitor's arming: no table offers a box for it there.
    void candidatesPutBackFromTactics_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("list");
        QTest::addColumn<bool>("fromFile"); // put back by readTactics, else listed by the scan
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("armed"); // both arming marks after the pass
        const QStringList chiNextBuy{QStringLiteral("showtrades 6 买入: 300001 股票7 6月03日 10:10:05一剑封喉 "
                                                    "创业板票放量启动上车 11.50"),
                                     QStringLiteral("sound 股票7 4")};
        QTest::newRow("一剑封喉 put back, bought") << "300001" << 1 << true << chiNextBuy << true;
        QTest::newRow("一剑封喉 listed by the scan, bought") << "300001" << 1 << false << chiNextBuy << true;
        QTest::newRow("一剑封喉 put back, weakened")
            << "600002" << 1 << true << QStringList{QStringLiteral("zbready 3 股票2")} << false;
        QTest::newRow("一剑封喉 listed by the scan, weakened")
            << "600002" << 1 << false << QStringList{QStringLiteral("zbready 3 股票2")} << false;
        // List 2 reports a drop with fqready where list 1 uses zbready 3.
        QTest::newRow("峰回路转 put back, weakened")
            << "600004" << 2 << true << QStringList{QStringLiteral("fqready 股票4")} << false;
    }
    void candidatesPutBackFromTactics()
    {
        QFETCH(QString, code);
        QFETCH(int, list);
        QFETCH(bool, fromFile);
        QFETCH(QStringList, lines);
        QFETCH(bool, armed);
        edit(code, [&](Stock &s) {
            // Both arming marks are on before the scan, so the check afterwards can tell whether
            // the pass took them away.
            s.fightExecute1 = s.fightExecute2 = true;
            if (code == QLatin1String("300001")) { // 一剑封喉 (b)
                s.bigklineBit10 = true;
                s.currentPrice = 11.5f;
                s.inc = 5;
            } else {
                // 1.9 is under the 2 % limit of list 1, 0.5 under the 1 % limit of list 2.
                s.inc = list == 1 ? 1.9f : 0.5f;
            }
            // For a candidate from the file the mark stays off here; readTactics() has to supply
            // it, or the scan would pass the stock over.
            if (!fromFile)
                (list == 1 ? s.swordListed : s.turnListed) = true;
        });
        const int id = read(code).id;
        if (fromFile) {
            QFile file(dataFilePath(QStringLiteral("tactics.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Line k of the file is list k - 1; the lists are the day's.
            QByteArrayList lines{"", "", "", ""};
            // The file names stocks by id and not by code. With list 1 the id lands in the second
            // line.
            lines[list] = QByteArray::number(id);
            // The day is worked out from the pinned clock, so the lists count as today's. The
            // empty entry at the end gives the last line its line break.
            lines << "lists=" + auctionClearingDay(Clock::now()).toString(QStringLiteral("yyyyMMdd")).toLatin1() << "";
            file.write(lines.join('\n'));
            // Closed before reading, so that the buffered bytes are in the file when readTactics()
            // opens it.
            file.close();
            DataFile::readTactics();
        } else {
            appendToFightList(list, code);
        }
        // Both ways of listing have to lead to the same start, otherwise the scans could not be
        // compared.
        QCOMPARE(fightCodes(list), QStringList{code});

        QCOMPARE(scan(), lines);
        // Worked out from the expected lines: a row that does not begin with a buy is one where
        // the stock is dropped.
        const bool dropped = !lines.first().startsWith(QLatin1String("showtrades"));
        QCOMPARE(fightCodes(0), dropped ? QStringList{code} : QStringList());
        QCOMPARE(fightCodes(list), dropped ? QStringList() : QStringList{code});
        const Stock s = read(code);
        // The two checks together ask for both marks on or both off; a pass that cleared just one
        // of them would fail one check.
        QCOMPARE(s.fightExecute1 && s.fightExecute2, armed);
        QCOMPARE(s.fightExecute1 || s.fightExecute2, armed);
        QCOMPARE(scan(), QStringList());
    }

    void stopFall_data()
    {
        QTest::addColumn<bool>("inPool");
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("lineKey");
        QTest::addColumn<float>("price");
        QTest::addColumn<int>("digit");
        QTest::addColumn<bool>("found");
        QTest::newRow("in a pool, under the white line") << true << 0 << 0 << 9.95f << 3 << true;
        QTest::newRow("in no pool, 自选池 scope") << false << 0 << 0 << 9.95f << 3 << false;
        QTest::newRow("in no pool, 全市场 scope") << false << 1 << 0 << 9.95f << 3 << true;
        // The raised line is 10 × 1.01 = 10.10, so 10.05 is under it; the next row has the plain
        // line of 10 and the same price is above it.
        QTest::newRow("raised line catches a near dip") << true << 0 << 1 << 10.05f << 3 << true;
        QTest::newRow("plain line does not") << true << 0 << 0 << 10.05f << 3 << false;
        // Digits 1 and 8 lie just outside what is accepted, 2 and 7 just inside.
        QTest::newRow("digit 1") << true << 0 << 0 << 9.95f << 1 << false;
        QTest::newRow("digit 2") << true << 0 << 0 << 9.95f << 2 << true;
        QTest::newRow("digit 7") << true << 0 << 0 << 9.95f << 7 << true;
        QTest::newRow("digit 8") << true << 0 << 0 << 9.95f << 8 << false;
        QTest::newRow("no price") << true << 0 << 0 << 0.0f << 3 << false;
    }
    void stopFall()
    {
        QFETCH(bool, inPool);
        QFETCH(int, scope);
        QFETCH(int, lineKey);
        QFETCH(float, price);
        QFETCH(int, digit);
        QFETCH(bool, found);
        tradeTarrowlineScope = scope;
        tradeTaolidigit2Key = lineKey;
        tradeTarrowline = 0.01f;
        edit(QStringLiteral("600001"), [&](Stock &s) {
            s.inWatchPool = inPool;
            s.price = 10.5f; // closed above its white line
            s.whitepos = 10;
            // Together with the close of 10.5 this makes the dip: yesterday above the white line
            // of 10, now at or near it.
            s.currentPrice = price;
            s.digit = digit;
        });
        const QStringList lines = found ? QStringList{QStringLiteral("stopfall 600001"), QStringLiteral("zbready 0 股票1"),
                                                      QStringLiteral("sound 股票1 4")}
                                        : QStringList();
        QCOMPARE(scan(), lines);
        // A stock that was found is not reported again while the dip lasts.
        QCOMPARE(scan(), QStringList());
    }

    // 峰回路转: a board that broke (or a strong rise that faded) enters list 2
    // and is bought when the price is back at the day's high.
    void turnAround_data()
    {
        QTest::addColumn<int>("hotKey");
        QTest::addColumn<QString>("industry");
        QTest::addColumn<QStringList>("hot");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("suffix");
        // Six names, of which setHotIndustries() puts five into the top list; 电力 is the last hot
        // one and 煤炭 the first that is not.
        const QStringList hot{QStringLiteral("银行"), QStringLiteral("券商"), QStringLiteral("保险"), QStringLiteral("酿酒"),
                              QStringLiteral("电力"), QStringLiteral("煤炭")};
        QTest::newRow("热点 off") << 0 << "银行" << QStringList() << 2 << " 允许银行为非热点板块，突破分歧立即执行！";
        QTest::newRow("热点 on, a hot industry") << 1 << "银行" << hot << 2 << " 银行为热点板块，突破分歧立即执行！";
        QTest::newRow("热点 on, the fifth") << 1 << "电力" << hot << 2 << " 电力为热点板块，突破分歧立即执行！";
        // A stock outside the hot industries still raises its signal, but with position -1 and no
        // closing phrase.
        QTest::newRow("热点 on, the sixth is not hot") << 1 << "煤炭" << hot << -1 << "";
        QTest::newRow("热点 on, part of a hot name is not hot") << 1 << "银" << hot << -1 << "";
        // An empty name stands first in the hot list here, so a plain search would find the empty
        // industry; it must not count as hot.
        QTest::newRow("热点 on, no industry is not hot") << 1 << "" << (QStringList{QString()} + hot) << -1 << "";
    }
    void turnAround()
    {
        QFETCH(int, hotKey);
        QFETCH(QString, industry);
        QFETCH(QStringList, hot);
        QFETCH(int, pos);
        QFETCH(QString, suffix);
        tradeFqsoubanKey = 1;
        tradeFqhotKey = hotKey;
        setHotIndustries(hot);
        const QString code = QStringLiteral("600003");
        edit(code, [&](Stock &s) {
            s.industry = industry;
            s.num = 1;
            // The limit is 10 × 1.12 = 11.2, and the fixture's 20 would keep the stock out.
            s.high40days = 11; // under price × 1.12
            s.atLimitUp = true;
            s.inc = 10;
            s.currentPrice = s.dayHigh = 11;
        });
        // The first of three steps. At the limit the pass only remembers the touch, which the
        // second step needs to see a broken board.
        setClock(5, 300);
        QCOMPARE(scan(), QStringList());
        QVERIFY(read(code).touchedLimit);

        setClock(6, 360);
        edit(code, [](Stock &s) {
            s.atLimitUp = false;
            s.inc = 6; // under 7: deep enough to turn
            s.currentPrice = 10.6f;
        });
        QCOMPARE(scan(), (QStringList{QStringLiteral("fqready 股票3"), QStringLiteral("sound 股票3 4")}));
        QCOMPARE(fightCodes(2), QStringList{code});
        // The day's high at the time of the turn is stored as the level to break.
        QCOMPARE(read(code).breakoutLevel, 11.0f);

        setClock(7, 420);
        // Only the price moves: back at the high of 11 it buys although the change still reads 6.
        edit(code, [](Stock &s) { s.currentPrice = 11; });
        // The price is written with two decimals, the level without trailing zeros.
        const QString text = QStringLiteral("买入: 600003 股票3 峰回路转 11.00 突破左侧强分时浪1高点：11 6月03日 10:10:05") + suffix;
        QCOMPARE(scan(), (QStringList{QStringLiteral("showtrades %1 %2").arg(pos).arg(text), QStringLiteral("sound 股票3 4")}));
        QCOMPARE(rec->buyCodes.last(), code); // the receiver checks the position still holds it
        QCOMPARE(reader->lastTradeText, text);
        QCOMPARE(scan(), QStringList());
    }

    // The limit states that decide a turn: a fall under 1 % is too deep; a
    // strong rise that fades under 5 % turns; ChiNext never takes part.
    void turnStates()
    {
        tradeFqsoubanKey = 1;
        // 7.5 % makes a strong rise without touching the limit; 600005 is then moved on to the
        // limit, so the two ways into a turn run side by side.
        const auto rise = [](Stock &s) {
            s.num = 1;
            s.high40days = 11;
            s.inc = 7.5f;
            s.currentPrice = s.dayHigh = 10.75f;
        };
        for (const char *code : {"600004", "600005", "300002"})
            edit(QString::fromLatin1(code), rise);
        edit(QStringLiteral("600005"), [](Stock &s) {
            s.atLimitUp = true;
            s.inc = 10;
        });
        setClock(5, 300);
        QCOMPARE(scan(), QStringList());
        QVERIFY(read(QStringLiteral("600004")).strongRise);
        QVERIFY(read(QStringLiteral("600005")).touchedLimit);
        QVERIFY(!read(QStringLiteral("300002")).strongRise); // stops before the limit states

        setClock(6, 360);
        edit(QStringLiteral("600004"), [](Stock &s) {
            // 4.5 is under the 5 at which a strong rise counts as faded, and above the 1 that
            // would be too deep.
            s.inc = 4.5f;
            s.currentPrice = 10.45f;
        });
        edit(QStringLiteral("600005"), [](Stock &s) {
            s.atLimitUp = false;
            // Under 1 the fall is too deep: the stock gets belowMarkDeep and does not enter list
            // 2.
            s.inc = 0.5f;
            s.currentPrice = 10.05f;
        });
        edit(QStringLiteral("300002"), [](Stock &s) {
            s.inc = 4.5f;
            s.currentPrice = 10.45f;
        });
        QCOMPARE(scan(), (QStringList{QStringLiteral("fqready 股票4"), QStringLiteral("sound 股票4 4")}));
        QVERIFY(read(QStringLiteral("600005")).belowMarkDeep);
        QCOMPARE(fightCodes(2), QStringList{QStringLiteral("600004")});

        // Dropped from list 2 under 1 %: it keeps its turn and still buys at the high.
        setClock(7, 420);
        edit(QStringLiteral("600004"), [](Stock &s) {
            s.inc = 0.5f;
            s.currentPrice = 10.05f;
        });
        QCOMPARE(scan(), QStringList{QStringLiteral("fqready 股票4")});
        QCOMPARE(fightCodes(0), QStringList{QStringLiteral("600004")});
        QVERIFY(fightCodes(2).isEmpty());
        // Price and day's high rise together to 10.76, so the price is at the high again. The
        // stock is in list 0 by now and the buy comes all the same.
        edit(QStringLiteral("600004"), [](Stock &s) {
            s.inc = 7.6f;
            s.currentPrice = 10.76f;
            s.dayHigh = 10.76f;
        });
        const QStringList lines = scan();
        // The count is checked before the first line is read. Only the start of the text is
        // compared, as turnAround() covers the rest.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().startsWith(QStringLiteral("showtrades 3 买入: 600004 股票4 峰回路转 10.76")));
    }

    // No buy of any kind is raised for a stock without a price (no daily
    // bar yet, or the stream's preclose 0): its order would go at 0. The
    // marks stay clear, so each buy comes once the price does.
    void noBuyWithoutAPrice()
    {
        // Second 65 is past the waiting time and minute 1 is inside the bounds, so the missing
        // price is the only thing that holds these buys back.
        setClock(1, 65);
        tradeFqsoubanKey = 1;
        edit(QStringLiteral("600001"), [](Stock &s) { // volume buy
            s.openvol = 100;
            s.openVolAlerted = true;
            s.allowBuyOnVolume = true;
            s.closeOnly = false;
        });
        edit(QStringLiteral("600002"), [](Stock &s) { // lower break
            s.allowBuyOnBreakDown = true;
            s.breakDownPrice = 10.5f;
        });
        edit(QStringLiteral("600003"), [](Stock &s) { // 峰回路转
            // Both marks are set by hand to put the stock right before its buy, without the passes
            // that usually lead there.
            s.strongRise = true;
            s.turnListed = true;
        });
        edit(QStringLiteral("300001"), [](Stock &s) { // 一剑封喉 (b)
            s.swordListed = true;
            s.bigklineBit10 = true;
        });
        for (const char *code : {"600001", "600002", "600003", "300001"})
            edit(QString::fromLatin1(code), [](Stock &s) { s.currentPrice = s.dayHigh = 0; });
        QCOMPARE(scan(), QStringList());

        edit(QStringLiteral("600001"), [](Stock &s) { s.currentPrice = 10.1f; });
        edit(QStringLiteral("600002"), [](Stock &s) { s.currentPrice = 10.4f; });
        edit(QStringLiteral("600003"), [](Stock &s) {
            // This stock needs more than a price: it buys only at the day's high, so high and
            // price are set together.
            s.inc = 7.5f;
            s.currentPrice = s.dayHigh = 10.75f;
        });
        edit(QStringLiteral("300001"), [](Stock &s) { s.currentPrice = 11.5f; });
        scan();
        // The buys come in the order of the ids, 1, 2, 3 and 7, which is not the order of the
        // codes.
        QCOMPARE(rec->buyCodes, (QStringList{QStringLiteral("600001"), QStringLiteral("600002"),
                                             QStringLiteral("600003"), QStringLiteral("300001")}));
    }

    // Before the first trading minute only the steps without a minute bound
    // act; here none of them applies.
    void callAuctionRaisesNothing()
    {
        // Minute 999 lies past the upper minute bounds, even the deep time raised to 240 below,
        // and second -999 lies before the seconds at which a step begins.
        setClock(999, -999);
        tradeBkpaidanKey = 1;
        tradeFqsoubanKey = 1;
        tradeDeepTime = 240;
        // The stock meets several conditions at once, with volume, upper break and sealed limit,
        // so only the time keeps the scan quiet.
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.openvol = 100;
            s.enter_time = 500;
            s.inc = 9;
            s.openinc = 9;
            s.alertprice = 9;
            s.currentPrice = 10.9f;
            s.atLimitUp = true;
            s.openedAtLimit = true;
            s.num = 1;
        });
        QCOMPARE(scan(), QStringList());
        const Stock s = read(QStringLiteral("600001"));
        // No mark may be set either, or the alert would be missing once trading begins.
        QVERIFY(!s.openVolAlerted && !s.upperAlerted && !s.touchedLimit && !s.strongRise && !s.swordListed);
    }

    // One mark for both custom buys: a volume buy blocks a later lower-break
    // buy, and the other way round.
    void oneCustomBuyPerStock()
    {
        setClock(1, 65);
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.openvol = 100;
            s.openVolAlerted = true;
            s.allowBuyOnVolume = true;
            s.closeOnly = false;
        });
        edit(QStringLiteral("600002"), [](Stock &s) {
            s.allowBuyOnBreakDown = true;
            s.breakDownPrice = 10.5f;
        });
        // Each stock buys by a different rule in the first pass.
        QCOMPARE(scan().size(), 2);
        // Now each gets the condition of the other rule. With a separate mark for each rule, two
        // more buys would follow.
        edit(QStringLiteral("600001"), [](Stock &s) {
            s.allowBuyOnBreakDown = true;
            s.breakDownPrice = 10.5f;
        });
        edit(QStringLiteral("600002"), [](Stock &s) {
            s.openvol = 100;
            s.openVolAlerted = true;
            s.allowBuyOnVolume = true;
            s.closeOnly = false;
        });
        QCOMPARE(scan(), QStringList());
    }

    // Texts for the link peer lose "|", CR and LF.
    void namesAreCleaned()
    {
        edit(QStringLiteral("600001"), [](Stock &s) {
            // The bar and the line feed each turn into one blank, so the name reads 股 票 1 in the
            // buy and in the sound.
            s.name = QStringLiteral("股|票\n1");
            s.alertprice = 9;
            s.allowBuyOnBreakDown = true;
            s.breakDownPrice = 10.5f;
        });
        // The break-price buy stands earlier in the pass than the upper break's sound and sort.
        QCOMPARE(scan(), (QStringList{QStringLiteral("custombuy 0 买入: 600001 股 票 1 下破指定价格无条件买入"),
                                      QStringLiteral("sound 股 票 1 4"), QStringLiteral("sort 1")}));
    }

    void otherCommands()
    {
        reader->statusText = QStringLiteral("就绪");
        QSignalSpy messages(reader, &ThreadRead::showmsg);
        QSignalSpy market(reader, &ThreadRead::updatemarket);
        // The two commands together have to raise one message, with the status text, and one
        // market update.
        reader->command(3);
        reader->command(2);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("就绪"));
        QCOMPARE(market.size(), 1);
    }
};
KELVANE_TEST(RealtimeScanTest)

// The breadth count after a table refresh.
class BreadthCountTest : public QObject
{
    Q_OBJECT

    struct Breadth
    {
        int total, up, down, limitUp, limitDown;
        QStringList industries, concepts;
        QStringList top3, top5;
    };
    // Runs one count and returns a copy of the shared results, so that the checks need no lock.
    // The mutex is taken only after the count has returned.
    static Breadth counted()
    {
        ThreadRead reader;
        reader.countupdownlimit();
        QMutexLocker lock(&breadthMutex);
        // The values fill Breadth by position, so their order has to follow its members: the two
        // full lists come before the two short ones.
        return {breadthTotalCount, breadthUpCount, breadthDownCount, breadthLimitUpCount, breadthLimitDownCount,
                hotIndustryList, hotConceptList, hotIndustryTop3, hotIndustryTop5};
    }

private slots:
    void cleanup() { TradeFixture::clearTable(); }

    void counts()
    {
        std::vector<Stock> stocks = tenStocks();
        // Five values are above 0, three below, and two are exactly 0 and count neither way.
        const float incs[] = {0, 1, -1, 5, 4, -2, 10, -10, 0, 0.5f};
        // A high opening makes a stock strong only while it is up: 600005 has 5 with a change of 4
        // and counts, 600001 has 6 with a change of 0 and does not.
        const float openincs[] = {6, 0, 6, 0, 5, 7, 0, 0, 0, 0};
        for (size_t i = 0; i < stocks.size(); ++i) {
            stocks[i].inc = incs[i];
            stocks[i].openinc = openincs[i];
        }
        stocks[0].atLimitUp = true; // at 0 %: counts neither way, but its flag counts
        stocks[6].atLimitUp = true;
        stocks[7].atLimitDown = true;
        stocks[8].stop = true; // suspended: in the total
        stocks[3].industry = QStringLiteral("券商");
        stocks[4].industry = QStringLiteral("券商");
        stocks[6].industry = QString(); // an empty industry is a group too
        TradeFixture::install(stocks);

        const Breadth b = counted();
        QCOMPARE(b.total, 10);
        QCOMPARE(b.up, 5);
        QCOMPARE(b.down, 3);
        QCOMPARE(b.limitUp, 2);
        QCOMPARE(b.limitDown, 1);
        // Strong: 600004 (inc 5), 600005 (openinc 5, up), 300001 (inc 10);
        // 600001 and 600003 and 600006 opened high but are not up.
        QCOMPARE(b.industries, (QStringList{QStringLiteral("券商"), QString()}));
        // With only two groups the top three holds two entries and is not padded.
        QCOMPARE(b.top3, (QStringList{QStringLiteral("券商"), QString()}));
    }

    // A change the 网际风 quote computes from prices is judged at the
    // hundredth: 5.40 to 5.67 is 5 % exactly, 4.9999995 as a float.
    void strongAtTheHundredth()
    {
        std::vector<Stock> stocks = tenStocks();
        // 0.27 / 5.40 is 5 %, the bound for a strong stock; the float falls just short of it.
        stocks[0].inc = (5.67f - 5.40f) / 5.40f * 100.0f;
        stocks[0].industry = QStringLiteral("券商");
        // 4.99 stays under the bound at the hundredth as well. Were it counted, 银行 would appear
        // next to 券商.
        stocks[1].inc = 4.99f;
        TradeFixture::install(stocks);
        QCOMPARE(counted().industries, QStringList{QStringLiteral("券商")});
    }

    void hotLists()
    {
        std::vector<Stock> stocks;
        // Three times C, twice B and one each of the rest, placed so that the first industry in
        // the table is not the largest group.
        const char *industries[] = {"A", "B", "B", "C", "C", "C", "D", "E", "F", "G"};
        for (int i = 0; i < 10; ++i) {
            Stock s = TradeFixture::stock(i + 1, QStringLiteral("6000%1").arg(i + 10), QStringLiteral("股票%1").arg(i));
            s.inc = 6;
            s.industry = QString::fromLatin1(industries[i]);
            stocks.push_back(s);
        }
        // Two texts one character apart are two groups; no text is no group.
        const char *concepts[] = {"概念A", "概念A", "概念A ", "概念B", "概念C", "概念D", "概念E", "概念F", "概念G", ""};
        for (int i = 0; i < 10; ++i)
            stocks[size_t(i)].nvt2arrs = QString::fromUtf8(concepts[i]);
        TradeFixture::install(stocks);

        const Breadth b = counted();
        // The larger group comes first; groups of equal size keep the order shown here, A before D
        // to G.
        QCOMPARE(b.industries, (QStringList{"C", "B", "A", "D", "E", "F", "G"}));
        QCOMPARE(b.top3, (QStringList{"C", "B", "A"}));
        QCOMPARE(b.top5, (QStringList{"C", "B", "A", "D", "E"}));
        // The nine texts form eight groups and seven are listed, so 概念G, the last of the single
        // ones, drops out.
        QCOMPARE(b.concepts, (QStringList{"概念A", "概念A ", "概念B", "概念C", "概念D", "概念E", "概念F"}));

        // Nothing strong: empty lists and texts.
        std::vector<Stock> calm = stocks;
        // 4 is up but not strong, so the stocks still count as risen while the hot lists have to
        // lose the names of the count before.
        for (Stock &s : calm)
            s.inc = 4;
        TradeFixture::install(calm);
        const Breadth none = counted();
        QVERIFY(none.industries.isEmpty() && none.concepts.isEmpty());
        QVERIFY(none.top3.isEmpty() && none.top5.isEmpty());
        QCOMPARE(none.up, 10);
    }
};
KELVANE_TEST(BreadthCountTest)

// The scanner on its own thread, driven by queued commands while the GUI
// thread reloads the stock table and edits the lists under it.
class ScannerThreadTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        clearStrengthList();
        {
            QMutexLocker lock(&fightListsMutex);
            for (StockPtrList &l : fightLists)
                l.clear();
        }
        TradeFixture::clearTable();
        setClock(0, -999);
    }

    void queuedScansWhileTheTableChanges()
    {
        // This class has no init(), so the test sets the values its rules depend on itself.
        strengthLowerBound = 3;
        strengthUpperBound = 8;
        strengthMoveOutBound = 2;
        tradeMaxShizhi = 1000;
        tradeLimitTime = 30;
        tradeMaxBuyTime = 60;
        tradeFqsoubanKey = 1;
        tradeFqsoubanNum = 3;
        tradeTarrowlineScope = 1;
        const auto table = [](int round) {
            std::vector<Stock> stocks = tenStocks();
            for (size_t i = 0; i < stocks.size(); ++i) {
                Stock &s = stocks[i];
                // Runs through -1 to 10 with the round and the stock's place, so a reload moves
                // stocks into and out of the band between 3 and 8.
                s.inc = float((round + int(i)) % 12) - 1;
                s.openvol = 10;
                s.enter_time = 100 + round;
                // The stocks at odd places may buy on the break price, and 10.5 is above their
                // price of 10, so those buys are certain to come up.
                s.allowBuyOnBreakDown = i % 2;
                s.breakDownPrice = 10.5f;
                s.whitepos = 10.2f;
                // The close is above the white line of 10.2 and the current price of 10 under it,
                // which makes each stock a stop-fall find; the scope of 1 spares it from being in
                // a pool.
                s.price = 10.5f;
                s.digit = 3;
                s.num = 1;
                s.high40days = 11;
            }
            return stocks;
        };
        TradeFixture::install(table(0));
        setClock(5, 300);

        qRegisterMetaType<Stock *>("Stock*"); // as the main window does for its workers
        QThread thread;
        auto *reader = new ThreadRead;
        reader->moveToThread(&thread);
        connect(&thread, &QThread::finished, reader, &QObject::deleteLater);
        int buys = 0;
        int finds = 0;
        // Takes two of the signal's three arguments, which Qt allows. The counters need no lock,
        // since the lambdas run on the main thread.
        connect(reader, &ThreadRead::custombuy, this, [&buys](const QString &, int) { ++buys; });
        connect(reader, &ThreadRead::StopFallFound, this, [&finds](Stock *s) {
            // Only tested for null and not read through: the signal is queued, and by the time it
            // arrives a reload may have replaced the stocks.
            QVERIFY(s);
            ++finds;
        });
        thread.start();

        for (int round = 0; round < 200; ++round) {
            // Each fifth command is a 2, the others are scans.
            QMetaObject::invokeMethod(reader, "command", Qt::QueuedConnection, Q_ARG(int, round % 5 ? 1 : 2));
            // Without the fresh marks a stock would buy once and stay silent for the remaining
            // rounds.
            if (round % 20 == 0)
                TradeFixture::install(table(round)); // a reload: marks start again
            // The strength list is rebuilt and cleared from this thread at intervals of 7 and 11
            // rounds, so the two fall at changing points between the reloads.
            if (round % 7 == 0)
                rebuildStrengthList();
            if (round % 11 == 0)
                clearStrengthList();
            {
                QMutexLocker lock(&fightListsMutex);
                fightLists[0].clear();
            }
            if (round % 10 == 0)
                QCoreApplication::processEvents();
        }
        // Waits behind the queued commands, so the scans are done before the thread is told to
        // quit. It must be called from another thread than the reader's, or it would wait for
        // itself.
        QMetaObject::invokeMethod(reader, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        thread.quit();
        QVERIFY(thread.wait(5000));
        // Shows that the scans really raised something while the table changed; a run without a
        // signal would have tested little.
        QVERIFY(buys > 0);
        QVERIFY(finds > 0);
    }
};
KELVANE_TEST(ScannerThreadTest)

#include "tst_threadread.moc"
