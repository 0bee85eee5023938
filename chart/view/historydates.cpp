#include "historydates.h"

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
