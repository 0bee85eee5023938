/*
 * Builds the lines and labels that indicator computations append to the caller's vectors, and
 * holds two small numeric helpers. The add functions only append, and they form ids from the
 * instance id plus a suffix or tag, so a caller must vary that part to keep its own records
 * distinct.
 */
#include "indicatorrecords.h"

#include "indicatorseries.h"
#include "prices.h"

#include <algorithm>
#include <cmath>

QColor colorParam(const IndicatorInstance &instance, const QString &key, const QColor &fallback)
{
    return colorParam(instance.params, key, fallback);
}

void addIndicatorLine(const IndicatorInstance &instance, QVector<OverlayLine> &lines, const QString &suffix,
                      const QVector<double> &values, const QColor &color, int width, int penStyle,
                      const QString &name)
{
    OverlayLine line;
    line.id = instance.instanceId + suffix;
    line.name = name;
    line.values = values;
    line.color = color;
    line.width = width;
    line.penStyle = penStyle;
    lines.append(line);
}

void addLastBarLabel(const IndicatorInstance &instance, const KLineList &bars, QVector<OverlayLabel> &labels,
                     const QString &suffix, double price, const QString &text, const QColor &color)
{
    // A value that could not be computed, such as NaN, gets no label.
    if (!std::isfinite(price))
        return;
    OverlayLabel label;
    label.id = instance.instanceId + suffix;
    label.barIndex = bars.size() - 1;
    label.price = price;
    label.text = text;
    label.color = color;
    label.leftAligned = true;
    label.leader = true;
    label.leaderLength = 36;
    labels.append(label);
}

void addBarLabel(const IndicatorInstance &instance, int barCount, QVector<OverlayLabel> &labels, int barIndex,
                 double price, const QString &text, const QColor &color, bool above, const QString &tag)
{
    if (barIndex < 0 || barIndex >= barCount)
        return;
    OverlayLabel label;
    label.id = instance.instanceId + QLatin1Char('/') + tag + QLatin1Char('/') + QString::number(barIndex);
    label.barIndex = barIndex;
    label.price = price;
    label.text = text;
    label.color = color;
    label.above = above;
    labels.append(label);
}

void copyCountWindow(QVector<int> &destination, const QVector<int> &source, int end, int length)
{
    // Inclusive at both ends: end 9 and length 4 copy 6..9, or just 6..7 if either vector has 8
    // elements. Elements outside the window keep their values.
    const int last = std::min({end, destination.size() - 1, source.size() - 1});
    for (int i = std::max(0, end - length + 1); i <= last; ++i)
        destination[i] = source[i];
}

bool risesAbove(double from, double to, qint64 hundredths)
{
    if (!std::isfinite(from) || !std::isfinite(to))
        return false;
    // Whole fen avoid rounding noise at the limit. From 60.00 to 65.97 with 995 hundredths, 597 x
    // 10000 equals 995 x 6000, so the result is false; 65.98 gives 5980000 against 5970000 and is
    // true.
    const qint64 base = Prices::fenOf(from);
    if (base <= 0)
        return false;
    // (to - from) / from x 100 > hundredths / 100, without a division.
    return (Prices::fenOf(to) - base) * 10000 > hundredths * base;
}
