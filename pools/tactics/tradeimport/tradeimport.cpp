#include "tradeimport.h"

#include "clock.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kImportTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// The digits of text[from, from + count) as a number; -1 when one is not a
// digit.
int digitsAt(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Lines at runs of carriage returns and line feeds, none empty.
QStringList splitLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

QStringList bookToLines(const QStringList &lines, int from, const TradeColumnIndexes &indexes, bool skipDashes)
{
    BrokerTradeBook book;
    for (int i = from; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || (skipDashes && trimmed.startsWith(QLatin1Char('-'))))
            continue;
        // Split as it stands: trimming first would drop a leading empty
        // cell of a tab-separated line and shift every column after it.
        bookTradeLine(splitTradeColumns(line), indexes, book);
    }
    return formatTradeRecords(book);
}

// The end of the minute bar of a valid time of day.
QTime minuteBarOf(const QTime &time)
{
    // The call auction counts for the first bar; a trade at or after a
    // session's close for its last bar (there is no 11:31 or 15:01 bar).
    if (time < QTime(9, 30))
        return QTime(9, 31);
    if (time >= QTime(11, 30) && time < QTime(13, 0))
        return QTime(11, 30);
    if (time >= QTime(15, 0))
        return QTime(15, 0);
    const int minute = time.msecsSinceStartOfDay() / 60000 + 1;
    return QTime(minute / 60, minute % 60);
}

} // namespace

const TradeColumnWords &thsTradeColumnWords()
{
    static const TradeColumnWords words = {
        QStringLiteral("成交日期"), QStringLiteral("成交时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("操作"),     QStringLiteral("成交数量"), QStringLiteral("成交均价")};
    return words;
}

const TradeColumnWords &tdxTradeColumnWords()
{
    static const TradeColumnWords words = {
        QStringLiteral("成交日期"), QStringLiteral("成交时间"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("买卖标志"), QStringLiteral("成交数量"), QStringLiteral("成交价格")};
    return words;
}

QString decodeTradeFile(const QByteArray &bytes)
{
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Read as GB18030, 比亚迪 in UTF-8 leaves a byte over that takes the "|"
    // after it: the line is lost.
    const bool valid = state.invalidChars == 0 && state.remainingChars == 0;
    const bool utf8 = valid || text.contains(QStringLiteral("成交日期")) || text.contains(QStringLiteral("证券代码"))
                      || text.contains(QStringLiteral("买卖标志")) || text.contains(QStringLiteral("成交时间"));
    if (!utf8) {
        if (QTextCodec *codec = QTextCodec::codecForName("GB18030"))
            text = codec->toUnicode(bytes);
    }
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    return text;
}

QStringList splitTradeColumns(const QString &line)
{
    if (line.contains(QLatin1Char('\t')))
        return line.split(QLatin1Char('\t'));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return line.split(blanks, Qt::SkipEmptyParts);
}

bool mapTradeColumns(const QStringList &header, const TradeColumnWords &words, TradeColumnIndexes &indexes)
{
    indexes.fill(-1);
    for (int i = 0; i < header.size(); ++i) {
        const QString cell = header.at(i).trimmed();
        for (int c = 0; c < TradeColumnCount; ++c) {
            if (indexes[c] < 0 && cell == words[c]) {
                indexes[c] = i;
                break;
            }
        }
    }
    return std::all_of(indexes.cbegin(), indexes.cend(), [](int i) { return i >= 0; });
}

bool parseTradeDate(const QString &text, QDate &date)
{
    const QString t = text.trimmed();
    // The usual shapes without the format parser, which is slow.
    if (t.size() == 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        const int y = digitsAt(t, 0, 4), m = digitsAt(t, 5, 2), d = digitsAt(t, 8, 2);
        if (y >= 0 && m >= 0 && d >= 0) {
            date = QDate(y, m, d);
            return date.isValid();
        }
    } else if (t.size() == 8) {
        const int y = digitsAt(t, 0, 4), m = digitsAt(t, 4, 2), d = digitsAt(t, 6, 2);
        if (y >= 0 && m >= 0 && d >= 0) {
            date = QDate(y, m, d);
            return date.isValid();
        }
    }
    date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() && t.size() == 8)
        date = QDate::fromString(t.left(4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2),
                                 QStringLiteral("yyyy-MM-dd"));
    return date.isValid();
}

bool parseTradeTime(const QString &text, QTime &time)
{
    const QString t = text.trimmed();
    if ((t.size() == 8 && t.at(2) == QLatin1Char(':') && t.at(5) == QLatin1Char(':'))
        || (t.size() == 5 && t.at(2) == QLatin1Char(':'))) {
        const int h = digitsAt(t, 0, 2), m = digitsAt(t, 3, 2), s = t.size() == 8 ? digitsAt(t, 6, 2) : 0;
        if (h >= 0 && m >= 0 && s >= 0) {
            time = QTime(h, m, s);
            return time.isValid();
        }
    }
    time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("HH:mm"));
    return time.isValid();
}

QDateTime tradeMinuteOf(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return Clock::at(date, minuteBarOf(time));
}

bool bookTradeLine(const QStringList &cells, const TradeColumnIndexes &indexes, BrokerTradeBook &book)
{
    if (cells.size() <= *std::max_element(indexes.cbegin(), indexes.cend()))
        return false;
    const QString sideText = cells.at(indexes[TradeSideColumn]).trimmed();
    char side;
    if (sideText.contains(QStringLiteral("买入")))
        side = 'b';
    else if (sideText.contains(QStringLiteral("卖出")))
        side = 's';
    else
        return false;
    // Whole: the first six digits of a longer number (a code with 通达信's
    // market digit in front, 0000651) are another stock's code.
    const QString codeCell = cells.at(indexes[TradeCodeColumn]).trimmed();
    const QString code = codeCell.left(6);
    if (code.size() != 6 || (codeCell.size() > 6 && digitsAt(codeCell, 6, 1) >= 0))
        return false;
    QDate date;
    QTime time;
    if (!parseTradeDate(cells.at(indexes[TradeDateColumn]), date)
        || !parseTradeTime(cells.at(indexes[TradeTimeColumn]), time))
        return false;
    bool priceRead = false;
    bool quantityRead = false;
    const double price = cells.at(indexes[TradePriceColumn]).trimmed().toDouble(&priceRead);
    const double count = cells.at(indexes[TradeQuantityColumn]).trimmed().toDouble(&quantityRead);
    // A quantity beyond 64 bits (or not finite) cannot be booked.
    if (!priceRead || !quantityRead || !std::isfinite(count) || std::fabs(count) >= 9.0e18)
        return false;
    const qint64 quantity = std::llabs(qint64(std::floor(count + 0.5)));
    if (quantity <= 0)
        return false;
    BrokerStockTrades &stock = book[code];
    if (stock.name.isEmpty())
        stock.name = cells.at(indexes[TradeNameColumn]).trimmed();
    // The minute of tradeMinuteOf, keyed in UTC with the same wall-clock
    // fields: a local time costs a time-zone conversion to build and on every
    // comparison, and the text printed is the same.
    BrokerSideTotals &totals = stock.minutes[QDateTime(date, minuteBarOf(time), Qt::UTC)][side];
    totals.quantity += quantity;
    // A trade price is above 0. A line without one is still booked, so that
    // the stock's line fails on import and is counted, not dropped unseen.
    totals.amount += price > 0 && std::isfinite(price) ? double(quantity) * price
                                                       : std::numeric_limits<double>::quiet_NaN();
    return true;
}

QStringList parseThsTradeRecords(const QString &text)
{
    const QStringList lines = splitLines(text);
    TradeColumnIndexes indexes;
    if (lines.isEmpty() || !mapTradeColumns(splitTradeColumns(lines.first()), thsTradeColumnWords(), indexes))
        return QStringList();
    return bookToLines(lines, 1, indexes, false);
}

QStringList parseTdxTradeRecords(const QString &text)
{
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (!line.contains(QStringLiteral("成交日期")) || !line.contains(QStringLiteral("成交时间"))
            || !line.contains(QStringLiteral("证券代码")))
            continue;
        TradeColumnIndexes indexes;
        if (!mapTradeColumns(splitTradeColumns(line), tdxTradeColumnWords(), indexes))
            return QStringList();
        return bookToLines(lines, i + 1, indexes, true);
    }
    return QStringList();
}

bool splitImportLine(const QString &line, QString &code, QString &trades)
{
    if (line.size() < 8)
        return false;
    const int first = line.indexOf(QLatin1Char('|'));
    if (first < 0)
        return false;
    // The whole field: its first six characters may be another stock's.
    code = line.left(first).trimmed();
    const int second = line.indexOf(QLatin1Char('|'), first + 1);
    if (second < 0)
        return false;
    trades = line.mid(second + 1).trimmed();
    return !trades.isEmpty();
}

bool isSixDigitCode(const QString &text)
{
    return text.size() == 6 && digitsAt(text, 0, 6) >= 0;
}

bool tradeDayOfTrades(const QString &trades, QString &day)
{
    const QStringList records = trades.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (records.isEmpty())
        return false;
    const QStringList fields = records.last().trimmed().split(QLatin1Char('|'));
    if (fields.size() != 4)
        return false;
    const QDateTime time = Clock::fromText(fields.at(1).trimmed(), kImportTimeFormat);
    if (!time.isValid())
        return false;
    day = time.date().toString(QStringLiteral("yyyy-MM-dd"));
    return true;
}
