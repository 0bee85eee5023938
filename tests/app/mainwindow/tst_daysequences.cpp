#include "testmain.h"

#include "clock.h"
#include "datafile.h"
#include "daylimits.h"
#include "daysession.h"
#include "globals.h"
#include "mainwindow.h"
#include "marketclock.h"
#include "marketday.h"
#include "prices.h"
#include "realstockdata.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "threaddriver.h"
#include "tradesettings.h"
#include "tradetables.h"
#include "wjfanswerbuilder.h"
#include "wjfparser.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QReadLocker>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QWriteLocker>
#include <QtEndian>

#include <array>
#include <map>

// Seeded random sequences of days through the real main window: a start at
// any moment of a week (weekday or weekend, any hour), sleeps to later
// moments (across the auction, the 09:26 clearing, the open, lunch, the
// close, midnight, a weekend), the login, the quote stream's frames, 网际风
// records, the realtime list (更新行情), 更新模型, a reload of the table,
// scanner and driver passes, a candidate listed in 一剑封喉, the close and a
// restart. The fake servers define each day's real figures: 600000 trades a
// random walk within its limits and goes ex-dividend on some days, 300750
// trades 3 % up. After every event the invariants below are checked; a
// failure names the seed and the events. Run one seed again with
// DaySequenceTest::oneSeed and KELVANE_DAY_SEED=<seed>.
//
// The invariants, once the event's tick has run:
//  D1 previous close: while a rule may judge 600000 (the day's session has
//     begun and the program holds its previous close as the day's own,
//     dayPreclosesNow), its previous close is the day's: the last trading
//     day's close adjusted by the day's ex-rights event; its limits come
//     from it; its price is one the day traded (or the close, before the
//     first trade).
//  D2 the day's figures: before the day's opening the day has none (no
//     change, open, high, low or volume, no limit state) and stands at its
//     previous close; once its session has begun and its close is known,
//     the open, high, low and volume are the day's own or unknown.
//  D3 no rule judges another day: every sale the driver raised is at a
//     price the day traded, below the position's stop.
//  D4 no list of another day is read as the day's: every stock in the
//     一剑封喉 and 峰回路转 lists was listed on the day of the last clearing;
//     a candidate is bought only on the day it was listed, once.

namespace {

using namespace MarketDays;

const QString pufa = QStringLiteral("600000"); // id 1, the held stock
const QString catl = QStringLiteral("300750"); // id 3, 创业板, the candidate

enum Event {
    Sleep,
    Tick,
    Frame,
    WjfRecord,
    RealList,
    ModelUpdate,
    Reload,
    ScannerPass,
    DriverPass,
    ListCandidate,
    Hold,
    Login,
    Restart,
    EventCount
};

// What a sequence meets, each at least once among the suite's seeds: the
// roads into a day the market-day faults took.
enum Case {
    WokeIntoASession,       // a sleep ended in a later day's session
    StartedBeforeTheOpening,// a start or restart before a weekday's opening
    JudgedAnExRightsDay,    // the day's close known on an ex-dividend day
    ReloadedInTheSession,   // 更新模型 or a reload once the day was known
    ListsReadBack,          // a restart on the day read its lists back
    CandidateBought,
    CaseCount
};
const char *const caseNames[CaseCount] = {"woke into a session", "started before the opening",
                                          "judged an ex-rights day", "reloaded in the session",
                                          "lists read back on their day", "candidate bought"};

const char *const eventNames[EventCount] = {"sleep", "tick", "stream frame", "网际风 record", "更新行情",
                                            "更新模型", "reload", "scanner pass", "driver pass",
                                            "candidate listed", "position held", "login", "close and restart"};

// One trading day of a stock as the market had it.
struct WorldDay
{
    float preclose = 0;       // the last close, adjusted by the day's event
    float open = 0;           // 0 until the first trade
    float high = 0, low = 0;  // 0 until the first trade
    float price = 0;          // the last trade, the previous close before it
    qint32 inc100 = 0;        // price as hundredths of a percent on preclose
    qint32 openinc100 = 0;
    qint32 volume = 0;        // lots
    QSet<qint64> tradedFen;   // every price of the day, at the fen
};

// A sale the driver raised, as it judged it.
struct Sale
{
    qint32 orderid = 0;
    float price = 0, stop = 0;
    qint64 at = 0;
};

bool tradingDay(const QDate &d)
{
    return d.dayOfWeek() <= 5;
}

// The market trades from the auction's match (09:25) through the session.
bool trades(const QDateTime &t)
{
    const QDateTime m = Clock::inMarketZone(t);
    return m.date().dayOfWeek() <= 5
           && (continuousSession(m) != 0 || (m.time() >= QTime(9, 25) && m.time() < QTime(9, 30)));
}

// A price of the stream: the change in hundredths of a percent on the
// previous close, as the program works it out.
float priceOf(qint32 inc100, float preclose)
{
    return (float(qint16(inc100)) / 100.0f / 100.0f + 1.0f) * preclose;
}

class Sequence
{
public:
    Sequence(quint32 seed, int length) : seed(seed), length(length), rng(seed) {}
    ~Sequence()
    {
        session.end();
        stockDllRunning = false;
    }

    bool run(QString *failure);

    QVector<Event> events;
    QStringList trail; // each event with the moment it began
    int sales = 0;
    int buys = 0;
    int restarts = 0;
    int exRights = 0;
    std::array<bool, CaseCount> reached{};

private:
    Event pick();
    bool perform(Event e);
    bool check();
    bool fail(const QString &what);

    // The market's own figures.
    QDate today() const { return Clock::inMarketZone(wall).date(); }
    // The trading day whose figures the market gives now: today from its
    // opening, else the last trading day before.
    QDate marketsDay() const;
    QDate lastTradingDayBefore(const QDate &d) const;
    WorldDay &dayOf(const QString &stock, const QDate &d);
    void trade();
    QByteArray listNow();
    QByteArray snapshotNow();
    void serve();

    bool tickNow();
    void sleep();
    bool restart();
    bool hold();
    void watchSales();

    const quint32 seed;
    const int length;
    QRandomGenerator rng;
    DaySession session;
    QDateTime wall;
    bool loggedIn = false;
    std::map<QString, std::map<QDate, WorldDay>> world;
    std::map<QDate, float> dividends; // 600000's cash dividend a share, by day
    QDate catlListedOn;               // the clearing day it was listed on
    QSet<QDate> catlBought;           // days it was bought on
    qint32 nextOrderId = 100;
    QMutex salesMutex;
    QVector<Sale> raised; // driver thread
    int salesSeen = 0;
    QString failureText;
};

bool Sequence::fail(const QString &what)
{
    failureText = QStringLiteral("seed %1, event %2 (%3) at %4: %5\nevents: %6")
                      .arg(seed)
                      .arg(events.size())
                      .arg(events.isEmpty() ? QStringLiteral("start") : QString::fromUtf8(eventNames[events.last()]),
                           Clock::inMarketZone(wall).toString(QStringLiteral("ddd yyyy-MM-dd hh:mm:ss")), what,
                           trail.join(QStringLiteral(", ")));
    return false;
}

QDate Sequence::lastTradingDayBefore(const QDate &d) const
{
    QDate day = d.addDays(-1);
    while (!tradingDay(day))
        day = day.addDays(-1);
    return day;
}

QDate Sequence::marketsDay() const
{
    const QDate d = today();
    return beforeMarketOpening(wall) ? lastTradingDayBefore(d) : d;
}

WorldDay &Sequence::dayOf(const QString &stock, const QDate &d)
{
    auto &days = world[stock];
    const auto it = days.find(d);
    if (it != days.end())
        return it->second;
    // The day before's close (10.00 before the first day), adjusted by the
    // day's event.
    const float close = d <= QDate(2024, 6, 3) ? 10.f : dayOf(stock, lastTradingDayBefore(d)).price;
    WorldDay w;
    w.preclose = close;
    if (stock == pufa && dividends.count(d))
        w.preclose = Prices::priceOfFen(Prices::fenOf(close - dividends.at(d)));
    if (stock == catl) {
        // 3 % up all day.
        w.inc100 = w.openinc100 = 300;
        w.open = w.high = w.low = w.price = priceOf(300, w.preclose);
        w.volume = 1000;
    } else {
        w.price = w.preclose;
    }
    w.tradedFen.insert(Prices::fenOf(w.price));
    return days.emplace(d, w).first->second;
}

// 600000 trades once: a step of its change within ±9 %.
void Sequence::trade()
{
    WorldDay &w = dayOf(pufa, today());
    const qint32 step = qint32(rng.bounded(301)) - 150;
    w.inc100 = std::max(-900, std::min(900, w.inc100 + step));
    w.price = priceOf(w.inc100, w.preclose);
    if (!Prices::priced(w.open)) {
        w.open = w.high = w.low = w.price;
        w.openinc100 = w.inc100;
    }
    w.high = std::max(w.high, w.price);
    w.low = std::min(w.low, w.price);
    w.volume += 100 + qint32(rng.bounded(900));
    w.tradedFen.insert(Prices::fenOf(w.price));
}

QByteArray Sequence::listNow()
{
    QByteArray list;
    for (const auto &[stock, id] : {std::pair<QString, qint32>(pufa, 1), std::pair<QString, qint32>(catl, 3)}) {
        const WorldDay &w = dayOf(stock, marketsDay());
        list += listRecord({w.preclose, w.open, w.high, w.low, w.price, w.volume}, id);
    }
    return list;
}

// The day snapshot of the last completed trading day.
QByteArray Sequence::snapshotNow()
{
    QDate d = today();
    if (!tradingDay(d) || Clock::inMarketZone(wall).time() < QTime(15, 1))
        d = lastTradingDayBefore(d);
    QByteArray b(4, '\0');
    qToLittleEndian(qint32(11), b.data());
    for (const auto &[stock, id] : {std::pair<QString, qint32>(pufa, 1), std::pair<QString, qint32>(catl, 3)}) {
        const WorldDay &w = dayOf(stock, d);
        QByteArray r(114, '\0');
        qToLittleEndian(qint32(stock.toInt()), r.data());
        qToLittleEndian(id, r.data() + 4);
        qToLittleEndian(w.high, r.data() + 36);
        qToLittleEndian(w.low, r.data() + 44);
        qToLittleEndian(w.price, r.data() + 52);
        qToLittleEndian(w.preclose, r.data() + 56);
        qToLittleEndian(float(w.inc100) / 100.f, r.data() + 60);
        if (id == 3)
            qToLittleEndian(quint16(1u << 10), r.data() + 112);
        b += r;
    }
    return b;
}

// What the servers give at the moment: the realtime list of the market's
// day, the snapshot of the last completed one.
void Sequence::serve()
{
    // The day opens at the auction's match, whether the program saw it.
    const QDateTime m = Clock::inMarketZone(wall);
    if (tradingDay(m.date()) && m.time() >= QTime(9, 25) && !Prices::priced(dayOf(pufa, m.date()).open))
        trade();
    session.serveList(listNow());
    session.h->api.setRoute(QStringLiteral("api/download=curdayinfo_2024-06-03"), 200, snapshotNow());
}

bool Sequence::tickNow()
{
    serve();
    const bool ticked = session.tick(wall);
    wall = wall.addSecs(1);
    return ticked;
}

// The machine sleeps (nothing ticks) to a later moment: a few seconds or
// minutes on, one of the day's edges, or the days after.
void Sequence::sleep()
{
    const QTime edges[] = {QTime(0, 0),       QTime(3, 0),      QTime(9, 15),      QTime(9, 26, 15),
                           QTime(9, 26, 16),  QTime(9, 26, 20), QTime(9, 29, 59),  QTime(9, 30, 5),
                           QTime(10, 15),     QTime(11, 31),    QTime(13, 0, 5),   QTime(14, 59, 30),
                           QTime(15, 0, 30),  QTime(15, 5),     QTime(23, 59, 59)};
    const QDateTime now = Clock::inMarketZone(wall);
    QDateTime to;
    switch (rng.bounded(4)) {
    case 0: to = now.addSecs(2 + rng.bounded(60)); break;
    case 1: to = now.addSecs(60 * (1 + rng.bounded(90))); break;
    case 2: {
        const QTime edge = edges[rng.bounded(int(std::size(edges)))];
        to = Clock::at(now.date(), edge);
        if (to <= now)
            to = Clock::at(now.date().addDays(1), edge);
        break;
    }
    default: {
        const QTime edge = edges[rng.bounded(int(std::size(edges)))];
        to = Clock::at(now.date().addDays(1 + rng.bounded(3)), edge);
        break;
    }
    }
    wall = to;
}

bool Sequence::restart()
{
    ++restarts;
    serve();
    // The server announces no newer model data than the program holds: no
    // start-up update before the login.
    session.h->upgrade.insert(QStringLiteral("modeldate"), currentDataDate.value());
    const bool logIn = rng.bounded(3) != 0;
    reached[StartedBeforeTheOpening] =
        reached[StartedBeforeTheOpening] || (tradingDay(today()) && beforeMarketOpening(wall));
    const bool listedToday = catlListedOn == auctionClearingDay(wall);
    if (!session.restart(wall, logIn))
        return fail(QStringLiteral("the restart did not come up"));
    {
        QMutexLocker lists(&fightListsMutex);
        reached[ListsReadBack] = reached[ListsReadBack] || (listedToday && !fightLists[1].empty());
    }
    watchSales();
    loggedIn = logIn;
    if (!logIn && !tickNow())
        return fail(QStringLiteral("the restarted clock did not tick"));
    if (logIn)
        wall = wall.addSecs(1);
    return true;
}

// A position of 600000 held under 下破卖出 a little under the day's price.
bool Sequence::hold()
{
    const float price = dayOf(pufa, marketsDay()).price;
    PositionRecord r;
    r.orderid = ++nextOrderId;
    r.stockid = 1;
    r.code = pufa;
    r.name = QStringLiteral("浦发银行");
    r.buyprice = price;
    r.stopprice = Prices::priceOfFen(Prices::fenOf(price * (0.96f + 0.05f * float(rng.generateDouble()))));
    r.num = 100;
    r.state = 1;
    r.sellmode = 3;
    if (!StockSqlMng().insertPosition(r))
        return fail(QStringLiteral("the position was not stored"));
    QMutexLocker lock(&positionRecordsMutex);
    positionRecords.push_back(r);
    return true;
}

Event Sequence::pick()
{
    // Frames and ticks are the stuff of a day; a restart is dear.
    const int n = int(rng.bounded(30));
    if (n < 6)
        return Frame;
    if (n < 10)
        return Tick;
    if (n < 14)
        return Sleep;
    if (n == 14 || n == 15)
        return WjfRecord;
    if (n == 16)
        return RealList;
    if (n == 17)
        return ModelUpdate;
    if (n == 18 || n == 19)
        return Reload;
    if (n == 20 || n == 21)
        return ScannerPass;
    if (n == 22 || n == 23)
        return DriverPass;
    if (n == 24 || n == 25)
        return ListCandidate;
    if (n == 26)
        return Hold;
    if (n == 27)
        return Login;
    return Restart;
}

bool Sequence::perform(Event e)
{
    MainWindow &w = session.window();
    serve();
    switch (e) {
    case Sleep: {
        const QDate from = today();
        sleep();
        reached[WokeIntoASession] = reached[WokeIntoASession] || (today() != from && trades(wall));
        break;
    }
    case Tick:
        break;
    case Frame: {
        // In the session the market trades and the stream sends it; outside
        // it the stream repeats the last change of the market's day.
        Clock::pin(TestSupport::asMachineReadsIt(wall));
        if (trades(wall))
            trade();
        if (!loggedIn)
            break;
        const WorldDay &day = dayOf(pufa, marketsDay());
        if (!session.stream(float(day.inc100) / 100.f, float(day.openinc100) / 100.f))
            return fail(QStringLiteral("the stream did not read the frame"));
        break;
    }
    case WjfRecord: {
        // 网际风's record of the market's day: of now in the day, of the
        // last day's close before it.
        Clock::pin(TestSupport::asMachineReadsIt(wall));
        const QDate d = marketsDay();
        const WorldDay &day = dayOf(pufa, d);
        const QDateTime at = d == today() ? wall : Clock::at(d, QTime(15, 0));
        WjfAnswerBuilder::Quote q =
            WjfAnswerBuilder::quoteAt(QStringLiteral("SH600000"), quint32(at.toSecsSinceEpoch()), day.price, day.preclose);
        q.name = QStringLiteral("浦发银行");
        q.open = day.open;
        q.high = day.high;
        q.low = day.low;
        q.volume = float(day.volume);
        const DayLimits limits = dayLimits(pufa, q.name, day.preclose);
        q.limitUp = limits.up;
        q.limitDown = limits.down;
        stockDllRunning = true;
        const QByteArray answer = WjfAnswerBuilder(QStringLiteral("实时数据")).quote(q).bytes();
        parseStockDllResponse(answer.constData(), answer.size());
        stockDllRunning = false;
        break;
    }
    case RealList:
        if (!loggedIn)
            break;
        Clock::pin(TestSupport::asMachineReadsIt(wall));
        session.h->prompts.queueConfirm(true);
        w.showhistrymodel(3);
        break;
    case ModelUpdate:
        if (!loggedIn)
            break;
        reached[ReloadedInTheSession] = reached[ReloadedInTheSession] || !beforeMarketOpening(wall);
        Clock::pin(TestSupport::asMachineReadsIt(wall));
        w.updateModelData();
        break;
    case Reload:
        reached[ReloadedInTheSession] = reached[ReloadedInTheSession] || (loggedIn && !beforeMarketOpening(wall));
        Clock::pin(TestSupport::asMachineReadsIt(wall));
        if (!w.reloadStockTable())
            return fail(QStringLiteral("the reload failed"));
        break;
    case ScannerPass:
        // As the clock's second sends it: only while the market is open.
        if (!marketHoursOpen(wall))
            break;
        if (!QMetaObject::invokeMethod(w.scanner(), "command", Qt::BlockingQueuedConnection, Q_ARG(int, 1)))
            return fail(QStringLiteral("the scanner did not run"));
        break;
    case DriverPass:
        if (!marketHoursOpen(wall))
            break;
        if (!QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection, Q_ARG(int, 2)))
            return fail(QStringLiteral("the driver did not run"));
        break;
    case ListCandidate: {
        // The scan lists 300750 as it would: in the session (after the
        // day's clearing), unless listed or bought on the day already.
        if (continuousSession(wall) == 0)
            break;
        const QDate day = auctionClearingDay(wall.addSecs(-1));
        QWriteLocker lock(&stockTableLock);
        QMutexLocker lists(&fightListsMutex);
        Stock *s = &stockMap.at(catl);
        if (fightListsDay != day || s->swordListed || s->tacticBought
            || std::find(fightLists[1].begin(), fightLists[1].end(), s) != fightLists[1].end())
            break;
        fightLists[1].push_back(s);
        s->swordListed = true;
        catlListedOn = day;
        break;
    }
    case Hold:
        if (!hold())
            return false;
        break;
    case Login:
        if (loggedIn)
            break;
        Clock::pin(TestSupport::asMachineReadsIt(wall));
        if (!session.logIn())
            return fail(QStringLiteral("the login did not come up"));
        loggedIn = true;
        break;
    case Restart:
        return restart() && check();
    case EventCount:
        break;
    }
    if (!tickNow())
        return fail(QStringLiteral("the clock did not tick"));
    return check();
}

bool Sequence::check()
{
    const QDateTime at = wall.addSecs(-1); // the event's tick
    const QDate today = Clock::inMarketZone(at).date();
    const Stock s = [] {
        QReadLocker lock(&stockTableLock);
        return stockMap.at(pufa);
    }();
    const bool begun = marketDayStartSecs == marketDayStartOf(at);
    if (!begun)
        return fail(QStringLiteral("the clock has not begun the day of its tick"));

    if (beforeMarketOpening(at)) {
        // D2: the day has given nothing yet.
        if (s.inc != 0 || s.openinc != 0 || s.openPrice != 0 || s.dayHigh != 0 || s.dayLow != 0 || s.enter_time != 0
            || s.atLimitUp || s.atLimitDown || s.openedAtLimit || Prices::fenOf(s.preclose) != Prices::fenOf(s.currentPrice))
            return fail(QStringLiteral("D2: before the opening 600000 holds %1 %2 % on %3, open %4 high %5 low %6 "
                                       "volume %7")
                            .arg(double(s.currentPrice))
                            .arg(double(s.inc))
                            .arg(double(s.preclose))
                            .arg(double(s.openPrice))
                            .arg(double(s.dayHigh))
                            .arg(double(s.dayLow))
                            .arg(s.enter_time));
    } else if (dayPreclosesNow().of(s)) {
        const WorldDay &day = dayOf(pufa, today);
        reached[JudgedAnExRightsDay] = reached[JudgedAnExRightsDay] || dividends.count(today);
        // D1: the day's own close, limits and price.
        const DayLimits limits = dayLimits(s.code, s.name, s.preclose);
        if (Prices::fenOf(s.preclose) != Prices::fenOf(day.preclose)
            || Prices::fenOf(s.limitUpPrice) != Prices::fenOf(limits.up)
            || Prices::fenOf(s.limitDownPrice) != Prices::fenOf(limits.down)
            || !day.tradedFen.contains(Prices::fenOf(s.currentPrice)))
            return fail(QStringLiteral("D1: 600000 judged at %1 on %2 (limits %3/%4); the day's close is %5")
                            .arg(double(s.currentPrice))
                            .arg(double(s.preclose))
                            .arg(double(s.limitUpPrice))
                            .arg(double(s.limitDownPrice))
                            .arg(double(day.preclose)));
        // D2: the day's own open, high, low and volume, or none yet.
        const auto within = [&day](float p) {
            return !Prices::priced(p)
                   || (Prices::fenOf(p) >= Prices::fenOf(day.low) && Prices::fenOf(p) <= Prices::fenOf(day.high));
        };
        if ((Prices::priced(s.openPrice) && Prices::fenOf(s.openPrice) != Prices::fenOf(day.open)) || !within(s.dayHigh)
            || !within(s.dayLow) || s.enter_time > day.volume)
            return fail(QStringLiteral("D2: 600000 opened %1, high %2, low %3, volume %4; the day: %5, %6, %7, %8")
                            .arg(double(s.openPrice))
                            .arg(double(s.dayHigh))
                            .arg(double(s.dayLow))
                            .arg(s.enter_time)
                            .arg(double(day.open))
                            .arg(double(day.high))
                            .arg(double(day.low))
                            .arg(day.volume));
    }

    // D3: each sale at a price of the day, under its stop.
    QVector<Sale> newSales;
    {
        QMutexLocker lock(&salesMutex);
        newSales = raised.mid(salesSeen);
        salesSeen = raised.size();
    }
    for (const Sale &sale : qAsConst(newSales)) {
        ++sales;
        const QDate soldOn = Clock::fromSecs(sale.at).date();
        const auto day = world[pufa].find(soldOn);
        if (day == world[pufa].end() || !day->second.tradedFen.contains(Prices::fenOf(sale.price))
            || Prices::fenOf(sale.price) >= Prices::fenOf(sale.stop))
            return fail(QStringLiteral("D3: position %1 sold at %2 (stop %3) on %4, not a price of the day")
                            .arg(sale.orderid)
                            .arg(double(sale.price))
                            .arg(double(sale.stop))
                            .arg(soldOn.toString(Qt::ISODate)));
    }

    // D4: the lists are the last clearing's day's; a candidate bought on
    // its own day only, once.
    const QDate listsDay = auctionClearingDay(at);
    {
        QReadLocker lock(&stockTableLock);
        QMutexLocker lists(&fightListsMutex);
        for (size_t k : {size_t(1), size_t(2)}) {
            for (const Stock *listed : fightLists[k]) {
                if (listed->code != catl || catlListedOn != listsDay)
                    return fail(QStringLiteral("D4: %1 stands in list %2 on %3, listed on %4")
                                    .arg(listed->code)
                                    .arg(k)
                                    .arg(listsDay.toString(Qt::ISODate), catlListedOn.toString(Qt::ISODate)));
            }
        }
    }
    const QStringList texts = session.buyTexts();
    for (int i = buys; i < texts.size(); ++i) {
        if (!texts.at(i).contains(catl))
            return fail(QStringLiteral("D4: a buy of what nobody listed: ") + texts.at(i));
        if (catlListedOn != today || catlBought.contains(today))
            return fail(QStringLiteral("D4: 300750 bought on %1, listed on %2%3")
                            .arg(today.toString(Qt::ISODate), catlListedOn.toString(Qt::ISODate),
                                 catlBought.contains(today) ? QStringLiteral(", a second time") : QString()));
        catlBought.insert(today);
        reached[CandidateBought] = true;
    }
    buys = texts.size();
    return true;
}

void Sequence::watchSales()
{
    QObject::connect(
        session.window().positionDriver(), &ThreadDriver::selltrade, &session.window(),
        [this](int orderid) {
            Sale sale;
            {
                QMutexLocker lock(&positionRecordsMutex);
                for (const PositionRecord &p : positionRecords) {
                    if (p.orderid == orderid)
                        sale = {p.orderid, p.sellprice, p.stopprice, p.selltime};
                }
            }
            QMutexLocker lock(&salesMutex);
            raised << sale;
        },
        Qt::DirectConnection);
}

bool Sequence::run(QString *failure)
{
    // A start at any moment of the first week, weekday or weekend.
    wall = Clock::at(QDate(2024, 6, 3).addDays(rng.bounded(7)),
                     QTime(int(rng.bounded(24)), int(rng.bounded(60)), int(rng.bounded(60))));
    // 600000 goes ex-dividend on some days.
    for (QDate d(2024, 6, 3); d < QDate(2024, 7, 31); d = d.addDays(1)) {
        if (tradingDay(d) && rng.bounded(4) == 0) {
            dividends[d] = 0.1f * float(1 + rng.bounded(5));
            ++exRights;
        }
    }
    const auto prepare = [this](LoginHarness &h) {
        for (const auto &[key, value] : {std::pair<const char *, int>("Trade/maxshizhi", 2000)})
            tradeSettings->setValue(QLatin1String(key), value);
        StockDbFixture::exec(h.dbPath, "update stockinfo set bigkline = 1024 where code = '300750'");
        StockDbFixture::exec(h.dbPath, "update stockinfo set circulation_value = 100");
        StockDbFixture::exec(h.dbPath,
                             "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),"
                             "hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,"
                             "maxvol INT,up INT DEFAULT 0,down INT DEFAULT 0,limitupnum INT DEFAULT 0,"
                             "limitdownnum INT DEFAULT 0)");
        StockDbFixture::exec(h.dbPath, "insert into Energy (total,date) values (3,'2024-06-03')");
    };
    Clock::pin(TestSupport::asMachineReadsIt(wall));
    if (!session.build(wall, listNow(), prepare))
        return *failure = QStringLiteral("seed %1: the window did not come up").arg(seed), false;
    watchSales();
    session.h->api.setRoute(QStringLiteral("api/download=curdayinfo_2024-06-03"), 200, snapshotNow());
    // Half the starts log in at once.
    loggedIn = rng.bounded(2);
    if (loggedIn && !session.logIn())
        return *failure = QStringLiteral("seed %1: the login did not come up").arg(seed), false;
    reached[StartedBeforeTheOpening] = tradingDay(today()) && beforeMarketOpening(wall);
    bool ok = tickNow() && check() && hold();
    while (ok && events.size() < length) {
        const Event e = pick();
        events << e;
        trail << QStringLiteral("%1 %2").arg(Clock::inMarketZone(wall).toString(QStringLiteral("ddd hh:mm:ss")),
                                             QString::fromUtf8(eventNames[e]));
        ok = perform(e);
        if (Clock::inMarketZone(wall).date() > QDate(2024, 7, 20))
            break;
    }
    if (!ok)
        *failure = failureText;
    return ok;
}

} // namespace

class DaySequenceTest : public QObject
{
    Q_OBJECT

    static constexpr int length = 160;

private slots:
    void cleanup()
    {
        tradeSettings->remove(QStringLiteral("Trade/maxshizhi"));
        stockDllRunning = false;
        resetTrading();
    }

    // The suite's seeds (KELVANE_DAY_SEEDS=n runs seeds 1..n instead).
    void randomSequences()
    {
        QList<quint32> seeds = {1, 2, 3};
        if (qEnvironmentVariableIsSet("KELVANE_DAY_SEEDS")) {
            seeds.clear();
            for (int seed = 1; seed <= qEnvironmentVariableIntValue("KELVANE_DAY_SEEDS"); ++seed)
                seeds << quint32(seed);
        }
        QElapsedTimer took;
        took.start();
        int events = 0, sales = 0, buys = 0, restarts = 0, exRights = 0;
        std::array<QStringList, CaseCount> reachedBy;
        for (const quint32 seed : qAsConst(seeds)) {
            QString failure;
            bool ok = false;
            {
                Sequence sequence(seed, length);
                ok = sequence.run(&failure);
                events += sequence.events.size();
                sales += sequence.sales;
                buys += sequence.buys;
                restarts += sequence.restarts;
                exRights += sequence.exRights;
                for (int c = 0; c < CaseCount; ++c) {
                    if (sequence.reached[c])
                        reachedBy[c] << QString::number(seed);
                }
            }
            cleanup();
            if (!ok)
                qWarning().noquote() << failure;
            QVERIFY2(ok, qPrintable(failure));
        }
        QStringList cases;
        for (int c = 0; c < CaseCount; ++c)
            cases << QStringLiteral("%1: seeds %2").arg(QString::fromUtf8(caseNames[c]), reachedBy[c].join(QLatin1Char(',')));
        qInfo().noquote() << events << "events of" << seeds.size() << "seeds in" << took.elapsed() << "ms:" << sales
                          << "sales," << buys << "buys," << restarts << "restarts," << exRights << "ex-rights days; "
                          << cases.join(QStringLiteral("; "));
        // Each road met by one of the suite's seeds.
        if (!qEnvironmentVariableIsSet("KELVANE_DAY_SEEDS")) {
            for (int c = 0; c < CaseCount; ++c)
                QVERIFY2(!reachedBy[c].isEmpty(), caseNames[c]);
        }
    }

    // Replays one seed: KELVANE_DAY_SEED=<seed>.
    void oneSeed()
    {
        if (!qEnvironmentVariableIsSet("KELVANE_DAY_SEED"))
            QSKIP("KELVANE_DAY_SEED names the seed to replay");
        QString failure;
        Sequence sequence(quint32(qEnvironmentVariableIntValue("KELVANE_DAY_SEED")), length);
        const bool ok = sequence.run(&failure);
        if (!ok)
            qWarning().noquote() << failure;
        QVERIFY2(ok, qPrintable(failure));
    }
};

KELVANE_TEST(DaySequenceTest)
#include "tst_daysequences.moc"
