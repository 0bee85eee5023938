#pragma once

// Bar tables and series checks for the main-chart overlay tests.

#include "klinedata.h"
#include "mainindicators.h"
#include "period.h"

#include <QColor>
#include <QDate>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <limits>

namespace OverlayFixtures {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Day bars on consecutive days from 2024-01-02; only the prices differ.
inline ChartShow::KLineData dayBar(int i, double open, double high, double low, double close, qint64 volume = 0)
{
    ChartShow::KLineData b;
    const QDate d = QDate(2024, 1, 2).addDays(i);
    b.date = d.toString(QStringLiteral("yyyy-MM-dd"));
    b.timeKey = d.year() * 10000 + d.month() * 100 + d.day();
    b.open = float(open);
    b.high = float(high);
    b.low = float(low);
    b.close = float(close);
    b.volume = volume;
    return b;
}

// One bar per close; open, high and low equal the close.
inline KLineList barsOfCloses(const QVector<double> &closes)
{
    KLineList bars;
    for (int i = 0; i < closes.size(); ++i)
        bars.append(dayBar(i, closes[i], closes[i], closes[i], closes[i]));
    return bars;
}

// One bar per (high, low); open and close at the middle.
inline KLineList barsOfHighLow(const QVector<QPair<double, double>> &highLow)
{
    KLineList bars;
    for (int i = 0; i < highLow.size(); ++i) {
        const double mid = (highLow[i].first + highLow[i].second) / 2;
        bars.append(dayBar(i, mid, highLow[i].first, highLow[i].second, mid));
    }
    return bars;
}

// Bars whose middle walks one step per bar through the given turning points;
// each bar spans middle +- 1, so no bar lies inside its neighbour.
inline KLineList zigzagBars(const QVector<int> &pivots)
{
    KLineList bars;
    int mid = pivots.first();
    bars.append(dayBar(0, mid, mid + 1, mid - 1, mid));
    for (int p = 1; p < pivots.size(); ++p) {
        const int step = pivots[p] > mid ? 1 : -1;
        while (mid != pivots[p]) {
            mid += step;
            bars.append(dayBar(bars.size(), mid, mid + 1, mid - 1, mid));
        }
    }
    return bars;
}

// Equal as series: same length, NaN where NaN, values within 1e-9.
inline bool sameSeries(const QVector<double> &got, const QVector<double> &want, QString *why = nullptr)
{
    if (got.size() != want.size()) {
        if (why)
            *why = QStringLiteral("size %1, want %2").arg(got.size()).arg(want.size());
        return false;
    }
    for (int i = 0; i < got.size(); ++i) {
        const bool ok = std::isnan(want[i]) ? std::isnan(got[i]) : std::abs(got[i] - want[i]) <= 1e-9;
        if (!ok) {
            if (why)
                *why = QStringLiteral("at %1: %2, want %3").arg(i).arg(got[i], 0, 'g', 17).arg(want[i], 0, 'g', 17);
            return false;
        }
    }
    return true;
}

// Indices whose value is finite.
inline QVector<int> finiteIndices(const QVector<double> &values)
{
    QVector<int> at;
    for (int i = 0; i < values.size(); ++i) {
        if (std::isfinite(values[i]))
            at.append(i);
    }
    return at;
}

// The bars a box band spans; empty for a band that is no box.
inline QVector<int> boxedBars(const OverlayBand &band)
{
    QVector<int> at;
    for (int i = band.boxStart; band.isBox() && i <= band.boxEnd; ++i)
        at.append(i);
    return at;
}

// An enabled instance with a fixed id, so record ids can be spelled out.
inline IndicatorInstance instanceOf(const QString &typeId, const QJsonObject &params = {}, const QColor &color = {},
                                    int width = 1, int penStyle = 1)
{
    IndicatorInstance v;
    v.instanceId = typeId + QStringLiteral("-1");
    v.typeId = typeId;
    v.params = params;
    v.color = color;
    v.width = width;
    v.penStyle = penStyle;
    return v;
}

// The overlays one computation appends for one instance.
inline MainOverlays run(MainIndicatorComputation compute, const KLineList &bars, const IndicatorInstance &instance,
                        const QVector<double> &shareCounts = {}, int periodId = PeriodDay)
{
    MainOverlays out;
    compute(MainIndicatorInputs{bars, shareCounts, periodId}, instance, out);
    return out;
}

template <typename Record>
QStringList idsOf(const QVector<Record> &records)
{
    QStringList ids;
    for (const Record &r : records)
        ids.append(r.id);
    return ids;
}

} // namespace OverlayFixtures

#define QCOMPARE_SERIES(got, want)                                                                \
    do {                                                                                          \
        QString why_;                                                                             \
        QVERIFY2(OverlayFixtures::sameSeries((got), (want), &why_), qPrintable(why_));            \
    } while (false)
