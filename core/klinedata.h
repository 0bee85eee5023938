#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

namespace ChartShow {

// One bar. The time key is the sort key: yyyymmdd for day bars, and for minute
// bars the packed date (years since 1990 in 7 bits, month in 4, day in 5)
// shifted left 16 bits plus the minutes since midnight. Every source uses
// these two encodings, so bars from different sources merge by key.
struct KLineData
{
    QString time = QStringLiteral("00:00"); // "HH:mm"; "00:00" for day and longer
    QString date;                           // "yyyy-MM-dd"
    qint64 timeKey = 0;
    float high = 0;
    float low = 0;
    float open = 0;
    float close = 0;
    qint64 volume = 0;
    float amount = 0;
    int hourMinute = 0; // hour*100+minute; 0 for bars from the bar server
};

} // namespace ChartShow

using KLineList = QVector<ChartShow::KLineData>;

Q_DECLARE_METATYPE(ChartShow::KLineData)
Q_DECLARE_METATYPE(KLineList)

// The years a minute key can hold (seven bits from 1990). Every source drops
// a minute bar dated outside them when it takes the bar in: its key would
// wrap onto another year (1975 would sort as 2103).
constexpr int firstMinuteKeyYear = 1990;
constexpr int lastMinuteKeyYear = 1990 + 0x7f;
constexpr bool isMinuteKeyYear(int year)
{
    return year >= firstMinuteKeyYear && year <= lastMinuteKeyYear;
}

// Packs a calendar date the way minute time keys carry it.
quint16 packBarDate(int year, int month, int day);
// The minute-bar time key of a date and minutes since midnight.
qint64 minuteTimeKey(int year, int month, int day, int minutes);
// The day of a minute-bar time key; an invalid date when the key holds none.
class QDate;
QDate dateOfMinuteKey(qint64 key);

// Bar texts shared between bars. Every source builds the same few thousand
// dates and 1440 minute texts millions of times, so each distinct text is
// made once and then handed out. The shared texts are never freed and are
// marked static like a QStringLiteral's: a copy or a dropped copy touches no
// reference count, so threads that copy the same text never contend. Safe
// from any thread without a lock: the minute texts are one table built on
// first use, the dates fill a table of atomic slots (a thread that loses the
// race for a slot drops its own text and takes the winner's).

// "yyyy-MM-dd": the year with at least four digits, month and day with two.
// Shared for years 1900-2411, months 0-15 and days 0-31 (every packed date of
// a minute key and every sane yyyymmdd); other values get a text of their own.
QString barDateText(int year, int month, int day);
// "HH:mm" of minutes since midnight: hours with at least two digits. Shared
// for 0-1439; later minutes (never sent by a sane source) get their own text.
QString barTimeText(int minutes);
