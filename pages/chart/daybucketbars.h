#pragma once

// Week to year bars fed from day bars. The gateway is asked for days for a
// week, month, quarter or year view; the page folds them into the view's
// period. A view keys such a bar by its latest day, and that day moves while
// the bucket trades, so every later bar of the same bucket must reach the
// view under the key the view already holds, or the view would show the
// week twice.
//
// GUI thread (a page owns each).

#include "klinedata.h"

#include <QHash>
#include <QString>

class ChartView;

// The time key each view got for the bar of its last bucket. viewKey names
// one view's bars of one source (the page chooses it).
class ShownBucketKeys
{
public:
    // bar with the key the view holds for its bucket, when the view's last
    // bucket is bar's; otherwise bar as it is, which the view now holds.
    ChartShow::KLineData keyedAsShown(const QString &viewKey, const QString &period, ChartShow::KLineData bar);
    // The view holds bars of its own keys again (a whole new set).
    void forget(const QString &viewKey) { shown.remove(viewKey); }
    void clear() { shown.clear(); }
    // The key of what view holds of one source's bars in its period.
    static QString viewKey(const ChartView *view);
    // The same for what view holds now.
    ChartShow::KLineData keyedAsShown(const ChartView *view, const QString &period, ChartShow::KLineData bar)
    {
        return keyedAsShown(viewKey(view), period, bar);
    }
    // view holds a whole new set, last its last bar.
    void heldAnew(const ChartView *view, const QString &period, const ChartShow::KLineData &last)
    {
        forget(viewKey(view));
        keyedAsShown(viewKey(view), period, last);
    }

private:
    struct Shown
    {
        qint64 bucket = 0;
        qint64 timeKey = 0;
    };
    QHash<QString, Shown> shown;
};

// The gateway's day bars of each key, and the week to year bars made of them.
class GatewayDayBars
{
public:
    // A history answer of key for a view of periodId: for a week to year
    // period the days are kept under key and their buckets returned, the
    // last one keyed as the view holds it; other periods get days back.
    KLineList historyBars(const QString &key, const QString &viewKey, int periodId, const KLineList &days);
    // A live day bar of key for a view of periodId: for a week to year
    // period the bar of its bucket made of the days kept (day goes into them
    // once per delta: dayKept tells, and is set); other periods get day.
    ChartShow::KLineData liveBar(const QString &key, const QString &viewKey, int periodId,
                                 const ChartShow::KLineData &day, bool &dayKept);
    // historyBars merged into view (mergeBars), and liveBar into it
    // (upsertBar), each view holding its bars under key, its id and its
    // period; a week to year view gets the days they are folded from too,
    // for its adjusted copies. A week to year bar of a bucket the view shows
    // already (from the bar server too) comes under the view's key for it,
    // and not at all when the view's bar reaches a later day.
    void pushHistory(const QString &key, ChartView *view, const KLineList &days);
    void pushLiveDay(const QString &key, ChartView *view, const ChartShow::KLineData &day, bool &dayKept);
    // Drops the days kept; the keys the views hold stay known, since the
    // views keep those bars across a new request.
    void forgetDays() { days.clear(); }

private:
    QHash<QString, KLineList> days;
    ShownBucketKeys shown;
};
