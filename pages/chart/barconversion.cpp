/*
 * Turns bars and quotes from several sources into chart bars that can be compared, folded and
 * merged. A period text is first parsed into a PeriodCode; with a date and a second of the day
 * that gives the key of the bar a moment belongs to. Gateway bars are checked, moved from start to
 * end stamp and converted, while the other channel's minute or day bars are folded into the target
 * period. The merges then join lists by these keys, so key and bar must come from the same rules.
 * Nothing here keeps state; only the name lookup reads shared tables, under stockTableLock.
 */
#include "barconversion.h"

#include "chartview.h"
#include "markettime.h"
#include "minutebars.h"
#include "netbars.h"
#include "period.h"
#include "realstockdata.h"
#include "stocktable.h"
#include "volumetotal.h"

#include <QDebug>
#include <QHash>
#include <QReadLocker>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Session limits in minutes of the day: 570, 690, 780 and 900. Code below that works in seconds
// writes the same limits out, such as 41400 for 11:30, so both must change together.
constexpr int MorningOpen = 9 * 60 + 30;
constexpr int MorningClose = 11 * 60 + 30;
constexpr int AfternoonOpen = 13 * 60;
constexpr int AfternoonClose = 15 * 60;

constexpr int AuctionStartSecs = 9 * 3600 + 15 * 60; // 33300
constexpr int AuctionEndSecs = 9 * 3600 + 29 * 60 + 59;

// Both ends of each session count, because a minute here usually names the end of a bar: 11:30 and
// 15:00 are the last bars of their sessions, while 12:00 is in neither.
bool inSession(int minuteOfDay)
{
    return (minuteOfDay >= MorningOpen && minuteOfDay <= MorningClose)
           || (minuteOfDay >= AfternoonOpen && minuteOfDay <= AfternoonClose);
}

// 2024-01-05 gives 20240105, so keys sort as dates do. An invalid date gives 0, which is below the
// key of every real day.
qint64 ymdKey(const QDate &date)
{
    return date.isValid() ? qint64(date.year()) * 10000 + date.month() * 100 + date.day() : 0;
}

// "yyyy-MM-dd" read digit by digit; an invalid date for anything else.
QDate parseDateText(const QString &text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const ushort c = text.at(i).unicode();
            if (c < '0' || c > '9')
                return QDate();
            parts[p] = parts[p] * 10 + (c - '0');
        }
    }
    // The digits alone do not make a day: QDate itself turns "2024-02-30" into an invalid date,
    // which callers see as key 0.
    return QDate(parts[0], parts[1], parts[2]);
}

// Keys compare only within one kind: 202401 is both a January and a first week. The default branch
// gives minute, day and unknown kinds the plain day key.
qint64 bucketOf(PeriodCode::Kind kind, const QDate &date)
{
    if (!date.isValid())
        return 0;
    switch (kind) {
    case PeriodCode::Week: {
        int weekYear = 0;
        // The ISO week can belong to another year than the date, so weekYear is used: 2024-12-30
        // lies in week 1 of 2025 and gives 202501. With date.year() it would fall in with the
        // first week of 2024.
        const int week = date.weekNumber(&weekYear);
        return qint64(weekYear) * 100 + week;
    }
    case PeriodCode::Month:
        return qint64(date.year()) * 100 + date.month();
    case PeriodCode::Quarter:
        // May 2024 gives 20240 + 4 / 3 + 1 = 20242, the second quarter.
        return qint64(date.year()) * 10 + (date.month() - 1) / 3 + 1;
    case PeriodCode::Year:
        return date.year();
    default:
        return ymdKey(date);
    }
}

// A volume from outside as a whole number: NaN, negative and absurd values
// count as nothing.
qint64 wholeVolume(double v)
{
    // Written as !(v > 0) because each comparison with NaN is false; v <= 0 would let NaN through.
    if (!(v > 0) || !std::isfinite(v))
        return 0;
    // Just below 2^63, about 9.22e18: converting a larger double to qint64 is undefined behaviour.
    if (v >= 9.2e18)
        return 0;
    return qint64(v);
}

QString dateTextOf(const QDate &date)
{
    return barDateText(date.year(), date.month(), date.day());
}

} // namespace

// --- Period codes --------------------------------------------------------------

QString gatewayPeriodCode(int periodId)
{
    // Week and longer periods are asked for as day bars, unlike in periodCodeOfPeriodId, which
    // keeps their own code.
    return isMinutePeriod(periodId) ? periodGatewayName(periodId) : QStringLiteral("1d");
}

QString periodCodeOfPeriodId(int periodId)
{
    return isValidPeriod(periodId) ? periodGatewayName(periodId) : QStringLiteral("1d");
}

QString periodCodeOfView(const ChartView *view)
{
    return view ? periodCodeOfPeriodId(view->periodId()) : QStringLiteral("1d");
}

QString wjfSourcePeriod(const QString &periodCode)
{
    // The channel's own rule: the pages ask it with exactly this.
    return sourcePeriodOf(periodCode);
}

int loadMoreBaseCount(const QString &periodCode)
{
    // The same counts the channel asks for by default.
    return defaultBarCount(periodCode);
}

// Surrounding blanks and letter case do not matter, so "1M" is one minute; a month is only "1mon".
// A text that matches nothing returns the code as constructed, and the callers treat its kind as
// Other.
PeriodCode parsePeriodCode(const QString &period)
{
    const QString p = period.trimmed().toLower();
    PeriodCode code;
    static const struct
    {
        const char *text;
        int minutes;
    } minutePeriods[] = {{"1m", 1}, {"5m", 5}, {"15m", 15}, {"30m", 30}, {"60m", 60}};
    for (const auto &m : minutePeriods) {
        if (p == QLatin1String(m.text)) {
            code.kind = PeriodCode::Minute;
            code.minutes = m.minutes;
            return code;
        }
    }
    if (p == QLatin1String("1d"))
        code.kind = PeriodCode::Day;
    else if (p == QLatin1String("1w"))
        code.kind = PeriodCode::Week;
    else if (p == QLatin1String("1mon"))
        code.kind = PeriodCode::Month;
    else if (p == QLatin1String("1q"))
        code.kind = PeriodCode::Quarter;
    else if (p == QLatin1String("1y"))
        code.kind = PeriodCode::Year;
    return code;
}

// --- Keys and buckets ----------------------------------------------------------

qint64 dateKey(const QDate &date)
{
    return ymdKey(date);
}

// Without a time of day a minute period cannot name its bar, so it gets the day's key here; use
// barKeyForMoment for minutes.
qint64 bucketKeyOfDate(const QString &period, const QDate &date)
{
    return bucketOf(parsePeriodCode(period).kind, date);
}

qint64 bucketKeyOfBar(const QString &period, const ChartShow::KLineData &bar)
{
    const PeriodCode p = parsePeriodCode(period);
    if (p.isMinute())
        return bar.timeKey;
    // Worked out from the date text, not from timeKey, so a week bar dated Monday and one dated
    // Wednesday share a bucket. A text that is no date gives 0.
    return bucketOf(p.kind, parseDateText(bar.date));
}

// Takes seconds of the day and returns a minute from 09:31 to 15:00, whatever s is. A bar is named
// by its end: 09:31:00 (34260) gives 572, that is 09:32, and 13:00:00 gives 781. The min() keeps a
// quote at exactly 11:30:00 on the 11:30 bar instead of opening one at 11:31.
int minuteBarEndMinute(int s)
{
    if (s < 34260) // up to 09:30:59, the auction included
        return MorningOpen + 1;
    if (s <= 41400) // 09:31:00-11:30:00
        return std::min(s / 60 + 1, MorningClose);
    // No bar trades between the sessions or after them: a quote of the lunch
    // break belongs to the morning's last bar, one after the close (the
    // after-hours fixed-price trade) to the day's last, as the auction
    // belongs to the first.
    if (s < 46800)
        return MorningClose;
    return std::min(s / 60 + 1, AfternoonClose);
}

QDateTime minuteBarEndTimeFromOpen(const QDateTime &dt)
{
    const int s = dt.time().msecsSinceStartOfDay() / 1000;
    const int m = minuteBarEndMinute(s);
    QDateTime end = dt; // in dt's zone
    end.setTime(QTime(m / 60, m % 60));
    return end;
}

qint64 barKeyForMoment(const PeriodCode &period, const QDate &date, int secsOfDay)
{
    if (!period.isMinute())
        return bucketOf(period.kind, date);
    // The moment is placed on a one-minute bar first, so an auction quote of 09:20 counts as 09:31
    // before it is grouped into a longer bar. Grouping the raw minute would leave it outside the
    // session.
    int m = minuteBarEndMinute(secsOfDay);
    if (period.minutes > 1 && inSession(m))
        m = minuteBucketEnd(m, period.minutes);
    return minuteTimeKey(date.year(), date.month(), date.day(), m);
}

// Reads the wall clock dt carries, without converting its zone, so dt must already be in market
// time.
qint64 barKeyForTime(const QString &period, const QDateTime &dt)
{
    return barKeyForMoment(parsePeriodCode(period), dt.date(), dt.time().msecsSinceStartOfDay() / 1000);
}

// Counts from the session's opening, not from the full hour: with n = 60 a start of 10:30 (630)
// gives 570 + 60 * (60 / 60 + 1) = 690, or 11:30. The session's close caps the end, so a start of
// 11:30 stays at 11:30.
int barEndMinuteFromStart(int m, int n)
{
    if (n <= 0)
        return m;
    const auto inSessionEnd = [m, n](int open, int close) {
        return std::min(close, open + n * (std::max(0, m - open) / n + 1));
    };
    if (m >= MorningOpen && m <= MorningClose)
        return inSessionEnd(MorningOpen, MorningClose);
    if (m >= AfternoonOpen && m <= AfternoonClose)
        return inSessionEnd(AfternoonOpen, AfternoonClose);
    // Outside the sessions the clock itself is the grid: 12:07 (727) with n = 5 gives 727 - 2 + 5
    // = 730, or 12:10. A minute already on the grid moves to the next step.
    return m - m % n + n;
}

// Changes a start stamp into an end stamp for minute periods above one: a five-minute bar stamped
// 09:30 becomes 09:35. Other periods, and moments without a valid date, come back unchanged.
// Applying it twice would move the bar one step too far.
qint64 bucketEndMsecs(const QString &period, qint64 msecs)
{
    const PeriodCode p = parsePeriodCode(period);
    if (!p.isMinute() || p.minutes <= 1)
        return msecs;
    // Rounds down for negative values too: -1 ms belongs to second -1, where plain division would
    // give 0.
    const qint64 secs = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    const MarketTime::Moment t = MarketTime::fromEpoch(secs);
    if (!t.date.isValid())
        return msecs;
    const int end = barEndMinuteFromStart(t.secs / 60, p.minutes);
    return MarketTime::toEpoch(t.date, qint64(end) * 60) * 1000;
}

// Both limits count, so the window runs from 09:15:00 to 09:29:59; 09:30:00 is already trading.
// Week and longer periods are never in it.
bool isPreOpenMoment(const PeriodCode &period, int secsOfDay)
{
    return (period.isMinute() || period.kind == PeriodCode::Day) && secsOfDay >= AuctionStartSecs
           && secsOfDay <= AuctionEndSecs;
}

bool isPreOpenTick(const QString &period, const QDateTime &dt)
{
    return isPreOpenMoment(parsePeriodCode(period), dt.time().msecsSinceStartOfDay() / 1000);
}

// --- Bars ----------------------------------------------------------------------

ChartShow::KLineData wsBarToKLine(const QString &period, bool isIndex, const KlineGatewayClient::WsBar &bar)
{
    const qint64 endMs = bucketEndMsecs(period, bar.barStart);
    const qint64 endSecs = endMs >= 0 ? endMs / 1000 : -((-endMs + 999) / 1000);
    const MarketTime::Moment t = MarketTime::fromEpoch(endSecs);
    const bool day = period == QLatin1String("1d");

    ChartShow::KLineData k;
    k.date = dateTextOf(t.date);
    k.open = float(bar.open);
    k.high = float(bar.high);
    k.low = float(bar.low);
    k.close = float(bar.close);
    k.amount = float(bar.amount);
    k.volume = wholeVolume(bar.volume);
    // Only daily index volumes are scaled down; the division is a whole-number one and drops the
    // remainder. Minute bars of an index keep their volume.
    if (isIndex && day)
        k.volume /= 100;
    if (day) {
        k.time = barTimeText(0);
        k.hourMinute = 0;
        k.timeKey = ymdKey(t.date);
    } else {
        const int m = t.secs / 60;
        k.time = barTimeText(m);
        // The clock as a decimal number: minute 575 gives 9 * 100 + 35 = 935.
        k.hourMinute = m / 60 * 100 + m % 60;
        k.timeKey = minuteTimeKey(t.date.year(), t.date.month(), t.date.day(), m);
    }
    return k;
}

// To be asked before wsBarToKLine, which checks none of this. A price of 0 passes, and the volume
// is not looked at because wholeVolume turns a bad one into 0.
bool isUsableGatewayBar(const KlineGatewayClient::WsBar &bar)
{
    const double prices[] = {bar.open, bar.high, bar.low, bar.close};
    for (double p : prices) {
        if (!std::isfinite(p) || p < 0)
            return false;
    }
    if (bar.barStart <= 0)
        return false;
    if (parsePeriodCode(bar.period).isMinute()) {
        // The year the key is built from: that of the bar's end (wsBarToKLine).
        const int year = MarketTime::fromEpoch(bucketEndMsecs(bar.period, bar.barStart) / 1000).date.year();
        if (!isMinuteKeyYear(year)) {
            qDebug() << "Gateway bar dropped: year" << year << "does not fit a minute key" << bar.code << bar.period;
            return false;
        }
    }
    return true;
}

// Bars that fail the check are left out, so the result can be shorter than the input and positions
// in the two need not match. The order is kept.
KLineList gatewayBarsToKLines(const QVector<KlineGatewayClient::WsBar> &bars, bool isIndex)
{
    KLineList out;
    out.reserve(bars.size());
    for (const KlineGatewayClient::WsBar &b : bars) {
        if (isUsableGatewayBar(b))
            out.append(wsBarToKLine(b.period, isIndex, b));
    }
    return out;
}

// Opens a bar from a single quote, all four prices equal. A week or longer bar carries the quote's
// day as date and timeKey, not its bucket key; mergeKLineBarsByBucket relies on that to see which
// bar reaches further.
ChartShow::KLineData makeFlatBarAt(const PeriodCode &period, const QDate &date, int secsOfDay, double price,
                                   qint64 volume, float amount)
{
    ChartShow::KLineData k;
    k.open = k.high = k.low = k.close = float(price);
    k.volume = volume;
    k.amount = amount;
    if (period.isMinute()) {
        k.timeKey = barKeyForMoment(period, date, secsOfDay);
        // Unpacks the minute key: years since 1990 in 7 bits, month in 4, day in 5, minute of the
        // day in the low 16. Reading the texts back from the key keeps them in step with it; a
        // change of the key's layout must be made here too.
        const int year = 1990 + int((k.timeKey >> 25) & 0x7f);
        const int month = int((k.timeKey >> 21) & 0x0f);
        const int dayOfMonth = int((k.timeKey >> 16) & 0x1f);
        const int m = int(k.timeKey & 0xffff);
        k.date = barDateText(year, month, dayOfMonth);
        k.time = barTimeText(m);
        k.hourMinute = m / 60 * 100 + m % 60;
    } else {
        k.date = dateTextOf(date);
        k.time = barTimeText(0);
        k.hourMinute = 0;
        k.timeKey = ymdKey(date);
    }
    return k;
}

ChartShow::KLineData makeFlatBar(const QString &period, const QDateTime &dt, double price, qint64 volume,
                                 float amount)
{
    return makeFlatBarAt(parsePeriodCode(period), dt.date(), dt.time().msecsSinceStartOfDay() / 1000, price,
                         volume, amount);
}

// Needs bars in time order: each is compared only with the last day made, so a day whose bars are
// not adjacent would appear twice. Open comes from the day's first bar, close from its last.
KLineList minuteBarsToDaily(const KLineList &bars)
{
    KLineList out;
    // Only a guess at the number of days, to save reallocations: 480 bars reserve 480 / 200 + 8 =
    // 10. The list still grows when there are more.
    out.reserve(std::min(bars.size(), bars.size() / 200 + 8));
    for (const ChartShow::KLineData &bar : bars) {
        if (!out.isEmpty() && out.last().date == bar.date) {
            ChartShow::KLineData &day = out.last();
            day.high = std::max(day.high, bar.high);
            day.low = std::min(day.low, bar.low);
            day.close = bar.close;
            day.volume = addVolume(day.volume, bar.volume);
            day.amount += bar.amount;
            continue;
        }
        ChartShow::KLineData day = bar;
        day.time = barTimeText(0);
        day.hourMinute = 0;
        day.timeKey = ymdKey(parseDateText(bar.date));
        out.append(day);
    }
    return out;
}

namespace {

// A negative result means the kind is not folded from days; daysInPeriod and wjfDaysOfFolds both
// test for it.
int aggregatePeriodId(PeriodCode::Kind kind)
{
    switch (kind) {
    case PeriodCode::Week: return PeriodWeek;
    case PeriodCode::Month: return PeriodMonth;
    case PeriodCode::Quarter: return PeriodQuarter;
    case PeriodCode::Year: return PeriodYear;
    default: return -1;
    }
}

// Day bars in a day-or-longer target; other targets get them back.
KLineList daysInPeriod(const KLineList &days, const PeriodCode &target)
{
    const int id = aggregatePeriodId(target.kind);
    return id < 0 ? days : aggregateBars(days, id);
}

} // namespace

KLineList adaptOneMinuteBars(const KLineList &bars, const QString &target)
{
    const PeriodCode t = parsePeriodCode(target);
    if (t.isMinute())
        return t.minutes == 1 ? bars : aggregateMinuteBars(bars, t.minutes, true);
    if (t.kind == PeriodCode::Other)
        return bars;
    return daysInPeriod(minuteBarsToDaily(bars), t);
}

// Bars can only be made coarser. Five-minute bars asked for as 1m or 5m, and day bars asked for as
// minutes, come back as they are, as do bars of any other source period.
KLineList adaptWjfBars(const KLineList &bars, const QString &source, const QString &target)
{
    if (bars.isEmpty())
        return KLineList();
    const PeriodCode s = parsePeriodCode(source);
    const PeriodCode t = parsePeriodCode(target);
    if (s.isMinute() && s.minutes == 1)
        return adaptOneMinuteBars(bars, target);
    if (s.isMinute() && s.minutes == 5) {
        if (t.isMinute())
            return t.minutes > 5 ? aggregateMinuteBars(bars, t.minutes, true) : bars;
        if (t.kind == PeriodCode::Other)
            return bars;
        return daysInPeriod(minuteBarsToDaily(bars), t);
    }
    if (s.kind == PeriodCode::Day)
        return daysInPeriod(bars, t);
    return bars;
}

// The day bars behind the folds adaptWjfBars makes, in the form adjustFoldedBarsForward and
// adjustFoldedBarsBackward take as days. Both must build the days alike, since a fold whose
// figures differ from its days is adjusted whole. Empty when the target is no fold of days.
KLineList wjfDaysOfFolds(const KLineList &bars, const QString &source, const QString &target)
{
    if (bars.isEmpty() || aggregatePeriodId(parsePeriodCode(target).kind) < 0)
        return KLineList();
    const PeriodCode s = parsePeriodCode(source);
    if (s.kind == PeriodCode::Day)
        return bars;
    if (s.isMinute() && (s.minutes == 1 || s.minutes == 5))
        return minuteBarsToDaily(bars);
    return KLineList();
}

namespace {

// Merges bars that share a key (keyOf): an incoming bar takes the held
// one's place when replaces(held, incoming) says so; the result is in time
// order.
template<typename KeyOf, typename Replaces>
KLineList mergeBarsByKey(const KLineList &existing, const KLineList &incoming, KeyOf keyOf, Replaces replaces)
{
    // With one side empty the other is returned untouched: neither its order nor double keys in it
    // are looked at.
    if (existing.isEmpty())
        return incoming;
    if (incoming.isEmpty())
        return existing;
    KLineList result = existing;
    result.reserve(existing.size() + incoming.size());
    QHash<qint64, int> positions;
    positions.reserve(existing.size() + incoming.size());
    for (int i = 0; i < result.size(); ++i)
        positions.insert(keyOf(result.at(i)), i);
    for (const ChartShow::KLineData &bar : incoming) {
        const qint64 key = keyOf(bar);
        const auto it = positions.constFind(key);
        if (it == positions.constEnd()) {
            // Recorded at once, so a second incoming bar with the same key meets this one through
            // replaces instead of being appended again.
            positions.insert(key, result.size());
            result.append(bar);
        } else if (replaces(result.at(it.value()), bar)) {
            result[it.value()] = bar;
        }
    }
    // Order goes by timeKey even when bars were matched by bucket. Sorting comes last because it
    // makes the indexes in positions invalid.
    const auto byKey = [](const ChartShow::KLineData &a, const ChartShow::KLineData &b) {
        return a.timeKey < b.timeKey;
    };
    // Newer bars on the end are the common case: no sort needed then.
    if (!std::is_sorted(result.cbegin(), result.cend(), byKey))
        std::sort(result.begin(), result.end(), byKey);
    return result;
}

} // namespace

// The incoming bar wins on an equal timeKey, so the order of the arguments matters: the fresher
// list goes second.
KLineList mergeKLineBars(const KLineList &existing, const KLineList &incoming)
{
    return mergeBarsByKey(
        existing, incoming, [](const ChartShow::KLineData &bar) { return bar.timeKey; },
        [](const ChartShow::KLineData &, const ChartShow::KLineData &) { return true; });
}

KLineList mergeKLineBarsByBucket(const QString &period, const KLineList &existing, const KLineList &incoming)
{
    // A bar that reaches a later day of its bucket (a week carried on by
    // Wednesday's quotes) stays against one that ends before.
    return mergeBarsByKey(
        existing, incoming, [&period](const ChartShow::KLineData &bar) { return bucketKeyOfBar(period, bar); },
        [](const ChartShow::KLineData &held, const ChartShow::KLineData &bar) { return held.timeKey <= bar.timeKey; });
}

// --- Codes ---------------------------------------------------------------------

QString canonicalIndexCode(const QString &code, bool allowBare)
{
    struct Form
    {
        const char *code;
        const char *canonical;
    };
    static const Form prefixed[] = {
        {"SH999999", "SH999999"}, {"SH000001", "SH999999"}, {"SH000688", "SH000688"},
        {"SZ399001", "SZ399001"}, {"SH399905", "SH399905"}, {"SZ399905", "SH399905"},
        {"SH000852", "SH000852"}, {"SZ399006", "SZ399006"}, {"SH399300", "SH399300"},
        {"SZ399300", "SH399300"},
    };
    // "000001" is absent because without a prefix it is a stock. Callers holding stock codes pass
    // allowBare as false, so that bare digits are not taken for an index.
    static const Form bare[] = {
        {"999999", "SH999999"}, {"000688", "SH000688"}, {"399001", "SZ399001"}, {"399905", "SH399905"},
        {"000852", "SH000852"}, {"399006", "SZ399006"}, {"399300", "SH399300"},
    };
    const QString c = code.trimmed().toUpper();
    for (const Form &f : prefixed) {
        if (c == QLatin1String(f.code))
            return QString::fromLatin1(f.canonical);
    }
    if (allowBare) {
        for (const Form &f : bare) {
            if (c == QLatin1String(f.code))
                return QString::fromLatin1(f.canonical);
        }
    }
    return QString();
}

QString stockNameForCode(const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return QString();
    // Resolved before the lock is taken, as it needs no shared data. Bare digits are not accepted,
    // so a stock's code cannot bring back an index name.
    const QString index = canonicalIndexCode(c, false);
    // Held through both lookups, until the name to return has been taken from the table.
    QReadLocker lock(&stockTableLock);
    for (const Stock *s : stockList) {
        if (s && s->code == c) {
            const QString name = s->name.trimmed();
            // An entry with a blank name does not end the search; a later entry or the index table
            // may still give one.
            if (!name.isEmpty())
                return name;
        }
    }
    if (!index.isEmpty()) {
        const auto it = indexMap.find(index);
        if (it != indexMap.end())
            return it->second.name;
    }
    return QString();
}
