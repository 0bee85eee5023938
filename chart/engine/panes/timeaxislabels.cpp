/*
 * Turns packed bar time keys into calendar readings and picks which bars of a view may carry a
 * time label, and with what text. A caller first derives a step from the label gap and the bar
 * spacing, then hands it with a key lookup to the candidate scan, which decodes the keys and
 * formats them with the patterns of the period. Nothing here keeps state or knows x positions, so
 * candidates can still lie too close together and the caller thins them in the order returned.
 */
#include "timeaxislabels.h"

#include <algorithm>
#include <cmath>

namespace {

bool isMinutePeriod(int periodId)
{
    return periodId >= 0 && periodId <= 4;
}

} // namespace

QDateTime timeAxisDateTime(qint64 key, int periodId)
{
    if (key <= 0)
        return QDateTime();
    QDate date;
    QTime time(0, 0);
    if (isMinutePeriod(periodId)) {
        // From the low end, the key holds 16 bits of minutes since midnight, 5 of day, 4 of month
        // and 7 of years since 1990. Key 1148125754 splits into 34, 3, 15 and 570, which reads
        // 2024-03-15 09:30.
        date = QDate(int((key >> 25) & 0x7F) + 1990, int((key >> 21) & 0xF), int((key >> 16) & 0x1F));
        const int minutes = int(key & 0xFFFF);
        time = QTime(minutes / 60, minutes % 60);
    } else {
        // Plain decimal digits: 20240315 gives 2024, 3 and 15.
        date = QDate(int(key / 10000), int(key / 100 % 100), int(key % 100));
    }
    // Bit fields and digits can spell a month 13 or 1440 minutes, so callers must test isValid
    // before using the result.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

TimeAxisFormats timeAxisFormats(int periodId)
{
    if (isMinutePeriod(periodId))
        return {QStringLiteral("HH:mm"), QStringLiteral("MM-dd HH:mm"), QStringLiteral("23:59")};
    switch (periodId) {
    case 6:
        return {QStringLiteral("yyyy-MM"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("2026")};
    case 7:
        return {QStringLiteral("yyyy-MM"), QStringLiteral("yyyy-MM"), QStringLiteral("2026-12")};
    case 8:
    case 9:
        return {QStringLiteral("yyyy"), QStringLiteral("yyyy"), QStringLiteral("2026")};
    default:
        return {QStringLiteral("MM-dd"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("12-31")};
    }
}

int timeAxisStep(double minGap, double spacing)
{
    // An empty or degenerate view hands in NaN or infinities: those, like a
    // gap that fits in one bar, give one bar; no step exceeds the cap.
    const double steps = std::ceil(minGap / (spacing > 1 ? spacing : 1.0));
    // The negated comparison is also true for NaN, which would otherwise reach the logarithm and
    // the cast to int.
    if (!(steps > 1))
        return 1;
    if (!(steps < MaxTimeAxisStep))
        return MaxTimeAxisStep;
    // p is the power of ten at or below steps, which leaves x between 1 and 10. A gap of 90 at 4
    // pixels per bar gives 23 steps, p = 10 and x = 2.3, so nice is 5 and the result 50.
    const double p = std::pow(10.0, std::floor(std::log10(steps)));
    const double x = steps / p;
    const double nice = x <= 1 ? 1 : x <= 2 ? 2 : x <= 5 ? 5 : 10;
    return int(std::min(nice * p, double(MaxTimeAxisStep)));
}

QVector<TimeAxisCandidate> timeAxisCandidates(int periodId, int start, int count, int step,
                                              const std::function<qint64(int)> &keyAt)
{
    QVector<TimeAxisCandidate> out;
    if (count <= 0)
        return out;
    step = std::max(1, step);
    out.reserve(count / step + 64);
    const TimeAxisFormats formats = timeAxisFormats(periodId);
    const int end = start + count;

    const auto everyStep = [&] {
        for (int i = start; i < end; i += step) {
            const QDateTime t = timeAxisDateTime(keyAt(i), periodId);
            if (t.isValid())
                out.append({i, t.toString(formats.tick), false});
        }
    };

    if (isMinutePeriod(periodId)) {
        QDate previous;
        for (int i = start; i < end; i += step) {
            const QDateTime t = timeAxisDateTime(keyAt(i), periodId);
            if (!t.isValid())
                continue;
            // Only the sampled bars are compared, so the date goes on the first sampled bar of a
            // day, which need not be the day's first bar.
            const bool newDay = !previous.isValid() || t.date() != previous;
            out.append({i, t.toString(newDay ? QStringLiteral("MM-dd") : formats.tick), newDay});
            previous = t.date();
        }
    } else if (periodId < 6 || periodId > 9) {
        // Day bars: one label per month, the year shown where it starts.
        QDate previous;
        // Walks every bar and ignores step, since a stride could jump over the bar where a month
        // begins.
        for (int i = start; i < end; ++i) {
            const QDateTime t = timeAxisDateTime(keyAt(i), periodId);
            if (!t.isValid())
                continue;
            const QDate d = t.date();
            if (previous.isValid() && d.month() == previous.month() && d.year() == previous.year())
                continue;
            const bool yearStart = !previous.isValid() || d.year() != previous.year();
            out.append({i, t.toString(yearStart ? QStringLiteral("yyyy-MM") : QStringLiteral("MM-dd")), true});
            previous = d;
        }
        if (out.isEmpty())
            everyStep();
    } else {
        everyStep();
    }

    // The caller places labels greedily in this order, so date changes claim their room before the
    // minor labels fill what is left.
    std::stable_sort(out.begin(), out.end(), [](const TimeAxisCandidate &a, const TimeAxisCandidate &b) {
        if (a.major != b.major)
            return a.major;
        return a.index < b.index;
    });
    return out;
}
