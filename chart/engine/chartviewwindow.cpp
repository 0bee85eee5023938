/*
 * Keeps a chart's scroll and zoom position over its bars and converts between slots, pixels, time
 * keys and dates. zoom and endAt move the window without checking its range, so clamp has to run
 * after them to pull the start back onto the bars and recompute the blank slots. Past the ends of
 * the bars, time conversion comes in two matching pairs: one extends the spacing of the edge bars,
 * the other counts calendar steps from the edge bar's day.
 */
#include "chartviewwindow.h"

#include "pricescale.h"
#include "prices.h"

#include <QDate>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Saturates rather than wraps, so a key very far from the bars still gives an index on the correct
// side of them.
int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

// Spacing used to extrapolate past either end; 60 when the keys do not rise.
qint64 edgeStep(qint64 earlier, qint64 later)
{
    const qint64 step = later - earlier;
    return step > 0 ? step : 60;
}

QDate dateOfDayKey(qint64 key)
{
    // The range check also keeps the casts below small. A key such as 20240230 passes it but still
    // gives an invalid QDate, which callers test for.
    if (key < 19000101 || key > 29991231)
        return QDate();
    return QDate(int(key / 10000), int(key / 100 % 100), int(key % 100));
}

qint64 dayKeyOf(const QDate &d)
{
    if (!d.isValid() || d.year() < 1900 || d.year() > 2999)
        return 0;
    return qint64(d.year()) * 10000 + d.month() * 100 + d.day();
}

bool isCalendarPeriod(int periodId)
{
    return periodId >= 5 && periodId <= 9;
}

// d moved k weekdays on (back for k < 0); whole weeks in one step.
QDate addWeekdays(QDate d, qint64 k)
{
    const int dir = k > 0 ? 1 : -1;
    qint64 left = k > 0 ? k : -k;
    // Five weekdays always span seven days, so only the remainder is walked. From Friday 20240105,
    // k = 7 jumps to the 12th, then steps over the weekend to Tuesday the 16th.
    d = d.addDays(dir * (left / 5) * 7);
    left %= 5;
    while (left > 0 && d.isValid()) {
        d = d.addDays(dir);
        if (d.dayOfWeek() <= 5)
            --left;
    }
    return d;
}

// The day k steps of the period on from d.
QDate calendarStep(const QDate &d, int periodId, qint64 k)
{
    if (k == 0)
        return d;
    // Bounds the int casts below, 3 * k included; callers see an invalid date.
    if (std::abs(k) > 1000000)
        return QDate();
    switch (periodId) {
    case 5: return addWeekdays(d, k);
    case 6: return d.addDays(7 * k);
    // Qt cuts a missing day to the month's end, so steps are counted from the original day and not
    // chained: January 31 plus two months is March 31, not March 29.
    case 7: return d.addMonths(int(k));
    case 8: return d.addMonths(int(3 * k));
    default: return d.addYears(int(k));
    }
}

// Slots from the end bar's day to the key's: past the last bar the first
// slot on or after it, before the first bar the first on or before it.
bool calendarSlots(const QDate &end, int periodId, const QDate &to, qint64 *steps)
{
    const qint64 days = end.daysTo(to);
    if (days == 0 || std::abs(days) > 400000)
        return false;
    const int dir = days > 0 ? 1 : -1;
    qint64 k;
    switch (periodId) {
    case 5: k = std::abs(days) * 5 / 7; break;
    case 6: k = std::abs(days) / 7; break;
    case 7: k = std::abs(days) / 31; break;
    case 8: k = std::abs(days) / 92; break;
    default: k = std::abs(days) / 366; break;
    }
    // Zero steps would be the end bar itself, which is never the answer for another day.
    k = std::max<qint64>(1, k);
    const auto reached = [&](qint64 n) {
        const QDate at = calendarStep(end, periodId, dir * n);
        return at.isValid() && (dir > 0 ? at >= to : at <= to);
    };
    // The estimate lies at or below the answer, a few steps off at most.
    for (int guard = 0; !reached(k); ++guard) {
        // Also ends the search when calendarStep yields only invalid dates, for which reached
        // stays false.
        if (guard > 64)
            return false;
        ++k;
    }
    // Steps back where the estimate is too high: Friday to Monday is 3 days, 3 * 5 / 7 = 2, yet
    // one weekday already gets there.
    while (k > 1 && reached(k - 1))
        --k;
    *steps = dir * k;
    return true;
}

QString withoutDashes(QString text)
{
    return text.remove(QLatin1Char('-'));
}

} // namespace

int ChartViewWindow::rightBlankLimit() const
{
    if (visibleCount <= 1)
        return 0;
    // 210 slots allow 105 blank ones. The outer bound leaves at least one slot for a bar in a
    // window of two.
    return std::min(visibleCount - 1, std::max(1, visibleCount / 2));
}

int ChartViewWindow::dataSlotCount() const
{
    return clampToInt(std::max<qint64>(1, qint64(visibleCount) - rightBlankBars));
}

int ChartViewWindow::firstDataSlot() const
{
    return std::max(0, startIndex);
}

int ChartViewWindow::lastDataSlot(int barCount) const
{
    // With start 70, 60 slots and 30 of them blank, this is 70 + 30 - 1 = 99.
    const qint64 last = qint64(startIndex) + dataSlotCount() - 1;
    return clampToInt(std::min<qint64>(last, qint64(barCount) - 1));
}

int ChartViewWindow::clamp(int barCount)
{
    const qint64 n = barCount;
    if (n <= 0) {
        startIndex = 0;
        rightBlankBars = 0;
        return 0;
    }
    // Uses the blank count from before this call, so a window that already reached past the last
    // bar is not narrowed for it.
    const qint64 widest = n + std::max(0, rightBlankBars);
    if (visibleCount > widest)
        visibleCount = clampToInt(widest);
    if (visibleCount <= 0)
        visibleCount = clampToInt(std::min<qint64>(n, MaxFreshVisibleCount));
    startIndex = clampToInt(std::clamp<qint64>(startIndex, 0, n - 1));

    const int blankLimit = rightBlankLimit();
    // With 100 bars, 60 slots and start 90, 50 slots would be blank; the limit cuts that to 30, so
    // the latest start is 100 - 30 = 70.
    const qint64 blank = std::clamp<qint64>(qint64(startIndex) + visibleCount - n, 0, blankLimit);
    // The latest start that still shows a bar.
    const qint64 latest = std::max<qint64>(0, n - std::max<qint64>(1, visibleCount - blank));
    if (startIndex > latest)
        startIndex = clampToInt(latest);
    // Computed again because the start may just have moved.
    rightBlankBars = clampToInt(std::clamp<qint64>(qint64(startIndex) + visibleCount - n, 0, blankLimit));
    return rightBlankBars;
}

void ChartViewWindow::zoom(int steps, int barCount)
{
    if (steps == 0)
        return;
    const qint64 old = visibleCount;
    const qint64 blank = rightBlankBars;
    const qint64 wanted = old - qint64(ZoomStepSlots) * steps;
    const qint64 widest = qint64(barCount) + std::max<qint64>(0, blank);
    // The minimum is applied last and wins even when there are fewer bars than that; clamp then
    // narrows the window.
    const qint64 next = std::max<qint64>(MinVisibleCount, std::min(wanted, widest));
    // The change in data slots moves the start, which holds the right end still: from 210 slots
    // with 10 blank, one step in gives 200 - 170 = 30, and start + 30 + 169 equals the old start +
    // 199.
    const qint64 shift = std::max<qint64>(1, old - blank) - std::max<qint64>(1, next - blank);
    startIndex = clampToInt(startIndex + shift);
    visibleCount = clampToInt(next);
}

void ChartViewWindow::endAt(int lastIndex)
{
    // Reads rightBlankBars, so that must be set first. The start goes negative when there are too
    // few bars before lastIndex.
    startIndex = clampToInt(qint64(lastIndex) - dataSlotCount() + 1);
}

ChartXMap::ChartXMap(int left, int right, int startIndex, int visibleCount)
    : m_left(left)
    , m_right(right)
    , m_startIndex(startIndex)
    , m_visibleCount(visibleCount)
    , m_slotWidth(visibleCount > 0 ? double(right - left) / visibleCount : 0.0)
{
}

int ChartXMap::halfBodyWidth() const
{
    const double slot = m_visibleCount < 1 ? 1.0 : m_slotWidth;
    // Truncated: a slot of 10 pixels gives 3, and slots under 6 pixels give 1.
    return std::max(1, int(slot * 0.35));
}

int ChartXMap::xToIndex(int x, int barCount) const
{
    if (barCount <= 0)
        return 0;
    // A negative start is raised to bar 0, and hi is kept from falling below lo, as std::clamp
    // requires.
    const int lo = std::max(m_startIndex, 0);
    const int hi = clampToInt(std::max<qint64>(lo, qint64(m_startIndex) + m_visibleCount - 1));
    // Also guards the division below against a zero slot width.
    if (plotWidth() <= 0 || m_visibleCount <= 0 || x <= m_left)
        return lo;
    if (x >= m_right)
        return hi;
    const qint64 i = m_startIndex + qint64((x - m_left) / m_slotWidth);
    return clampToInt(std::clamp<qint64>(i, lo, hi));
}

qint64 barIndexToTime(const KLineList &bars, int index)
{
    const int n = bars.size();
    if (n == 0)
        return 0;
    // One bar has no spacing to extend, so every index maps to its key, and barTimeToIndex maps
    // every key back to 0.
    if (n == 1)
        return bars.first().timeKey;
    qint64 key;
    if (index >= 0 && index < n) {
        key = bars.at(index).timeKey;
    } else if (index < 0) {
        key = bars.at(0).timeKey + qint64(index) * edgeStep(bars.at(0).timeKey, bars.at(1).timeKey);
    } else {
        const qint64 step = edgeStep(bars.at(n - 2).timeKey, bars.at(n - 1).timeKey);
        // With 10 bars ending in keys 100 and 160, index 12 gives 160 + 3 * 60 = 340.
        key = bars.at(n - 1).timeKey + (qint64(index) - n + 1) * step;
    }
    // Far extrapolation to the left stops at 1, as 0 is the result for no bars.
    return std::max<qint64>(1, key);
}

qint64 calendarIndexToTime(const KLineList &bars, int periodId, int index)
{
    const int n = bars.size();
    if (!isCalendarPeriod(periodId) || n < 2 || (index >= 0 && index < n))
        return 0;
    const bool after = index >= n;
    const QDate end = dateOfDayKey(after ? bars.at(n - 1).timeKey : bars.at(0).timeKey);
    if (!end.isValid())
        return 0;
    // The first bar is slot 0, so a negative index is already the step count; past the end it is
    // counted from slot n - 1.
    return dayKeyOf(calendarStep(end, periodId, after ? qint64(index) - (n - 1) : qint64(index)));
}

bool calendarTimeToIndex(const KLineList &bars, int periodId, qint64 timeKey, int *index)
{
    const int n = bars.size();
    if (!isCalendarPeriod(periodId) || n < 2)
        return false;
    const qint64 first = bars.at(0).timeKey;
    const qint64 last = bars.at(n - 1).timeKey;
    // Keys within the bars are left to the caller, even those that fall in a gap between two bars.
    if (timeKey >= first && timeKey <= last)
        return false;
    const QDate to = dateOfDayKey(timeKey);
    const QDate end = dateOfDayKey(timeKey > last ? last : first);
    qint64 steps = 0;
    if (!to.isValid() || !end.isValid() || !calendarSlots(end, periodId, to, &steps))
        return false;
    *index = clampToInt(timeKey > last ? qint64(n) - 1 + steps : steps);
    return true;
}

int lowerBoundTimeKey(const KLineList &bars, qint64 timeKey)
{
    // Needs bars in ascending key order. Among equal keys it finds the first.
    const auto it = std::lower_bound(bars.cbegin(), bars.cend(), timeKey,
                                     [](const ChartShow::KLineData &bar, qint64 key) { return bar.timeKey < key; });
    return int(it - bars.cbegin());
}

int barTimeToIndex(const KLineList &bars, qint64 timeKey)
{
    const int n = bars.size();
    if (n == 0)
        return -1;
    if (n == 1)
        return 0;
    const qint64 first = bars.first().timeKey;
    const qint64 last = bars.last().timeKey;
    if (timeKey > last) {
        const qint64 step = edgeStep(bars.at(n - 2).timeKey, last);
        const qint64 ahead = timeKey - last;
        // A part step counts as a whole one, away from the bars: 180 past the last key at a step
        // of 60 is 3 slots, 181 is 4.
        return clampToInt(qint64(n) - 1 + (ahead / step + (ahead % step ? 1 : 0)));
    }
    if (timeKey < first) {
        const qint64 step = edgeStep(first, bars.at(1).timeKey);
        const qint64 behind = first - timeKey;
        return clampToInt(-(behind / step + (behind % step ? 1 : 0)));
    }
    return lowerBoundTimeKey(bars, timeKey);
}

int findBarByDate(const KLineList &bars, const QString &date)
{
    const QString wanted = withoutDashes(date);
    for (int i = bars.size() - 1; i >= 0; --i) {
        if (withoutDashes(bars.at(i).date) == wanted)
            return i;
    }
    return -1;
}

ChartExtremes findExtremes(const KLineList &bars, int first, int last, bool laterHighWins)
{
    ChartExtremes x;
    first = std::max(0, first);
    // An empty range after these cuts skips the loop and returns an invalid result.
    last = std::min(last, bars.size() - 1);
    // Prices that are not finite are passed over, as the price range does.
    // Ties are judged at the fen: highs of one fen whose last float bits
    // differ are the same price.
    bool haveHigh = false;
    bool haveLow = false;
    float high = 0;
    float low = 0;
    qint64 highFen = 0;
    qint64 lowFen = 0;
    for (int i = first; i <= last; ++i) {
        const auto &bar = bars.at(i);
        if (std::isfinite(bar.high)) {
            const qint64 fen = Prices::fenOf(bar.high);
            // With equal highs at bars 3 and 7, laterHighWins picks 7, otherwise 3 stays.
            if (!haveHigh || fen > highFen || (laterHighWins && fen == highFen)) {
                high = bar.high;
                highFen = fen;
                x.highIndex = i;
                haveHigh = true;
            }
        }
        if (std::isfinite(bar.low)) {
            const qint64 fen = Prices::fenOf(bar.low);
            if (!haveLow || fen <= lowFen) {
                low = bar.low;
                lowFen = fen;
                x.lowIndex = i;
                haveLow = true;
            }
        }
    }
    // A fresh result keeps both indices at -1, even if one side was found.
    if (!haveHigh || !haveLow)
        return ChartExtremes();
    x.highPrice = high;
    x.lowPrice = low;
    x.valid = true;
    return x;
}
