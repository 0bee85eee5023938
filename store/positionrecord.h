#pragma once

// Positions and closed trades of the trading assistant.
//
// Guard: positionRecordsMutex. positionRecords is changed in place by the GUI
// thread and read by the position driver, which keeps rulePriceA, rulePriceB
// and bars of the held positions from its own thread and marks a position
// sold there (state, selltime, sellprice, saleRaised, saleStockId,
// saleCode); hold the mutex for any access and copy what you need out of
// it. Lock order: stockTableLock first, then positionRecordsMutex.

#include <QMetaType>
#include <QMutex>
#include <QString>

#include <vector>

// One one-minute bar the position driver builds for the sell rules.
struct PositionBar
{
    QString time;  // "hh:mm", the minute the bar closed
    float high = 0;
    float low = 0;
    float open = 0;
    float close = 0;
    float amount = 0;
};

// One position or closed trade. Fields a reader does not fill stay 0 / empty.
struct PositionRecord
{
    qint32 orderid = 0;  // key of a position
    qint32 stockid = 0;  // the stock's database id
    QString name;
    QString code;        // six digits
    float buyprice = 0;
    float sellprice = 0;  // closed trades
    float stopprice = 0;  // the "下破卖出" rule sells below it
    float inc = 0;        // profit in percent
    float profit = 0;     // profit column of a closed trade
    qint32 num = 0;       // quantity
    qint64 buytime = 0;   // epoch seconds (64-bit: 32-bit seconds end in 2038)
    qint64 selltime = 0;  // epoch seconds; set when a sell rule fires
    qint32 sellmode = 0;  // 0 "安全型", 1 "1分钟稳健", 2 "5分钟稳健", 3 "下破卖出"
    qint32 state = 0;     // 0 "已提交", 1 "持仓中", 2 "已卖出"
    QString tactics;      // 战法
    QString content;      // reason
    qint64 rowKey = 0;    // a closed trade: its row of table histrades (0: none)
    // The sell rules' trail, kept between the driver's passes of a market
    // day: the support low of the trailed bar (trackLow) and that bar's high
    // (trackHigh). Not stored.
    float rulePriceA = 0;
    float rulePriceB = 0;
    // The one-minute bars built today by the position driver, oldest first;
    // not stored.
    std::vector<PositionBar> bars;
    // The driver marked it sold and raised selltrade, which the shell has
    // not booked yet; a stored change of the user's that leaves it not held
    // takes the mark away, and the sale is then not booked. Not stored.
    bool saleRaised = false;
    // The stock the driver judged when it raised the sale (the id and code
    // the position named then): the sale is of that stock or of none.
    qint32 saleStockId = 0;
    QString saleCode;
};

// A new market day: no bar and no trail, as a position loaded at start has
// (the rules never judge today on the day before's bars). Caller holds
// positionRecordsMutex when r is in positionRecords.
void startPositionDay(PositionRecord &r);

// The driver's mark of a raised sale taken off (saleRaised and the stock it
// judged).
void clearSaleMark(PositionRecord &r);
// True when r carries the driver's mark and still names the stock the
// driver judged.
bool saleOfJudgedStock(const PositionRecord &r);

// 已提交, 持仓中 or 已卖出: the name of a state, for the tables and the log.
QString positionStateText(int state);

Q_DECLARE_METATYPE(PositionRecord)

// Every row of table position, in table order.
extern QMutex positionRecordsMutex;
extern std::vector<PositionRecord> positionRecords;
