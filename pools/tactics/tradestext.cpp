/*
 * Reads trades text into checked records, prints it back in canonical form, and prints summed
 * broker trades as import lines. normalizeTradesText runs parseTradesText and then either words
 * the first fault through tradesErrorText or reprints the records. formatTradeRecords starts from
 * a BrokerTradeBook instead, and the trades it prints are meant for the same grammar. Both
 * printers get their prices from priceText, with two decimals for canonical text and three for
 * broker averages. No state is kept between calls.
 */
#include "tradestext.h"

#include "chartoverlaygeometry.h"
#include "clock.h"

#include <cmath>

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// A price with at most `decimals` decimals, trimmed. A price under half the
// last decimal would print as "0", which the grammar refuses, and funds and
// bonds trade that low: it keeps six significant digits instead. Printing
// the printed text again gives the same text. What is no price (0 or below,
// not a number) prints plainly, as a text the grammar refuses.
QString priceText(double price, int decimals)
{
    // With 2 decimals half is 0.005. A price of 0.0049 has exponent -3, so it is printed with 5 +
    // 3 = 8 decimals, which are its six significant digits.
    const double half = 0.5 * std::pow(10.0, -decimals);
    // Written as negations so that NaN, which fails every comparison, also leaves here, before
    // log10 is taken.
    if (!(price > 0) || !(price < half))
        return trimmedNumber(price, decimals);
    const int exponent = int(std::floor(std::log10(price)));
    const QString small = trimmedNumber(price, qBound(decimals + 1, 5 - exponent, 400));
    // Six digits may round up to half the last decimal: then it is a normal price.
    const double value = small.toDouble();
    // With 2 decimals, 0.00499999996 rounds to 0.005 at 8 decimals. That is no longer under half,
    // and reading it back would take the plain branch, so it is printed that way at once.
    return value < half ? small : trimmedNumber(value, decimals);
}

// A name joined into "code|name|trades" must not add a field or a line.
QString lineField(const QString &text)
{
    // Unreplaced, a name "A|B" would make splitImportLine start the trades at "B|".
    QString out = text;
    for (QChar &c : out) {
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out;
}

} // namespace

TradesTextParse parseTradesText(const QString &text)
{
    TradesTextParse result;
    QString joined = text;
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    joined.replace(QLatin1Char('\n'), QLatin1Char(','));
    const QStringList parts = joined.split(QLatin1Char(','), Qt::SkipEmptyParts);
    int number = 0;
    for (const QString &part : parts) {
        const QString record = part.trimmed();
        if (record.isEmpty())
            continue;
        // Counted after the blank test, so in "good,,bad" the bad record is number 2.
        ++number;
        // Records read before the fault stay in the result, so callers must test ok() before using
        // them.
        auto fail = [&](TradesTextError error) {
            result.error = error;
            result.recordNumber = number;
            result.recordText = record;
            return result;
        };
        const QStringList fields = record.split(QLatin1Char('|'));
        if (fields.size() != 4)
            return fail(TradesTextError::Format);
        const QString side = fields.at(0).trimmed().toLower();
        if (side != QLatin1String("b") && side != QLatin1String("s"))
            return fail(TradesTextError::Side);
        const QDateTime time = Clock::fromText(fields.at(1).trimmed(), timeFormat);
        if (!time.isValid())
            return fail(TradesTextError::Time);
        bool ok = false;
        const double price = fields.at(2).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(price) || !(price > 0))
            return fail(TradesTextError::Price);
        // Whole numbers only: "100.0" and a value beyond 64 bits both clear ok.
        const qint64 quantity = fields.at(3).trimmed().toLongLong(&ok, 10);
        if (!ok || quantity <= 0)
            return fail(TradesTextError::Quantity);
        result.records.append({side.at(0), time, price, quantity});
    }
    return result;
}

QString tradesErrorText(const TradesTextParse &parse)
{
    QString message;
    switch (parse.error) {
    case TradesTextError::None:
        return QString();
    case TradesTextError::Format:
        message = QStringLiteral("第%1笔格式错误：必须为 type|yyyy-MM-dd HH:mm|price|qty\n原始内容：%2");
        break;
    case TradesTextError::Side:
        message = QStringLiteral("第%1笔方向错误：必须是 b 或 s\n原始内容：%2");
        break;
    case TradesTextError::Time:
        message = QStringLiteral("第%1笔时间格式错误：必须为 yyyy-MM-dd HH:mm\n原始内容：%2");
        break;
    case TradesTextError::Price:
        message = QStringLiteral("第%1笔成交均价错误：必须是 >0 的数字\n原始内容：%2");
        break;
    case TradesTextError::Quantity:
        message = QStringLiteral("第%1笔成交数量错误：必须是 >0 的整数\n原始内容：%2");
        break;
    }
    // The record text goes in last, so a "%1" or "%2" typed by the user is not taken for a place
    // marker.
    return message.arg(parse.recordNumber).arg(parse.recordText);
}

QString formatTradesPrice(double price)
{
    return priceText(price, 2);
}

// Canonical prices have two decimals, so a broker average of 10.333 comes out of here as 10.33.
bool normalizeTradesText(const QString &text, QString &normalized, QString &error)
{
    const TradesTextParse parse = parseTradesText(text);
    if (!parse.ok()) {
        error = tradesErrorText(parse);
        return false;
    }
    QStringList printed;
    printed.reserve(parse.records.size());
    for (const TradeRecord &r : parse.records) {
        printed << QStringLiteral("%1|%2|%3|%4")
                       .arg(QString(r.side), r.time.toString(timeFormat), formatTradesPrice(r.price))
                       .arg(r.quantity);
    }
    normalized = printed.join(QLatin1Char(','));
    return true;
}

QStringList formatTradeRecords(const BrokerTradeBook &book)
{
    QStringList lines;
    for (auto stock = book.cbegin(); stock != book.cend(); ++stock) {
        QStringList records;
        for (auto minute = stock->minutes.cbegin(); minute != stock->minutes.cend(); ++minute) {
            for (char side : {'b', 's'}) {
                const auto totals = minute->constFind(side);
                if (totals == minute->cend() || totals->quantity <= 0)
                    continue;
                // The average is weighted by quantity: 100 at 10 and 200 at 10.5 sum to 3100 over
                // 300, printed as 10.333.
                const QString price = priceText(totals->amount / double(totals->quantity), 3);
                records << QStringLiteral("%1|%2|%3|%4")
                               .arg(QString(QLatin1Char(side)), minute.key().toString(timeFormat), price)
                               .arg(totals->quantity);
            }
        }
        // One arg call fills all three places in a single pass; in chained calls a name holding
        // "%3" would itself be filled.
        if (!records.isEmpty())
            lines << QStringLiteral("%1|%2|%3").arg(stock.key(), lineField(stock->name), records.join(QLatin1Char(',')));
    }
    return lines;
}
