#pragma once

// The book of the trading assistant and every change to it: the positions
// (positionRecords, table position), the closed trades (table histrades),
// the count of automatic buys, and the order queue whose lines go to the
// link peer. The shell's trade slots and the trading page's queue step,
// switches and buttons change the book only through this class; the order
// dialog hands its edit of a position to savePosition, which writes it into
// positionRecords once the file took it, and the driver marks a position
// sold and then raises the shell's selltrade.
// GUI thread only (positionRecords is shared with the position driver
// under its mutex; positionrecord.h).
//
// Booking: an automatic buy is stored as a position (state 已提交) and
// counted before its line is queued; a sale the driver raised is stored as
// a closed trade before its line is queued. A line that does not leave
// undoes its booking in the same step and says so in the journal. Lines of
// the user's own (分仓, 撤单) carry no booking: 允许实盘 does not govern
// them.
//
// The invariants, held after every event (tests/app/mainwindow/
// tst_booksequences.cpp checks them after each step of random sequences):
//  I1 ids: positions carry distinct ids, and so do the booked lines of the
//     queue; a queued buy's id is its own position's, a queued sale's names
//     no open position. A new id is none that a position, a queued line or
//     a closed trade carries.
//  I2 queue and book: a queued buy's position exists, 已提交, with the
//     code and quantity of its line; a queued sale's closed trade is the
//     row its booking wrote. Deleting the position or changing it by hand
//     takes the line out of the queue with a journal line, and the queue
//     step checks again before a line leaves.
//  I3 peer and book: a booked line leaves only with its booking in place;
//     a line dropped before it left undoes its booking. The exceptions: a
//     sale raised while 允许实盘 or 启用转发 is off, refused by a link that
//     is down, or whose undo cannot be stored stays sold, and the journal
//     tells the user to sell by hand; a buy whose undo cannot be stored
//     stays 已提交, and the journal tells the user to delete it by hand.
//  I4 slots: boughtCount is the number of automatic buys booked since
//     允许实盘 was last ticked or the market day began, whichever came
//     later, whose lines left or still wait.
//  I5 memory and file: positions and closed trades in memory are the rows
//     of the database, unless a write failed and the journal said so. A
//     read that fails is a failure, never "none": a save that depends on
//     it fails with the database's reason. A refused change changes
//     nothing: after a save of the order dialog the file refused, the
//     position in memory is in every field what it would be had 确认
//     never been pressed (盈亏 inc, and the driver's sellprice,
//     rulePriceA, rulePriceB and bars included; what the driver changed
//     while the dialog was open stays), since the edit lives in the dialog
//     until the file took it; a sale the file refused leaves the position
//     held with no mark of the sale (state, selltime, sellprice), and a
//     sale taken back puts back the position's own inc. A load that fails
//     leaves the book empty and booking nothing; it is told once (a
//     journal line and bookNotRead) and read again at each tick of the
//     market clock (retryLoad) and before each booking, until it reads.
//  I8 close: once the close has begun nothing new is booked or queued; a
//     line refused then, and every line still queued at close, gets its
//     line in the journal.
//  I6 undo: an undo changes only the rows its own booking wrote (a buy's
//     position row, keyed by order id; a sale's histrades row, by its row
//     key), never rows found by order id alone.
//  I7 age: no buy, sell or cancel waits in the queue longer than
//     maxOrderWaitSecs plus one second on the monotonic clock, whether or
//     not 启用转发 runs the queue: ageTimer drops it, with a journal line.
//     A cancel never leaves after an order placed later: the queue is
//     first in, first out, and an order that leaves outside it (a type
//     command that is no 仅填单) drops every cancel still waiting
//     (directOrderLeft).
//  I9 the user's settlement wins: a change of the user's (the dialog's
//     确认 or 删除) reaches memory only once the file took it (I5), so the
//     driver, on its own thread, may mark the position sold while the
//     change is written, or between 确认 and the write. When the stored
//     change leaves the position not held (已卖出, 已提交, deleted), the
//     sale raised meanwhile is not booked and not sent, and one line with
//     the order id says so (takeOverruledSale); when it keeps it held with
//     the stock the driver judged, the sale goes with its marks (in the
//     quantity stored). A refused change changes nothing, so the sale
//     goes. A sale is booked only while the driver's mark (saleRaised) is
//     on the position.
//  I10 a sale is of the stock judged, at a price: the driver's mark
//     remembers the stock it judged (saleStockId, saleCode). A stored
//     change that keeps the position held but names another stock (code
//     or stock id) overrules the sale as a settlement does (I9): not
//     booked, not sent, the position held in file and memory without the
//     mark, one line with the order id and the new code; the driver judges
//     the new stock at its next pass. The booking checks the stock again
//     (so any path that changes a marked position's stock is covered), and
//     books no sale whose stock has no current price: nothing is booked or
//     sent, the position stays held, and the log says why.
//  I11 day: a new market day (startMarketDay) starts what is of a day as
//     a start of the program does: the count of automatic buys is 0 (a
//     line of the day before that waits on is not counted on the new day,
//     nor given back to it), and every position has no bar and no trail,
//     so the sell rules never judge the new day on the bars of another.
//     Nothing stored changes, and no line is dropped or sent by it.

#include "positionrecord.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTimer;
class StockSqlMng;

class OrderBook : public QObject
{
    Q_OBJECT
public:
    explicit OrderBook(QObject *parent = nullptr);

    // How long a queued buy, sell or cancel may wait for its turn, in
    // seconds: a buy or sell was priced when it was queued, a cancel meant
    // the orders out then.
    static constexpr int maxOrderWaitSecs = 10;

    enum class Booking { None, Buy, Sale };
    struct Line
    {
        QString command;     // the whole signal command, or a text for the log
        qint64 queuedAtMs = 0; // Clock::monotonicMs
        Booking booking = Booking::None;
        qint32 orderid = 0;
        qint64 rowKey = 0;   // a sale: its histrades row
        QString code;        // a buy: its position's code and quantity when booked
        qint32 num = 0;
        int arming = 0;      // a buy: the count period (允许实盘 arming or market day) that counted it
        float heldInc = 0;   // a sale: the position's inc before it, for an undo
    };

    // Where positions and closed trades are stored; without one nothing
    // can be booked.
    void setStore(StockSqlMng *sqlStore) { store = sqlStore; }
    // Sends a line (text, kind) to the link peer; false when it did not
    // leave.
    void setLinkSender(std::function<bool(const QString &, int)> sender) { send = std::move(sender); }

    const QList<Line> &lines() const { return queued; }
    QStringList commands() const;
    int boughtCount() const { return bought; }
    // Newest first.
    const std::vector<PositionRecord> &closedTrades() const { return closed; }

    // Positions and closed trades as stored. False (the book empty, the
    // reason journalled and in *error, bookNotRead when the book was read
    // before) when they cannot be read; every booking and retryLoad then
    // try again, and a booking fails while the read fails.
    bool load(QString *error = nullptr);
    // A book that could not be read is read again (the market clock calls
    // this every second), waiting only briefly for a lock another
    // connection holds; true when the book is read.
    bool retryLoad();
    bool isRead() const { return !loadFailed; }
    // The close has begun: from now on nothing is booked or queued.
    void stopBooking() { stopped = true; }
    bool bookingStopped() const { return stopped; }

    // --- the queue ---
    // A line without a booking.
    void queue(const QString &command);
    // The queue step: lines too old are dropped, then the first leaves (a
    // text that is no signal command goes to the log).
    void step();
    // Drops the buys, sells and cancels that waited longer than the limit.
    void dropStale();
    // An order went to the link outside the queue (a type command: a
    // fraction button, 执行填单, a custom buy), text as sent: a cancel still
    // waiting would leave after it and cancel it, so it is dropped (I7).
    // A type command with 仅填单 places no order and keeps the cancel.
    void directOrderLeft(const QString &text);
    // 允许实盘 ticked: the count of automatic buys starts again. Unticked:
    // the automatic lines are dropped; the user's own stay.
    void setArmed(bool on);
    // A new market day (the market clock's day change): the count of
    // automatic buys starts again, and every position's bars and trail go
    // (I11).
    void startMarketDay();
    // The queue is not kept: every line in it is dropped while the program
    // can still say so, the user's own included; booking stops.
    void dropAtClose();

    // --- the book ---
    // Above every id held, queued or closed; a signal buy keeps the
    // yyyyMMdd×100+n form of day. 0, with the reason in *error, when the
    // ids in use cannot be read or nothing may be booked.
    qint32 newOrderId(const QDate &day, bool signalBuy, QString *error = nullptr);
    // An automatic buy: record stored, held, counted, command queued. False
    // (nothing done) when it cannot be stored, with the reason in *error.
    bool bookBuy(const PositionRecord &record, const QString &command, QString *error);
    // A sale: record leaves the positions for the closed trades; command is
    // queued unless empty (the user sells by hand). False (nothing done)
    // when it cannot be stored.
    bool bookSale(const PositionRecord &record, const QString &command, QString *error);
    // A position the driver marked sold that is not sold after all: held,
    // without the sale's time and price.
    void keepHeld(qint32 orderid);
    // What the user's stored change made of orderid, whose sale the driver
    // raised while it was written ("设为已卖出", "删除", "改为300011", …),
    // taken once by the raised sale; empty when none overruled it (I9,
    // I10).
    QString takeOverruledSale(qint32 orderid) { return overruledSales.take(orderid); }
    // 手工新增: a blank position, stored first.
    bool addPosition(const QDate &day, QString *error);
    // Deletes the position and takes its waiting buy out of the queue; a
    // sale the driver raised meanwhile is overruled (I9).
    bool deletePosition(qint32 orderid, QString *error);
    // Stores the order dialog's edit of a held position (by its order id)
    // and then writes it over the position in positionRecords; its waiting
    // buy leaves the queue when it no longer matches. When the file does
    // not take it (the row cannot be read or written, or is not there, or
    // the book holds no position of that id), nothing in memory changes,
    // positionNotSaved says why, and the result is false. A sale the driver
    // raised meanwhile is overruled when the edit leaves the position not
    // held or names another stock, and keeps its marks when it keeps it
    // held with the stock judged (I9, I10).
    bool savePosition(const PositionRecord &edit, QString *error);

signals:
    // A line for the log list only.
    void message(const QString &line);
    // A line for the log list and the trade journal.
    void journal(const QString &line);
    void positionsChanged();
    void closedTradesChanged();
    // A save of the order dialog that the file did not take.
    void positionNotSaved(qint32 orderid, const QString &why);
    // A delete that the file did not take: the position stays.
    void positionNotDeleted(qint32 orderid, const QString &why);
    // The book could not be read, where it was read before (or at its
    // first load): text tells the user, once for the outage.
    void bookNotRead(const QString &text);

private:
    bool reload(QString *error);
    // A failed load tried again: true (and journalled) once it reads.
    bool readAgain(QString *error);
    // True when a booking may go ahead: not closing, and the book read
    // (a failed load is tried again here).
    bool canBook(QString *error);
    void push(const Line &line);
    // Takes the lines which selects out of the queue, in order, and hands
    // each to then.
    void takeOut(const std::function<bool(const Line &)> &which, const std::function<void(const Line &)> &then);
    void updateAgeTimer();
    // Empty while the line's booking is in place, else why not.
    QString brokenBooking(const Line &line) const;
    // A line that will not leave: its booking undone, text journalled with
    // what was done.
    void drop(const Line &line, const QString &text);
    QString undoBuy(const Line &line);
    QString undoSale(const Line &line);
    // A line taken out because its record is gone or was changed by hand
    // (why): journalled, a buy's slot given back.
    void withdraw(const Line &line, const QString &why);
    // Takes the buy lines of orderid out of the queue.
    void withdrawBuys(qint32 orderid, const QString &why);
    void giveSlotBack(const Line &line);

    StockSqlMng *store = nullptr;
    std::function<bool(const QString &, int)> send;
    QList<Line> queued;
    // Sales the driver raised that a stored change of the user's overruled
    // before the shell handled them: order id → what the change made of it.
    QHash<qint32, QString> overruledSales;
    std::vector<PositionRecord> closed;
    int bought = 0;
    int arming = 0;
    bool stopped = false;
    bool loadFailed = false;
    QTimer *ageTimer = nullptr;
};
