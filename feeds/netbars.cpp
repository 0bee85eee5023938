#include "netbars.h"

#include "period.h"
#include "volumetotal.h"

#include <QDate>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int DayPeriodCode = 4;

float readFloat(const uchar *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The date text of a day record: the decimal date, dashed when it has
// exactly eight characters.
QString dayDateText(qint32 date)
{
    if (date >= 10000000 && date <= 99999999)
        return barDateText(date / 10000, date / 100 % 100, date % 100);
    // Not a yyyymmdd date: rare, so built in full.
    QString text = QString::number(date);
    if (text.size() == 8) { // "-1234567"
        text.insert(6, QLatin1Char('-'));
        text.insert(4, QLatin1Char('-'));
    }
    return text;
}

ChartShow::KLineData decodeDay(const uchar *p)
{
    const qint32 date = qFromLittleEndian<qint32>(p);
    ChartShow::KLineData bar; // time "00:00"
    bar.date = dayDateText(date);
    bar.timeKey = date;
    bar.open = float(qFromLittleEndian<qint32>(p + 4) / 100.0);
    bar.high = float(qFromLittleEndian<qint32>(p + 8) / 100.0);
    bar.low = float(qFromLittleEndian<qint32>(p + 12) / 100.0);
    bar.close = float(qFromLittleEndian<qint32>(p + 16) / 100.0);
    bar.amount = readFloat(p + 20);
    bar.volume = qint64(qFromLittleEndian<quint32>(p + 24));
    return bar;
}

ChartShow::KLineData decodeMinute(const uchar *p)
{
    const quint16 packed = qFromLittleEndian<quint16>(p);
    const quint16 minutes = qFromLittleEndian<quint16>(p + 2);
    ChartShow::KLineData bar;
    bar.date = barDateText(1990 + (packed >> 9), (packed >> 5) & 0x0f, packed & 0x1f);
    bar.time = barTimeText(minutes);
    bar.timeKey = qint64((quint64(packed) << 16) | minutes);
    bar.open = readFloat(p + 4);
    bar.high = readFloat(p + 8);
    bar.low = readFloat(p + 12);
    bar.close = readFloat(p + 16);
    bar.amount = readFloat(p + 20);
    bar.volume = qint64(qFromLittleEndian<quint32>(p + 24));
    return bar;
}

bool isLeapYear(int y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// A real calendar day of years 1 to 9999.
bool isCalendarDay(int year, int month, int day)
{
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
           && (day <= monthDays[month - 1] || (month == 2 && day == 29 && isLeapYear(year)));
}

// Days since 0001-01-01 (a Monday) of a day of years 1 to 9999 of the
// proleptic Gregorian calendar: the well-known era arithmetic, with no
// QDate per bar.
int daysFromYearOne(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 306;
}

// Group keys: two bars merge when their keys are equal.
struct MonthKey
{
    qint64 operator()(int year, int month, int) const { return qint64(year) * 100 + month; }
};
struct QuarterKey
{
    qint64 operator()(int year, int month, int) const { return qint64(year) * 100 + (month - 1) / 3 + 1; }
};
struct YearKey
{
    qint64 operator()(int year, int, int) const { return year; }
};

// Weeks are counted Monday to Sunday from 0001-01-01. ISO weeks run Monday
// to Sunday, so two days share an ISO week (and week-year) exactly when they
// share this count. Days that are no calendar date share the key noWeek, as
// QDate::weekNumber puts every invalid date in week 0 of year 0.
struct WeekKey
{
    static constexpr qint64 noWeek = std::numeric_limits<qint64>::min();

    qint64 operator()(int year, int month, int day) const
    {
        if (isCalendarDay(year, month, day))
            return daysFromYearOne(year, month, day) / 7;
        const QDate date(year, month, day); // years before 1 and the like
        if (!date.isValid())
            return noWeek;
        const qint64 days = date.toJulianDay() - 1721426; // 1721426: 0001-01-01
        return days >= 0 ? days / 7 : -((-days + 6) / 7);
    }
};

bool isDigit(QChar c)
{
    return uint(c.unicode()) - '0' < 10u;
}

int digitsAt(const QChar *c, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (c[i].unicode() - '0');
    return v;
}

// Year, month and day of a date text of at least ten characters: the
// integers at characters 1-4, 6-7 and 9-10. Plain digits are read here,
// anything else as QString::toInt reads it.
void readDate(const QString &date, int &year, int &month, int &day)
{
    const QChar *c = date.constData();
    if (isDigit(c[0]) && isDigit(c[1]) && isDigit(c[2]) && isDigit(c[3]) && isDigit(c[5])
        && isDigit(c[6]) && isDigit(c[8]) && isDigit(c[9])) {
        year = digitsAt(c, 4);
        month = digitsAt(c + 5, 2);
        day = digitsAt(c + 8, 2);
        return;
    }
    year = date.midRef(0, 4).toInt();
    month = date.midRef(5, 2).toInt();
    day = date.midRef(8, 2).toInt();
}

} // namespace

QVector<ChartShow::KLineData> decodeNetBars(short period, const QByteArray &payload)
{
    QVector<ChartShow::KLineData> bars;
    const int n = payload.size() / NetBarRecordSize;
    if (n <= 0)
        return bars;
    bars.reserve(n);
    const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
    if (period == DayPeriodCode) {
        for (int i = 0; i < n; ++i, p += NetBarRecordSize)
            bars.append(decodeDay(p));
    } else {
        for (int i = 0; i < n; ++i, p += NetBarRecordSize)
            bars.append(decodeMinute(p));
    }
    return bars;
}

QVector<ChartShow::KLineData> barsInKeyOrder(const QVector<ChartShow::KLineData> &bars)
{
    const auto keyLess = [](const ChartShow::KLineData &a, const ChartShow::KLineData &b) {
        return a.timeKey < b.timeKey;
    };
    // Strictly ascending, the usual answer: nothing to do.
    if (std::adjacent_find(bars.cbegin(), bars.cend(), [&keyLess](const auto &a, const auto &b) {
            return !keyLess(a, b);
        }) == bars.cend())
        return bars;
    QVector<ChartShow::KLineData> out = bars;
    // Stable: the bars of one key keep the order given, the last one stands.
    std::stable_sort(out.begin(), out.end(), keyLess);
    int kept = 0;
    for (int i = 0; i < out.size(); ++i) {
        if (kept > 0 && out[kept - 1].timeKey == out[i].timeKey)
            out[kept - 1] = std::move(out[i]);
        else if (kept++ != i)
            out[kept - 1] = std::move(out[i]);
    }
    out.resize(kept);
    return out;
}

namespace {

template<typename Key>
void aggregateInto(QVector<ChartShow::KLineData> &out, const QVector<ChartShow::KLineData> &bars, Key keyOf)
{
    // The open group: its first and last bar and the running figures. The
    // aggregate is built once, when the group closes.
    const ChartShow::KLineData *first = nullptr;
    const ChartShow::KLineData *last = nullptr;
    qint64 openKey = 0;
    float high = 0;
    float low = 0;
    qint64 volume = 0;
    float amount = 0;
    const auto closeGroup = [&] {
        ChartShow::KLineData agg = *first;
        agg.high = high;
        agg.low = low;
        agg.close = last->close;
        agg.volume = volume;
        agg.amount = amount;
        if (last != first) {
            agg.date = last->date;
            agg.time = last->time;
            agg.timeKey = last->timeKey;
        }
        out.append(std::move(agg));
    };
    for (const ChartShow::KLineData &bar : bars) {
        if (bar.date.size() < 10)
            continue;
        int year, month, day;
        readDate(bar.date, year, month, day);
        const qint64 key = keyOf(year, month, day);
        if (first && key == openKey) {
            if (bar.high > high)
                high = bar.high;
            if (bar.low < low)
                low = bar.low;
            volume = addVolume(volume, bar.volume);
            amount += bar.amount;
            last = &bar;
            continue;
        }
        if (first)
            closeGroup();
        first = last = &bar;
        openKey = key;
        high = bar.high;
        low = bar.low;
        volume = bar.volume;
        amount = bar.amount;
    }
    if (first)
        closeGroup();
}

} // namespace

QVector<ChartShow::KLineData> aggregateBars(const QVector<ChartShow::KLineData> &bars, int period)
{
    QVector<ChartShow::KLineData> out;
    if (bars.isEmpty())
        return out;
    switch (period) {
    case PeriodWeek:
        out.reserve(bars.size() / 5 + 1);
        aggregateInto(out, bars, WeekKey());
        break;
    case PeriodMonth:
        out.reserve(bars.size() / 20 + 1);
        aggregateInto(out, bars, MonthKey());
        break;
    case PeriodQuarter:
        out.reserve(bars.size() / 60 + 1);
        aggregateInto(out, bars, QuarterKey());
        break;
    default:
        out.reserve(bars.size() / 240 + 1);
        aggregateInto(out, bars, YearKey());
        break;
    }
    return out;
}
