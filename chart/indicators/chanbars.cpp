/*
 * Prepares raw chart bars for the Chan analysis and ties analysis answers back to bars. The merge
 * walks the bars once, oldest first, and yields both the merged sequence and a raw-to-merged index
 * map. Placing a point takes the first non-zero time it finds and tries ever coarser readings of
 * it against the two lookup tables. The functions keep no state between calls apart from one
 * constant list of names.
 */
#include "chanbars.h"

#include "clock.h"
#include "indicatorseries.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <algorithm>

QVector<MergedBar> mergeInclusiveBars(const KLineList &bars, QVector<int> &out)
{
    out.clear();
    QVector<MergedBar> merged;
    if (bars.isEmpty())
        return merged;
    out.reserve(bars.size());
    merged.reserve(bars.size());
    merged.append({bars.first(), 0});
    out.append(0);
    bool up = true;
    for (int i = 1; i < bars.size(); ++i) {
        const ChartShow::KLineData &raw = bars.at(i);
        ChartShow::KLineData &m = merged.last().bar;
        const bool inside = raw.high <= m.high && raw.low >= m.low;
        const bool holds = raw.high >= m.high && raw.low <= m.low;
        // With a group spanning 8 to 10 and a new bar spanning 7 to 11, the upward merge gives 8
        // to 11 and the downward one 7 to 10. Bars with equal highs or equal lows always end up
        // here.
        if (inside || holds) {
            if (up) {
                m.high = std::max(m.high, raw.high);
                m.low = std::max(m.low, raw.low);
            } else {
                m.high = std::min(m.high, raw.high);
                m.low = std::min(m.low, raw.low);
            }
            m.time = raw.time;
            m.close = raw.close;
            merged.last().lastIndex = i;
        } else {
            // Not inclusive, so the bar lies wholly above or wholly below.
            up = raw.high > m.high;
            // m refers to the previous group, so the direction has to be taken from it before the
            // new bar is appended.
            merged.append({raw, i});
        }
        out.append(merged.size() - 1);
    }
    return merged;
}

int chanPointBarIndex(const QJsonObject &point, const QHash<qint64, int> &byTime, const QHash<int, int> &byDate)
{
    if (point.isEmpty())
        return -1;
    // Zero stands for a missing time throughout, and each later source is read only while t is
    // still 0.
    qint64 t = jsonToInt64(point.value(QStringLiteral("mid_kline_ts")), 0);
    if (t == 0) {
        const QJsonObject mid = point.value(QStringLiteral("mid")).toObject();
        t = jsonToInt64(mid.value(QStringLiteral("mid_kline_ts")), 0);
        if (t == 0)
            t = jsonToInt64(mid.value(QStringLiteral("ts")), 0);
    }
    if (t == 0)
        t = jsonToInt64(point.value(QStringLiteral("ts")), 0);
    if (t == 0)
        return -1;

    const auto exact = byTime.constFind(t);
    if (exact != byTime.constEnd())
        return exact.value();
    // As seconds this lies thousands of years ahead, as milliseconds in 1973, so it separates the
    // two units for present-day bars.
    constexpr qint64 millisAbove = 100000000000LL;
    if (t > millisAbove) {
        const auto seconds = byTime.constFind(t / 1000);
        if (seconds != byTime.constEnd())
            return seconds.value();
    }
    // Tried before the epoch reading, since 20240105 taken as seconds would fall in August 1970.
    if (t >= 19000101 && t <= 29991231) {
        const auto day = byDate.constFind(static_cast<int>(t));
        if (day != byDate.constEnd())
            return day.value();
    }
    const QDateTime when =
        t <= millisAbove ? Clock::fromSecs(t) : Clock::fromMSecs(t);
    if (when.isValid()) {
        const int date = digitsToInt(when.date().toString(QStringLiteral("yyyy-MM-dd")));
        const auto day = byDate.constFind(date);
        if (day != byDate.constEnd())
            return day.value();
    }
    return -1;
}

const QStringList &chanAnswerLists()
{
    static const QStringList lists = {QStringLiteral("bis"),          QStringLiteral("segments"),
                                      QStringLiteral("bi_hubs"),      QStringLiteral("segment_hubs"),
                                      QStringLiteral("hubs"),         QStringLiteral("fractals")};
    return lists;
}

bool chanAnswerFitsBars(const QJsonObject &answer, int barCount)
{
    for (const QString &name : chanAnswerLists()) {
        const QJsonValue list = answer.value(name);
        // Missing or non-array entries are passed over, and a list exactly as long as the bars
        // still fits.
        if (list.isArray() && list.toArray().size() > barCount)
            return false;
    }
    return true;
}
