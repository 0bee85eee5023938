#pragma once

// Day bars around an ex-rights day, and the week and month bars their
// adjusted days fold to, worked out by hand.
//
// The days run from Thu 2024-03-28 to Tue 2024-04-09; 4 and 5 April are
// the 清明 holiday, so the week of 1 April trades Monday to Wednesday. The
// prices are not meant to follow the events: the same days serve every
// event, which only changes what the adjusted days come to.
//
//   day        open   high   low    close  volume
//   03-28 Thu  20.00  20.30  19.80  20.20  1000
//   03-29 Fri  20.20  20.50  20.00  20.40  1100
//   04-01 Mon  20.40  20.90  20.30  20.60  1200
//   04-02 Tue  20.60  20.80  20.10  20.50  1300
//   04-03 Wed  10.30  10.45  10.05  10.20  2400
//   04-08 Mon  10.20  10.60  10.10  10.50  2000
//   04-09 Tue  10.50  10.70  10.40  10.60  2100
//
// The events, per share: 10 bonus per 10 (p / 2 forward, p × 2 backward),
// a 5 yuan dividend per 10 (p − 0.5, p + 0.5), 3 rights per 10 at 5 yuan
// ((p + 1.5) / 1.3, p × 1.3 − 1.5). On Wednesday 04-03 an event splits
// both its week (04-01 .. 04-03) and its month (04-01 .. 04-09): forward
// only 04-01 and 04-02 of them move, backward only the days from 04-03 on.
// On Monday 04-01 it splits neither (the control): forward the whole week
// and month stay, backward they move whole.
//
// Each case gives the bar of the event's week (dated 04-03) or month
// (dated 04-09), forward and backward: open of its first adjusted day, the
// highest high, the lowest low, the close of its last day.

#include "klinedata.h"
#include "period.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <cmath>

namespace ExRightsWeeks {

struct Prices
{
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
};

inline ChartShow::KLineData day(int month, int dayOfMonth, Prices p, qint64 volume)
{
    ChartShow::KLineData b;
    b.date = QDate(2024, month, dayOfMonth).toString(QStringLiteral("yyyy-MM-dd"));
    b.timeKey = 20240000 + month * 100 + dayOfMonth;
    b.open = p.open;
    b.high = p.high;
    b.low = p.low;
    b.close = p.close;
    b.volume = volume;
    return b;
}

inline KLineList days()
{
    return {day(3, 28, {20.00f, 20.30f, 19.80f, 20.20f}, 1000), day(3, 29, {20.20f, 20.50f, 20.00f, 20.40f}, 1100),
            day(4, 1, {20.40f, 20.90f, 20.30f, 20.60f}, 1200),  day(4, 2, {20.60f, 20.80f, 20.10f, 20.50f}, 1300),
            day(4, 3, {10.30f, 10.45f, 10.05f, 10.20f}, 2400),  day(4, 8, {10.20f, 10.60f, 10.10f, 10.50f}, 2000),
            day(4, 9, {10.50f, 10.70f, 10.40f, 10.60f}, 2100)};
}

struct Event
{
    double bonusRatio = 0;
    double cashDividend = 0;
    double rationRatio = 0;
    double rationPrice = 0;
};

struct Case
{
    QString name;
    Event event;
    QString exDay;
    int periodId = PeriodWeek;
    Prices forward;
    Prices backward;
    // The date of the bar the event falls in, and its volume (the days').
    QString barDate() const { return periodId == PeriodWeek ? QStringLiteral("2024-04-03") : QStringLiteral("2024-04-09"); }
    qint64 barVolume() const { return periodId == PeriodWeek ? 4900 : 9000; }
};

inline QVector<Case> cases()
{
    const Event bonus{10, 0, 0, 0};
    const Event dividend{0, 5, 0, 0};
    const Event rights{0, 0, 3, 5};
    const QString wednesday = QStringLiteral("2024-04-03");
    const QString monday = QStringLiteral("2024-04-01");
    return {
        // forward: 04-01, 04-02 halved; backward: 04-03 on doubled.
        {QStringLiteral("bonus on a Wednesday, week"), bonus, wednesday, PeriodWeek,
         {10.20f, 10.45f, 10.05f, 10.20f}, {20.40f, 20.90f, 20.10f, 20.40f}},
        {QStringLiteral("bonus on a Wednesday, month"), bonus, wednesday, PeriodMonth,
         {10.20f, 10.70f, 10.05f, 10.60f}, {20.40f, 21.40f, 20.10f, 21.20f}},
        {QStringLiteral("dividend on a Wednesday, week"), dividend, wednesday, PeriodWeek,
         {19.90f, 20.40f, 10.05f, 10.20f}, {20.40f, 20.90f, 10.55f, 10.70f}},
        {QStringLiteral("dividend on a Wednesday, month"), dividend, wednesday, PeriodMonth,
         {19.90f, 20.40f, 10.05f, 10.60f}, {20.40f, 20.90f, 10.55f, 11.10f}},
        // forward (20.40 + 1.5) / 1.3 = 16.8462, (20.90 + 1.5) / 1.3 = 17.2308;
        // backward 10.05 × 1.3 − 1.5 = 11.565, 10.20 × 1.3 − 1.5 = 11.76,
        // 10.60 × 1.3 − 1.5 = 12.28.
        {QStringLiteral("rights on a Wednesday, week"), rights, wednesday, PeriodWeek,
         {16.8462f, 17.2308f, 10.05f, 10.20f}, {20.40f, 20.90f, 11.565f, 11.76f}},
        {QStringLiteral("rights on a Wednesday, month"), rights, wednesday, PeriodMonth,
         {16.8462f, 17.2308f, 10.05f, 10.60f}, {20.40f, 20.90f, 11.565f, 12.28f}},
        // The controls: forward the bar as it is, backward all of it moved.
        {QStringLiteral("bonus on the Monday, week"), bonus, monday, PeriodWeek,
         {20.40f, 20.90f, 10.05f, 10.20f}, {40.80f, 41.80f, 20.10f, 20.40f}},
        {QStringLiteral("bonus on the Monday, month"), bonus, monday, PeriodMonth,
         {20.40f, 20.90f, 10.05f, 10.60f}, {40.80f, 41.80f, 20.10f, 21.20f}},
        {QStringLiteral("dividend on the Monday, week"), dividend, monday, PeriodWeek,
         {20.40f, 20.90f, 10.05f, 10.20f}, {20.90f, 21.40f, 10.55f, 10.70f}},
        {QStringLiteral("dividend on the Monday, month"), dividend, monday, PeriodMonth,
         {20.40f, 20.90f, 10.05f, 10.60f}, {20.90f, 21.40f, 10.55f, 11.10f}},
        {QStringLiteral("rights on the Monday, week"), rights, monday, PeriodWeek,
         {20.40f, 20.90f, 10.05f, 10.20f}, {25.02f, 25.67f, 11.565f, 11.76f}},
        {QStringLiteral("rights on the Monday, month"), rights, monday, PeriodMonth,
         {20.40f, 20.90f, 10.05f, 10.60f}, {25.02f, 25.67f, 11.565f, 12.28f}},
    };
}

// The bar of bars dated date; a bar dated "" when there is none.
inline ChartShow::KLineData barOn(const KLineList &bars, const QString &date)
{
    for (const ChartShow::KLineData &b : bars) {
        if (b.date == date)
            return b;
    }
    return ChartShow::KLineData();
}

// Empty when bar has the prices p (to a tenth of a cent), else what differs.
inline QString differs(const ChartShow::KLineData &bar, const Prices &p)
{
    const auto off = [](float a, float b) { return std::abs(double(a) - double(b)) > 0.001; };
    if (bar.date.isEmpty())
        return QStringLiteral("no such bar");
    if (off(bar.open, p.open) || off(bar.high, p.high) || off(bar.low, p.low) || off(bar.close, p.close))
        return QStringLiteral("%1 open %2 high %3 low %4 close %5, expected %6 %7 %8 %9")
            .arg(bar.date)
            .arg(double(bar.open), 0, 'f', 4)
            .arg(double(bar.high), 0, 'f', 4)
            .arg(double(bar.low), 0, 'f', 4)
            .arg(double(bar.close), 0, 'f', 4)
            .arg(double(p.open), 0, 'f', 4)
            .arg(double(p.high), 0, 'f', 4)
            .arg(double(p.low), 0, 'f', 4)
            .arg(double(p.close), 0, 'f', 4);
    return QString();
}

// The event as a row of XDXR_DATA for symbol.
inline QString insertSql(const QString &symbol, const Case &c)
{
    return QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,CASH_DIV,RATION_RATIO,RATION_PRICE,"
                          "UPDATED_AT) values ('%1','%2',1,%3,%4,%5,%6,0)")
        .arg(symbol, c.exDay)
        .arg(c.event.bonusRatio)
        .arg(c.event.cashDividend)
        .arg(c.event.rationRatio)
        .arg(c.event.rationPrice);
}

} // namespace ExRightsWeeks
