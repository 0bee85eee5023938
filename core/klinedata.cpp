#include "klinedata.h"

#include <QDate>

quint16 packBarDate(int year, int month, int day)
{
    return quint16(((year - 1990) & 0x7f) << 9 | (month & 0x0f) << 5 | (day & 0x1f));
}

qint64 minuteTimeKey(int year, int month, int day, int minutes)
{
    return (qint64(packBarDate(year, month, day)) << 16) | (minutes & 0xffff);
}

QDate dateOfMinuteKey(qint64 key)
{
    const quint16 packed = quint16((key >> 16) & 0xffff);
    return QDate(1990 + (packed >> 9), (packed >> 5) & 0x0f, packed & 0x1f);
}
