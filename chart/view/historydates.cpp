/*
 * Converts between date texts, bar keys and replay moments, and finds the bar a chart should stop
 * at for a day or a moment. Texts go through historyDateFromText, and days are compared as
 * yyyyMMdd numbers in which 0 stands for no usable date. barEndMoment and lastBarAt apply the same
 * rule for when a bar is complete, so the moment taken from one chart's bar can be looked up in
 * another's. The code keeps no state; both bar searches rely on ascending bars.
 */
#include "historydates.h"

#include "barmerge.h"
#include "netbars.h"
#include "period.h"

#include <QTime>

#include <algorithm>

QDate historyDateFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Dashes are dropped wherever they stand, so 2024-0105 is read too, while 2024-1-05 leaves
    // seven characters and fails below.
    const QString digits = QString(trimmed).remove(QLatin1Char('-'));
    if (digits.size() == 8) {
        // QDate reads a sign as part of a number ("2024+105").
        const bool allDigits = std::all_of(digits.cbegin(), digits.cend(),
                                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        return allDigits ? QDate::fromString(digits, QStringLiteral("yyyyMMdd")) : QDate();
    }
    return QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
}

QString barDayText(const ChartShow::KLineData &bar, int periodId)
{
    if (isMinutePeriod(periodId)) {
        // The upper 16 bits hold (year - 1990) << 9 | month << 5 | day: 17509 splits into 34, 3
        // and 5, which is 2024-03-05.
        const int packed = int((bar.timeKey >> 16) & 0xffff);
        const int month = (packed >> 5) & 0x0f;
        const int day = packed & 0x1f;
        if (month >= 1 && month <= 12 && day >= 1)
            return barDateText(1990 + (packed >> 9), month, day);
    }
    return bar.date;
}

int lastBarOnOrBefore(const KLineList &bars, unsigned int dayKey)
{
    if (dayKey == 0)
        return -1;
    for (int i = bars.size() - 1; i >= 0; --i) {
        const unsigned int key = barDateKey(bars.at(i));
        if (key != 0 && key <= dayKey)
            return i;
    }
    return -1;
}

KLineList daysShownAt(const KLineList &days, int periodId, unsigned int dayKey)
{
    const int last = lastBarOnOrBefore(days, dayKey);
    // No day that early, or none after the one found: nothing has to be cut.
    if (last < 0 || last + 1 >= days.size())
        return days;
    // The day and the one after it fold into one bar: they share it.
    const KLineList pair{days.at(last), days.at(last + 1)};
    if (aggregateBars(pair, periodId).size() != 1)
        return days;
    return days.mid(0, last + 1);
}

// --- Replay moments ----------------------------------------------------------

namespace {

unsigned int keyOfDay(const QDate &d)
{
    return d.isValid() ? unsigned(d.year() * 10000 + d.month() * 100 + d.day()) : 0;
}

} // namespace

ReplayMoment replayMomentFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    const int blank = trimmed.indexOf(QLatin1Char(' '));
    ReplayMoment moment;
    if (blank < 0) {
        moment.day = historyDateFromText(trimmed);
        return moment;
    }
    const QTime time = QTime::fromString(trimmed.mid(blank + 1).trimmed(), QStringLiteral("HH:mm"));
    // A bad time voids the day as well; keeping the day would turn the text into a whole-day
    // moment.
    if (!time.isValid())
        return ReplayMoment();
    moment.day = historyDateFromText(trimmed.left(blank));
    moment.minute = time.hour() * 60 + time.minute();
    return moment;
}

QString replayMomentText(const ReplayMoment &moment)
{
    if (!moment.isValid())
        return QString();
    const QString day = moment.day.toString(QStringLiteral("yyyy-MM-dd"));
    if (moment.holdsWholeDay())
        return day;
    return day + QLatin1Char(' ') + barTimeText(moment.minute);
}

qint64 replayMomentKey(const QString &text)
{
    const ReplayMoment moment = replayMomentFromText(text);
    if (!moment.isValid())
        return 0;
    // A time after 15:00 counts as 15:00 too, so 2024-03-05 15:30 and the bare date both give
    // 202403051500, and 09:50 gives 202403050950.
    const int minute = moment.holdsWholeDay() ? DayCloseMinute : moment.minute;
    return qint64(keyOfDay(moment.day)) * 10000 + (minute / 60) * 100 + minute % 60;
}

ReplayMoment barEndMoment(const ChartShow::KLineData &bar, int periodId, const PartialBars &partial)
{
    ReplayMoment moment;
    moment.day = historyDateFromText(barDayText(bar, periodId));
    // A partial entry comes first, even on minute periods; a day bar without one keeps minute -1,
    // the whole day.
    const auto held = partial.constFind(bar.timeKey);
    if (held != partial.constEnd())
        moment.minute = *held;
    else if (isMinutePeriod(periodId))
        moment.minute = int(bar.timeKey & 0xffff);
    return moment;
}

int lastBarAt(const KLineList &bars, int periodId, const ReplayMoment &moment, const PartialBars &partial)
{
    if (!moment.isValid())
        return -1;
    const unsigned int day = keyOfDay(moment.day);
    const bool minutes = isMinutePeriod(periodId);
    for (int i = bars.size() - 1; i >= 0; --i) {
        const ChartShow::KLineData &bar = bars.at(i);
        const unsigned int key = minutes ? keyOfDay(historyDateFromText(barDayText(bar, periodId))) : barDateKey(bar);
        if (key == 0 || key > day)
            continue;
        if (key < day)
            return i;
        // The moment's own day: a minute bar up to its minute, a day bar
        // only once the day is over, a bar of the first minutes of its time
        // up to the last of them.
        const auto held = partial.constFind(bar.timeKey);
        // At 09:50 (590) a full day bar of that day ends at 900 and is passed over for an earlier
        // day's bar; one folded up to 09:50 ends at 590 and is returned.
        const int end = held != partial.constEnd() ? *held : minutes ? int(bar.timeKey & 0xffff) : DayCloseMinute;
        if (moment.holdsWholeDay() || end <= moment.minute)
            return i;
    }
    return -1;
}

unsigned int lastWholeDayKey(const ReplayMoment &moment)
{
    if (!moment.isValid())
        return 0;
    // The day before may be no trading day, which suits searches for a key on or before it;
    // 2024-03-01 10:00 gives 20240229.
    return keyOfDay(moment.holdsWholeDay() ? moment.day : moment.day.addDays(-1));
}
