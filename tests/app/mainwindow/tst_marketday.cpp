#include "testmain.h"

#include "clock.h"
#include "fakelinkpeer.h"
#include "globals.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketdays.h"
#include "marketpage.h"
#include "netcomm.h"
#include "orderbook.h"
#include "smoothradiobutton.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tcpclientsocket.h"
#include "threaddriver.h"
#include "tradepage.h"
#include "tradesettings.h"
#include "tradetables.h"
#include "wjfbars.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QReadLocker>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWriteLocker>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

// A program left running across days: the market clock moved through the
// close, midnight (and a weekend) and the next morning's auction and open,
// and what each new day judges, counts and shows is that day's own, as
// after a restart.

namespace {

using namespace MarketDays;

// The day's quote of 600000; the percentages follow the prices.
struct Quote
{
    float preclose = 10, open = 10, high = 10, low = 10, price = 10;
    float buyOne = 0;
    bool openedAtLimit = false;
};

// The day's figures as its list gives them, on the clock's day.
void setDayQuote(const Quote &q)
{
    dayListCame();
    QWriteLocker lock(&stockTableLock);
    Stock &s = stockMap.at(code);
    s.preclose = q.preclose;
    s.openPrice = q.open;
    s.dayHigh = q.high;
    s.dayLow = q.low;
    s.currentPrice = q.price;
    s.openinc = (q.open - q.preclose) / q.preclose * 100;
    s.inc = (q.price - q.preclose) / q.preclose * 100;
    s.amountbuy1 = q.buyOne;
    s.openedAtLimit = q.openedAtLimit;
    s.limitUpPrice = std::round(q.preclose * 110) / 100;
    s.limitDownPrice = std::round(q.preclose * 90) / 100;
}

void setPoints(const QVector<MinutePoint> &points)
{
    QWriteLocker lock(&stockTableLock);
    stockMap.at(code).minutePoints = points;
}

PositionRecord thePosition()
{
    QMutexLocker lock(&positionRecordsMutex);
    return positionRecords.empty() ? PositionRecord() : positionRecords.front();
}

// One 32-byte bar record of a 网际风 answer.
QByteArray barRecord(const QDateTime &at, float open, float high, float low, float close)
{
    QByteArray bytes(StockDllBar::size, '\0');
    char *p = bytes.data();
    qToLittleEndian<quint32>(quint32(at.toSecsSinceEpoch()), p);
    const float values[] = {open, high, low, close, 100, 1000};
    for (int i = 0; i < 6; ++i)
        std::memcpy(p + 4 + 4 * i, &values[i], 4);
    return bytes;
}

void minuteAnswer(const QList<QByteArray> &records)
{
    const QByteArray all = records.join();
    applyStockDllBarAnswer(QStringLiteral("1分钟线"), QStringLiteral("SH600000"), all.constData(), records.size());
}

} // namespace

class MarketDayTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    std::unique_ptr<FakeLinkPeer> peer;
    TradePage *page = nullptr;
    std::atomic<int> sales{0};

    MainWindow &window() { return h->window(); }

    // A window built on a fixture database with no position; its market
    // clock ticks only when the test says. False when it did not come up.
    bool buildAt(const QDateTime &start)
    {
        Clock::pin(start);
        Clock::pinMonotonic(5000000);
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.clear();
        }
        h = std::make_unique<LoginHarness>();
        if (!h->build())
            return false;
        window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        page = window().findChild<TradePage *>();
        sales = 0;
        connect(window().positionDriver(), &ThreadDriver::selltrade, this, [this](int) { ++sales; },
                Qt::DirectConnection);
        return page != nullptr;
    }

    bool tick(const QDateTime &t) { return MarketDays::tick(window(), t); }
    bool throughTheNight(int first, int second) { return MarketDays::throughTheNight(window(), first, second); }

    bool linkUp()
    {
        window().setLanLinkPort(peer->port());
        linkServerIp = QStringLiteral("127.0.0.1");
        window().linktosrv(true);
        return QTest::qWaitFor([&] { return window().lanLink()->isConnected() && lanLinkEnabled; }, 5000);
    }

    QString lastMessage() const
    {
        const int n = page->messageList->count();
        return n ? page->messageList->item(n - 1)->text() : QString();
    }

private slots:
    void cleanup()
    {
        h.reset();
        peer.reset();
        tradeTotalBuy = 0;
        resetTrading();
    }

    // A held position is judged on each day's own bars and trail: the
    // stock opens 2 % down (10.34 against the day before's close of
    // 10.55), and a position that held the day before's bars keeps, as one
    // loaded fresh at that second does. The day's first bar then holds the
    // day's own points of its minute only.
    void eachDayIsJudgedOnItsOwnBars_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QTime>("judged");
        QTest::addColumn<bool>("fresh"); // loaded on the second day, as after a restart
        const QByteArray shanghai("Asia/Shanghai");
        for (const bool fresh : {false, true}) {
            const char *how = fresh ? ", loaded fresh" : "";
            QTest::addRow("安全型 Thursday→Friday at 09:29:59%s", how) << shanghai << 0 << 3 << 4 << QTime(9, 29, 59) << fresh;
            QTest::addRow("安全型 Friday→Monday at 09:30:01%s", how) << shanghai << 0 << 4 << 7 << QTime(9, 30, 1) << fresh;
            QTest::addRow("1分钟稳健 Thursday→Friday at 09:30:01%s", how) << shanghai << 1 << 3 << 4 << QTime(9, 30, 1) << fresh;
        }
        for (const QByteArray &zone : TestSupport::machineZones()) {
            if (zone != shanghai)
                QTest::addRow("%s: 安全型 Thursday→Friday at 09:29:59", zone.constData())
                    << zone << 0 << 3 << 4 << QTime(9, 29, 59) << false;
        }
    }
    void eachDayIsJudgedOnItsOwnBars()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, mode);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QTime, judged);
        QFETCH(bool, fresh);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(buildAt(sh(first, 14, 50)));
        if (!fresh) {
            holdPosition(mode);
            // The first day closes at 10.55, up from 10.40; its 09:30
            // minute traded up to 10.60.
            setDayQuote({10.40f, 10.45f, 10.60f, 10.40f, 10.55f});
            setPoints({{QStringLiteral("09:30"), 10.45f, 50}, {QStringLiteral("09:30"), 10.60f, 80}});
            for (const QTime at : {QTime(14, 58, 2), QTime(14, 59, 2), QTime(15, 0, 2)})
                QVERIFY(tick(TestSupport::shanghaiTime(day(first), at)));
            QCOMPARE(thePosition().bars.size(), size_t(3));
            QCOMPARE(int(sales), 0);
        }
        QVERIFY(throughTheNight(first, second));
        if (fresh)
            holdPosition(mode);
        setDayQuote({10.55f, 10.34f, 10.34f, 10.34f, 10.34f});

        QVERIFY(tick(TestSupport::shanghaiTime(day(second), judged)));
        QCOMPARE(int(sales), 0);
        PositionRecord p = thePosition();
        QCOMPARE(p.state, 1);
        QVERIFY(p.bars.empty());
        QCOMPARE(p.rulePriceA, 0.0f);
        QCOMPARE(p.rulePriceB, 0.0f);

        // The day's first bar: its own 09:30 points, opened at its own open.
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.at(code).minutePoints
                << MinutePoint{QStringLiteral("09:30"), 10.34f, 30} << MinutePoint{QStringLiteral("09:30"), 10.38f, 70};
        }
        QVERIFY(tick(sh(second, 9, 31, 2)));
        p = thePosition();
        QCOMPARE(p.bars.size(), size_t(1));
        QCOMPARE(p.bars.front().time, QStringLiteral("09:31"));
        QCOMPARE(p.bars.front().open, 10.34f);
        QCOMPARE(p.bars.front().high, 10.38f);
        QCOMPARE(p.bars.front().amount, 1.0f);
        QCOMPARE(int(sales), 0);
    }

    // A stock that opened at the limit the day before with a thick bid
    // (100,000,000) opens at the limit again with a thinner one
    // (20,000,000): the seal test measures it against the day's own peak
    // and keeps; a bid that then thins below 30 % of that peak sells.
    void aLimitOpenerIsJudgedOnTheDaysOwnPeak()
    {
        QVERIFY(buildAt(sh(3, 9, 50)));
        holdPosition(0);
        setDayQuote({10.00f, 11.00f, 11.00f, 11.00f, 11.00f, 1e8f, true});
        QVERIFY(tick(sh(3, 10, 0)));
        QCOMPARE(stockCopy().peakBuyOneAmount, 1e8f);
        QVERIFY(throughTheNight(3, 4));
        setDayQuote({11.00f, 12.10f, 12.10f, 12.10f, 12.10f, 2e7f, true});

        QVERIFY(tick(sh(4, 9, 29, 59)));
        QCOMPARE(int(sales), 0);
        QCOMPARE(stockCopy().peakBuyOneAmount, 2e7f);

        // Control: the day's own peak still guards the seal.
        setDayQuote({11.00f, 12.10f, 12.10f, 12.10f, 12.10f, 5e6f, true});
        QVERIFY(tick(sh(4, 9, 30, 1)));
        QCOMPARE(int(sales), 1);
    }

    // 买入总数 0 allows one automatic buy: the first of a day goes, a second
    // the same day is refused; the next market day (after a weekend too)
    // starts the count at 0 as a restart does, and so does 允许实盘
    // switched off and on.
    void automaticBuysAreCountedPerMarketDay_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("second");
        QTest::addColumn<bool>("rearm");
        QTest::addColumn<bool>("buys");
        QTest::newRow("Monday 10:00 → Tuesday 10:00") << sh(0, 10, 0) << sh(1, 10, 0) << false << true;
        QTest::newRow("Friday 10:00 → Monday 09:35") << sh(4, 10, 0) << sh(7, 9, 35) << false << true;
        QTest::newRow("a second buy on Monday at 10:05") << sh(0, 10, 0) << sh(0, 10, 5) << false << false;
        QTest::newRow("Tuesday after 允许实盘 off and on") << sh(0, 10, 0) << sh(1, 10, 0) << true << true;
    }
    void automaticBuysAreCountedPerMarketDay()
    {
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, second);
        QFETCH(bool, rearm);
        QFETCH(bool, buys);
        QVERIFY(buildAt(first));
        peer = std::make_unique<FakeLinkPeer>();
        QVERIFY(peer->listen());
        QVERIFY(linkUp());
        page->forwardBox->setChecked(true);
        page->realTradeBox->setChecked(true);
        page->fixedAmountEdit->setText(QStringLiteral("10000"));
        tradeTotalBuy = 0;
        const auto signal = [this](const QDateTime &at) {
            {
                QWriteLocker lock(&stockTableLock);
                Stock &s = stockMap.at(code);
                s.fightExecute1 = true;
                s.currentPrice = 10.00f;
                s.limitUpPrice = 10.05f;
                s.limitDownPrice = 9.00f;
            }
            int pos = -1;
            {
                QReadLocker lock(&stockTableLock);
                pos = stockPositionOfId(1);
            }
            window().showtrades(QStringLiteral("买入: 600000 浦发银行 %1 峰回路转 10.00").arg(at.toString("hh:mm:ss")), pos, code);
        };
        const QByteArray order = "ORDER|2|600000|1|0|10.05|1000";

        QVERIFY(tick(first));
        signal(first);
        QVERIFY(QTest::qWaitFor([&] { return peer->received().contains(order); }, 5000));
        QCOMPARE(page->orderBook->boughtCount(), 1);

        if (second.date() == first.date())
            QVERIFY(tick(second));
        else
            QVERIFY(throughTheNight(int(day(0).daysTo(first.date())), int(day(0).daysTo(second.date()))) && tick(second));
        if (rearm) {
            page->realTradeBox->setChecked(false);
            page->realTradeBox->setChecked(true);
        }
        signal(second);
        if (!buys) {
            QCOMPARE(lastMessage(), QStringLiteral("已超过买入总数0个股票的限制，不再执行操作！"));
            QCOMPARE(heldPositions().size(), size_t(1));
            QVERIFY(page->orderBook->commands().isEmpty());
            return;
        }
        QCOMPARE(lastMessage(), QStringLiteral("买入浦发银行"));
        QCOMPARE(page->orderBook->boughtCount(), 1);
        QVERIFY(QTest::qWaitFor([&] { return peer->received().count(order) == 2; }, 5000));
        const std::vector<PositionRecord> held = heldPositions();
        QCOMPARE(held.size(), size_t(2));
        // The second day's first id of its own range.
        QCOMPARE(held.back().orderid, second.date().toString("yyyyMMdd").toInt() * 100);
    }

    // The 网际风 one-minute answer of the second day feeds a position that
    // held the first day's 240 bars, as it feeds one loaded that morning;
    // an answer that still ends on the first day (in the auction) feeds it
    // nothing.
    void theSecondDaysMinuteBarsReachAPosition_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("held since Monday") << false;
        QTest::newRow("loaded on Tuesday") << true;
    }
    void theSecondDaysMinuteBarsReachAPosition()
    {
        QFETCH(bool, fresh);
        QVERIFY(buildAt(sh(0, 14, 50)));
        if (!fresh) {
            holdPosition(3);
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.front().bars.resize(240);
        }
        QVERIFY(throughTheNight(0, 1));
        if (fresh) {
            holdPosition(3);
        } else {
            QVERIFY(tick(sh(1, 9, 20)));
            minuteAnswer({barRecord(sh(0, 14, 59), 10, 10.1f, 9.9f, 10), barRecord(sh(0, 15, 0), 10, 10.2f, 9.9f, 10.1f)});
            QVERIFY(thePosition().bars.empty());
        }
        QVERIFY(tick(sh(1, 9, 32)));
        QCOMPARE(int(marketMinutes), 2);
        minuteAnswer({barRecord(sh(0, 15, 0), 10, 10.2f, 9.9f, 10.1f), barRecord(sh(1, 9, 31), 10.2f, 10.3f, 10.1f, 10.2f),
                      barRecord(sh(1, 9, 32), 10.2f, 10.4f, 10.2f, 10.3f)});
        const PositionRecord p = thePosition();
        QCOMPARE(p.bars.size(), size_t(1));
        QCOMPARE(p.bars.front().time, QStringLiteral("09:32"));
        QCOMPARE(p.bars.front().high, 10.4f);
    }

    // Today's limit-up board shows the day's own rows: the day before's go
    // at midnight, not at the first refresh of the next session.
    void todaysLimitupBoardStartsEmptyEachDay()
    {
        QVERIFY(buildAt(sh(0, 15, 30)));
        LimitUpPage *limitUp = window().findChild<LimitUpPage *>();
        limitUp->todayRadio->setChecked(true);
        {
            QMutexLocker lock(&todayLimitupMutex);
            LimitupRow row;
            row.code = code;
            row.name = QStringLiteral("浦发银行");
            row.limitupdate = QStringLiteral("2024-06-03");
            todayLimitupRows = {row, row};
        }
        window().showtable(1);
        QCOMPARE(limitUp->boardModel->rowCount(), 2);
        QVERIFY(tick(sh(0, 23, 59, 59)));
        QCOMPARE(limitUp->boardModel->rowCount(), 2);
        QVERIFY(tick(sh(1, 0, 0)));
        QCOMPARE(limitUp->boardModel->rowCount(), 0);
        QMutexLocker lock(&todayLimitupMutex);
        QVERIFY(todayLimitupRows.empty());
    }

    // "有新数据" is told for the newest data of each day, not once a run:
    // told on Monday, the data updated, Tuesday's newer data is told again;
    // on Monday it is not told twice.
    void newerDataIsToldEachDay()
    {
        QVERIFY(buildAt(sh(0, 16, 0)));
        QVERIFY(h->login());
        window().findChild<QTimer *>(QStringLiteral("delayTimer"))->stop();
        QPushButton *button = window().findChild<MarketPage *>()->updateButton;
        const auto serverSays = [&](qint64 utcMidnight, const QString &date) {
            h->account.sendPacket(netKindTime, QByteArray(), 0, quint32(utcMidnight));
            return QTest::qWaitFor([&] { return window().newestDate() == date; }, 10000);
        };
        // The login told Monday's data (2024-06-03).
        QCOMPARE(window().newestDate(), QStringLiteral("2024-06-03"));
        QCOMPARE(button->text(), QStringLiteral("有新数据"));
        // The user updates; newer data the same day is not told again.
        currentDataDate.set(QStringLiteral("2024-06-03"));
        button->setText(QStringLiteral("更新数据"));
        QVERIFY(serverSays(1717459200, QStringLiteral("2024-06-04")));
        QCOMPARE(button->text(), QStringLiteral("更新数据"));

        QVERIFY(tick(sh(0, 23, 59, 59)) && tick(sh(1, 0, 0)) && tick(sh(1, 16, 0)));
        QVERIFY(serverSays(1717545600, QStringLiteral("2024-06-05")));
        QCOMPARE(button->text(), QStringLiteral("有新数据"));
    }
};
KELVANE_TEST(MarketDayTest)

#include "tst_marketday.moc"
