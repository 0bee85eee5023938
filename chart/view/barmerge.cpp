#include "barmerge.h"

#include "xdxradjust.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace {

bool keyLess(const ChartShow::KLineData &a, const ChartShow::KLineData &b)
{
    return a.timeKey < b.timeKey;
}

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
        if (bars.at(i).timeKey == bar.timeKey) {
            bars[i] = bar;
            return;
        }
    }
    bars.append(bar);
    sortByKey(bars);
}

int addNewKeys(KLineList &bars, const KLineList &incoming)
{
    QHash<qint64, int> known;
    known.reserve(bars.size() * 2 + 16);
    for (const ChartShow::KLineData &bar : qAsConst(bars))
        known.insert(bar.timeKey, 0);
    int added = 0;
    for (const ChartShow::KLineData &bar : incoming) {
        if (known.contains(bar.timeKey))
            continue;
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
    QVector<unsigned int> eventKeys;
    eventKeys.reserve(events.size());
    for (const ShareEvent &e : events)
        eventKeys.append(dateKeyFromText(e.date));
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
