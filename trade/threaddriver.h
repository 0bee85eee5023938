#pragma once

// The position driver: the main window makes it, moves it to driverThread
// and drives it through commanddrv(int) once a second while the market is
// open. It keeps no data of its own: it works on positionRecords and the
// stock records of the positions.
//
// commanddrv(1) appends one one-minute bar to every position, whatever its
// state, from the intraday points of its stock (Stock::minutePoints) of the
// minute before the clock's: open (the opening price for the 09:30 minute),
// high, low, close, and the summed amount deltas / 100. A minute without
// points gives a flat bar at the last bar's close (the current price for a
// first bar), so a position gains one bar per minute driven; a second
// command in the same clock minute adds none.
//
// commanddrv(2) applies the sell rule of each held position (state 1)
// bought before the market day that runs now (T+1: the market takes the
// sale of shares bought today only from the next trading day; the days
// are the market's, in any machine zone) and whose stock's previous close
// is the day's own (dayPreclosesNow; until the day's list gives it after
// the opening, a price is another day's), and whose price is the day's
// (a stock suspended for the day, or one the day has not priced yet,
// stands at the day before's close with no high of the day: no sale):
//  - mode 0 安全型: sells on a pull-back from the day high (in percent of the
//    previous close; none while the day has given no high) beyond a
//    threshold that grows with the day's gain
//    (0.5, 1.5 above 3 %, 2 above 5 %, 3 above 7 %); a limit-up opener whose
//    buy-one amount falls below 30 % of its peak before minute 237 sells at
//    once; a stock that opened below -5 % and is down sells on a pull-back
//    above 1; otherwise it trails the bars' lows and sells below the trail;
//  - mode 1 1分钟稳健: trails the lows of rising bars and sells below the
//    trail on a down bar, unless the day's change is exactly 0;
//  - mode 3 下破卖出: sells below the position's stopprice;
//  - mode 2 and any other mode never sell.
// A sold position gets state 2, its sell time and its sell price (the
// current price) and saleRaised with the stock it judged (saleStockId,
// saleCode), and selltrade(orderid) is emitted once: the position is no
// longer held, so later seconds skip it. The shell books the sale only
// while the mark is still there and the position still names that stock
// (orderbook.h, I9, I10). A
// position whose stock is not in the table (its id leads to no stock, or to
// one of another code: positionstock.h), or has no price, is left alone and
// gets no bars; a held one whose stock is not in the table, or that holds
// no shares (num 0 or less: no sale of it is an order), is named once per
// market day through tradelog, since no rule can ever sell it.
//
// A new market day (the shell's startMarketDay) takes every position's bars
// and trail away (OrderBook::startMarketDay) and each stock's peak buy-one
// amount and minute points (startStockDay) before the day's first command,
// so no rule judges the day on the bars, trail or peak of another.
//
// Locks: stockTableLock (for write: the safe rule keeps
// Stock::peakBuyOneAmount), then positionRecordsMutex; none is held while a
// signal is emitted.

#include <QObject>
#include <QSet>
#include <QString>

class ThreadDriver : public QObject
{
    Q_OBJECT
public:
    explicit ThreadDriver(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    // 1 build the positions' minute bars, 2 apply the sell rules; any other
    // type does nothing.
    void commanddrv(int type);
    // A new market day: a position that cannot be judged is named again.
    void startMarketDay();

signals:
    // Declared for the shell's signature; never emitted.
    void askdata(const QString &request, int mode);
    // A position to sell: its state is 2 and its sell time now.
    void selltrade(int orderid);
    // A line for the trade log.
    void tradelog(const QString &line);

private:
    void buildPositionBars();
    void applySellRules();

    // Order ids already reported as not judgeable (no stock, no shares) on
    // this market day (driver thread only).
    QSet<qint32> unjudgeable;
};
