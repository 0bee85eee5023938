#include "historydates.h"

#include "barmerge.h"
#include "netbars.h"
#include "period.h"

#include <algorithm>

QDate historyDateFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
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
    if (last < 0 || last + 1 >= days.size())
        return days;
    // The day and the one after it fold into one bar: they share it.
    const KLineList pair{days.at(last), days.at(last + 1)};
    if (aggregateBars(pair, periodId).size() != 1)
        return days;
    return days.mid(0, last + 1);
}
