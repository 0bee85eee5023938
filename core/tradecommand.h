#pragma once

// The order texts of the trading assistant and the trade settings the
// shell's automatic buys read.
//
// The order tool 威特 takes a signal command, "威特策略：信号：" followed by
// five "|"-separated fields (code, "1", side 0 buy / 1 sell / 2 cancel,
// price with two decimals, quantity in shares); the local link carries only
// the part after "信号：". A type command, "type|code|fillOnly", asks the
// tool to act on its own position sizes. No text has a terminator.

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
QString formatTradeCommand(TradeType type, const Trade &trade);

// "威特策略：信号：code|1|0|price|quantity" and the sell form with side 1;
// price is written with two decimals.
QString buySignalText(const QString &code, double price, int quantity);
QString sellSignalText(const QString &code, double price, int quantity);
// Cancels the tool's open orders.
extern const QString cancelSignalText;

// The TradeType of a Trade/buynums setting: 1..5 give BuyAll..BuyFifth;
// false for any other value (nothing is sent).
bool tradeTypeOfBuyNums(int buyNums, TradeType *type);

// Mirrors of the trading page's settings, written by that page when it is
// built and when its controls change. GUI thread.
extern int tradeTotalBuy; // Trade/totalbuy: automatic buys allowed beyond the first
extern int tradeBuyNums;  // Trade/buynums: the position fraction of a custom buy
