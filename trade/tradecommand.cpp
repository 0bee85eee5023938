/*
 * Builds and parses the "|"-separated order texts, and sizes, prices and checks the orders behind
 * them. fixedAmountQuantity turns money into shares, and fixedAmountRefusal words the log line
 * when buyQuantityRefusal objects to that count. On the reading side, readSignalCommand cuts out
 * the payload that signalSide then inspects. The functions keep no state between calls.
 */
#include "tradecommand.h"

#include "prices.h"

#include <QStringList>

#include <cmath>

const QString cancelSignalText = QStringLiteral("威特策略：信号：000000|1|2|0|0");
const QString signalSeparator = QStringLiteral("：");
const QString signalWord = QStringLiteral("信号");

bool readSignalCommand(const QString &command, QString *payload)
{
    const QStringList parts = command.split(signalSeparator, Qt::KeepEmptyParts);
    if (parts.size() < 3 || parts.at(1) != signalWord)
        return false;
    *payload = parts.at(2);
    return true;
}

int signalSide(const QString &payload)
{
    // section() gives an empty string when the payload has too few fields, so the size test below
    // turns a short payload into -1.
    const QString side = payload.section(QLatin1Char('|'), 2, 2);
    if (side.size() != 1 || side.at(0) < QLatin1Char('0') || side.at(0) > QLatin1Char('2'))
        return -1;
    return side.at(0).unicode() - '0';
}

QString formatTradeCommand(TradeType type, const Trade &trade)
{
    // The three-string arg() substitutes in one pass, so a "%1" inside the code would not be
    // expanded again.
    return QStringLiteral("%1|%2|%3")
        .arg(QString::number(int(type)), trade.code, trade.fillOnly ? QStringLiteral("1") : QStringLiteral("0"));
}

QString buySignalText(const QString &code, double price, qint64 quantity)
{
    return QStringLiteral("威特策略：信号：%1|1|0|%2|%3").arg(code, QString::number(price, 'f', 2), QString::number(quantity));
}

QString sellSignalText(const QString &code, double price, qint64 quantity)
{
    return QStringLiteral("威特策略：信号：%1|1|1|%2|%3").arg(code, QString::number(price, 'f', 2), QString::number(quantity));
}

qint64 fixedAmountQuantity(const QString &amountText, float price)
{
    // Written as a negation so that NaN is turned away too.
    if (!(price > 0))
        return 0;
    const int amount = amountText.toInt();
    // Rounding to the nearest hand can spend more than the amount: "10000" at 18.00 gives 5.56, so
    // 6 hands or 600 shares, costing 10800.
    const float hands = std::round(float(amount) / price / 100.0f);
    // A price near 0 would overflow the integer: no order rather than garbage.
    if (!(std::fabs(hands) < 1e12f))
        return 0;
    return qint64(hands) * 100;
}

qint64 automaticBuyFen(float current, float limitUp)
{
    qint64 fen = Prices::fenTimes(Prices::fenOf(current), 1012);
    const qint64 up = Prices::fenOf(limitUp);
    if (up > 0 && fen > up)
        fen = up;
    return fen;
}

qint64 automaticSaleFen(float current, float limitDown, float limitUp)
{
    // The floor comes before the cap, so the limit-up price wins if both apply. At 10.00 the
    // product is 985 fen; a limit-down of 9.90 lifts it to 990.
    qint64 fen = Prices::fenTimes(Prices::fenOf(current), 985);
    const qint64 down = Prices::fenOf(limitDown);
    if (down > fen)
        fen = down;
    const qint64 up = Prices::fenOf(limitUp);
    if (up > 0 && fen > up)
        fen = up;
    return fen;
}

QString oneLogLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString cleanLinkField(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out;
}

bool tradeTypeOfBuyNums(int buyNums, TradeType *type)
{
    // The cast relies on BuyAll to BuyFifth being 0 to 4; without the upper bound, 6 would become
    // SellAll.
    if (buyNums < 1 || buyNums > 5)
        return false;
    *type = TradeType(buyNums - 1);
    return true;
}

bool isStarMarketCode(const QString &code)
{
    return code.startsWith(QLatin1String("68"));
}

qint64 minimumBuyShares(const QString &code)
{
    return isStarMarketCode(code) ? 200 : 100;
}

QString buyQuantityRefusal(const QString &code, qint64 quantity)
{
    if (quantity <= 0)
        return QStringLiteral("买入数量为0");
    // Must precede the whole-hand test: 250 shares pass here but fail below.
    if (isStarMarketCode(code))
        return quantity < minimumBuyShares(code) ? QStringLiteral("科创板单笔买入不少于200股") : QString();
    return quantity % 100 != 0 ? QStringLiteral("买入数量必须是100股的整数倍") : QString();
}

QString fixedAmountRefusal(const QString &who, const QString &code, const QString &amountText, float price,
                           qint64 quantity)
{
    const QString why = buyQuantityRefusal(code, quantity);
    if (why.isEmpty())
        return QString();
    if (quantity <= 0)
        return QStringLiteral("%1买入数量为0，请检查固定金额！").arg(who);
    if (isStarMarketCode(code))
        return QStringLiteral("%1为科创板股票，单笔买入不少于%2股，固定金额%3元在%4元只能买%5股，不下单！")
            .arg(who)
            .arg(minimumBuyShares(code))
            .arg(amountText.toInt())
            .arg(QString::number(double(price), 'f', 2))
            .arg(quantity);
    // Reached only by a positive odd lot, which fixedAmountQuantity never returns.
    return QStringLiteral("%1%2，不下单！").arg(who, why);
}
