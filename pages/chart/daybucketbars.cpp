#include "daybucketbars.h"

#include "barconversion.h"
#include "barmerge.h"
#include "chartview.h"
#include "netbars.h"
#include "period.h"

namespace {

// The days of the bucket the last day belongs to, folded into one bar of
// the period.
ChartShow::KLineData lastBucketBar(const KLineList &days, int periodId)
{
    const QString period = periodCodeOfPeriodId(periodId);
    const qint64 bucket = bucketKeyOfBar(period, days.last());
    int first = days.size() - 1;
    while (first > 0 && bucketKeyOfBar(period, days.at(first - 1)) == bucket)
        --first;
    const KLineList folded = aggregateBars(days.mid(first), periodId);
    return folded.isEmpty() ? days.last() : folded.last();
}

// What a view holds of a key in its period, for the keys of its week to
// year bars.
QString shownKeyOf(const QString &key, const ChartView *view)
{
    return key + QLatin1Char('|') + view->viewId() + QLatin1Char('|') + QString::number(view->periodId());
}

} // namespace

ChartShow::KLineData ShownBucketKeys::keyedAsShown(const QString &viewKey, const QString &period,
                                                   ChartShow::KLineData bar)
{
    const qint64 bucket = bucketKeyOfBar(period, bar);
    const auto it = shown.constFind(viewKey);
    if (it != shown.constEnd() && it->bucket == bucket)
        bar.timeKey = it->timeKey;
    else
        shown.insert(viewKey, Shown{bucket, bar.timeKey});
    return bar;
}

KLineList GatewayDayBars::historyBars(const QString &key, const QString &viewKey, int periodId,
                                      const KLineList &dayBars)
{
    if (!isAggregatedPeriod(periodId) || dayBars.isEmpty())
        return dayBars;
    days.insert(key, dayBars);
    KLineList folded = aggregateBars(dayBars, periodId);
    if (!folded.isEmpty())
        folded.last() = shown.keyedAsShown(viewKey, periodCodeOfPeriodId(periodId), folded.last());
    return folded;
}

ChartShow::KLineData GatewayDayBars::liveBar(const QString &key, const QString &viewKey, int periodId,
                                             const ChartShow::KLineData &day, bool &dayKept)
{
    if (!isAggregatedPeriod(periodId))
        return day;
    KLineList &kept = days[key];
    if (!dayKept) {
        upsertBarByKey(kept, day);
        dayKept = true;
    }
    return shown.keyedAsShown(viewKey, periodCodeOfPeriodId(periodId), lastBucketBar(kept, periodId));
}

void GatewayDayBars::pushHistory(const QString &key, ChartView *view, const KLineList &dayBars)
{
    const KLineList shown = historyBars(key, shownKeyOf(key, view), view->periodId(), dayBars);
    view->setPushedDayBars(isAggregatedPeriod(view->periodId()) ? dayBars : KLineList());
    view->mergeBars(shown);
}

void GatewayDayBars::pushLiveDay(const QString &key, ChartView *view, const ChartShow::KLineData &day, bool &dayKept)
{
    const ChartShow::KLineData shown = liveBar(key, shownKeyOf(key, view), view->periodId(), day, dayKept);
    if (isAggregatedPeriod(view->periodId()))
        view->setPushedDayBars(days.value(key));
    view->upsertBar(shown);
}
