/*
 * Folds bar lists together by time key or by calendar bucket, and matches share counts to bars by
 * date. The batch merges copy the base and look up positions through hashes; those positions hold
 * only while nothing moves, so sorting waits until the last incoming bar is in. The single-bar
 * updates scan from the end instead. The bucket variants fall back on time keys for other periods
 * and for bars without a usable date. Date texts are reduced to yyyymmdd numbers first, so days
 * compare as plain integers.
 */
#include "barmerge.h"

#include "period.h"
#include "xdxradjust.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace {

bool keyLess(const ChartShow::KLineData &a, const ChartShow::KLineData &b)
{
    return a.timeKey < b.timeKey;
}

// std::sort does not keep the order of equal elements, so bars sharing a time key would come out
// in no fixed order.
void sortByKey(KLineList &bars)
{
    // Most merges leave the vector in order already.
    if (!std::is_sorted(bars.cbegin(), bars.cend(), keyLess))
        std::sort(bars.begin(), bars.end(), keyLess);
}

} // namespace

unsigned int dateKeyFromText(const QString &text)
{
    // Called for every bar of every update: no allocation on the usual path.
    unsigned int value = 0;
    // Counts every character except '-', digit or not. The loop stops at the ninth, which leaves a
    // count other than 8 and sends the text to the QDate reading below.
    int kept = 0;
    bool digits = true;
    for (const QChar c : text) {
        if (c == QLatin1Char('-'))
            continue;
        if (++kept > 8)
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = value * 10 + unsigned(c.unicode() - '0');
        else
            digits = false;
    }
    // "2024-03-05" gives 20240305. The number is not checked against the calendar here, so
    // 20241399 passes; barBucketKey does its own check through QDate.
    if (kept == 8)
        return digits ? value : 0;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? unsigned(date.year() * 10000 + date.month() * 100 + date.day()) : 0;
}

KLineList mergeBarsByKey(const KLineList &base, const KLineList &incoming)
{
    if (incoming.isEmpty())
        return base;
    KLineList out = base;
    out.reserve(base.size() + incoming.size());
    // Index in out of each time key. New bars are entered too, so when incoming repeats a key its
    // later bar replaces the earlier one.
    QHash<qint64, int> position;
    position.reserve(base.size() * 2 + 16);
    for (int i = 0; i < base.size(); ++i)
        position.insert(base.at(i).timeKey, i);
    for (const ChartShow::KLineData &bar : incoming) {
        const auto it = position.constFind(bar.timeKey);
        if (it != position.constEnd()) {
            out[*it] = bar;
        } else {
            position.insert(bar.timeKey, out.size());
            out.append(bar);
        }
    }
    sortByKey(out);
    return out;
}

void upsertBarByKey(KLineList &bars, const ChartShow::KLineData &bar)
{
    // A realtime bar is nearly always the last one.
    for (int i = bars.size() - 1; i >= 0; --i) {
        // Replacing a bar by one of the same key cannot disturb the order, so only the append
        // below needs a sort.
        if (bars.at(i).timeKey == bar.timeKey) {
            bars[i] = bar;
            return;
        }
    }
    bars.append(bar);
    sortByKey(bars);
}

qint64 barBucketKey(int periodId, const ChartShow::KLineData &bar)
{
    if (!isAggregatedPeriod(periodId))
        return 0;
    const unsigned int day = barDateKey(bar);
    // Splits the number into its parts: 20240305 becomes 2024, 3 and 5. A date key of 0 makes an
    // invalid date and so gets no bucket.
    const QDate date(int(day / 10000), int(day / 100 % 100), int(day % 100));
    if (!date.isValid())
        return 0;
    switch (periodId) {
    case PeriodWeek: {
        // The ISO week-year can differ from the calendar year: 30 December 2024 lies in week 1 of
        // 2025 and gives 202501. Using date.year() would put it in the first week of 2024.
        int weekYear = 0;
        const int week = date.weekNumber(&weekYear);
        return qint64(weekYear) * 100 + week;
    }
    case PeriodMonth:
        return qint64(date.year()) * 100 + date.month();
    case PeriodQuarter:
        // May 2024 gives (5 - 1) / 3 + 1 = 2, so the key is 20242.
        return qint64(date.year()) * 10 + (date.month() - 1) / 3 + 1;
    default:
        return date.year();
    }
}

KLineList mergeBarsOfPeriod(int periodId, const KLineList &base, const KLineList &incoming)
{
    if (!isAggregatedPeriod(periodId))
        return mergeBarsByKey(base, incoming);
    if (incoming.isEmpty())
        return base;
    KLineList out = base;
    out.reserve(base.size() + incoming.size());
    // Both hashes index the same vector, one by time key and one by bucket, and must be updated
    // together whenever a slot changes its bar.
    QHash<qint64, int> atKey;
    QHash<qint64, int> atBucket;
    atKey.reserve(base.size() * 2 + 16);
    atBucket.reserve(base.size() * 2 + 16);
    for (int i = 0; i < out.size(); ++i) {
        atKey.insert(out.at(i).timeKey, i);
        if (const qint64 b = barBucketKey(periodId, out.at(i)))
            atBucket.insert(b, i);
    }
    for (const ChartShow::KLineData &bar : incoming) {
        const qint64 bucket = barBucketKey(periodId, bar);
        int at = bucket ? atBucket.value(bucket, -1) : -1;
        // The comparison is strict, so another bar of the same day still refreshes the held one. A
        // week held up to Friday 20240308 drops an incoming bar of Wednesday 20240306.
        if (at >= 0 && barDateKey(out.at(at)) > barDateKey(bar))
            continue; // an earlier day of a week already held
        // Reached by a bar without a bucket, or by one whose bucket is not held yet; a held bar
        // with the same time key is then replaced.
        if (at < 0)
            at = atKey.value(bar.timeKey, -1);
        if (at < 0) {
            at = out.size();
            out.append(bar);
        } else {
            // This refers into out, so the old time key and bucket have to be read and removed
            // before the slot is overwritten.
            const ChartShow::KLineData &held = out.at(at);
            atKey.remove(held.timeKey);
            const qint64 heldBucket = barBucketKey(periodId, held);
            // The bucket entry may belong to a different slot; it is removed only when it points
            // to the one being replaced.
            if (heldBucket && atBucket.value(heldBucket, -1) == at)
                atBucket.remove(heldBucket);
            out[at] = bar;
        }
        atKey.insert(bar.timeKey, at);
        if (bucket)
            atBucket.insert(bucket, at);
    }
    sortByKey(out);
    return out;
}

void upsertBarOfPeriod(int periodId, KLineList &bars, const ChartShow::KLineData &bar)
{
    const qint64 bucket = barBucketKey(periodId, bar);
    if (bucket == 0) {
        upsertBarByKey(bars, bar);
        return;
    }
    // The running week is nearly always the last bar.
    for (int i = bars.size() - 1; i >= 0; --i) {
        if (barBucketKey(periodId, bars.at(i)) != bucket)
            continue;
        if (barDateKey(bars.at(i)) > barDateKey(bar))
            return; // an earlier day of a week already held
        // The new bar can carry a different time key from the one it replaces, hence the sort even
        // though no bar was added.
        bars[i] = bar;
        sortByKey(bars);
        return;
    }
    upsertBarByKey(bars, bar);
}

int addNewKeys(KLineList &bars, const KLineList &incoming)
{
    // Serves as a set; the stored values are not read.
    QHash<qint64, int> known;
    known.reserve(bars.size() * 2 + 16);
    for (const ChartShow::KLineData &bar : qAsConst(bars))
        known.insert(bar.timeKey, 0);
    int added = 0;
    for (const ChartShow::KLineData &bar : incoming) {
        if (known.contains(bar.timeKey))
            continue;
        // Entering the key at once also drops a second incoming bar with the same key, so here the
        // first one wins.
        known.insert(bar.timeKey, 0);
        bars.append(bar);
        ++added;
    }
    if (added > 0)
        sortByKey(bars);
    return added;
}

QVector<double> shareCountsForBars(const KLineList &bars, const QVector<ShareEvent> &events)
{
    QVector<double> out(bars.size(), 0.0);
    if (events.isEmpty())
        return out;
    // Event dates are parsed once up front, as the loop below may test the same event against many
    // bars.
    QVector<unsigned int> eventKeys;
    eventKeys.reserve(events.size());
    for (const ShareEvent &e : events)
        eventKeys.append(dateKeyFromText(e.date));
    // next and current carry over from bar to bar, so both lists are walked once and both must
    // ascend by date. With events 20240110 of 100 shares, 20240301 of 0 and 20240401 of 150, bars
    // of 20240102, 20240315 and 20240402 get 0, 100 and 150.
    int next = 0;
    double current = 0;
    for (int i = 0; i < bars.size(); ++i) {
        const unsigned int b = barDateKey(bars.at(i));
        if (b != 0) {
            // An undated event counts as soon as it is reached; a zero count
            // never replaces the one in force.
            while (next < events.size() && (eventKeys.at(next) == 0 || eventKeys.at(next) <= b)) {
                if (events.at(next).shares > 0)
                    current = events.at(next).shares;
                ++next;
            }
        }
        out[i] = current;
    }
    return out;
}
