/*
 * Parses the trades text once, copies the records that were read into marks, then turns any parse
 * error into a numbered message. On success the error text keeps whatever it held before.
 */
#include "trademarks.h"

#include "tradestext.h"

bool parseTradeMarks(const QString &trades, QVector<TradeMark> &marks, QString &error)
{
    const TradesTextParse parse = parseTradesText(trades);
    marks.clear();
    marks.reserve(parse.records.size());
    for (const TradeRecord &r : parse.records) {
        TradeMark mark;
        // Only 's' gives side 1; any other side value gives 0.
        mark.side = r.side == QLatin1Char('s') ? 1 : 0;
        mark.time = r.time.toSecsSinceEpoch();
        mark.price = r.price;
        mark.quantity = r.quantity;
        marks.append(mark);
    }
    QString message;
    switch (parse.error) {
    case TradesTextError::None:
        return true;
    case TradesTextError::Format:
        message = QStringLiteral("第%1笔格式错误：%2");
        break;
    case TradesTextError::Side:
        message = QStringLiteral("第%1笔方向错误：%2");
        break;
    case TradesTextError::Time:
        message = QStringLiteral("第%1笔时间格式错误：%2");
        break;
    case TradesTextError::Price:
        message = QStringLiteral("第%1笔成交均价错误：%2");
        break;
    case TradesTextError::Quantity:
        message = QStringLiteral("第%1笔成交数量错误：%2");
        break;
    }
    // The record's text goes in last, so a "%1" inside it is not replaced.
    error = message.arg(parse.recordNumber).arg(parse.recordText);
    return false;
}
