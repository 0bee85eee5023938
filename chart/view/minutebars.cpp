/*
 * Folds ascending one-minute bars into longer minute bars or day bars and tells which of those
 * folds are incomplete. minuteBucketEnd decides the bucket for both aggregateMinuteBars and
 * partialFoldsOf, and both build the key as packed date << 16 | bucket end, so the keys of the
 * partial hash match the folded bars. Day folds share the key from dateKeyFromText in the same
 * way. Nothing is kept between calls.
 */
#include "minutebars.h"

#include "barmerge.h"
#include "period.h"
#include "volumetotal.h"

#include <QPair>

#include <algorithm>

namespace {

constexpr int MorningOpen = 9 * 60 + 30;
constexpr int MorningClose = 11 * 60 + 30;
constexpr int AfternoonOpen = 13 * 60;
constexpr int AfternoonClose = 15 * 60;

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace

int minuteBucketEnd(int minuteOfDay, int minutesPerBar)
{
    const int m = minuteOfDay;
    const int n = minutesPerBar;
    // Guards the modulo below against zero.
    if (n <= 0)
        return m;
    const auto inSession = [m, n](int start, int end) {
        // Rounds the minutes since the open, at least 1, up to a multiple of n. For n = 5, 09:31
        // gives t = 5 and ends at 09:35, 09:35 gives t = 9 and stays there, 09:36 gives t = 10 and
        // ends at 09:40.
        const int t = n + std::max(1, m - start) - 1;
        return std::min(end, start + t - t % n);
    };
    if (m >= MorningOpen && m <= MorningClose)
        return inSession(MorningOpen, MorningClose);
    if (m >= AfternoonOpen && m <= AfternoonClose)
        return inSession(AfternoonOpen, AfternoonClose);
    // A minute on a multiple moves on to the next one: 09:25 with n = 5 ends at 09:30.
    return m - m % n + n;
}

KLineList aggregateMinuteBars(const KLineList &minutes, int minutesPerBar, bool slotHourMinute)
{
    if (minutes.isEmpty())
        return KLineList();
    if (minutesPerBar <= 1)
        return minutes;
    KLineList out;
    out.reserve(std::max(1, minutes.size() / minutesPerBar));
    ChartShow::KLineData open;
    bool hasOpen = false;
    qint64 openDay = 0;
    int openEnd = 0;
    for (const ChartShow::KLineData &bar : minutes) {
        const int m = int(bar.timeKey & 0xffff);
        const qint64 day = (bar.timeKey >> 16) & 0xffff;
        const int end = minuteBucketEnd(m, minutesPerBar);
        // Only neighbours merge, so unordered minutes could give two bars with one key; the day
        // check keeps equal buckets of two days apart.
        if (hasOpen && day == openDay && end == openEnd) {
            open.high = std::max(open.high, bar.high);
            open.low = std::min(open.low, bar.low);
            open.close = bar.close;
            open.volume = addVolume(open.volume, bar.volume);
            open.amount += bar.amount;
            continue;
        }
        if (hasOpen)
            out.append(open);
        open = bar;
        open.time = twoDigits(end / 60) + QLatin1Char(':') + twoDigits(end % 60);
        open.timeKey = (day << 16) | end;
        if (slotHourMinute)
            open.hourMinute = end / 60 * 100 + end % 60;
        openDay = day;
        openEnd = end;
        hasOpen = true;
    }
    // The last bucket is still open after the loop; the empty case returned above, so there is
    // one.
    out.append(open);
    return out;
}

KLineList dailyBarsFromMinutes(const KLineList &minutes)
{
    KLineList out;
    out.reserve(4);
    for (const ChartShow::KLineData &bar : minutes) {
        if (!out.isEmpty() && out.last().date == bar.date) {
            ChartShow::KLineData &day = out.last();
            day.high = std::max(day.high, bar.high);
            day.low = std::min(day.low, bar.low);
            day.close = bar.close;
            day.volume = addVolume(day.volume, bar.volume);
            day.amount += bar.amount;
            continue;
        }
        ChartShow::KLineData day = bar;
        day.time = QStringLiteral("00:00");
        day.timeKey = dateKeyFromText(bar.date);
        out.append(day);
    }
    return out;
}

QHash<qint64, int> partialFoldsOf(const KLineList &minutes, int periodId)
{
    QHash<qint64, int> partial;
    if (periodId == PeriodM1)
        return partial;
    const int n = minutesOfPeriod(periodId); // 0: folded into days
    // Each fold's time key with its end and its last minute; the minutes
    // come in order, so the last one seen of a fold is its last.
    QHash<qint64, QPair<int, int>> folds;
    for (const ChartShow::KLineData &bar : minutes) {
        const int m = int(bar.timeKey & 0xffff);
        if (n > 0) {
            const int end = minuteBucketEnd(m, n);
            folds.insert((((bar.timeKey >> 16) & 0xffff) << 16) | end, qMakePair(end, m));
        } else {
            // Week and longer periods come here too, so their entries are keyed by single days.
            folds.insert(dateKeyFromText(bar.date), qMakePair(AfternoonClose, m));
        }
    }
    for (auto it = folds.constBegin(); it != folds.constEnd(); ++it) {
        // With five-minute bars, minutes up to 09:33 leave 573 < 575 and an entry of 573; a day
        // reaching 15:00 leaves none.
        if (it->second < it->first)
            partial.insert(it.key(), it->second);
    }
    return partial;
}

int tradingMinutesUpTo(int minuteOfDay)
{
    const auto within = [minuteOfDay](int open, int close) {
        // Clamped at both ends: 09:50 gives 20 + 0, 12:00 gives 120 + 0 and 13:01 gives 120 + 1.
        return std::max(0, std::min(minuteOfDay, close) - open);
    };
    return within(MorningOpen, MorningClose) + within(AfternoonOpen, AfternoonClose);
}

int minutesOfPeriod(int periodId)
{
    switch (periodId) {
    case PeriodM1: return 1;
    case PeriodM5: return 5;
    case PeriodM15: return 15;
    case PeriodM30: return 30;
    case PeriodM60: return 60;
    default: return 0;
    }
}
