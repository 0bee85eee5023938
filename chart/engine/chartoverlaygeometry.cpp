#include "chartoverlaygeometry.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

int sign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Runs of points over the slots start .. start + visible - 1 inside the series.
// bandRule: only values above 0 whose y stays within 10000 pixels of the widget.
QVector<QVector<QPointF>> runsOf(const QVector<double> &values, int startIndex, int visibleCount,
                                 const ChartXMap &xs, const PriceAxisMap &ys, bool bandRule,
                                 int widgetHeight)
{
    QVector<QVector<QPointF>> runs;
    QVector<QPointF> run;
    auto endRun = [&] {
        if (run.size() > 1)
            runs.append(run);
        run.clear();
    };
    const qint64 end = std::min<qint64>(qint64(startIndex) + visibleCount, values.size());
    for (qint64 i = std::max(0, startIndex); i < end; ++i) {
        const double v = values.at(int(i));
        bool take = false;
        double y = 0;
        if (bandRule) {
            if (v > 0) {
                y = ys.priceToY(v);
                take = std::isfinite(y) && y >= -10000 && y <= widgetHeight + 10000;
            }
        } else if (std::isfinite(v)) {
            y = ys.priceToY(v);
            take = std::isfinite(y);
        }
        if (take)
            run.append(QPointF(xs.indexToX(int(i)), clampPixel(y)));
        else
            endRun();
    }
    endRun();
    return runs;
}

} // namespace

QVector<double> scaledSma(const QVector<double> &values, int period, double ratio)
{
    const int n = values.size();
    const int N = std::max(1, period);
    QVector<double> out(n, 0.0);
    // A running sum of the finite values, and how many values of the window
    // are not finite: a bad value spoils only the windows that hold it.
    double sum = 0;
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        const double v = values.at(i);
        if (std::isfinite(v))
            sum += v;
        else
            ++bad;
        if (i >= N) {
            const double old = values.at(i - N);
            if (std::isfinite(old))
                sum -= old;
            else
                --bad;
        }
        if (i >= N - 1)
            out[i] = bad ? qQNaN() : sum * ratio / N;
    }
    return out;
}

LowPriceBands computeLowPriceBands(const KLineList &bars)
{
    QVector<double> lows(bars.size());
    for (int i = 0; i < bars.size(); ++i)
        lows[i] = bars.at(i).low;
    LowPriceBands b;
    b.line1 = scaledSma(lows, 25, 1.24);
    b.line2 = scaledSma(lows, 25, 1.11);
    b.line3 = scaledSma(lows, 21, 1.06);
    return b;
}

QVector<BandFillPiece> bandFillPieces(const OverlayBand &band, int startIndex, int visibleCount,
                                      const ChartXMap &xs, const PriceAxisMap &ys)
{
    QVector<BandFillPiece> pieces;
    const QVector<double> &first = band.upper;
    const QVector<double> &second = band.lower;
    const QVector<int> &states = band.states;
    if (first.isEmpty() || second.isEmpty())
        return pieces;
    auto stateAt = [&](int i) { return i >= 0 && i < states.size() ? states.at(i) : 0; };

    const qint64 end = std::min<qint64>(std::min(first.size(), second.size()), qint64(startIndex) + visibleCount);
    int prev = 0;
    for (qint64 step = std::max(startIndex, 1); step < end; ++step) {
        const int e = int(step);
        const double a0 = first.at(e - 1), a1 = first.at(e);
        const double b0 = second.at(e - 1), b1 = second.at(e);
        if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(b0) || !std::isfinite(b1)) {
            prev = 0;
            continue;
        }
        // The state of the step, and the state it starts from.
        int c = stateAt(e);
        if (c == 0)
            c = stateAt(e - 1);
        if (c == 0)
            c = prev;
        if (c == 0)
            c = 1;
        int s = prev;
        if (s == 0)
            s = stateAt(e - 1);
        if (s == 0)
            s = c;
        prev = c;

        const double x0 = xs.indexToX(e - 1), x1 = xs.indexToX(e);
        const QPointF p0(x0, clampPixel(ys.priceToY(a0))), p1(x1, clampPixel(ys.priceToY(a1)));
        const QPointF q0(x0, clampPixel(ys.priceToY(b0))), q1(x1, clampPixel(ys.priceToY(b1)));
        const double d0 = a0 - b0, d1 = a1 - b1;
        const bool crosses = d0 == 0 || d1 == 0 || (d0 < 0) != (d1 < 0);
        if (crosses && s != c) {
            double t;
            if (std::abs(d0 - d1) <= 1e-12)
                t = std::abs(d0) <= 1e-12 ? 0.0 : (std::abs(d1) <= 1e-12 ? 1.0 : 0.5);
            else
                t = d0 / (d0 - d1);
            t = std::clamp(t, 0.0, 1.0);
            const QPointF x = p0 + t * (p1 - p0);
            pieces.append({QPolygonF({p0, x, q0}), s});
            pieces.append({QPolygonF({x, p1, q1}), c});
        } else {
            pieces.append({QPolygonF({p0, p1, q1, q0}), c});
        }
    }
    return pieces;
}

QColor bandRegimeColor(const OverlayBand &band, int regime)
{
    if (regime >= 0)
        return band.colorPositive.isValid() ? band.colorPositive : QColor(217, 71, 248, 70);
    return band.colorNegative.isValid() ? band.colorNegative : QColor(24, 192, 241, 70);
}

QVector<QVector<QPointF>> lineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                   const ChartXMap &xs, const PriceAxisMap &ys)
{
    return runsOf(values, startIndex, visibleCount, xs, ys, false, 0);
}

QVector<QVector<QPointF>> bandLineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                       const ChartXMap &xs, const PriceAxisMap &ys, int widgetHeight)
{
    return runsOf(values, startIndex, visibleCount, xs, ys, true, widgetHeight);
}

bool isWaveLine(const OverlayLine &line)
{
    if (line.name.contains(QStringLiteral("波浪")))
        return true;
    const QString id = line.id.toLower();
    return id.contains(QLatin1String("wave")) || id.contains(QLatin1String("lang"));
}

QVector<QPointF> turningPoints(const QVector<QPointF> &run)
{
    if (run.size() <= 2)
        return run;
    QVector<QPointF> kept;
    kept.append(run.first());
    for (int i = 1; i + 1 < run.size(); ++i) {
        const int in = sign(run.at(i).y() - run.at(i - 1).y());
        const int out = sign(run.at(i + 1).y() - run.at(i).y());
        if (in != 0 && (out == 0 || out != in))
            kept.append(run.at(i));
    }
    kept.append(run.last());
    return kept;
}

int exRightsEventForBar(const QVector<XdxrEvent> &events, const KLineList &bars, int index)
{
    if (index < 0 || index >= bars.size())
        return -1;
    const QString day = bars.at(index).date;
    for (int k = 0; k < events.size(); ++k) {
        const QString &date = events.at(k).date;
        if (index == 0) {
            if (date == day)
                return k;
        } else if (bars.at(index - 1).date < date && date <= day) {
            return k;
        }
    }
    return -1;
}

int exRightsBarForEvent(const XdxrEvent &event, const KLineList &bars, int first, int last)
{
    if (last < 0 || last >= bars.size())
        last = bars.size() - 1;
    first = std::max(0, first);
    if (first > last)
        return -1;
    const QString &date = event.date;
    if (date > bars.at(last).date || (first > 0 && !(bars.at(first - 1).date < date)))
        return -1;
    const auto begin = bars.cbegin() + first;
    const auto it = std::lower_bound(begin, bars.cbegin() + last + 1, date,
                                     [](const ChartShow::KLineData &bar, const QString &d) { return bar.date < d; });
    const int i = int(it - bars.cbegin());
    if (i == 0 && bars.at(0).date != date)
        return -1;
    return i;
}

QString trimmedNumber(double v, int decimals)
{
    QString text = QString::number(v, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString tradeTooltipText(const TradeMarker &marker)
{
    QString text = marker.side == 0 ? QStringLiteral("买入") : QStringLiteral("卖出");
    text += QStringLiteral("（%1笔）\n").arg(marker.trades.size());
    qint64 quantity = 0;
    double value = 0;
    for (const TradeMark &t : marker.trades) {
        text += QStringLiteral("%1 | %2 | %3\n")
                    .arg(QDateTime::fromSecsSinceEpoch(t.time).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         trimmedNumber(t.price, 2), QString::number(t.quantity));
        quantity += t.quantity;
        value += t.price * double(t.quantity);
    }
    if (quantity > 0)
        text += QStringLiteral("汇总：均价%1 数量%2").arg(trimmedNumber(value / double(quantity), 3)).arg(quantity);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString exRightsTooltipText(const XdxrEvent &event)
{
    QString text = QStringLiteral("日期: %1\n").arg(event.date);
    if (event.bonusRatio > 0)
        text += QStringLiteral("送股: 10送%1\n").arg(QString::number(event.bonusRatio, 'g', 6));
    if (event.cashDividend > 0)
        text += QStringLiteral("分红: 10派%1\n").arg(QString::number(event.cashDividend, 'g', 6));
    if (event.rationRatio > 0)
        text += QStringLiteral("配股: 10配%1 (价%2)\n")
                    .arg(QString::number(event.rationRatio, 'g', 6), QString::number(event.rationPrice, 'g', 6));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}
