#pragma once

// One week of 600000 across 10-for-10 bonus shares on Wednesday 2024-03-13,
// for the tests of what a chart and its header show under an adjustment:
// Monday and Tuesday close at 20.00, then 10.00, 10.20 and Friday 10.50.
// 后复权 doubles the closes from Wednesday on (21.00 on Friday); 前复权
// halves those before it.

#include "klinedata.h"

#include <QDate>
#include <QList>
#include <QString>

namespace BonusWeek {

inline const QDate monday(2024, 3, 11);
inline const QDate exDay(2024, 3, 13);
inline const QDate friday(2024, 3, 15);

// A flat day bar of d at close.
inline ChartShow::KLineData dayBar(const QDate &d, float close)
{
    ChartShow::KLineData b;
    b.date = d.toString(Qt::ISODate);
    b.time = QStringLiteral("00:00");
    b.timeKey = d.year() * 10000 + d.month() * 100 + d.day();
    b.open = b.high = b.low = b.close = close;
    b.volume = 1000;
    return b;
}

// Monday to Friday of the week.
inline KLineList bars()
{
    const QList<float> closes{20.f, 20.f, 10.f, 10.2f, 10.5f};
    KLineList out;
    for (int i = 0; i < closes.size(); ++i)
        out << dayBar(monday.addDays(i), closes.at(i));
    return out;
}

// The statement that stores the bonus as 600000's row of XDXR_DATA.
inline QString eventSql()
{
    return QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,CASH_DIV,RATION_RATIO,RATION_PRICE,"
                          "UPDATED_AT) values ('600000','%1',1,10,0,0,0,0)")
        .arg(exDay.toString(Qt::ISODate));
}

} // namespace BonusWeek
