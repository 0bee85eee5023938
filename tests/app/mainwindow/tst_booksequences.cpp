#include "testmain.h"

#include "clock.h"
#include "daysession.h"
#include "daylimits.h"
#include "fakelinkpeer.h"
#include "globals.h"
#include "heldport.h"
#include "lockaroundwrite.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "markettime.h"
#include "orderbook.h"
#include "peerclose.h"
#include "positionlist.h"
#include "prices.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stockcode.h"
#include "stocktable.h"
#include "tcpclientsocket.h"
#include "threaddriver.h"
#include "threadread.h"
#include "tradebox.h"
#include "tradecommand.h"
#include "tradedialog.h"
#include "tradepage.h"
#include "tradesettings.h"
#include "tradetables.h"
#include "waitfor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QRandomGenerator>
#include <QReadLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWriteLocker>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <functional>
#include <cmath>
#include <deque>
#include <map>
#include <memory>

// Seeded random sequences of user, driver, link and clock events through
// the real main window, trading page, order dialog and stock database, with
// the book's invariants (orderbook.h) checked after every event. A failure
// names its seed and the events that led to it; run one seed again with
// BookSequenceTest::oneSeed and KELVANE_BOOK_SEED=<seed>.

namespace {

enum Event {
    ScannerBuy,
    DriverSell,
    ManualAdd,
    Delete,
    SettleHeld,
    SettleSold,
    FixedBuy,
    BoxButton,
    RealTradeSwitch,
    ForwardSwitch,
    LinkUp,
    LinkDown,
    LinkRefusing,
    Tick,
    TimePasses,
    WriteFails,
    DatabaseLocked,
    EditCodeOrNum,
    Midnight,
    PassInWrite,
    Restart,
    // Drawn apart (pick) when a booked line is next to leave: the peer's
    // close is in the system, and the queue steps before the window has
    // seen it.
    LinkGoneUnseen,
    EventCount
};

const char *const eventNames[EventCount] = {
    "scanner buy",      "driver sell",     "手工新增",   "删除",      "settle 持仓中", "settle 已卖出",
    "分仓",             "order box button", "允许实盘 switch", "启用转发 switch", "link up", "link down",
    "link refusing",    "tick",            "time past the age limit", "a write fails",
    "another connection locks the database", "dialog changes code or quantity",
    "a new market day (the clock crosses 00:00)",
    "a driver pass while 确认 or 删除 waits for the file", "close and restart",
    "a queue step while the peer's close is not yet seen"};

// The four ways the book once disagreed with the peer, as a sequence meets
// them: a buy's row deleted while it waited and its id given again; a buy
// deleted or settled by hand while it waited, then a queue step on a live
// link; a sale undone while an earlier run's closed trade carries its id; a
// booked line past its age while 启用转发 is off.
//
// And the ways a failure once passed for success: a dialog save whose
// lookup fails under another connection's lock; a new id asked for under
// that lock; a load at start-up that fails under it; a scanner buy and a
// driver sale posted while the window closes; a 撤单 waiting at close; the
// dialog changing a position's code or quantity; a buy of the second
// scanner stock; an id given after the clock crossed 00:00 while a line of
// the day before waits; a book whose load failed, read again by the market
// clock's tick; a position the user settled or deleted while the driver's
// pass, run during the write, sold it; a position kept held but given
// another stock (quoted or not) while that pass sold the old one; a sale
// whose stock's price was gone when it was booked.
//
// And a run left open overnight: a new market day that found buys counted
// and positions holding the day's bars.
//
// And the market's own rules: a position bought on the running market day
// that a sell rule would sell, which waits for the next trading day (T+1);
// a position bought in the run and sold on a later day; a 撤单 that waited
// past its age; a 撤单 waiting when an order left outside the queue.
enum Case {
    ReusedId,
    WithdrawnThenStep,
    UndoBesideOldTrade,
    StaleWhileOff,
    SaveUnderLock,
    NewIdUnderLock,
    LoadUnderLock,
    BuyWhileClosing,
    SaleWhileClosing,
    CancelAtClose,
    CodeOrNumEdited,
    SecondScannerStock,
    IdsAcrossMidnight,
    ReadAtTick,
    SettledWhileSold,
    RefusedWithSale,
    HeldAsAnotherStock,
    SaleWithoutPrice,
    DayStartedAfresh,
    BoughtTodayWaited,
    SoldOnALaterDay,
    CancelAged,
    CancelOvertaken,
    LineIntoUnseenClose,
    CaseCount
};
const char *const caseNames[CaseCount] = {"reused id",
                                          "deleted buy meets a queue step",
                                          "sale undone beside an old closed trade",
                                          "stale while 启用转发 is off",
                                          "dialog save under a lock",
                                          "new id under a lock",
                                          "load under a lock",
                                          "scanner buy posted while closing",
                                          "driver sale posted while closing",
                                          "撤单 waiting at close",
                                          "dialog changed code or quantity",
                                          "second scanner stock bought",
                                          "id across midnight",
                                          "book read again at a clock tick",
                                          "settled by hand while the driver sold it",
                                          "a refused write with the driver's sale in it",
                                          "kept held as another stock while the driver sold the old one",
                                          "a sale whose price was gone when booked",
                                          "a new market day with buys counted and bars built",
                                          "a position bought today that a rule would sell waited (T+1)",
                                          "a position bought in the run sold on a later day",
                                          "a 撤单 past its age dropped",
                                          "a 撤单 waiting when an order left outside the queue",
                                          "a booked line refused by a link whose close was not yet seen"};

constexpr qint64 m0 = 5000000; // the monotonic clock at start, ms
constexpr int hourMs = 3600 * 1000;
const QString scannerCode = QStringLiteral("600000"); // the scanner's first stock, the carried positions'
const QStringList scannerCodes = {scannerCode, QStringLiteral("002009")};
const QString fixedCode = QStringLiteral("000001");   // the user's 分仓
const QString unquotedCode = QStringLiteral("300011"); // a stock without a price
const qint32 unquotedId = 11;
const QString cancelPayload = QStringLiteral("000000|1|2|0|0");

enum class Origin { Carried, Scanner, Manual };

struct BookedLine
{
    qint32 orderid = 0;
    bool sale = false;
    QString payload;
};

struct StoredPosition
{
    qint32 stockid = 0, num = 0, state = 0, sellmode = 0;
    float buyprice = 0, stopprice = 0;
    bool operator==(const StoredPosition &o) const
    {
        return stockid == o.stockid && num == o.num && state == o.state && sellmode == o.sellmode
               && buyprice == o.buyprice && stopprice == o.stopprice;
    }
};

struct StoredTrade
{
    qint32 orderid = 0, num = 0;
    bool operator==(const StoredTrade &o) const { return orderid == o.orderid && num == o.num; }
};

// The book as memory, the database and the queue show it.
struct Snapshot
{
    std::vector<PositionRecord> positions;
    std::vector<PositionRecord> closed;
    std::vector<BookedLine> lines;
    QStringList queued; // every command of the queue, booked or not
    std::map<qint32, StoredPosition> posRows;
    std::map<qint64, StoredTrade> tradeRows; // by rowid
    int bought = 0;
    bool realTrade = false;
    bool forward = false;
    bool linkUp = false;
    std::map<QString, Stock> stocks; // the stock table's records by code

    const PositionRecord *position(qint32 id) const
    {
        for (const PositionRecord &r : positions) {
            if (r.orderid == id)
                return &r;
        }
        return nullptr;
    }
    const BookedLine *line(qint32 id, bool sale) const
    {
        for (const BookedLine &l : lines) {
            if (l.orderid == id && l.sale == sale)
                return &l;
        }
        return nullptr;
    }
    bool closedHas(qint32 id) const
    {
        return std::any_of(closed.begin(), closed.end(), [id](const PositionRecord &r) { return r.orderid == id; });
    }
};

QString payloadQuantity(const QString &payload)
{
    return payload.section(QLatin1Char('|'), 4, 4);
}

using TestSupport::waitFor;

// The rows of table position, by order id.
std::map<qint32, StoredPosition> storedPositions()
{
    std::map<qint32, StoredPosition> rows;
    QSqlQuery q(StockSqlMng::database());
    q.exec(QStringLiteral("select orderid, stockid, buyprice, stopprice, num, state, sellmode from position"));
    while (q.next()) {
        StoredPosition p;
        p.stockid = q.value(1).toInt();
        p.buyprice = q.value(2).toFloat();
        p.stopprice = q.value(3).toFloat();
        p.num = q.value(4).toInt();
        p.state = q.value(5).toInt();
        p.sellmode = q.value(6).toInt();
        rows[q.value(0).toInt()] = p;
    }
    return rows;
}

// A buy's position as its booking left it.
bool asBooked(const PositionRecord &r, const BookedLine &line)
{
    return r.state == 0 && r.code == line.payload.section(QLatin1Char('|'), 0, 0)
           && QString::number(r.num) == payloadQuantity(line.payload);
}

int dayNumber(const QDateTime &t)
{
    return t.date().toString(QStringLiteral("yyyyMMdd")).toInt();
}

bool sameFloat(float a, float b)
{
    return std::fabs(a - b) < 0.001f;
}

// One seeded sequence through one program folder, restarts included.
class Sequence
{
public:
    // length events, restarts of them close and restart the program.
    Sequence(quint32 seed, int length, int restarts)
        : seed(seed), length(length), rng(seed), variants(seed ^ 0x9e3779b9u)
    {
        while (restartAt.size() < restarts && restartAt.size() < length - 1)
            restartAt.insert(1 + int(rng.bounded(length - 1)));
    }

    // False with the failure in *failure.
    bool run(QString *failure);

    std::array<bool, CaseCount> reached{};
    QVector<Event> events;

private:
    bool start();
    void setUpSession();
    Event pick(int index);
    bool bookedLineNext() const;
    bool perform(Event e);
    bool check(Event e, const Snapshot &pre, const Snapshot &post, const QStringList &journal,
               const QStringList &peerLines);
    Snapshot take() const;
    QStringList newJournalLines();
    bool newPeerLines(QStringList *lines);
    void fireTimers();
    TradeDialog *dialogOfRandomRow();
    void settle(int state);
    void deleteRow();
    bool passInWrite();
    bool driverSell();
    QPair<qint32, QString> judgedOf(qint32 orderid);
    void editCodeOrNum();
    bool scannerPass(bool *raised);
    bool closeAndRestart();
    bool lockDatabase(bool on);
    bool fail(const QString &what);
    void armWriteFailure(bool on);

    const quint32 seed;
    const int length;
    QRandomGenerator rng;
    // Draws what varies an event, apart from rng: the events of a seed are
    // those they were before the variants came.
    QRandomGenerator variants;
    QSet<int> restartAt;
    std::unique_ptr<LoginHarness> h;
    std::unique_ptr<FakeLinkPeer> peer;
    HeldPort refusing;
    TradePage *page = nullptr;
    qint64 mono = m0;
    int journalSeen = 0;
    QStringList closingJournal; // what the closed window wrote at close
    int peerSeen = 0;
    int marker = 0;
    bool failNext = false;
    bool lockNext = false;
    bool locked = false;      // another connection holds the lock now
    bool eventLocked = false; // the event ran under that lock
    bool confirmed = false;   // the event's dialog handed its record to the shell
    bool bookUnread = false;  // the book's load failed and has not been read again
    int boxesSeen = 0;        // boxes that told the book could not be read
    bool execFired = false;
    qint32 chosen = 0; // the position of a dialog event
    // PassInWrite: another program's lock held while the dialog writes, the
    // driver's pass run inside the wait; what the pass raised; whether the
    // write was a delete; the rows of table position as the write left
    // them, before the shell handled any sale.
    LockAroundWrite *writeLock = nullptr;
    QSet<qint32> raisedInWrite;
    bool deleteInWrite = false;
    bool refusedInWrite = false; // the lock outlasted the write's wait
    std::map<qint32, StoredPosition> rowsAfterWrite;
    // The stock (id, code) the driver judged when it last raised each
    // order id's sale, as the position named it then: written on the
    // driver's thread while this one waits for the pass.
    QMutex judgedMutex;
    std::map<qint32, QPair<qint32, QString>> judged;
    // DriverSell: the stock whose quote went (price 0) between the pass and
    // the booking; empty when none did.
    QString priceGone;
    QSet<qint32> raisedInSell; // what that pass raised
    QString failureText;
    QDateTime wall = QDateTime(QDate(2024, 6, 3), QTime(12, 0));
    QSet<qint32> waitingAtMidnight; // booked lines that waited when the day changed
    // Buys that waited when the market day began: counted on the day
    // before, not on this one.
    QSet<qint32> countedBefore;

    std::map<qint32, Origin> origin;
    QSet<qint32> touched;                 // settled or edited in the dialog
    std::map<qint32, qint64> queuedAt;    // a booked line's first sighting, on mono
    std::map<qint32, qint64> saleRowOf;   // the histrades row of a sale booked in this run
    int sentSinceArming = 0;
    QSet<qint32> withdrawnByDelete;       // ReusedId
    std::map<qint32, qint64> withdrawnAt; // WithdrawnThenStep: id → when its line was queued
    // The 撤单 lines of the queue, oldest first: the event that queued each
    // and the monotonic time then. The queue is first in, first out, and
    // every road out of it takes the oldest first (a step, the age, an
    // order sent outside it, the close).
    std::deque<QPair<int, qint64>> cancelsWaiting;
    int lastDirectOrder = -1; // the event whose ORDER|3| line the peer got last
};

bool Sequence::fail(const QString &what)
{
    QStringList names;
    for (Event e : qAsConst(events))
        names << QString::fromUtf8(eventNames[e]);
    const QString last = events.isEmpty() ? QStringLiteral("start") : QString::fromUtf8(eventNames[events.last()]);
    failureText = QStringLiteral("seed %1, event %2 (%3): %4\nevents: %5")
                      .arg(seed)
                      .arg(events.size())
                      .arg(last, what, names.join(QStringLiteral(", ")));
    return false;
}

void Sequence::armWriteFailure(bool on)
{
    QSqlQuery q(StockSqlMng::database());
    q.exec(on ? QStringLiteral("INSERT INTO write_fails VALUES (1)") : QStringLiteral("DELETE FROM write_fails"));
}

// The stock table as a new session reads it, the scanner armed, the
// current stock of the order box 000001, and the page's timers fired by
// the sequence, not by the wall clock.
void Sequence::setUpSession()
{
    page = h->window().findChild<TradePage *>();
    Clock::pin(wall);
    Clock::pinMonotonic(mono);
    setQuote(fixedCode, 2.00f, 2.20f, 1.80f);
    for (const QString &code : scannerCodes) {
        setQuote(code, 10.00f, 10.05f, 9.00f);
        QWriteLocker lock(&stockTableLock);
        Stock &stock = stockMap.at(code);
        stock.fightExecute1 = true;
        // Not at its limit, so the scanner's 峰回路转 rule can buy it.
        stock.atLimitUp = stock.openedAtLimit = stock.touchedLimit = false;
    }
    setQuote(unquotedCode, 0, 0, 0);
    h->window().setCurrentTradeStock(StockCode::exchangeOf(fixedCode), fixedCode);
    QObject::connect(h->window().positionDriver(), &ThreadDriver::selltrade, [this](int orderid) {
        QMutexLocker positions(&positionRecordsMutex);
        const auto it = std::find_if(positionRecords.begin(), positionRecords.end(),
                                     [orderid](const PositionRecord &r) { return r.orderid == orderid; });
        if (it == positionRecords.end())
            return;
        QMutexLocker lock(&judgedMutex);
        judged[orderid] = qMakePair(it->stockid, it->code);
    });
    // A temporary file needs no flush to the disk after every write, and
    // a locked database fails at once rather than after five seconds.
    QSqlQuery(StockSqlMng::database()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    QSqlQuery(StockSqlMng::database()).exec(QStringLiteral("PRAGMA busy_timeout = 20"));
    page->execTimer->setInterval(hourMs);
    for (QTimer *t : page->findChildren<QTimer *>(QStringLiteral("orderAgeTimer")))
        t->setInterval(hourMs);
    journalSeen = 0;
    sentSinceArming = 0;
    countedBefore.clear();
    cancelsWaiting.clear();
}

bool Sequence::start()
{
    // The lunch break: the market clock drives neither the scanner nor the
    // driver behind the sequence's back; its events are the only ones.
    Clock::pin(wall);
    Clock::pinMonotonic(mono);
    {
        QMutexLocker lock(&positionRecordsMutex);
        positionRecords.clear();
    }
    h = std::make_unique<LoginHarness>();
    tradeSettings->setValue(QStringLiteral("Setup/realtrade"), QStringLiteral("1"));
    tradeSettings->setValue(QStringLiteral("Trade/totalbuy"), 3);
    tradeSettings->setValue(QStringLiteral("Custom/fixedAmount"), QStringLiteral("10000"));
    // A database carried over from earlier runs: held positions (sold
    // below 10.50, or under a mode without a rule until the user settles
    // them), each with a closed trade of an earlier run under the same id.
    // Every other one was bought on the trading day before (Friday 10:00),
    // the others earlier today (10:00), which no rule may sell before the
    // next trading day.
    QStringList setup = {QStringLiteral("create table write_fails (n int)")};
    for (int n = 0; n < 6; ++n) {
        const qint32 id = 2024060300 + n;
        const bool sells = rng.bounded(2);
        origin[id] = Origin::Carried;
        setup << QStringLiteral("insert into position (orderid, stockid, buyprice, stopprice, num, tactics, buytime, "
                                "content, state, sellmode) values (%1, 1, 9.6, %2, 1000, '龙头', %4, '早前', 1, %3)")
                     .arg(id)
                     .arg(sells ? QStringLiteral("10.5") : QStringLiteral("0"))
                     .arg(sells ? 3 : 2)
                     .arg(n % 2 ? 1717380000 : 1717120800)
              << QStringLiteral("insert into histrades (orderid, stockid, code, name, buyprice, sellprice, num, "
                                "selltime) values (%1, 1, '600000', '浦发银行', 9.5, 9.8, 500, 1717300000)")
                     .arg(id);
    }
    for (const char *table : {"position", "histrades"}) {
        for (const char *what : {"INSERT", "UPDATE", "DELETE"}) {
            setup << QStringLiteral("create trigger fail_%1_%2 before %2 on %1 when exists (select 1 from write_fails) "
                                    "begin select raise(abort, 'disk I/O error'); end")
                         .arg(QLatin1String(table), QLatin1String(what));
        }
    }
    for (const QString &sql : qAsConst(setup)) {
        if (!StockDbFixture::exec(h->dbPath, sql))
            return fail(QStringLiteral("fixture: ") + sql);
    }
    // The day's realtime list, which the rules wait for in the session; it
    // names none of the sequence's stocks, whose quotes are the sequence's.
    h->api.setRoute(QStringLiteral("api/getfile=newreallist"), 200, MarketDays::listRecord({}, 999));
    peer = std::make_unique<FakeLinkPeer>();
    if (!peer->listen() || !h->build() || !h->login())
        return fail(QStringLiteral("the session did not start"));
    setUpSession();
    return true;
}

Event Sequence::pick(int index)
{
    // A restart costs a whole program start (about a second): a few per
    // sequence, the other events uniformly.
    if (restartAt.contains(index))
        return Restart;
    // Half the times a booked line is next to leave on a live link, the
    // peer's close comes first; drawn from a generator of its own, so the
    // draws of the other events stay as they were.
    if (bookedLineNext() && variants.bounded(2) == 0)
        return LinkGoneUnseen;
    // Buys and ticks twice as often: a waiting buy meets the others more.
    const int pick = int(rng.bounded(int(Restart) + 2));
    return pick == int(Restart) ? ScannerBuy : pick == int(Restart) + 1 ? Tick : Event(pick);
}

bool Sequence::bookedLineNext() const
{
    const QList<OrderBook::Line> &queued = page->orderBook->lines();
    return h->window().lanLink()->isConnected() && page->execTimer->isActive() && !queued.isEmpty()
           && queued.first().booking != OrderBook::Booking::None;
}

// The order dialog of a row the sequence picks; none while the table is empty.
TradeDialog *Sequence::dialogOfRandomRow()
{
    const int rows = page->positionModel->rowCount();
    if (rows == 0)
        return nullptr;
    const int row = int(rng.bounded(rows));
    chosen = page->positionModel->positions().at(size_t(row)).orderid;
    emit page->positionView->doubleClicked(page->positionModel->index(row, 1));
    const QList<TradeDialog *> dialogs = page->findChildren<TradeDialog *>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

void Sequence::settle(int state)
{
    TradeDialog *dialog = dialogOfRandomRow();
    if (!dialog)
        return;
    if (dialog->codeEdit->text().trimmed().isEmpty())
        dialog->codeEdit->setText(scannerCode);
    if (dialog->numEdit->text().toInt() <= 0)
        dialog->numEdit->setText(QStringLiteral("1000"));
    dialog->stateCombo->setCurrentIndex(state);
    if (state == 1) {
        dialog->sellModeCombo->setCurrentIndex(3);
        dialog->stopPriceEdit->setText(rng.bounded(4) ? QStringLiteral("10.50") : QStringLiteral("9.00"));
        // Inside a write, half the time another stock, quoted or not.
        if (writeLock && rng.bounded(2)) {
            QStringList others = scannerCodes;
            others << fixedCode << unquotedCode;
            others.removeAll(dialog->codeEdit->text().trimmed());
            dialog->codeEdit->setText(others.at(int(rng.bounded(others.size()))));
        }
    }
    confirmed = true;
    if (LockAroundWrite *lock = writeLock)
        beforeTheWrite(dialog, page, [lock] { lock->writeStarts(); });
    dialog->onConfirmButtonClicked();
    delete dialog;
}

void Sequence::deleteRow()
{
    TradeDialog *dialog = dialogOfRandomRow();
    if (!dialog)
        return;
    h->prompts.queueConfirm(true);
    if (LockAroundWrite *lock = writeLock)
        beforeTheWrite(dialog, page, [lock] { lock->writeStarts(); });
    dialog->onDeleteButtonClicked();
    delete dialog;
}

// The user settles (已提交, 持仓中, 已卖出) or deletes a position while
// another program holds the database, and the driver's pass runs as the
// write begins; then the lock goes and the write is stored, or, one time in
// four, the lock outlasts the write's wait and the write is refused. The
// sales the pass raised are handled after that.
bool Sequence::passInWrite()
{
    MainWindow &w = h->window();
    raisedInWrite.clear();
    chosen = 0;
    const int kind = int(rng.bounded(4));
    deleteInWrite = kind == 3;
    refusedInWrite = rng.bounded(4) == 0;
    QSet<qint32> raised;
    const QMetaObject::Connection counting = QObject::connect(
        w.positionDriver(), &ThreadDriver::selltrade, [&raised](int orderid) { raised.insert(orderid); });
    bool ran = true;
    {
        ThreadDriver *driver = w.positionDriver();
        LockAroundWrite lock(h->dbPath, StockSqlMng::database(), [driver, &ran] {
            ran = QMetaObject::invokeMethod(driver, "commanddrv", Qt::BlockingQueuedConnection, Q_ARG(int, 2));
        }, refusedInWrite ? LockAroundWrite::WriteRefused : LockAroundWrite::WriteThrough);
        if (!lock.locked()) {
            QObject::disconnect(counting);
            return fail(QStringLiteral("the second connection could not lock the database"));
        }
        writeLock = &lock;
        if (deleteInWrite)
            deleteRow();
        else
            settle(kind);
        writeLock = nullptr;
        lock.finish();
    }
    QObject::disconnect(counting);
    if (!ran)
        return fail(QStringLiteral("the driver did not run"));
    raisedInWrite = raised;
    rowsAfterWrite = storedPositions();
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    return true;
}

// The driver's pass, its sales handled here; one time in four a quote goes
// (price 0, no limits) between the pass and the handling, and comes back
// after it.
bool Sequence::driverSell()
{
    MainWindow &w = h->window();
    priceGone.clear();
    raisedInSell.clear();
    QSet<qint32> raised;
    const QMetaObject::Connection counting = QObject::connect(
        w.positionDriver(), &ThreadDriver::selltrade, [&raised](int orderid) { raised.insert(orderid); });
    // The minute's bars first, as the clock's second 2 sends them.
    const bool ran =
        QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection, Q_ARG(int, 1))
        && QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection, Q_ARG(int, 2));
    QObject::disconnect(counting);
    if (!ran)
        return fail(QStringLiteral("the driver did not run"));
    raisedInSell = raised;
    float price = 0, up = 0, down = 0;
    if (rng.bounded(4) == 0) {
        QStringList codes = scannerCodes;
        codes << fixedCode;
        priceGone = codes.at(int(rng.bounded(codes.size())));
        QWriteLocker lock(&stockTableLock);
        Stock &s = stockMap.at(priceGone);
        price = s.currentPrice;
        up = s.limitUpPrice;
        down = s.limitDownPrice;
        s.currentPrice = s.limitUpPrice = s.limitDownPrice = 0;
    }
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    if (!priceGone.isEmpty())
        setQuote(priceGone, price, up, down);
    return true;
}

QPair<qint32, QString> Sequence::judgedOf(qint32 orderid)
{
    QMutexLocker lock(&judgedMutex);
    const auto it = judged.find(orderid);
    return it == judged.end() ? QPair<qint32, QString>(0, QString()) : it->second;
}

// The dialog gives the position another stock (the other scanner stock or
// the 分仓 one) or another quantity, and 确认.
void Sequence::editCodeOrNum()
{
    TradeDialog *dialog = dialogOfRandomRow();
    if (!dialog)
        return;
    const QString code = dialog->codeEdit->text().trimmed();
    const int num = dialog->numEdit->text().toInt();
    if (rng.bounded(2) || num <= 0) {
        QStringList others = scannerCodes;
        others << fixedCode;
        others.removeAll(code);
        dialog->codeEdit->setText(others.at(int(rng.bounded(others.size()))));
        if (num <= 0)
            dialog->numEdit->setText(QStringLiteral("1000"));
    } else {
        if (code.isEmpty())
            dialog->codeEdit->setText(scannerCode);
        dialog->numEdit->setText(QString::number(num + 100 * (1 + int(rng.bounded(3)))));
    }
    confirmed = true;
    dialog->onConfirmButtonClicked();
    delete dialog;
}

// One pass of the scanner on its thread, its signals handled here at once;
// *raised tells whether it raised a buy.
bool Sequence::scannerPass(bool *raised)
{
    MainWindow &w = h->window();
    std::atomic<int> buys{0};
    // Counted on the scanner's thread as it raises them.
    const QMetaObject::Connection counting = QObject::connect(
        w.scanner(), &ThreadRead::showtrades, [&buys](const QString &, int, const QString &) { ++buys; });
    const bool ran = QMetaObject::invokeMethod(w.scanner(), "command", Qt::BlockingQueuedConnection, Q_ARG(int, 1));
    QObject::disconnect(counting);
    if (!ran)
        return fail(QStringLiteral("the scanner did not run"));
    *raised = buys > 0;
    return true;
}

// Another connection takes the database's exclusive lock, or gives it up.
bool Sequence::lockDatabase(bool on)
{
    const QString name = QStringLiteral("book_sequence_locker");
    if (on) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(h->dbPath);
        locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
        if (!locked)
            return fail(QStringLiteral("the second connection could not lock the database"));
        return true;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    locked = false;
    return true;
}

void Sequence::fireTimers()
{
    // What the page's timers do when their time comes.
    execFired = page->execTimer->isActive();
    if (execFired)
        QMetaObject::invokeMethod(page, "exectrades");
    for (QTimer *t : page->findChildren<QTimer *>(QStringLiteral("orderAgeTimer"))) {
        if (t->isActive())
            QMetaObject::invokeMethod(t, "timeout");
    }
}

bool Sequence::perform(Event e)
{
    MainWindow &w = h->window();
    auto *grid = page->tradeBox->findChild<QGridLayout *>();
    const auto button = [grid](int row, int column) {
        return qobject_cast<QAbstractButton *>(grid->itemAtPosition(row, column)->widget());
    };
    execFired = false;
    switch (e) {
    case ScannerBuy: {
        // One stock or both in one pass.
        const int which = int(rng.bounded(scannerCodes.size() + 1));
        for (int i = 0; i < scannerCodes.size(); ++i) {
            if (which == i || which == scannerCodes.size())
                armStrongWaveBuy(scannerCodes.at(i));
        }
        bool raised = false;
        if (!scannerPass(&raised))
            return false;
        if (!raised)
            return fail(QStringLiteral("the scanner raised no signal"));
        QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
        break;
    }
    case DriverSell: return driverSell();
    case ManualAdd: page->addButton->click(); break;
    case Delete: deleteRow(); break;
    case SettleHeld: settle(1); break;
    case SettleSold: settle(2); break;
    case FixedBuy: button(2, 7)->click(); break;
    case BoxButton: {
        static const int cells[][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 7},
                                       {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}};
        const auto &cell = cells[rng.bounded(int(sizeof cells / sizeof cells[0]))];
        button(cell[0], cell[1])->click();
        break;
    }
    case RealTradeSwitch: page->realTradeBox->setChecked(!page->realTradeBox->isChecked()); break;
    case ForwardSwitch: page->forwardBox->setChecked(!page->forwardBox->isChecked()); break;
    case LinkUp:
        if (w.lanLink()->isConnected() && lanLinkEnabled)
            break;
        w.setLanLinkPort(peer->port());
        linkServerIp = QStringLiteral("127.0.0.1");
        w.linktosrv(true);
        if (!waitFor([&] { return w.lanLink()->isConnected() && lanLinkEnabled && peer->hasClient(); }, 5000))
            return fail(QStringLiteral("the link did not come up"));
        break;
    case LinkRefusing:
    case LinkDown:
        if (w.lanLink()->isConnected()) {
            peer->dropClient();
            if (!waitFor([&] { return !w.lanLink()->isConnected() && !lanLinkEnabled; }, 5000))
                return fail(QStringLiteral("the link did not go down"));
        }
        if (e == LinkRefusing) {
            const int warned = h->prompts.calls().size();
            w.setLanLinkPort(refusing.port());
            linkServerIp = QStringLiteral("127.0.0.1");
            w.linktosrv(true);
            if (!waitFor([&] { return h->prompts.calls().size() > warned && !lanLinkEnabled; }, 5000))
                return fail(QStringLiteral("the refused link was not reported"));
        }
        break;
    case LinkGoneUnseen: {
        QTcpSocket *socket = w.lanLink()->findChild<QTcpSocket *>();
        peer->dropClient();
        if (!peerCloseArrived(socket->socketDescriptor(), 3000))
            return fail(QStringLiteral("the peer's close never reached the system"));
        // The queue's turn, before the window has handled the close.
        mono += 200;
        Clock::pinMonotonic(mono);
        fireTimers();
        if (!waitFor([&] { return !w.lanLink()->isConnected() && !lanLinkEnabled; }, 5000))
            return fail(QStringLiteral("the link did not go down"));
        break;
    }
    case Tick:
        mono += 100 + rng.bounded(2900);
        Clock::pinMonotonic(mono);
        // The market clock's second, then the page's timers.
        QMetaObject::invokeMethod(&w, "checkmarket");
        fireTimers();
        break;
    case TimePasses:
        mono += OrderBook::maxOrderWaitSecs * 1000 + 1 + rng.bounded(5000);
        Clock::pinMonotonic(mono);
        fireTimers();
        break;
    case WriteFails: break;
    case DatabaseLocked: break;
    case EditCodeOrNum: editCodeOrNum(); break;
    case Midnight: {
        // The market clock sees the last second of the day and the first
        // of the next; lines may be waiting.
        wall = QDateTime(wall.date(), QTime(23, 59, 59));
        Clock::pin(wall);
        QMetaObject::invokeMethod(&w, "checkmarket");
        wall = QDateTime(wall.date().addDays(1), QTime(0, 0, int(rng.bounded(50))));
        Clock::pin(wall);
        QMetaObject::invokeMethod(&w, "checkmarket");
        // What the new day sent the driver is done before the check.
        if (!QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection, Q_ARG(int, 0)))
            return fail(QStringLiteral("the driver did not run"));
        waitingAtMidnight.clear();
        for (const OrderBook::Line &line : page->orderBook->lines()) {
            if (line.booking != OrderBook::Booking::None)
                waitingAtMidnight.insert(line.orderid);
        }
        break;
    }
    case PassInWrite: return passInWrite();
    case Restart: return closeAndRestart();
    case EventCount: break;
    }
    return true;
}

// Closes the window, with a buy of the scanner and a sale of the driver
// perhaps posted while it closes, and starts the program again on the same
// folder, perhaps while another connection locks the database for the
// login's load. Nothing is booked after the close; every line queued at
// close has its line in the journal; the journal reaches tradelog.txt.
bool Sequence::closeAndRestart()
{
    MainWindow &w = h->window();
    const QStringList queuedAtClose = page->orderBook->commands();
    for (const QString &command : queuedAtClose)
        reached[CancelAtClose] = reached[CancelAtClose] || command.endsWith(cancelPayload);
    const bool buy = rng.bounded(4);
    const QString buyCode = buy ? scannerCodes.at(int(rng.bounded(scannerCodes.size()))) : QString();
    const bool sale = rng.bounded(4);
    const bool lockLoad = rng.bounded(3) == 0;
    // Every other close the signals come at its very end, after the queue
    // was dropped and the journal written (the workers' code run here, as
    // their threads are gone); else they are posted before it and arrive
    // while it runs.
    const bool late = events.size() % 2 == 0;
    std::atomic<int> buys{0}, sales{0};
    const QMetaObject::Connection countBuys = QObject::connect(
        w.scanner(), &ThreadRead::showtrades, [&buys](const QString &, int, const QString &) { ++buys; });
    const QMetaObject::Connection countSales =
        QObject::connect(w.positionDriver(), &ThreadDriver::selltrade, [&sales](int) { ++sales; });
    const auto disconnectCounts = [&] {
        QObject::disconnect(countBuys);
        QObject::disconnect(countSales);
    };
    if (buy)
        armStrongWaveBuy(buyCode);
    if (!late) {
        if ((buy && !QMetaObject::invokeMethod(w.scanner(), "command", Qt::BlockingQueuedConnection, Q_ARG(int, 1)))
            || (sale && !QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection,
                                                   Q_ARG(int, 2)))) {
            disconnectCounts();
            return fail(QStringLiteral("the scanner or the driver did not run"));
        }
    }
    // The files as the close left them, before a late signal.
    Snapshot closed;
    const QMetaObject::Connection atEnd = QObject::connect(&w, &MainWindow::shutDownFinished, &w, [&] {
        closed = take();
        if (!late)
            return;
        if (buy)
            w.scanner()->command(1);
        if (sale)
            w.positionDriver()->commanddrv(2);
    });

    w.close();
    QObject::disconnect(atEnd);
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    disconnectCounts();
    reached[BuyWhileClosing] = reached[BuyWhileClosing] || buys > 0;
    reached[SaleWhileClosing] = reached[SaleWhileClosing] || sales > 0;
    const Snapshot after = take();
    if (after.posRows != closed.posRows || after.tradeRows != closed.tradeRows)
        return fail(QStringLiteral("I8: a signal posted while the window closed was booked"));
    if (!after.queued.isEmpty())
        return fail(QStringLiteral("I8: lines stayed queued after the close: %1").arg(after.queued.join(QLatin1Char(' '))));
    const QStringList journal = w.tradeJournalLines();
    const QStringList closing = journal.mid(journalSeen);
    for (const QString &command : queuedAtClose) {
        const QString text = oneLogLine(command);
        if (std::none_of(closing.begin(), closing.end(), [&text](const QString &l) { return l.contains(text); }))
            return fail(QStringLiteral("I8: %1 was queued at close and left no line in the journal").arg(command));
    }
    QStringList inFile;
    QFile file(dataFilePath(QStringLiteral("tradelog.txt")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        inFile = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!inFile.isEmpty() && inFile.last().isEmpty())
        inFile.removeLast();
    if (inFile.size() < journal.size() || inFile.mid(inFile.size() - journal.size()) != journal)
        return fail(QStringLiteral("I8: the journal did not reach tradelog.txt whole"));
    closingJournal = newJournalLines();

    if (!h->restart())
        return fail(QStringLiteral("the restart did not come up"));
    if (lockLoad) {
        QSqlQuery(StockSqlMng::database()).exec(QStringLiteral("PRAGMA busy_timeout = 20"));
        if (!lockDatabase(true))
            return false;
    }
    const bool in = h->login();
    // The box that tells a failed load comes after the login's own work,
    // while the lock still holds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (lockLoad)
        lockDatabase(false);
    if (!in)
        return fail(QStringLiteral("the login after the restart did not come up"));
    setUpSession();
    return true;
}

Snapshot Sequence::take() const
{
    Snapshot s;
    {
        QMutexLocker lock(&positionRecordsMutex);
        s.positions = positionRecords;
    }
    s.closed = page->orderBook->closedTrades();
    s.queued = page->orderBook->commands();
    for (const OrderBook::Line &line : page->orderBook->lines()) {
        if (line.booking == OrderBook::Booking::None)
            continue;
        s.lines.push_back({line.orderid, line.booking == OrderBook::Booking::Sale,
                           line.command.section(signalSeparator, 2)});
    }
    s.posRows = storedPositions();
    QSqlQuery q(StockSqlMng::database());
    q.exec(QStringLiteral("select rowid, orderid, num from histrades"));
    while (q.next())
        s.tradeRows[q.value(0).toLongLong()] = {q.value(1).toInt(), q.value(2).toInt()};
    s.bought = page->orderBook->boughtCount();
    s.realTrade = page->realTradeBox->isChecked();
    s.forward = page->forwardBox->isChecked();
    s.linkUp = h->window().lanLink()->isConnected();
    QReadLocker lock(&stockTableLock);
    for (const Stock *stock : stockList)
        s.stocks[stock->code] = *stock;
    return s;
}

QStringList Sequence::newJournalLines()
{
    const QStringList &all = h->window().tradeJournalLines();
    const QStringList lines = closingJournal + all.mid(journalSeen);
    closingJournal.clear();
    journalSeen = all.size();
    return lines;
}

// The lines the peer received since the last event: when the link is up,
// a marker sent behind them shows that everything sent has arrived.
bool Sequence::newPeerLines(QStringList *lines)
{
    MainWindow &w = h->window();
    if (w.lanLink()->isConnected()) {
        const QByteArray mark = QStringLiteral("#%1#").arg(++marker).toUtf8();
        w.lanLink()->sendText(QString::fromUtf8(mark));
        if (!waitFor([&] { return peer->received().indexOf(mark, peerSeen) >= 0; }, 5000))
            return fail(QStringLiteral("the peer never received the marker"));
    }
    const QString text = QString::fromUtf8(peer->received().mid(peerSeen));
    peerSeen = peer->received().size();
    static const QRegularExpression start(QStringLiteral("(?=ORDER\\||SOUND\\||VOICE\\||#\\d+#)"));
    for (const QString &part : text.split(start, Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1String("ORDER|")))
            *lines << part;
    }
    return true;
}

bool Sequence::run(QString *failure)
{
    const bool ok = [this] {
        if (!start())
            return false;
        for (int i = 0; i < length; ++i) {
            const Event e = pick(i);
            events << e;
            const bool failing = failNext;
            failNext = e == WriteFails;
            // A restart's lock is its own (the login's load), and so is the
            // lock a pass in a write waits behind.
            const bool locking = lockNext && e != Restart && e != PassInWrite;
            lockNext = e == DatabaseLocked;
            confirmed = false;
            const Snapshot pre = take();
            if (failing)
                armWriteFailure(true);
            if (locking && !lockDatabase(true))
                return false;
            eventLocked = locking;
            const bool done = perform(e);
            if (locking)
                lockDatabase(false);
            if (failing)
                armWriteFailure(false);
            if (!done)
                return false;
            QStringList peerLines;
            if (!newPeerLines(&peerLines))
                return false;
            const Snapshot post = take();
            if (!check(e, pre, post, newJournalLines(), peerLines))
                return false;
        }
        return true;
    }();
    if (!ok)
        *failure = failureText;
    h.reset();
    peer.reset();
    return ok;
}

bool Sequence::check(Event e, const Snapshot &pre, const Snapshot &post, const QStringList &journal,
                     const QStringList &peerLines)
{
    const auto logged = [&journal](const QString &text) {
        return std::any_of(journal.begin(), journal.end(), [&text](const QString &l) { return l.contains(text); });
    };
    const bool restarted = e == Restart;
    if (restarted)
        sentSinceArming = 0;
    if (restarted || (e == RealTradeSwitch && post.realTrade))
        countedBefore.clear();
    if (e == Midnight) {
        // The count of the new day starts at 0; what waits was the day
        // before's.
        sentSinceArming = 0;
        countedBefore.clear();
        for (const BookedLine &line : post.lines) {
            if (!line.sale)
                countedBefore.insert(line.orderid);
        }
    }
    // The dialog's 删除 or 确认 of the event, if any.
    const bool userDeleted = e == Delete || (e == PassInWrite && deleteInWrite);
    const bool userSaved = e == SettleHeld || e == SettleSold || e == EditCodeOrNum || (e == PassInWrite && !deleteInWrite);

    // I9: a sale is booked only for a position the file held when the
    // shell booked it, after the user's write of the event; one the file
    // says the user settled or deleted meanwhile is not sold, and one line
    // says so.
    const std::map<qint32, StoredPosition> &bookedOver = e == PassInWrite ? rowsAfterWrite : pre.posRows;
    for (const auto &[key, trade] : post.tradeRows) {
        if (pre.tradeRows.count(key))
            continue;
        const auto row = bookedOver.find(trade.orderid);
        if (row == bookedOver.end() || row->second.state != 1)
            return fail(QStringLiteral("I9: a sale of %1 was booked, but the file said %2")
                            .arg(trade.orderid)
                            .arg(row == bookedOver.end() ? QStringLiteral("deleted")
                                                         : QStringLiteral("state %1").arg(row->second.state)));
    }
    if (e == PassInWrite) {
        for (const qint32 id : qAsConst(raisedInWrite)) {
            const auto row = rowsAfterWrite.find(id);
            const bool held = row != rowsAfterWrite.end() && row->second.state == 1;
            if (held && row->second.stockid == judgedOf(id).first)
                continue;
            if (held) {
                // I10: kept held as another stock; the sale of the old one
                // is overruled as a settlement is.
                if (post.line(id, true) || !post.position(id))
                    return fail(QStringLiteral("I10: the driver's sale of %1, given another stock meanwhile, was booked")
                                    .arg(id));
                const PositionRecord *now = post.position(id);
                if (now->state != 1 || now->saleRaised || now->stockid != row->second.stockid)
                    return fail(QStringLiteral("I10: %1, given another stock while the driver sold the old one, is "
                                               "not held as stored (state %2, marked %3)")
                                    .arg(id)
                                    .arg(now->state)
                                    .arg(now->saleRaised));
                const QString said = QStringLiteral("不执行卖出信号：持仓%1已手工改为%2，未下单").arg(id).arg(now->code);
                if (journal.count(said) != 1)
                    return fail(QStringLiteral("I10: the driver's sale of %1, given another stock meanwhile, was not "
                                               "told once")
                                    .arg(id));
                reached[HeldAsAnotherStock] = true;
                continue;
            }
            // Its closed trade would have failed the check above.
            if (post.line(id, true))
                return fail(QStringLiteral("I9: the driver's sale of %1, settled by hand meanwhile, was booked").arg(id));
            const QString said = QStringLiteral("不执行卖出信号：持仓%1已手工").arg(id);
            if (std::count_if(journal.begin(), journal.end(), [&said](const QString &l) { return l.startsWith(said); }) != 1)
                return fail(QStringLiteral("I9: the driver's sale of %1, settled by hand meanwhile, was not told once").arg(id));
            reached[SettledWhileSold] = true;
        }
        // A refused change changes nothing, and the pass changes only what
        // it sells: every position still there is, in every field, what it
        // was before the event (a sale that could not be stored is held
        // again as it was), but the one the user's stored change wrote.
        const bool refused = logged(QStringLiteral("持仓%1保存失败").arg(chosen))
                             || logged(QStringLiteral("删除持仓%1失败").arg(chosen));
        for (const PositionRecord &r : post.positions) {
            const PositionRecord *before = pre.position(r.orderid);
            if (!before || (r.orderid == chosen && !refused))
                continue;
            const QString apart = recordDifference(*before, r);
            if (!apart.isEmpty())
                return fail(QStringLiteral("I5: position %1 changed (%2), and no stored change of the user's wrote it")
                                .arg(r.orderid)
                                .arg(apart));
        }
        if (refused && !raisedInWrite.isEmpty())
            reached[RefusedWithSale] = true;
    }
    // I10: a sale is of the stock the driver judged for its order id, at a
    // price above 0: the closed trade a sale wrote, and the line it queued.
    const auto pricedAbove0 = [](const QString &payload) {
        return payload.section(QLatin1Char('|'), 3, 3).toDouble() > 0;
    };
    for (const PositionRecord &r : post.closed) {
        if (pre.tradeRows.count(r.rowKey) || !post.tradeRows.count(r.rowKey))
            continue;
        const QPair<qint32, QString> stock = judgedOf(r.orderid);
        if (r.stockid != stock.first || r.code != stock.second)
            return fail(QStringLiteral("I10: a sale of %1 was booked for %2, but the driver judged %3")
                            .arg(r.orderid)
                            .arg(r.code, stock.second));
        if (!(r.sellprice > 0))
            return fail(QStringLiteral("I10: a sale of %1 was booked at a price of %2").arg(r.orderid).arg(r.sellprice));
    }
    for (const BookedLine &line : post.lines) {
        if (!line.sale || pre.line(line.orderid, true))
            continue;
        const QString judgedCode = judgedOf(line.orderid).second;
        if (line.payload.section(QLatin1Char('|'), 0, 0) != judgedCode || !pricedAbove0(line.payload))
            return fail(QStringLiteral("I10: the sale of %1 was queued as %2, but the driver judged %3")
                            .arg(line.orderid)
                            .arg(line.payload, judgedCode));
    }
    if (e == DriverSell && !priceGone.isEmpty()) {
        for (const qint32 id : qAsConst(raisedInSell)) {
            if (judgedOf(id).second != priceGone)
                continue;
            const PositionRecord *now = post.position(id);
            const auto row = post.posRows.find(id);
            if (!now || now->state != 1 || now->saleRaised || row == post.posRows.end() || row->second.state != 1)
                return fail(QStringLiteral("I10: the sale of %1, whose price was gone when booked, did not leave it "
                                           "held")
                                .arg(id));
            if (!logged(QStringLiteral("（持仓%1）当前价格无效，未下单").arg(id)))
                return fail(QStringLiteral("I10: the sale of %1, whose price was gone, was not told").arg(id));
            reached[SaleWithoutPrice] = true;
        }
    }

    // A load that failed leaves the book empty until a booking or the
    // market clock's next tick without the lock reads it again; it is told
    // by one box.
    const bool unreadBefore = bookUnread;
    // A new session's load decides anew.
    if (restarted)
        bookUnread = false;
    bool loadFailed = false;
    for (const QString &line : journal) {
        if (line.startsWith(QStringLiteral("持仓和成交记录读取失败"))) {
            bookUnread = true;
            loadFailed = true;
            reached[LoadUnderLock] = true;
        }
        if (line == QStringLiteral("持仓和成交记录已重新读取"))
            bookUnread = false;
    }
    int boxes = 0;
    for (const ScriptedPrompts::Call &call : h->prompts.calls(ScriptedPrompts::MessageCall))
        boxes += call.text.startsWith(QStringLiteral("持仓和成交记录读取失败")) ? 1 : 0;
    if (boxes - boxesSeen != (loadFailed ? 1 : 0))
        return fail(QStringLiteral("I5: the book's load %1 and %2 boxes told so")
                        .arg(loadFailed ? QStringLiteral("failed") : QStringLiteral("did not fail"))
                        .arg(boxes - boxesSeen));
    boxesSeen = boxes;
    if (unreadBefore && (e == Tick || e == Midnight) && !eventLocked) {
        if (bookUnread)
            return fail(QStringLiteral("I5: the book, unread with no lock held, was not read at the market clock's tick"));
        reached[ReadAtTick] = true;
    }
    // A refused change changes nothing: after an event under the lock
    // memory is what it was before it, in every field (the one sell rule
    // met here, 下破卖出, keeps no trail), but the bars the driver built and
    // what a new market day took away (I11).
    if (eventLocked) {
        QStringList changed;
        const bool dayWork = e == DriverSell || e == Midnight;
        const auto compare = [&changed, dayWork](const char *what, const std::vector<PositionRecord> &before,
                                                 const std::vector<PositionRecord> &after) {
            if (before.size() != after.size()) {
                changed << QStringLiteral("the number of %1").arg(QLatin1String(what));
                return;
            }
            for (size_t i = 0; i < before.size(); ++i) {
                PositionRecord now = after[i];
                if (dayWork) {
                    now.bars = before[i].bars;
                    now.rulePriceA = before[i].rulePriceA;
                    now.rulePriceB = before[i].rulePriceB;
                }
                const QString apart = recordDifference(before[i], now);
                if (!apart.isEmpty())
                    changed << QStringLiteral("%1 %2 (%3)").arg(QLatin1String(what)).arg(before[i].orderid).arg(apart);
            }
        };
        compare("positions", pre.positions, post.positions);
        compare("closed trades", pre.closed, post.closed);
        if (!changed.isEmpty())
            return fail(QStringLiteral("I5: under the lock, memory changed: ") + changed.join(QStringLiteral("; ")));
    }
    if (eventLocked && confirmed)
        reached[SaveUnderLock] = true;
    if (eventLocked && logged(QStringLiteral("无法读取已用的订单号")))
        reached[NewIdUnderLock] = true;
    if (e == RealTradeSwitch && post.realTrade)
        sentSinceArming = 0;

    // Which booked lines left, and which were dropped: the peer's lines of
    // the scanner's buys and of the driver's sales are matched to them.
    QStringList sent;
    for (const QString &line : peerLines) {
        if (!line.startsWith(QLatin1String("ORDER|2|")))
            continue;
        const QString payload = line.mid(8);
        const QString side = payload.section(QLatin1Char('|'), 2, 2);
        if (side == QLatin1String("1") && !pricedAbove0(payload))
            return fail(QStringLiteral("I10: the peer received the sell line %1 at a price of 0").arg(payload));
        if (side == QLatin1String("1")
            || (side == QLatin1String("0") && scannerCodes.contains(payload.section(QLatin1Char('|'), 0, 0))))
            sent << payload;
    }
    std::vector<BookedLine> gone;
    for (const BookedLine &line : pre.lines) {
        if (!post.line(line.orderid, line.sale))
            gone.push_back(line);
    }
    // Two lines of one stock, price and quantity look alike at the peer
    // (an older one dropped for its age while the newer left): a peer line
    // is first the line whose booking is still in place.
    const auto booked = [&](const BookedLine &line) {
        if (line.sale) {
            const auto row = saleRowOf.find(line.orderid);
            return row != saleRowOf.end() && post.tradeRows.count(row->second) && !post.position(line.orderid);
        }
        const PositionRecord *p = post.position(line.orderid);
        return p && asBooked(*p, line);
    };
    std::vector<bool> leftAt(gone.size(), false);
    for (const bool stillBooked : {true, false}) {
        for (size_t i = 0; i < gone.size(); ++i) {
            if (leftAt[i] || (stillBooked && !booked(gone[i])))
                continue;
            const int at = sent.indexOf(gone[i].payload);
            if (at >= 0) {
                sent.removeAt(at);
                leftAt[i] = true;
            }
        }
    }
    std::vector<BookedLine> left, dropped;
    for (size_t i = 0; i < gone.size(); ++i)
        (leftAt[i] ? left : dropped).push_back(gone[i]);
    if (e == LinkGoneUnseen && !dropped.empty() && logged(QStringLiteral("局域网联动未连接，未发送")))
        reached[LineIntoUnseenClose] = true;

    // I3: what left had its booking, what was dropped has none.
    if (!sent.isEmpty())
        return fail(QStringLiteral("I3: the peer received %1 with no booked line behind it").arg(sent.join(QLatin1Char(' '))));
    for (const BookedLine &line : left) {
        const QString id = QString::number(line.orderid);
        if (line.sale) {
            if (!pre.tradeRows.count(saleRowOf[line.orderid]) || !post.tradeRows.count(saleRowOf[line.orderid]))
                return fail(QStringLiteral("I3: sale %1 left without its closed trade").arg(id));
            if (line.payload.section(QLatin1Char('|'), 0, 0) != judgedOf(line.orderid).second)
                return fail(QStringLiteral("I10: sale %1 left as %2, but the driver judged %3")
                                .arg(id, line.payload, judgedOf(line.orderid).second));
            continue;
        }
        if (!countedBefore.contains(line.orderid))
            ++sentSinceArming;
        const PositionRecord *before = pre.position(line.orderid);
        if (!before || !asBooked(*before, line) || origin[line.orderid] != Origin::Scanner
            || touched.contains(line.orderid))
            return fail(QStringLiteral("I3: buy %1 left though its position was gone or changed by hand").arg(id));
        if (!post.position(line.orderid))
            return fail(QStringLiteral("I3: buy %1 left and its position was taken back").arg(id));
    }
    for (const BookedLine &line : dropped) {
        const QString id = QString::number(line.orderid);
        if (line.sale) {
            const qint64 row = saleRowOf[line.orderid];
            const PositionRecord *back = post.position(line.orderid);
            // Held again: in memory, or only in the file while the book is
            // unread (a restart whose load failed).
            const auto rowBack = post.posRows.find(line.orderid);
            const bool heldAgain = back ? back->state == 1
                                        : bookUnread && rowBack != post.posRows.end() && rowBack->second.state == 1;
            const bool undone = !post.tradeRows.count(row) && heldAgain;
            const bool byHand = post.tradeRows.count(row) && !heldAgain && logged(QStringLiteral("手动卖出"));
            if (!undone && !byHand)
                return fail(QStringLiteral("I3: sale %1 was dropped but the book still shows it sold, unexplained").arg(id));
            bool older = false;
            for (const auto &[key, trade] : pre.tradeRows)
                older = older || (key != row && trade.orderid == line.orderid);
            if (undone && older)
                reached[UndoBesideOldTrade] = true;
            continue;
        }
        const PositionRecord *now = post.position(line.orderid);
        const bool changedByHand = now && (!asBooked(*now, line) || touched.contains(line.orderid));
        if (now && !changedByHand && !logged(QStringLiteral("撤销持仓%1失败").arg(id)))
            return fail(QStringLiteral("I3: buy %1 was dropped but its position still claims the order").arg(id));
        if ((userDeleted || userSaved) && line.orderid == chosen) {
            if (userDeleted && !now)
                withdrawnByDelete.insert(line.orderid);
            withdrawnAt[line.orderid] = queuedAt[line.orderid];
        }
        if ((e == Tick || e == TimePasses) && !pre.forward)
            reached[StaleWhileOff] = true;
    }
    if ((e == Tick || e == TimePasses) && execFired && pre.linkUp) {
        for (const auto &[id, at] : withdrawnAt) {
            if (mono - at <= OrderBook::maxOrderWaitSecs * 1000)
                reached[WithdrawnThenStep] = true;
        }
    }
    if (restarted || (e == RealTradeSwitch && !post.realTrade))
        withdrawnAt.clear();

    // I6: rows leave the file only by the user's delete, a sale, or the
    // undo of the row a booking wrote.
    for (const auto &[id, row] : pre.posRows) {
        if (post.posRows.count(id))
            continue;
        Q_UNUSED(row)
        const bool deleted = userDeleted && id == chosen;
        bool sold = false;
        for (const auto &[key, trade] : post.tradeRows)
            sold = sold || (!pre.tradeRows.count(key) && trade.orderid == id);
        bool undoneBuy = false;
        for (const BookedLine &line : dropped) {
            const PositionRecord *before = pre.position(id);
            undoneBuy = undoneBuy
                        || (!line.sale && line.orderid == id && before && asBooked(*before, line)
                            && origin[id] == Origin::Scanner && !touched.contains(id));
        }
        if (!deleted && !sold && !undoneBuy)
            return fail(QStringLiteral("I6: position row %1 left the file, and no booking of its own wrote it").arg(id));
    }
    for (const auto &[key, trade] : pre.tradeRows) {
        if (post.tradeRows.count(key))
            continue;
        const bool ownUndo = std::any_of(dropped.begin(), dropped.end(), [&](const BookedLine &line) {
            return line.sale && saleRowOf[line.orderid] == key;
        });
        if (!ownUndo)
            return fail(QStringLiteral("I6: closed trade row %1 (order %2) left the file, and no undo of its own "
                                       "booking wrote it")
                            .arg(key)
                            .arg(trade.orderid));
    }
    // The rows this run's sales wrote.
    for (const auto &[key, trade] : post.tradeRows) {
        if (!pre.tradeRows.count(key))
            saleRowOf[trade.orderid] = key;
    }

    // I1: one id, one live thing; a new id is none in use.
    QSet<qint32> ids;
    for (const PositionRecord &r : post.positions) {
        if (ids.contains(r.orderid))
            return fail(QStringLiteral("I1: two positions carry %1").arg(r.orderid));
        ids.insert(r.orderid);
    }
    QSet<qint32> lineIds;
    for (const BookedLine &line : post.lines) {
        if (lineIds.contains(line.orderid))
            return fail(QStringLiteral("I1: two queued lines carry %1").arg(line.orderid));
        lineIds.insert(line.orderid);
        if (line.sale == ids.contains(line.orderid))
            return fail(QStringLiteral("I1: queued %1 %2 and the open positions disagree")
                            .arg(line.sale ? QStringLiteral("sale") : QStringLiteral("buy"))
                            .arg(line.orderid));
    }
    for (const PositionRecord &r : post.positions) {
        // A book read again shows what the file held; it makes nothing.
        if (pre.position(r.orderid) || pre.posRows.count(r.orderid))
            continue;
        if (!restarted) {
            const bool restored = std::any_of(dropped.begin(), dropped.end(),
                                              [&r](const BookedLine &l) { return l.sale && l.orderid == r.orderid; });
            if (!restored) {
                const bool queued = std::any_of(pre.lines.begin(), pre.lines.end(),
                                                [&r](const BookedLine &l) { return l.orderid == r.orderid; });
                if (queued || pre.closedHas(r.orderid))
                    return fail(QStringLiteral("I1: new position %1 took an id a queued line or a closed trade "
                                               "carries")
                                    .arg(r.orderid));
                if (withdrawnByDelete.contains(r.orderid))
                    reached[ReusedId] = true;
                for (const BookedLine &line : post.lines)
                    reached[IdsAcrossMidnight] = reached[IdsAcrossMidnight] || waitingAtMidnight.contains(line.orderid);
                // A signal buy's id is of its day (yyyyMMdd×100+n) or above
                // every id in use, never of a day gone by.
                if (e == ScannerBuy && r.orderid < qint64(dayNumber(wall)) * 100)
                    return fail(QStringLiteral("I1: signal buy %1 on %2 took an id of a day gone by")
                                    .arg(r.orderid)
                                    .arg(dayNumber(wall)));
                if (e == ScannerBuy && r.code == scannerCodes.at(1))
                    reached[SecondScannerStock] = true;
                origin[r.orderid] = e == ScannerBuy ? Origin::Scanner : Origin::Manual;
                touched.remove(r.orderid);
            }
        }
    }
    if (userSaved) {
        const PositionRecord *before = pre.position(chosen);
        const PositionRecord *after = post.position(chosen);
        if (before && after
            && (before->state != after->state || before->sellmode != after->sellmode
                || !sameFloat(before->stopprice, after->stopprice) || before->code != after->code
                || before->num != after->num)) {
            touched.insert(chosen);
            if (e == EditCodeOrNum && (before->code != after->code || before->num != after->num))
                reached[CodeOrNumEdited] = true;
        }
    }

    // I2: every booked line belongs to its record as the booking left it.
    for (const BookedLine &line : post.lines) {
        const QString id = QString::number(line.orderid);
        if (!queuedAt.count(line.orderid) || !pre.line(line.orderid, line.sale))
            queuedAt[line.orderid] = mono;
        if (line.sale) {
            if (!post.closedHas(line.orderid) || !post.tradeRows.count(saleRowOf[line.orderid]))
                return fail(QStringLiteral("I2: queued sale %1 has no closed trade of its own").arg(id));
            continue;
        }
        const PositionRecord *p = post.position(line.orderid);
        const auto row = post.posRows.find(line.orderid);
        if (!p || !asBooked(*p, line) || origin[line.orderid] != Origin::Scanner || touched.contains(line.orderid)
            || row == post.posRows.end() || row->second.state != 0)
            return fail(QStringLiteral("I2: queued buy %1 waits for a position that is gone or changed").arg(id));
    }

    // I4: the slots, of this arming and this market day.
    int waitingBuys = 0;
    for (const BookedLine &line : post.lines)
        waitingBuys += line.sale || countedBefore.contains(line.orderid) ? 0 : 1;
    if (post.bought != waitingBuys + sentSinceArming)
        return fail(QStringLiteral("I4: boughtCount %1, but %2 buys wait and %3 left since 允许实盘 was ticked or the "
                                   "day began")
                        .arg(post.bought)
                        .arg(waitingBuys)
                        .arg(sentSinceArming));

    // I11: a new market day takes every position's bars and trail away and
    // starts every stock's day figures (the list beside startMarketDay);
    // it writes nothing and moves no line.
    if (e == Midnight) {
        for (const PositionRecord &r : post.positions) {
            if (!r.bars.empty() || r.rulePriceA != 0 || r.rulePriceB != 0)
                return fail(QStringLiteral("I11: position %1 kept %2 bars (trail %3/%4) into the new day")
                                .arg(r.orderid)
                                .arg(r.bars.size())
                                .arg(r.rulePriceA)
                                .arg(r.rulePriceB));
        }
        if (post.posRows != pre.posRows || post.tradeRows != pre.tradeRows)
            return fail(QStringLiteral("I11: the new market day changed the database"));
        if (post.queued != pre.queued)
            return fail(QStringLiteral("I11: the new market day moved the queue"));
        // Each stock is priced from the day before's last price, limited
        // from it, and knows nothing else of the new day; the alert
        // dialog's memory-only settings are gone as after a restart.
        for (const auto &[code, after] : post.stocks) {
            const auto before = pre.stocks.find(code);
            if (before == pre.stocks.end())
                continue;
            const qint64 close = Prices::fenOf(before->second.currentPrice);
            const DayLimits limits = dayLimits(after.code, after.name, after.preclose);
            if (close > 0
                && (Prices::fenOf(after.preclose) != close || Prices::fenOf(after.currentPrice) != close
                    || Prices::fenOf(after.limitUpPrice) != Prices::fenOf(limits.up)
                    || Prices::fenOf(after.limitDownPrice) != Prices::fenOf(limits.down)))
                return fail(QStringLiteral("I11: %1 begins the day at %2 on %3 (limits %4/%5), the day before ended "
                                           "at %6")
                                .arg(code)
                                .arg(double(after.currentPrice))
                                .arg(double(after.preclose))
                                .arg(double(after.limitUpPrice))
                                .arg(double(after.limitDownPrice))
                                .arg(double(before->second.currentPrice)));
            if (after.inc != 0 || after.openinc != 0 || after.openPrice != 0 || after.dayHigh != 0
                || after.dayLow != 0 || after.enter_time != 0 || after.turnoverAmount != 0 || after.atLimitUp
                || after.atLimitDown || after.openedAtLimit)
                return fail(QStringLiteral("I11: %1 carried the day before's figures into the new day").arg(code));
            if (alertBought(after) || after.allowBuyOnVolume || after.allowBuyOnBreakDown || after.breakDownPrice != 0
                || after.buyPriceCap != 0 || !after.closeOnly)
                return fail(QStringLiteral("I11: %1 kept the day before's alert settings").arg(code));
        }
        const bool barsBuilt = std::any_of(pre.positions.begin(), pre.positions.end(),
                                           [](const PositionRecord &r) { return !r.bars.empty(); });
        if (pre.bought > 0 && barsBuilt)
            reached[DayStartedAfresh] = true;
    }

    // I5: memory is the file, after a failed write or read too (a save the
    // file refused is taken back in memory); only a book whose load failed
    // shows less until it is read again.
    QSet<QString> apart;
    std::map<qint32, const PositionRecord *> held;
    for (const PositionRecord &r : post.positions)
        held[r.orderid] = &r;
    for (const auto &[id, r] : held) {
        const auto row = post.posRows.find(id);
        if (row == post.posRows.end() || row->second.stockid != r->stockid || row->second.num != r->num
            || row->second.state != r->state || row->second.sellmode != r->sellmode
            || !sameFloat(row->second.buyprice, r->buyprice) || !sameFloat(row->second.stopprice, r->stopprice))
            apart.insert(QStringLiteral("position %1").arg(id));
    }
    for (const auto &[id, row] : post.posRows) {
        Q_UNUSED(row)
        if (!held.count(id))
            apart.insert(QStringLiteral("position %1").arg(id));
    }
    std::map<qint64, const PositionRecord *> closedByKey;
    for (const PositionRecord &r : post.closed)
        closedByKey[r.rowKey] = &r;
    for (const auto &[key, r] : closedByKey) {
        const auto row = post.tradeRows.find(key);
        if (row == post.tradeRows.end() || row->second.orderid != r->orderid || row->second.num != r->num)
            apart.insert(QStringLiteral("closed trade %1").arg(key));
    }
    for (const auto &[key, row] : post.tradeRows) {
        Q_UNUSED(row)
        if (!closedByKey.count(key))
            apart.insert(QStringLiteral("closed trade %1").arg(key));
    }
    if (closedByKey.size() != post.closed.size())
        apart.insert(QStringLiteral("closed trades without a row key of their own"));
    if (!bookUnread && !apart.isEmpty())
        return fail(QStringLiteral("I5: %1 differs between memory and the database").arg(apart.values().join(QStringLiteral(", "))));

    // T+1: a sale the driver raised, or one booked (a closed trade this
    // event wrote), is of shares bought before the running market day; a
    // held position bought today that a rule would sell waits.
    const QDate today = wall.date();
    const auto boughtToday = [&today](const PositionRecord &r) {
        return MarketTime::fromEpoch(r.buytime).date >= today;
    };
    const QSet<qint32> raisedNow = e == DriverSell ? raisedInSell : e == PassInWrite ? raisedInWrite : QSet<qint32>();
    for (const qint32 id : raisedNow) {
        const PositionRecord *before = pre.position(id);
        if (before && boughtToday(*before))
            return fail(QStringLiteral("T+1: the driver sold %1, bought on %2, on %3")
                            .arg(id)
                            .arg(MarketTime::fromEpoch(before->buytime).date.toString(Qt::ISODate), today.toString(Qt::ISODate)));
    }
    for (const PositionRecord &r : post.closed) {
        if (pre.tradeRows.count(r.rowKey) || !post.tradeRows.count(r.rowKey))
            continue;
        if (boughtToday(r))
            return fail(QStringLiteral("T+1: a sale of %1, bought on %2, was booked on %3")
                            .arg(r.orderid)
                            .arg(MarketTime::fromEpoch(r.buytime).date.toString(Qt::ISODate), today.toString(Qt::ISODate)));
        if (origin[r.orderid] != Origin::Carried)
            reached[SoldOnALaterDay] = true;
    }
    if (e == DriverSell) {
        for (const PositionRecord &r : pre.positions) {
            if (r.state != 1 || r.sellmode != 3 || !boughtToday(r) || raisedInSell.contains(r.orderid))
                continue;
            const auto stock = pre.stocks.find(r.code);
            if (stock != pre.stocks.end() && stock->second.id == r.stockid && Prices::priced(stock->second.currentPrice)
                && Prices::fenOf(r.stopprice) > Prices::fenOf(stock->second.currentPrice))
                reached[BoughtTodayWaited] = true;
        }
    }

    // I7 for 撤单: it ages like an order, and it never reaches the peer
    // after an order that left outside the queue (a type command) since it
    // was queued: it would cancel that order.
    const int now = events.size() - 1;
    const QString cancelLine = QStringLiteral("ORDER|2|") + cancelPayload;
    size_t leftCancels = 0;
    for (const QString &line : peerLines) {
        if (line.startsWith(QLatin1String("ORDER|3|"))) {
            lastDirectOrder = now;
        } else if (line == cancelLine) {
            if (leftCancels >= cancelsWaiting.size())
                return fail(QStringLiteral("I3: the peer received a 撤单 that no queued line was"));
            const QPair<int, qint64> &cancel = cancelsWaiting[leftCancels++];
            if (lastDirectOrder > cancel.first)
                return fail(QStringLiteral("I7: a 撤单 queued at event %1 left after an order sent at event %2")
                                .arg(cancel.first + 1)
                                .arg(lastDirectOrder + 1));
        }
    }
    const size_t cancelsNow = size_t(post.queued.count(cancelSignalText));
    while (cancelsWaiting.size() > cancelsNow)
        cancelsWaiting.pop_front();
    while (cancelsWaiting.size() < cancelsNow)
        cancelsWaiting.push_back(qMakePair(now, mono));
    for (const QPair<int, qint64> &cancel : cancelsWaiting) {
        if (mono - cancel.second > OrderBook::maxOrderWaitSecs * 1000 + 1000)
            return fail(QStringLiteral("I7: a 撤单 queued at event %1 has waited %2 ms")
                            .arg(cancel.first + 1)
                            .arg(mono - cancel.second));
    }
    reached[CancelAged] = reached[CancelAged] || logged(QStringLiteral("撤单指令排队超过"));
    reached[CancelOvertaken] = reached[CancelOvertaken] || logged(QStringLiteral("撤单指令之后已发出新委托"));

    // I7: nothing booked waits past its age.
    for (const BookedLine &line : post.lines) {
        if (mono - queuedAt[line.orderid] > OrderBook::maxOrderWaitSecs * 1000 + 1000)
            return fail(QStringLiteral("I7: order %1 has waited %2 ms").arg(line.orderid).arg(mono - queuedAt[line.orderid]));
    }
    return true;
}

} // namespace

class BookSequenceTest : public QObject
{
    Q_OBJECT

    static constexpr int length = 1000;
    static constexpr int restarts = 3;

    void cleanupSettings()
    {
        for (const char *key : {"Setup/realtrade", "Trade/totalbuy", "Custom/fixedAmount"})
            tradeSettings->remove(QLatin1String(key));
        currentTrade = Trade();
        resetTrading();
    }

private slots:
    void cleanup() { cleanupSettings(); }

    // The suite's seeds (KELVANE_BOOK_SEEDS=n runs seeds 1..n instead):
    // every invariant after every event, every pair of events met many
    // times, and each case the book once got wrong met by a seed.
    void randomSequences()
    {
        // Five that meet every case between them, each case twice or more
        // (one seed may miss a case on a slower machine), and every pair of
        // events three times.
        QList<quint32> seeds = {12, 14, 30, 31, 32, 42, 48, 58};
        if (qEnvironmentVariableIsSet("KELVANE_BOOK_SEEDS")) {
            seeds.clear();
            for (int seed = 1; seed <= qEnvironmentVariableIntValue("KELVANE_BOOK_SEEDS"); ++seed)
                seeds << quint32(seed);
        }
        std::array<std::array<int, EventCount>, EventCount> pairs{};
        std::array<QStringList, CaseCount> reachedBy;
        QElapsedTimer took;
        took.start();
        int count = 0;
        for (const quint32 seed : qAsConst(seeds)) {
            Sequence sequence(seed, length, restarts);
            QString failure;
            const bool ok = sequence.run(&failure);
            cleanupSettings();
            if (!ok)
                qWarning().noquote() << failure;
            QVERIFY2(ok, qPrintable(failure));
            count += sequence.events.size();
            // A queue step, counted as a tick.
            const auto kind = [](Event e) { return e == LinkGoneUnseen ? Tick : e; };
            for (int i = 1; i < sequence.events.size(); ++i)
                ++pairs[kind(sequence.events[i - 1])][kind(sequence.events[i])];
            for (int c = 0; c < CaseCount; ++c) {
                if (sequence.reached[c])
                    reachedBy[c] << QString::number(seed);
            }
        }
        // Restarts are too dear to meet every other event in seconds; the
        // pairs of the others are counted.
        int least = INT_MAX;
        for (int a = 0; a < Restart; ++a) {
            for (int b = 0; b < Restart; ++b)
                least = std::min(least, pairs[a][b]);
        }
        QStringList cases;
        for (int c = 0; c < CaseCount; ++c)
            cases << QStringLiteral("%1: seeds %2").arg(QString::fromUtf8(caseNames[c]), reachedBy[c].join(QLatin1Char(',')));
        qInfo().noquote() << count << "events in" << took.elapsed() << "ms; each pair of events met at least" << least
                          << "times; " << cases.join(QStringLiteral("; "));
        QVERIFY2(least >= 3, qPrintable(QString::number(least)));
        // Each case met by one of the suite's seeds. Which one may change
        // with the machine's speed (the program's own timers, the market
        // clock's second among them, also fire in real time while a step
        // waits for the link or the login, more often on a slow machine),
        // so no seed is named. Against the book before it held its invariants,
        // seeds 1, 3 and 7 (of the events as they were then) failed on the
        // first four: a new buy took the id of a waiting one, a buy whose
        // position was settled by hand was sent, an undone sale deleted an
        // earlier run's closed trade, a buy waited past its age while 启用转发
        // was off. Against the book that let a driver's sale raised during
        // the user's write win, seeds 17, 33 and 34 (of the events as they
        // were then) failed on I9. Against the book that booked a sale for
        // whatever stock the position named and at any price, seeds 10, 12,
        // 14 and 42 fail on I10 (a sale at 0); with only the price mended,
        // 10 and 12 still do (a sale of a stock the driver did not judge).
        // Against the driver that judged positions bought the same day, all
        // five suite seeds fail on T+1 within their first few hundred events;
        // against the book whose 撤单 waited at any age, seeds 14, 30, 32 and
        // 48 fail on I7 (a 撤单 past its age); with only the age mended,
        // seeds 1 and 30 still do (a 撤单 that left after an order sent
        // outside the queue since).
        if (!qEnvironmentVariableIsSet("KELVANE_BOOK_SEEDS")) {
            for (int c = 0; c < CaseCount; ++c)
                QVERIFY2(!reachedBy[c].isEmpty(), caseNames[c]);
        }
    }

    // Replays one seed: KELVANE_BOOK_SEED=<seed>.
    void oneSeed()
    {
        if (!qEnvironmentVariableIsSet("KELVANE_BOOK_SEED"))
            QSKIP("KELVANE_BOOK_SEED names the seed to replay");
        Sequence sequence(quint32(qEnvironmentVariableIntValue("KELVANE_BOOK_SEED")), length, restarts);
        QString failure;
        const bool ok = sequence.run(&failure);
        // Qt Test cuts a long message short: the whole list goes to the log.
        if (!ok)
            qWarning().noquote() << failure;
        QVERIFY2(ok, qPrintable(failure));
    }
};

KELVANE_TEST(BookSequenceTest)
#include "tst_booksequences.moc"
