/*
 * Turns a bar and a crosshair price into the parts of a pipe-separated trade line, which
 * tradeRecordLine joins, formatting the price itself through tradePriceText.
 */
#include "traderecords.h"

#include "clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

} // namespace

double tradeRecordPrice(double crosshairPrice, const ChartShow::KLineData &bar)
{
    const double p = std::isfinite(crosshairPrice) ? crosshairPrice : double(bar.close);
    const double low = bar.low;
    const double high = bar.high;
    // With a low of 10.00 and a high of 10.50, 10.80 becomes 10.50 and 9.90 becomes 10.00.
    return p < low ? low : std::min(high, p);
}

QString tradePriceText(double price)
{
    QString text = QString::number(price, 'f', 2);
    // Two fixed decimals put a point in every finite price, so the stripping stops there: 100.00
    // shrinks to "100." and then "100", not "1".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString tradeBarTimeText(const ChartShow::KLineData &bar)
{
    const QString text = QString(bar.date.trimmed() + QLatin1Char(' ') + bar.time.trimmed()).trimmed();
    if (Clock::fromText(text, TimeFormat).isValid())
        return text;
    // A one-minute bar's key is its packed date and minute, not a count of
    // seconds: read it as such.
    if (bar.timeKey > 0) {
        const QDate day = dateOfMinuteKey(bar.timeKey);
        // The low 16 bits are the minute of the day: 570 gives 09:30.
        const int minute = int(bar.timeKey & 0xffff);
        if (day.isValid() && minute < 24 * 60) {
            const QDateTime at = Clock::at(day, QTime(minute / 60, minute % 60));
            if (at.isValid())
                return at.toString(TimeFormat);
        }
    }
    return QString();
}

QString tradeRecordLine(bool isBuy, const QString &timeText, double price)
{
    // One arg() call fills all three places in a single pass, so a "%" in timeText is not expanded
    // again.
    return QStringLiteral("%1|%2|%3|10000")
        .arg(isBuy ? QStringLiteral("b") : QStringLiteral("s"), timeText, tradePriceText(price));
}
