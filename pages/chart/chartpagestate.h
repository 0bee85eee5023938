#pragma once

// A chart page's copy of the 网际风 bars of its view, and the folding of live
// quotes into it. The channel sends history in its own periods and quotes
// that carry the day's running totals, not per-bar figures; the page keeps
// the bars in the view's period here and turns each quote's totals into the
// increment of the bar the quote belongs to.
//
// Every chart page that takes 网际风 bars keeps its views' bars in this one
// record. GUI thread (a page owns each state).

#include "klinedata.h"

#include <QString>

// The four-chart market window names some fields apart: its lastBucketKey
// is lastKey, hasCumulative haveCumulative, lastCumulativeVolume and
// lastCumulativeAmount cumulativeVolume and cumulativeAmount,
// cumulativeDateKey cumulativeDay, depth largestAnswer.
struct ChartPageState
{
    QString code;         // code with market, upper case ("SH600000", "SH999999")
    QString period;       // the view's period code, "1m" .. "1y"
    QString sourcePeriod; // the period the channel answered in: "1m", "5m" or "1d"
    bool isIndex = false;
    KLineList bars;              // in the view's period, ascending by time key
    KLineList days;              // week to year: the day bars the bars are folded from
    qint64 lastKey = 0;          // bucketKeyOfBar of the last bar; 0 without bars
    bool haveCumulative = false; // the three values below hold a quote's totals
    double cumulativeVolume = 0; // day volume of the last quote folded in
    double cumulativeAmount = 0; // day amount of the last quote folded in
    qint64 cumulativeDay = 0;    // yyyymmdd of that quote
    qint64 lastQuoteSecs = 0;    // epoch seconds of that quote
    qint32 largestAnswer = 0;    // most bars seen in one history answer
    bool loadMorePending = false;
};

// Folds one quote into the state: price at epochSecs with the day's running
// volume and amount. The increment since the last quote of the same day goes
// to the bar of the quote's time (a new flat bar when it has none); totals
// that went backwards (a new day, a reset feed) add nothing and only become
// the new base, but the first quote of a later day whose day a day or
// longer view holds no bar of yet brings that day's totals whole (a chart
// left open overnight, a wake in the session). Quotes before 09:15 only store the totals; quotes of the
// opening auction set open, high and low to the price. A week to year state
// takes the quote into its days as well. A quote older than the last one
// folded in, or of a bar or day before the last bar's, is dropped whole: it
// changes neither the bars nor the running totals.
void applyQuoteTick(ChartPageState &state, qint64 epochSecs, double price, double cumulativeVolume,
                    double cumulativeAmount);

// Stores a history answer: code (trimmed, upper case), the view's period,
// the answer's source period and the index flag; the bars become shown,
// merged by bucket into the held ones after a load-more or when the state
// holds bars of the same code and period already (an answer shared with
// another view: the bars held beyond it stay; of an answer folded into
// the view's period (more than one bar), the first, begun wherever the
// answer's bars begin, never replaces a held bar of its bucket); lastKey follows the last
// bar, largestAnswer keeps the largest received, loadMorePending clears.
// The running totals stay. For a week to year view days are the answer's
// day bars, kept (and merged) beside the bars the same way.
void fillChartPageState(ChartPageState &state, const QString &codeWithMarket, const QString &viewPeriod,
                        const QString &sourcePeriod, bool isIndex, const KLineList &shown, int received,
                        bool loadMore, const KLineList &days = KLineList());

// Folds the stock table's last quote of state.code into the state when the
// bars do not reach that quote's day yet (without bars: a quote of today or
// later), so the bar of today is there before the first live quote. The
// table's totals are brought to the units the live quotes carry, so the
// first quote adds only what was traded since. A day or longer bar starts
// with the day's totals so far; a minute bar with none (they belong to
// earlier minutes). Returns whether it applied one.
bool seedStateFromStockTable(ChartPageState &state);

// The same rules under the four-chart market window's names.
inline void applyWjfHistory(ChartPageState &state, const QString &codeWithMarket, const QString &viewPeriod,
                            const QString &sourcePeriod, bool isIndex, const KLineList &shown, int received,
                            bool loadMore, const KLineList &days = KLineList())
{
    fillChartPageState(state, codeWithMarket, viewPeriod, sourcePeriod, isIndex, shown, received, loadMore, days);
}
inline bool applyStockSnapshot(ChartPageState &state)
{
    return seedStateFromStockTable(state);
}
inline void applyQuoteToState(ChartPageState &state, qint64 epochSecs, double price, double cumulativeVolume,
                              double cumulativeAmount)
{
    applyQuoteTick(state, epochSecs, price, cumulativeVolume, cumulativeAmount);
}
