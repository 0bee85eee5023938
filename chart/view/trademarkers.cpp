#include "trademarkers.h"

#include "chartviewwindow.h"
#include "clock.h"
#include "minutebars.h"
#include "period.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QPair>

#include <algorithm>

QVector<TradeMarker> tradeMarkersForBars(const QVector<TradeMark> &marks, int periodId, const KLineList &bars)
{
    const int count = bars.size();
    if (marks.isEmpty() || count == 0 || !isValidPeriod(periodId))
        return {};
    const bool minutes = isMinutePeriod(periodId);
    const int barMinutes = minutesOfPeriod(periodId);
    // (bar, sell) -> marker, in bar and side order.
    QMap<QPair<int, int>, TradeMarker> byBar;
    for (const TradeMark &mark : marks) {
        if (mark.time <= 0)
            continue;
        const QDateTime at = Clock::fromSecs(mark.time);
        if (!at.isValid())
            continue;
        const QDate day = at.date();
        int index = -1;
        if (minutes) {
            if (!isMinuteKeyYear(day.year()))
                continue; // its key would wrap onto another year
            const qint64 key = minuteTimeKey(day.year(), day.month(), day.day(), 0)
                               + minuteBucketEnd(at.time().hour() * 60 + at.time().minute(), barMinutes);
            // The first bar ending at or after the trade; past the last bar
            // the trade has no place.
            const int later = lowerBoundTimeKey(bars, key);
            if (later >= count)
                continue;
            const auto ofTradeDay = [&bars, &day](int i) { return dateOfMinuteKey(bars.at(i).timeKey) == day; };
            // Between two bars the trade belongs to the earlier one, when
            // that is of the trade's day: a trade at the call auction is its
            // day's first bar's, not the close of the day before. A day the
            // chart holds no bar of goes to the next bar, as on a day chart.
            if (bars.at(later).timeKey != key && later > 0 && ofTradeDay(later - 1))
                index = later - 1;
            else if (later > 0 || ofTradeDay(later))
                index = later;
            else
                continue; // before the first bar, of an earlier day
        } else {
            const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
            const auto it = std::lower_bound(bars.cbegin(), bars.cend(), date,
                                             [](const ChartShow::KLineData &b, const QString &d) { return b.date < d; });
            if (it == bars.cend())
                continue;
            index = int(it - bars.cbegin());
        }
        TradeMarker &marker = byBar[qMakePair(index, mark.side == 1 ? 1 : 0)];
        if (marker.trades.isEmpty()) {
            marker.barIndex = index;
            marker.side = mark.side;
        }
        marker.trades.append(mark);
    }
    QVector<TradeMarker> out;
    out.reserve(byBar.size());
    for (const TradeMarker &marker : qAsConst(byBar))
        out.append(marker);
    return out;
}
