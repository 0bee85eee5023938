#include "netbars.h"

#include "period.h"

#include <QDate>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int DayPeriodCode = 4;

float readFloat(const uchar *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

void decodeDay(const uchar *p, ChartShow::KLineData &bar)
{
    const qint32 date = qFromLittleEndian<qint32>(p);
    QString text = QString::number(date);
    if (text.size() == 8) {
        text.insert(6, QLatin1Char('-'));
        text.insert(4, QLatin1Char('-'));
    }
    bar.date = text;
    bar.time = QStringLiteral("00:00");
    bar.timeKey = date;
    bar.open = float(qFromLittleEndian<qint32>(p + 4) / 100.0);
    bar.high = float(qFromLittleEndian<qint32>(p + 8) / 100.0);
    bar.low = float(qFromLittleEndian<qint32>(p + 12) / 100.0);
    bar.close = float(qFromLittleEndian<qint32>(p + 16) / 100.0);
    bar.amount = readFloat(p + 20);
    bar.volume = qint64(qFromLittleEndian<quint32>(p + 24));
}

void putTwoDigits(char *out, int n)
{
    out[0] = char('0' + n / 10);
    out[1] = char('0' + n % 10);
}

void decodeMinute(const uchar *p, ChartShow::KLineData &bar)
{
    const quint16 packed = qFromLittleEndian<quint16>(p);
    const quint16 minutes = qFromLittleEndian<quint16>(p + 2);
    // Built by hand: this runs for every bar of long minute histories.
    const int year = 1990 + (packed >> 9); // always four digits
    char date[10] = {char('0' + year / 1000), char('0' + year / 100 % 10),
                     char('0' + year / 10 % 10), char('0' + year % 10), '-', 0, 0, '-', 0, 0};
    putTwoDigits(date + 5, (packed >> 5) & 0x0f);
    putTwoDigits(date + 8, packed & 0x1f);
    bar.date = QString::fromLatin1(date, 10);
    const int hours = minutes / 60;
    if (hours < 100) {
        char time[5] = {0, 0, ':', 0, 0};
        putTwoDigits(time, hours);
        putTwoDigits(time + 3, minutes % 60);
        bar.time = QString::fromLatin1(time, 5);
    } else {
        bar.time = QString::number(hours) + QLatin1Char(':') + twoDigits(minutes % 60);
    }
    bar.timeKey = qint64((quint64(packed) << 16) | minutes);
    bar.open = readFloat(p + 4);
    bar.high = readFloat(p + 8);
    bar.low = readFloat(p + 12);
    bar.close = readFloat(p + 16);
    bar.amount = readFloat(p + 20);
    bar.volume = qint64(qFromLittleEndian<quint32>(p + 24));
}

// The group a day falls in; two bars merge when their keys are equal.
qint64 groupKey(int period, int year, int month, int day)
{
    switch (period) {
    case PeriodWeek: {
        int weekYear = 0;
        const int week = QDate(year, month, day).weekNumber(&weekYear);
        return qint64(weekYear) * 100 + week;
    }
    case PeriodMonth:
        return qint64(year) * 100 + month;
    case PeriodQuarter:
        return qint64(year) * 100 + (month - 1) / 3 + 1;
    default:
        return year;
    }
}

} // namespace

QVector<ChartShow::KLineData> decodeNetBars(short period, const QByteArray &payload)
{
    QVector<ChartShow::KLineData> bars;
    const int n = payload.size() / NetBarRecordSize;
    if (n <= 0)
        return bars;
    bars.resize(n);
    const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
    for (int i = 0; i < n; ++i, p += NetBarRecordSize) {
        if (period == DayPeriodCode)
            decodeDay(p, bars[i]);
        else
            decodeMinute(p, bars[i]);
    }
    return bars;
}

QVector<ChartShow::KLineData> aggregateBars(const QVector<ChartShow::KLineData> &bars, int period)
{
    QVector<ChartShow::KLineData> out;
    if (bars.isEmpty())
        return out;
    int perGroup = 240;
    if (period == PeriodWeek)
        perGroup = 5;
    else if (period == PeriodMonth)
        perGroup = 20;
    else if (period == PeriodQuarter)
        perGroup = 60;
    out.reserve(bars.size() / perGroup + 1);

    bool open = false;
    qint64 openKey = 0;
    ChartShow::KLineData agg;
    for (const ChartShow::KLineData &bar : bars) {
        if (bar.date.size() < 10)
            continue;
        const int year = bar.date.midRef(0, 4).toInt();
        const int month = bar.date.midRef(5, 2).toInt();
        const int day = bar.date.midRef(8, 2).toInt();
        const qint64 key = groupKey(period, year, month, day);
        if (open && key == openKey) {
            if (bar.high > agg.high)
                agg.high = bar.high;
            if (bar.low < agg.low)
                agg.low = bar.low;
            agg.close = bar.close;
            agg.volume += bar.volume;
            agg.amount += bar.amount;
            agg.date = bar.date;
            agg.time = bar.time;
            agg.timeKey = bar.timeKey;
            continue;
        }
        if (open)
            out.append(agg);
        agg = bar;
        openKey = key;
        open = true;
    }
    if (open)
        out.append(agg);
    return out;
}
