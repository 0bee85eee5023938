#include "orderbook.h"

#include "clock.h"
#include "stockcode.h"
#include "stocksqlmng.h"
#include "tcpclientsocket.h"
#include "tradecommand.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Often enough that a line past its age goes within a second.
constexpr int ageCheckMs = 500;
// How long a read retried every second waits for another connection's
// lock; a short write of another program passes in that time.
constexpr int retryLockWaitMs = 50;

QString dropped(const QString &why, const QString &command)
{
    return why + QStringLiteral("，丢弃未发送的指令：") + oneLogLine(command);
}

// The side of a signal command (0 buy, 1 sell, 2 cancel); -1 for a text
// that is no signal command.
int sideOf(const QString &command)
{
    QString payload;
    return readSignalCommand(command, &payload) ? signalSide(payload) : -1;
}

// A signal command that ages in the queue: a buy or sell was priced when it
// was queued, and a cancel was meant for the orders out at that moment
// (one that waits on would cancel orders the user placed since). Texts
// that are no signal command do not.
bool ages(const QString &command)
{
    const int side = sideOf(command);
    return side >= 0 && side <= 2;
}

bool isCancel(const QString &command)
{
    return sideOf(command) == 2;
}

QString cancelDropped(const QString &why, const QString &command)
{
    return why + QStringLiteral("，丢弃：") + oneLogLine(command) + QStringLiteral("，如需撤单请重新点击撤单");
}

// The first position of orderid; the caller holds positionRecordsMutex.
std::vector<PositionRecord>::iterator positionOf(qint32 orderid)
{
    return std::find_if(positionRecords.begin(), positionRecords.end(),
                        [orderid](const PositionRecord &r) { return r.orderid == orderid; });
}

// A buy's position as its booking left it: submitted, with the code and
// quantity of its line.
bool asBooked(const PositionRecord &r, const OrderBook::Line &line)
{
    return r.state == 0 && r.code == line.code && r.num == line.num;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

void erasePosition(qint32 orderid)
{
    QMutexLocker lock(&positionRecordsMutex);
    const auto it = positionOf(orderid);
    if (it != positionRecords.end())
        positionRecords.erase(it);
}

} // namespace

OrderBook::OrderBook(QObject *parent)
    : QObject(parent)
{
    ageTimer = new QTimer(this);
    ageTimer->setObjectName(QStringLiteral("orderAgeTimer"));
    ageTimer->setInterval(ageCheckMs);
    connect(ageTimer, &QTimer::timeout, this, &OrderBook::dropStale);
}

QStringList OrderBook::commands() const
{
    QStringList texts;
    for (const Line &line : queued)
        texts << line.command;
    return texts;
}

bool OrderBook::load(QString *error)
{
    const bool wasRead = !loadFailed;
    QString why;
    if (reload(&why))
        return true;
    const QString text = QStringLiteral("持仓和成交记录读取失败（%1），读取成功前不记账、不下单，持仓不受监控、不会自动卖出！"
                                        "程序每秒重新读取。")
                             .arg(why);
    emit journal(text);
    // Once for the outage, not at every attempt.
    if (wasRead)
        emit bookNotRead(text);
    setError(error, why);
    return false;
}

bool OrderBook::retryLoad()
{
    if (!loadFailed || stopped)
        return !loadFailed;
    // Tried every second while a lock lasts: the GUI thread must not wait
    // out the connection's busy time each time.
    const ShortLockWait brief(retryLockWaitMs);
    return readAgain(nullptr);
}

bool OrderBook::readAgain(QString *error)
{
    if (!reload(error))
        return false;
    emit journal(QStringLiteral("持仓和成交记录已重新读取"));
    return true;
}

bool OrderBook::reload(QString *error)
{
    if (!store)
        return true;
    QString why;
    std::vector<PositionRecord> trades;
    // Both or neither: a book with its positions but not its closed trades
    // would give ids the closed trades carry.
    const bool read = store->loadPositions(&why) && store->loadHistrades(trades, &why);
    if (read) {
        // Newest first, as a sale is put on top: the table holds them in
        // the order they were written.
        std::stable_sort(trades.begin(), trades.end(),
                         [](const PositionRecord &a, const PositionRecord &b) { return a.rowKey > b.rowKey; });
        closed.swap(trades);
    } else {
        closed.clear();
        QMutexLocker lock(&positionRecordsMutex);
        positionRecords.clear();
    }
    // A read that fails again changes nothing on screen.
    const bool changed = read || !loadFailed;
    loadFailed = !read;
    if (changed) {
        emit positionsChanged();
        emit closedTradesChanged();
    }
    setError(error, why);
    return read;
}

bool OrderBook::canBook(QString *error)
{
    if (stopped) {
        setError(error, QStringLiteral("程序正在关闭"));
        return false;
    }
    if (!loadFailed)
        return true;
    QString why;
    if (readAgain(&why))
        return true;
    setError(error, QStringLiteral("持仓记录未能读取：") + why);
    return false;
}

void OrderBook::push(const Line &line)
{
    queued << line;
    updateAgeTimer();
}

void OrderBook::updateAgeTimer()
{
    const bool aging = std::any_of(queued.begin(), queued.end(), [](const Line &line) { return ages(line.command); });
    if (!aging)
        ageTimer->stop();
    else if (!ageTimer->isActive())
        ageTimer->start();
}

void OrderBook::queue(const QString &command)
{
    if (stopped) {
        emit journal(dropped(QStringLiteral("程序正在关闭"), command));
        return;
    }
    Line line;
    line.command = command;
    line.queuedAtMs = Clock::monotonicMs();
    push(line);
}

void OrderBook::step()
{
    dropStale();
    if (queued.isEmpty())
        return;
    const Line line = queued.takeFirst();
    updateAgeTimer();
    QString payload;
    if (!readSignalCommand(line.command, &payload)) {
        emit message(line.command);
        return;
    }
    if (!StockCode::isSixDigits(payload.section(QLatin1Char('|'), 0, 0))) {
        drop(line, QStringLiteral("代码无效，不下单：") + oneLogLine(line.command));
        return;
    }
    const QString broken = brokenBooking(line);
    if (!broken.isEmpty()) {
        withdraw(line, broken);
        return;
    }
    if (send && send(payload, 2))
        return;
    const QString notSent = QStringLiteral("局域网联动未连接，未发送：") + TcpClientSocket::formatLine(payload, 2);
    // A sale taken back here would be raised again by the driver every
    // second while the link is down: it stays sold.
    if (line.booking == Booking::Sale)
        emit journal(notSent + QStringLiteral("，若错过信号请及时手动卖出！"));
    else
        drop(line, notSent);
}

void OrderBook::takeOut(const std::function<bool(const Line &)> &which,
                        const std::function<void(const Line &)> &then)
{
    for (int i = 0; i < queued.size();) {
        if (!which(queued.at(i))) {
            ++i;
            continue;
        }
        then(queued.takeAt(i));
    }
    updateAgeTimer();
}

void OrderBook::dropStale()
{
    const qint64 now = Clock::monotonicMs();
    takeOut(
        [now](const Line &line) {
            const qint64 waited = now - line.queuedAtMs;
            // Only a test that moves the clock back can make the wait
            // negative: its age is unknown, so it is treated as stale.
            return (waited < 0 || waited > qint64(maxOrderWaitSecs) * 1000) && ages(line.command);
        },
        [this](const Line &line) {
            if (isCancel(line.command)) {
                drop(line, cancelDropped(QStringLiteral("撤单指令排队超过%1秒，已过时").arg(maxOrderWaitSecs),
                                         line.command));
                return;
            }
            drop(line, QStringLiteral("指令排队超过%1秒，价格已过时，丢弃：").arg(maxOrderWaitSecs)
                           + oneLogLine(line.command));
        });
}

void OrderBook::directOrderLeft(const QString &text)
{
    // 仅填单 only fills 通达信's order form: no order is out for the cancel
    // to take, and the orders the user pressed it for still are. 执行填单,
    // which sends the form, is an order.
    if (text.section(QLatin1Char('|'), 2, 2) == QLatin1String("1"))
        return;
    takeOut([](const Line &line) { return isCancel(line.command); },
            [this, &text](const Line &line) {
                drop(line, cancelDropped(QStringLiteral("撤单指令之后已发出新委托（%1），撤单若再发出会撤掉新委托")
                                             .arg(oneLogLine(text)),
                                         line.command));
            });
}

void OrderBook::setArmed(bool on)
{
    if (on) {
        // The count limits automatic buys per arming.
        bought = 0;
        ++arming;
        return;
    }
    takeOut([](const Line &line) { return line.booking != Booking::None; },
            [this](const Line &line) { drop(line, dropped(QStringLiteral("允许实盘已关闭"), line.command)); });
}

void OrderBook::startMarketDay()
{
    // The limit is per day as much as per arming: a restart starts it at 0
    // too, so a run that spans days must.
    bought = 0;
    ++arming;
    {
        QMutexLocker lock(&positionRecordsMutex);
        for (PositionRecord &r : positionRecords)
            startPositionDay(r);
    }
}

void OrderBook::dropAtClose()
{
    stopped = true;
    // The user's own lines too: a 撤单 that never left must not look sent.
    takeOut([](const Line &) { return true; },
            [this](const Line &line) { drop(line, dropped(QStringLiteral("程序关闭"), line.command)); });
}

QString OrderBook::brokenBooking(const Line &line) const
{
    const QString id = QString::number(line.orderid);
    if (line.booking == Booking::Sale) {
        const bool there = std::any_of(closed.begin(), closed.end(),
                                       [&line](const PositionRecord &r) { return r.rowKey == line.rowKey; });
        return there ? QString() : QStringLiteral("订单%1的卖出记录已不在").arg(id);
    }
    if (line.booking != Booking::Buy)
        return QString();
    QMutexLocker lock(&positionRecordsMutex);
    const auto it = positionOf(line.orderid);
    if (it == positionRecords.end())
        return QStringLiteral("持仓%1已不在").arg(id);
    if (!asBooked(*it, line))
        return QStringLiteral("持仓%1已被手工修改").arg(id);
    return QString();
}

void OrderBook::drop(const Line &line, const QString &text)
{
    switch (line.booking) {
    case Booking::None: emit journal(text); break;
    case Booking::Buy: emit journal(text + undoBuy(line)); break;
    case Booking::Sale: emit journal(text + undoSale(line)); break;
    }
}

void OrderBook::giveSlotBack(const Line &line)
{
    // Counted in an earlier arming or market day: the count started again
    // since.
    if (line.arming == arming && bought > 0)
        --bought;
}

QString OrderBook::undoBuy(const Line &line)
{
    // The count is of buys that went out; this one did not.
    giveSlotBack(line);
    const QString slot = QStringLiteral("，买入名额已退回");
    const QString id = QString::number(line.orderid);
    QString name;
    {
        QMutexLocker lock(&positionRecordsMutex);
        const auto it = positionOf(line.orderid);
        if (it == positionRecords.end())
            return QStringLiteral("，持仓%1已不在").arg(id) + slot;
        // Changed by hand: the user knows better than the queue what the
        // account holds.
        if (!asBooked(*it, line))
            return QStringLiteral("，持仓%1已被修改，未撤销，请手动核对").arg(id) + slot;
        name = it->name;
    }
    // The position table's key is the order id: this deletes the row the
    // booking wrote, which I1 keeps the only one of that id.
    QString error;
    if (!store || !store->deletePosition(line.orderid, &error))
        return QStringLiteral("，撤销持仓%1失败（%2），请手动删除").arg(id, error) + slot;
    erasePosition(line.orderid);
    emit positionsChanged();
    return QStringLiteral("，已撤销%1的持仓%2").arg(name, id) + slot;
}

QString OrderBook::undoSale(const Line &line)
{
    const auto it = std::find_if(closed.begin(), closed.end(),
                                 [&line](const PositionRecord &r) { return r.rowKey == line.rowKey; });
    if (it == closed.end())
        return QStringLiteral("，找不到订单%1的卖出记录，请手动处理！").arg(line.orderid);
    PositionRecord record = *it;
    record.state = 1;
    record.selltime = 0;
    record.sellprice = 0;
    // Its own 盈亏, not the sale's: held again as if never sold.
    record.inc = line.heldInc;
    clearSaleMark(record);
    QString error;
    // Only its own closed trade goes: an older one of the same id (ids of
    // earlier runs repeat) stays.
    if (!store || !store->reopenPosition(record, &error)) {
        // Still sold in the file and here: the user sells by hand.
        return QStringLiteral("，恢复持仓失败（%1），仍记为已卖出，若错过信号请及时手动卖出！").arg(error);
    }
    record.rowKey = 0;
    closed.erase(it);
    emit closedTradesChanged();
    {
        QMutexLocker lock(&positionRecordsMutex);
        if (positionOf(record.orderid) == positionRecords.end())
            positionRecords.push_back(record);
    }
    emit positionsChanged();
    return QStringLiteral("，%1 %2股未卖出，已恢复为持仓中").arg(record.name).arg(record.num);
}

void OrderBook::withdraw(const Line &line, const QString &why)
{
    // Deleted or changed by hand since it was booked: nothing to undo.
    QString text = dropped(why, line.command);
    if (line.booking == Booking::Buy) {
        giveSlotBack(line);
        text += QStringLiteral("，买入名额已退回");
    }
    emit journal(text);
}

void OrderBook::withdrawBuys(qint32 orderid, const QString &why)
{
    takeOut([orderid](const Line &line) { return line.booking == Booking::Buy && line.orderid == orderid; },
            [this, &why](const Line &line) { withdraw(line, why); });
}

qint32 OrderBook::newOrderId(const QDate &day, bool signalBuy, QString *error)
{
    if (!canBook(error))
        return 0;
    // Ids select rows for updates, deletes and undos, so they must never
    // repeat: not after a restart on the same day (the count starts at 0
    // again), not between manual and signal positions, not with a sale
    // (one whose line is dropped comes back as a position under its own
    // id), and not with a line still waiting.
    qint64 used = 0;
    if (store) {
        // An id the file holds that could not be read would be given again.
        QString why;
        used = store->maxOrderId(&why);
        if (used < 0) {
            setError(error, QStringLiteral("无法读取已用的订单号：") + why);
            return 0;
        }
    }
    {
        QMutexLocker lock(&positionRecordsMutex);
        for (const PositionRecord &r : positionRecords)
            used = std::max<qint64>(used, r.orderid);
    }
    for (const PositionRecord &r : closed)
        used = std::max<qint64>(used, r.orderid);
    for (const Line &line : queued)
        used = std::max<qint64>(used, line.orderid);
    const qint64 dayBase = qint64(day.toString(QStringLiteral("yyyyMMdd")).toInt()) * 100;
    qint64 id;
    if (signalBuy) {
        id = dayBase + bought;
        if (id <= used)
            id = used + 1;
    } else {
        id = used + 1;
        // No date-based id yet: start today's range.
        if (id < 1000000000)
            id = std::max(id, dayBase);
    }
    return qint32(std::min<qint64>(id, std::numeric_limits<qint32>::max()));
}

bool OrderBook::bookBuy(const PositionRecord &record, const QString &command, QString *error)
{
    // Stored first: shares bought for a position that is not stored would
    // be watched by nobody after a restart.
    if (!canBook(error) || !store || !store->insertPosition(record, error))
        return false;
    {
        QMutexLocker lock(&positionRecordsMutex);
        positionRecords.push_back(record);
    }
    ++bought;
    Line line;
    line.command = command;
    line.queuedAtMs = Clock::monotonicMs();
    line.booking = Booking::Buy;
    line.orderid = record.orderid;
    line.code = record.code;
    line.num = record.num;
    line.arming = arming;
    push(line);
    emit positionsChanged();
    return true;
}

bool OrderBook::bookSale(const PositionRecord &record, const QString &command, QString *error)
{
    // Recorded before the order leaves: an order whose sale is not stored
    // would be sent again for the same shares after a restart.
    qint64 rowKey = 0;
    if (!canBook(error) || !store || !store->closePosition(record, error, &rowKey))
        return false;
    // record carries the sale's 盈亏; an undo puts back the position's own.
    float heldInc = record.inc;
    {
        QMutexLocker lock(&positionRecordsMutex);
        const auto it = positionOf(record.orderid);
        if (it != positionRecords.end())
            heldInc = it->inc;
    }
    PositionRecord sold = record;
    sold.rowKey = rowKey;
    clearSaleMark(sold);
    closed.insert(closed.begin(), sold);
    erasePosition(record.orderid);
    emit closedTradesChanged();
    emit positionsChanged();
    if (!command.isEmpty()) {
        Line line;
        line.command = command;
        line.queuedAtMs = Clock::monotonicMs();
        line.booking = Booking::Sale;
        line.orderid = record.orderid;
        line.rowKey = rowKey;
        line.heldInc = heldInc;
        push(line);
    }
    return true;
}

void OrderBook::keepHeld(qint32 orderid)
{
    {
        QMutexLocker lock(&positionRecordsMutex);
        const auto it = positionOf(orderid);
        if (it != positionRecords.end()) {
            it->state = 1;
            it->selltime = 0;
            it->sellprice = 0;
            clearSaleMark(*it);
        }
    }
    emit positionsChanged();
}

bool OrderBook::addPosition(const QDate &day, QString *error)
{
    PositionRecord record;
    record.orderid = newOrderId(day, false, error);
    if (record.orderid == 0)
        return false;
    record.buytime = Clock::now().toSecsSinceEpoch();
    // Only a stored position is shown: one that is not would vanish at the
    // next start and take the user's edits with it.
    if (!store || !store->insertPosition(record, error))
        return false;
    {
        QMutexLocker lock(&positionRecordsMutex);
        positionRecords.push_back(record);
    }
    emit positionsChanged();
    return true;
}

bool OrderBook::deletePosition(qint32 orderid, QString *error)
{
    // The row first: a position kept in the file but gone from memory would
    // come back, held, at the next start.
    QString why;
    if (!canBook(&why) || !store || !store->deletePosition(orderid, &why)) {
        if (why.isEmpty())
            why = QStringLiteral("没有数据库");
        setError(error, why);
        emit positionNotDeleted(orderid, why);
        return false;
    }
    bool raised = false;
    {
        QMutexLocker lock(&positionRecordsMutex);
        const auto it = positionOf(orderid);
        if (it != positionRecords.end()) {
            raised = it->saleRaised;
            positionRecords.erase(it);
        }
    }
    // Sold by the driver while the row was deleted: the user's delete wins.
    if (raised)
        overruledSales.insert(orderid, QStringLiteral("删除"));
    withdrawBuys(orderid, QStringLiteral("持仓%1已删除").arg(orderid));
    emit positionsChanged();
    return true;
}

bool OrderBook::savePosition(const PositionRecord &edit, QString *error)
{
    QString why;
    bool saved = false;
    if (canBook(&why)) {
        bool inBook = false;
        {
            QMutexLocker lock(&positionRecordsMutex);
            inBook = positionOf(edit.orderid) != positionRecords.end();
        }
        if (!inBook) {
            why = QStringLiteral("找不到此订单号的持仓");
        } else if (!store) {
            saved = true;
        } else {
            // A lookup that failed is no answer: nothing was written.
            switch (store->positionExists(edit.orderid, &why)) {
            case StockSqlMng::Lookup::Found: saved = store->updatePosition(edit, &why); break;
            case StockSqlMng::Lookup::Missing: why = QStringLiteral("数据库中没有此持仓"); break;
            case StockSqlMng::Lookup::Failed: break;
            }
        }
    }
    if (!saved) {
        // The edit never reached memory: the position is as it was before
        // 确认, the driver's work since included, and the line waits on as
        // booked.
        setError(error, why);
        emit positionNotSaved(edit.orderid, why);
        return false;
    }
    QString overruled;
    {
        QMutexLocker lock(&positionRecordsMutex);
        const auto it = positionOf(edit.orderid);
        if (it != positionRecords.end()) {
            PositionRecord next = edit;
            clearSaleMark(next);
            // Sold by the driver after 确认: kept held with the stock it
            // judged, the sale is on its way to the shell and keeps its
            // marks; settled, or now naming another stock, the user's change
            // wins and the sale is not booked (I9, I10).
            if (it->saleRaised) {
                const bool judged = edit.stockid == it->saleStockId && edit.code == it->saleCode;
                if (edit.state == 1 && judged) {
                    next.state = it->state;
                    next.selltime = it->selltime;
                    next.sellprice = it->sellprice;
                    next.saleRaised = true;
                    next.saleStockId = it->saleStockId;
                    next.saleCode = it->saleCode;
                } else if (edit.state == 1) {
                    overruled = QStringLiteral("改为") + edit.code;
                } else {
                    overruled = QStringLiteral("设为") + positionStateText(edit.state);
                }
            }
            *it = std::move(next);
        }
    }
    if (!overruled.isEmpty())
        overruledSales.insert(edit.orderid, overruled);
    // Changed by hand (held, sold, another stock or quantity): its waiting
    // buy is no longer the order the user sees.
    const bool changed = std::any_of(queued.begin(), queued.end(), [this, &edit](const Line &line) {
        return line.booking == Booking::Buy && line.orderid == edit.orderid && !brokenBooking(line).isEmpty();
    });
    if (changed)
        withdrawBuys(edit.orderid, QStringLiteral("持仓%1已被手工修改").arg(edit.orderid));
    emit positionsChanged();
    return true;
}
