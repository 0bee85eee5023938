// Intraday one-minute bars for the training room (request kind 5).

#include "monitor.h"
#include "clock.h"
#include "monitorrequestscope.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Keeps only ASCII digits, so "2024-03-05" and "20240305" give the same key and "09:31" becomes
// "0931".
QString digitsOf(const QString &s)
{
    QString out;
    for (const QChar c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    }
    return out;
}

// Tells a member that is an empty array from one that is missing or of another type; array() gives
// an empty list for all of these.
bool isArray(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).isArray();
}

QJsonArray array(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toArray();
}

// The bar objects of a reply; the service has answered in all these shapes.
QJsonArray barArrayOf(const QJsonDocument &doc)
{
    if (doc.isArray())
        return doc.array();
    const QJsonObject o = doc.object();
    const QJsonArray stocks = array(o, "stocks");
    if (!stocks.isEmpty()) {
        // The first element decides the shape: without an "items" array of its own, "stocks" is
        // taken as the bar list itself.
        if (!stocks.first().isObject() || !isArray(stocks.first().toObject(), "items"))
            return stocks;
        // The first stock that has bars supplies them; the lists of different stocks are never
        // joined.
        for (const QJsonValue &stock : stocks) {
            const QJsonArray items = array(stock.toObject(), "items");
            if (!items.isEmpty())
                return items;
        }
        // Stocks that all came without bars end the search here; "items" and "data" are tried only
        // when "stocks" is missing or empty.
        return QJsonArray();
    }
    if (isArray(o, "items"))
        return array(o, "items");
    const QJsonValue data = o.value(QLatin1String("data"));
    if (data.isArray())
        return data.toArray();
    if (data.isObject() && isArray(data.toObject(), "items"))
        return array(data.toObject(), "items");
    return QJsonArray();
}

// Volume in shares to whole lots (halves round up); an index once more / 100.
qint64 lotsOf(double shares, bool isIndex)
{
    // Written as a negation so that NaN gives 0 as well as zero and negative volumes.
    if (!(shares > 0))
        return 0;
    // The cap keeps the value inside the range of qint64, as converting a larger double would be
    // undefined. The rounding is to whole shares; the divisions after it drop the remainder: 199.5
    // becomes 200 and gives 2 lots, 199.4 becomes 199 and gives 1. For an index, 1234567 gives
    // 12345 and then 123.
    const double rounded = std::floor(std::min(shares, 9.0e18) + 0.5);
    qint64 lots = qint64(rounded) / 100;
    if (isIndex)
        lots /= 100;
    return lots;
}

// The bars as a compact JSON array, volume already in lots. The date is not in it, so the signal
// carries the date key beside the payload.
QByteArray payloadOf(const std::vector<ChartShow::KLineData> &bars)
{
    QJsonArray out;
    for (const ChartShow::KLineData &bar : bars) {
        QJsonObject o;
        o.insert(QStringLiteral("time"), bar.time);
        o.insert(QStringLiteral("minute"), bar.hourMinute);
        o.insert(QStringLiteral("open"), double(bar.open));
        o.insert(QStringLiteral("high"), double(bar.high));
        o.insert(QStringLiteral("low"), double(bar.low));
        o.insert(QStringLiteral("close"), double(bar.close));
        o.insert(QStringLiteral("vol"), double(bar.volume));
        o.insert(QStringLiteral("amount"), double(bar.amount));
        out.append(o);
    }
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

} // namespace

// Tries the names in order and skips an empty one. Only JSON strings count: a number reads as
// empty text, so a numeric date or time is passed over here.
QString firstNonEmptyText(const QJsonObject &o, const QString &a, const QString &b, const QString &c)
{
    for (const QString &name : {a, b, c}) {
        if (name.isEmpty())
            continue;
        const QString value = o.value(name).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Gives exactly eight digits or an empty string, which parseIntradayBars relies on. "2024-03-05
// 09:31" is cut to "20240305"; "2024-3-5" has only six digits, so the numeric year, month and day
// members are tried instead.
QString Monitor::dateKeyOf(const QJsonObject &bar)
{
    const QString digits = digitsOf(firstNonEmptyText(bar, QStringLiteral("date"),
                                                      QStringLiteral("day"),
                                                      QStringLiteral("trade_date")));
    if (digits.size() >= 8)
        return digits.left(8);
    const int year = bar.value(QLatin1String("year")).toInt();
    const int month = bar.value(QLatin1String("month")).toInt();
    const int day = bar.value(QLatin1String("day")).toInt();
    // Missing members read as 0 and fail this test. A day such as 30 February passes;
    // parseIntradayBars drops it when it builds the QDate.
    if (year > 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        return QStringLiteral("%1%2%3")
            .arg(year, 4, 10, QLatin1Char('0'))
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(day, 2, 10, QLatin1Char('0'));
    }
    return QString();
}

void Monitor::requestIntradayStockKline(const QString &code)
{
    requestIntraday(code.trimmed(), false);
}

void Monitor::requestIntradayIndexKline(const QString &code)
{
    requestIntraday(code.trimmed(), true);
}

void Monitor::requestIntraday(const QString &code, bool isIndex)
{
    RequestScope scope(this);
    if (!scope.acquired()) {
        // The lambda holds its own copy of the code, because it may run after the caller's string
        // is gone.
        deferOrRefuse("intraday bars", [this, code, isIndex] { requestIntraday(code, isIndex); });
        return;
    }
    // Set only once the scope is held: the request body and the parsing both read these two
    // members, so changing them while another request waits would file its bars under the wrong
    // code.
    klineCode = code;
    klineIsIndex = isIndex;
    // Nothing else sends kind 5, and the training room waits for its bars.
    dispatch(webKindIntradayBars);
}

QByteArray Monitor::intradayRequestBody() const
{
    // The server reads this exact text; QJsonObject would sort the members.
    // The code goes through the JSON writer so a quote in it stays a string.
    const QString code = klineCode.isEmpty() ? QStringLiteral("000001") : klineCode;
    // The code is wrapped in an array because a JSON document needs an array or object at the top:
    // 600000 becomes ["600000"], and cutting the brackets leaves the quoted text.
    const QByteArray array = QJsonDocument(QJsonArray{code}).toJson(QJsonDocument::Compact);
    const QByteArray quotedCode = array.mid(1, array.size() - 2); // without "[" and "]"
    return QByteArrayLiteral("{\"code\":") + quotedCode + QByteArrayLiteral(",\"period\":8,\"start\":0,\"numbers\":")
           + QByteArray::number(maxIntradayBars) + '}';
}

// Hands out a copy, so later replies don't change it. An empty result can mean that no bars are
// stored or that the scope was refused.
std::vector<ChartShow::KLineData> Monitor::intradayBars(bool isIndex)
{
    RequestScope scope(this);
    if (!scope.acquired())
        return {};
    return isIndex ? indexIntradayBars : stockIntradayBars;
}

// Collects the usable bars, then stores one day of them in the buffer that klineIsIndex selects. A
// reply without a usable bar returns false before the buffer is touched, so the earlier bars stay.
bool Monitor::parseIntradayBars(const QJsonDocument &doc)
{
    qDebug() << "reqKline";
    const QJsonArray items = barArrayOf(doc);
    if (items.isEmpty())
        return false;

    std::vector<ChartShow::KLineData> bars;
    QStringList keys; // date key of each bar
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        const QJsonObject o = item.toObject();
        const QString key = dateKeyOf(o);
        if (key.size() != 8)
            continue;

        QString timeText = firstNonEmptyText(o, QStringLiteral("time"), QStringLiteral("tm"));
        int hhmm = 0;
        const QString digits = digitsOf(timeText);
        // "09:31:00" gives 9 and 31. "9:31" has only three digits, so the numeric hour and minute
        // members are used.
        if (digits.size() >= 4) {
            bool hourOk = false, minuteOk = false;
            const int hour = digits.leftRef(2).toInt(&hourOk);
            const int minute = digits.midRef(2, 2).toInt(&minuteOk);
            if (hourOk && minuteOk)
                hhmm = hour * 100 + minute;
        }
        if (hhmm <= 0) {
            const int hour = o.value(QLatin1String("hour")).toInt();
            const int minute = o.value(QLatin1String("minute")).toInt();
            if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59) {
                hhmm = hour * 100 + minute;
                // The text is rebuilt so that it agrees with hourMinute in the payload.
                timeText = QStringLiteral("%1:%2")
                               .arg(hour, 2, 10, QLatin1Char('0'))
                               .arg(minute, 2, 10, QLatin1Char('0'));
            }
        }
        // Missing hour and minute members read as 0 and pass the range test above, so such a bar
        // is dropped here, as is one stamped 00:00.
        if (hhmm <= 0)
            continue;

        const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            continue;
        const QTime time(hhmm / 100, hhmm % 100);

        ChartShow::KLineData bar;
        bar.time = timeText;
        bar.date.clear();
        // The key is 0 when hhmm is no time of day, such as 2510.
        bar.timeKey = time.isValid() ? Clock::at(date, time).toSecsSinceEpoch() : 0;
        bar.open = float(o.value(QLatin1String("open")).toDouble());
        bar.high = float(o.value(QLatin1String("high")).toDouble());
        bar.low = float(o.value(QLatin1String("low")).toDouble());
        bar.close = float(o.value(QLatin1String("close")).toDouble());
        bar.amount = float(o.value(QLatin1String("amount")).toDouble());
        bar.volume = lotsOf(o.value(QLatin1String("vol")).toDouble(), klineIsIndex);
        bar.hourMinute = hhmm;
        bars.push_back(bar);
        // Grows in step with bars, so the same index finds a bar and its date.
        keys.append(key);
    }
    if (bars.empty())
        return false;

    // The day kept is that of the last item in the reply that has a date; dates are not compared
    // with each other.
    QString latestDateKey = dateKeyOf(items.last().toObject());
    for (int i = items.size() - 1; latestDateKey.isEmpty() && i >= 0; --i) {
        if (items.at(i).isObject())
            latestDateKey = dateKeyOf(items.at(i).toObject());
    }
    if (latestDateKey.isEmpty())
        return false;

    // One bar per minute in time order, whatever order the reply keeps; of
    // a minute sent twice the later one counts.
    std::vector<ChartShow::KLineData> day;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (keys.at(int(i)) == latestDateKey)
            day.push_back(bars[i]);
    }
    // The sort must be stable: bars of the same minute keep the reply's order, so the overwrite
    // below leaves the later one.
    std::stable_sort(day.begin(), day.end(), [](const ChartShow::KLineData &a, const ChartShow::KLineData &b) {
        return a.hourMinute < b.hourMinute;
    });
    std::vector<ChartShow::KLineData> &buffer = klineIsIndex ? indexIntradayBars : stockIntradayBars;
    buffer.clear();
    for (ChartShow::KLineData &bar : day) {
        if (!buffer.empty() && buffer.back().hourMinute == bar.hourMinute)
            buffer.back() = std::move(bar);
        else
            buffer.push_back(std::move(bar));
    }
    // Drops the earliest minutes and keeps the newest maxIntradayBars, the same number the request
    // asks for.
    if (buffer.size() > size_t(maxIntradayBars))
        buffer.erase(buffer.begin(), buffer.end() - maxIntradayBars);
    // Empty when no usable bar carries the chosen date; no signal is sent then.
    if (buffer.empty())
        return true;

    emit intradayM1Buffered(klineCode, klineIsIndex, latestDateKey, payloadOf(buffer));
    return true;
}
