/*
 * Builds the order texts field by field and maps the buy setting to an action.
 */
#include "tradecommand.h"

int tradeTotalBuy = 0;
int tradeBuyNums = 0;

const QString cancelSignalText = QStringLiteral("威特策略：信号：000000|1|2|0|0");

QString formatTradeCommand(TradeType type, const Trade &trade)
{
    // One arg() call fills all three places at once: BuyHalf for 600000 without fillOnly gives
    // "1|600000|0".
    return QStringLiteral("%1|%2|%3")
        .arg(QString::number(int(type)), trade.code, trade.fillOnly ? QStringLiteral("1") : QStringLiteral("0"));
}

QString buySignalText(const QString &code, double price, int quantity)
{
    return QStringLiteral("威特策略：信号：%1|1|0|%2|%3").arg(code, QString::number(price, 'f', 2), QString::number(quantity));
}

QString sellSignalText(const QString &code, double price, int quantity)
{
    return QStringLiteral("威特策略：信号：%1|1|1|%2|%3").arg(code, QString::number(price, 'f', 2), QString::number(quantity));
}

bool tradeTypeOfBuyNums(int buyNums, TradeType *type)
{
    // Keeps the cast within BuyAll..BuyFifth: 3 gives BuyThird; on false *type stays untouched.
    if (buyNums < 1 || buyNums > 5)
        return false;
    *type = TradeType(buyNums - 1);
    return true;
}
