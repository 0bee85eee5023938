#pragma once

// The order texts of the trading assistant.
//
// The order tool 威特 takes a signal command, "威特策略：信号：" followed by
// five "|"-separated fields (code, "1", side 0 buy / 1 sell / 2 cancel,
// price with two decimals, quantity in shares); the local link carries only
// the part after "信号：". A type command, "type|code|fillOnly", asks the
// tool to act on its own position sizes. No text has a terminator.
//
// The texts never check their fields: callers pass a code of six ASCII
// digits (StockCode::isSixDigits), so no "|", CR or LF can reach the tool
// through one.

#include "trade.h"

#include <QString>

// The order action; the numbers go on the wire.
enum class TradeType : int {
    BuyAll = 0,     // 全仓
    BuyHalf = 1,
    BuyThird = 2,
    BuyQuarter = 3,
    BuyFifth = 4,
    SellAll = 5,    // 核卖出
    SellHalf = 6,
    SellThird = 7,
    SellQuarter = 8,
    SellFifth = 9,
    ExecuteFill = 10 // 执行填单
};
Q_DECLARE_METATYPE(TradeType)

// "%1|%2|%3": the type number, the trade's code, "1" when fillOnly else "0".
// The execute-fill command is the one of a default Trade: "10||0".
QString formatTradeCommand(TradeType type, const Trade &trade);

// "威特策略：信号：code|1|0|price|quantity" and the sell form with side 1;
// price is written with two decimals.
QString buySignalText(const QString &code, double price, qint64 quantity);
QString sellSignalText(const QString &code, double price, qint64 quantity);
// Cancels the tool's open orders.
extern const QString cancelSignalText;

// The separator between the strategy tag, the word and the payload of a
// signal command (full-width colon), and the word that marks one.
extern const QString signalSeparator;
extern const QString signalWord;

// True when command is a signal command; *payload is then the part after
// the word (the line the link carries).
bool readSignalCommand(const QString &command, QString *payload);
// The side field of a payload: 0 buy, 1 sell, 2 cancel; -1 for anything
// else.
int signalSide(const QString &payload);

// The quantity in shares of a fixed-amount buy at price: the amount (the
// text as a base-10 integer; anything else counts 0) / price / 100 in single
// precision, rounded half away from zero to whole hands of 100. 0 for a
// price that is not above 0.
qint64 fixedAmountQuantity(const QString &amountText, float price);

// The fewest shares a buy order of code may carry: 200 on 科创板 (codes
// "68…"), where any whole count above it goes too; one hand of 100 on the
// other boards, which take whole hands only.
qint64 minimumBuyShares(const QString &code);
bool isStarMarketCode(const QString &code);
// Why the market refuses a buy of quantity shares of code ("买入数量为0",
// "科创板单笔买入不少于200股", "买入数量必须是100股的整数倍"); empty when it takes it.
// Every road that sizes a buy asks it before the order leaves.
QString buyQuantityRefusal(const QString &code, qint64 quantity);
// The log line of a fixed-amount buy (分仓, the automatic buy) of quantity
// shares of code at price, named who in the line, that the market would
// refuse; empty when it takes it.
QString fixedAmountRefusal(const QString &who, const QString &code, const QString &amountText, float price,
                           qint64 quantity);

// The shell's automatic orders, in fen, within the stock's day limits (a
// limit of 0 is none): a buy at the current price x 1.012 capped at the
// limit-up price; a sale at the current price x 0.985 floored at the
// limit-down price and capped at the limit-up price. Each product is
// rounded to the fen before it meets a limit, as the order carries it.
qint64 automaticBuyFen(float current, float limitUp);
qint64 automaticSaleFen(float current, float limitDown, float limitUp);

// text with "|", CR and LF replaced by blanks, so it stays one field of one
// link line.
QString cleanLinkField(const QString &text);
// text with CR and LF replaced by blanks, so it stays one line of the log.
QString oneLogLine(QString text);

// The TradeType of a Trade/buynums setting: 1..5 give BuyAll..BuyFifth;
// false for any other value (nothing is sent).
bool tradeTypeOfBuyNums(int buyNums, TradeType *type);
