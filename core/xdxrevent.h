#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

// One ex-rights event of a stock. Shared by the ex-rights reader (feeds) and
// the chart, which marks the events along its bottom edge.
struct XdxrEvent
{
    QString date;             // "yyyy-MM-dd"
    double bonusRatio = 0;    // bonus shares per 10 held
    double cashDividend = 0;  // yuan per 10 shares
    double rationRatio = 0;   // rights shares offered per 10 held
    double rationPrice = 0;   // yuan per rights share
};

// Which bar vector a chart shows: the raw bars (不复权), the forward-adjusted
// copy (前复权) or the backward-adjusted copy (后复权).
enum AdjustType : int {
    AdjustNone = 0,
    AdjustForward = 1,
    AdjustBackward = 2,
};
Q_DECLARE_METATYPE(AdjustType)
