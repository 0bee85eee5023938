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
    return key + QLatin1Char('|') + ShownBucketKeys::viewKey(view);
}

// folded as the view takes it beside the bars it shows from any source: the
// bar server's running week may end on another day than the gateway's fold
// of it. A bar of a bucket the view shows gets the view's key, so it
// replaces that bar, unless the view's bar reaches a later day, which stays.
// The bucket cutBucket (an answer's first, begun wherever its days begin)
// may hold only its last days: it never replaces the view's bar of it.
KLineList keyedAsHeld(const ChartView *view, const KLineList &folded, qint64 cutBucket = 0)
{
    const KLineList &held = view->barsForAdjustType();
    if (held.isEmpty() || folded.isEmpty())
        return folded;
    const QString period = periodCodeOfPeriodId(view->periodId());
    QHash<qint64, const ChartShow::KLineData *> heldOfBucket;
    heldOfBucket.reserve(held.size());
    for (const ChartShow::KLineData &bar : held)
        heldOfBucket.insert(bucketKeyOfBar(period, bar), &bar);
    KLineList result;
    result.reserve(folded.size());
    for (ChartShow::KLineData bar : folded) {
        const qint64 bucket = bucketKeyOfBar(period, bar);
        const ChartShow::KLineData *shown = heldOfBucket.value(bucket);
        if (shown && (barDateKey(*shown) > barDateKey(bar) || bucket == cutBucket))
            continue;
        if (shown)
            bar.timeKey = shown->timeKey;
        result.append(bar);
    }
    return result;
}

} // namespace

QString ShownBucketKeys::viewKey(const ChartView *view)
{
    return view->viewId() + QLatin1Char('|') + QString::number(view->periodId());
}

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
    const bool folds = isAggregatedPeriod(view->periodId());
    KLineList shown = historyBars(key, shownKeyOf(key, view), view->periodId(), dayBars);
    if (folds) {
        // The gateway answers with its last days, which begin wherever its
        // count ends: inside a week, a month, a year. The first bucket is
        // whole only when it is also the last (then it is all there is).
        const QString period = periodCodeOfPeriodId(view->periodId());
        const qint64 first = shown.size() > 1 ? bucketKeyOfBar(period, dayBars.constFirst()) : 0;
        shown = keyedAsHeld(view, shown, first);
    }
    view->setPushedDayBars(folds ? dayBars : KLineList());
    if (!shown.isEmpty())
        view->mergeBars(shown);
    else
        view->finishHistoryLoad();
}

void GatewayDayBars::pushLiveDay(const QString &key, ChartView *view, const ChartShow::KLineData &day, bool &dayKept)
{
    const ChartShow::KLineData bar = liveBar(key, shownKeyOf(key, view), view->periodId(), day, dayKept);
    if (!isAggregatedPeriod(view->periodId())) {
        view->upsertBar(bar);
        return;
    }
    view->setPushedDayBars(days.value(key));
    const KLineList shown = keyedAsHeld(view, KLineList{bar});
    if (!shown.isEmpty())
        view->upsertBar(shown.constFirst());
}
