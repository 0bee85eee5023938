#include "chartpagestate.h"

#include "barconversion.h"
#include "clock.h"
#include "markettime.h"
#include "stocktable.h"
#include "volumetotal.h"

#include <QDebug>
#include <QReadLocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr int FirstTickSecs = 9 * 3600 + 15 * 60; // 09:15:00

qint64 wholeIncrement(double delta)
{
    if (!(delta > 0) || !std::isfinite(delta) || delta >= 9.2e18)
        return 0;
    return qint64(delta);
}

// The last quote the stock table holds for a code, in the units of the live
// quotes (chartQuoteUpdated).
struct TableQuote
{
    bool found = false;
    qint64 time = 0;
    double price = 0;
    double volume = 0;
    double amount = 0;
};

TableQuote tableQuoteOf(const QString &code)
{
    TableQuote q;
    const QString index = canonicalIndexCode(code, false);
    QReadLocker lock(&stockTableLock);
    const Stock *record = nullptr;
    const auto indexIt = indexMap.find(index.isEmpty() ? code : index);
    if (indexIt != indexMap.end()) {
        record = &indexIt->second;
    } else {
        const auto stockIt = stockMap.find(code.right(6));
        if (stockIt != stockMap.end())
            record = &stockIt->second;
    }
    if (!record)
        return q;
    q.found = true;
    q.time = record->quoteTime;
    q.price = record->currentPrice;
    // The 网际风 parser keeps the day volume in the unit its quotes carry
    // (lots for stocks; a hundredth of the feed's figure for indices, in
    // both places). The day amount of a stock record is kept in units of
    // 10,000 while its quotes carry it whole; an index keeps it whole.
    q.volume = record->enter_time;
    const bool isIndexRecord = indexIt != indexMap.end();
    q.amount = isIndexRecord ? double(record->turnoverAmount) : double(record->turnoverAmount) * 10000.0;
    return q;
}

bool isWeekToYear(const PeriodCode &period)
{
    return period.kind == PeriodCode::Week || period.kind == PeriodCode::Month || period.kind == PeriodCode::Quarter
           || period.kind == PeriodCode::Year;
}

// The quote at t, of the bar key, into bars of period, whose last bar has
// the key lastKey.
void tickBars(KLineList &bars, qint64 &lastKey, const PeriodCode &period, const MarketTime::Moment &t, qint64 key,
              double price, qint64 volumeIncrement, float amountIncrement)
{
    if (!bars.isEmpty() && key == lastKey) {
        ChartShow::KLineData &bar = bars.last();
        const float p = float(price);
        bar.close = p;
        if (isPreOpenMoment(period, t.secs)) {
            bar.open = bar.high = bar.low = p;
        } else {
            bar.high = std::max(bar.high, p);
            bar.low = std::min(bar.low, p);
        }
        bar.volume = addVolume(bar.volume, volumeIncrement);
        bar.amount += amountIncrement;
        if (!period.isMinute()) {
            // A week to year bar carries the date of its latest quote.
            bar.date = barDateText(t.date.year(), t.date.month(), t.date.day());
            bar.timeKey = dateKey(t.date);
        }
        return;
    }
    bars.append(makeFlatBarAt(period, t.date, t.secs, price, volumeIncrement, amountIncrement));
    lastKey = key;
}

// yyyymmdd of a "yyyy-MM-dd" text, 0 for any other: read digit by digit, as
// every quote asks it.
qint64 dayKeyOfText(const QString &text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return 0;
    qint64 key = 0;
    for (const int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return 0;
        key = key * 10 + (c - '0');
    }
    return key;
}

// Whether the last of bars is of day (yyyymmdd).
bool holdsDay(const KLineList &bars, qint64 day)
{
    return !bars.isEmpty() && dayKeyOfText(bars.last().date) >= day;
}

// "yyyy-MM-dd" as a date; invalid for any other text.
QDate dateOfText(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

void applyQuoteTick(ChartPageState &state, qint64 epochSecs, double price, double cumulativeVolume,
                    double cumulativeAmount)
{
    const MarketTime::Moment t = MarketTime::fromEpoch(epochSecs);
    const qint64 day = dateKey(t.date);
    const PeriodCode period = parsePeriodCode(state.period);
    // The bar the quote belongs to; none before 09:15, nor for a minute bar
    // of a year its key cannot hold.
    const bool ofABar = t.secs >= FirstTickSecs && (!period.isMinute() || isMinuteKeyYear(t.date.year()));
    const qint64 key = ofABar ? barKeyForMoment(period, t.date, t.secs) : 0;

    // A late quote (a packet overtaken by a newer one, the day before's
    // close replayed) belongs to a bar already past: appended after the
    // newer bars, and its totals taken as the base, it would flatten both.
    if (state.haveCumulative
        && (day < state.cumulativeDay || (day == state.cumulativeDay && epochSecs < state.lastQuoteSecs)))
        return;
    if (!state.bars.isEmpty()) {
        if (day < dayKeyOfText(state.bars.last().date))
            return;
        if (ofABar && key < state.lastKey)
            return;
    }

    qint64 volumeIncrement = 0;
    float amountIncrement = 0;
    if (state.haveCumulative && state.cumulativeDay == day && cumulativeVolume >= state.cumulativeVolume
        && cumulativeAmount >= state.cumulativeAmount) {
        volumeIncrement = wholeIncrement(cumulativeVolume - state.cumulativeVolume);
        amountIncrement = float(std::max(cumulativeAmount - state.cumulativeAmount, 0.0));
    } else if (state.haveCumulative && state.cumulativeDay < day && ofABar && !period.isMinute()
               && !holdsDay(isWeekToYear(period) ? state.days : state.bars, day)) {
        // The first quote of a later day (a chart left open overnight, the
        // machine woken in the session): none of that day is in the bars
        // yet, and its totals are what it traded so far. Minute bars keep
        // the base rule, the totals belong to earlier minutes.
        volumeIncrement = wholeIncrement(cumulativeVolume);
        amountIncrement = float(std::max(cumulativeAmount, 0.0));
    }
    state.haveCumulative = true;
    state.cumulativeVolume = cumulativeVolume;
    state.cumulativeAmount = cumulativeAmount;
    state.cumulativeDay = day;
    state.lastQuoteSecs = epochSecs;

    if (t.secs < FirstTickSecs)
        return;

    if (period.isMinute() && !isMinuteKeyYear(t.date.year())) {
        qDebug() << "Quote tick dropped: year" << t.date.year() << "does not fit a minute key";
        return;
    }
    tickBars(state.bars, state.lastKey, period, t, key, price, volumeIncrement, amountIncrement);
    if (isWeekToYear(period)) {
        // The quote's day too: the view folds the adjusted weeks from it.
        PeriodCode dayPeriod;
        dayPeriod.kind = PeriodCode::Day;
        qint64 lastDay = state.days.isEmpty() ? 0 : bucketKeyOfBar(QStringLiteral("1d"), state.days.last());
        tickBars(state.days, lastDay, dayPeriod, t, barKeyForMoment(dayPeriod, t.date, t.secs), price, volumeIncrement,
                 amountIncrement);
    }
}

void fillChartPageState(ChartPageState &state, const QString &codeWithMarket, const QString &viewPeriod,
                        const QString &sourcePeriod, bool isIndex, const KLineList &shown, int received,
                        bool loadMore, const KLineList &days)
{
    const QString code = codeWithMarket.trimmed().toUpper();
    // An answer another view of the same source asked for reaches this one
    // too: what the state holds beyond it stays (older bars loaded more,
    // today's bar from the quotes).
    const bool sameBars = !state.bars.isEmpty() && state.code == code && state.period == viewPeriod;
    state.code = code;
    state.period = viewPeriod;
    state.sourcePeriod = sourcePeriod;
    state.isIndex = isIndex;
    KLineList incoming = shown;
    const bool folded = viewPeriod.trimmed().compare(sourcePeriod.trimmed(), Qt::CaseInsensitive) != 0;
    if ((loadMore || sameBars) && incoming.size() > 1 && folded) {
        // The answer's bars begin wherever its count ends, mostly inside a
        // week, a month, a quarter of an hour: its first bar, folded of
        // them, may be the last part of one the state holds whole, and
        // never takes that one's place.
        const qint64 first = bucketKeyOfBar(viewPeriod, incoming.constFirst());
        for (const ChartShow::KLineData &held : qAsConst(state.bars)) {
            if (bucketKeyOfBar(viewPeriod, held) == first) {
                incoming.removeFirst();
                break;
            }
        }
    }
    state.bars = loadMore || sameBars ? mergeKLineBarsByBucket(viewPeriod, state.bars, incoming) : incoming;
    if (!isWeekToYear(parsePeriodCode(viewPeriod)))
        state.days.clear();
    else
        state.days = loadMore || sameBars ? mergeKLineBarsByBucket(QStringLiteral("1d"), state.days, days) : days;
    state.lastKey = state.bars.isEmpty() ? 0 : bucketKeyOfBar(state.period, state.bars.last());
    state.largestAnswer = std::max(state.largestAnswer, qint32(received));
    state.loadMorePending = false;
}

bool seedStateFromStockTable(ChartPageState &state)
{
    const QString code = state.code.trimmed().toUpper();
    if (code.isEmpty())
        return false;
    const TableQuote q = tableQuoteOf(code);
    if (!q.found || q.time <= 0)
        return false;
    const QDate quoteDate = MarketTime::fromEpoch(q.time).date;
    if (!quoteDate.isValid())
        return false;
    if (!state.bars.isEmpty()) {
        const QDate last = dateOfText(state.bars.last().date);
        if (last.isValid() && quoteDate <= last)
            return false;
    } else if (quoteDate < Clock::now().date()) {
        return false;
    }
    if (!parsePeriodCode(state.period).isMinute()) {
        // None of the quote's day is in the bars yet: a day or longer bar
        // takes the whole day so far, not just what trades after this.
        state.haveCumulative = true;
        state.cumulativeVolume = 0;
        state.cumulativeAmount = 0;
        state.cumulativeDay = dateKey(quoteDate);
    }
    applyQuoteTick(state, q.time, q.price, q.volume, q.amount);
    return true;
}
