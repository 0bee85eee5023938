#include "bench.h"

#include "periodkeys.h"

#include <QDate>

namespace {

constexpr int Runs = 31;

// n one-minute bars of weekdays from 2015-01-05 on, labelled by their end.
KLineList oneMinuteBars(int n)
{
    KLineList bars;
    bars.reserve(n);
    for (QDate d(2015, 1, 5); bars.size() < n; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        const QString date = d.toString(QStringLiteral("yyyy-MM-dd"));
        for (int m = 571; m <= 900 && bars.size() < n; ++m) {
            if (m > 690 && m <= 780)
                continue;
            ChartShow::KLineData b;
            b.date = date;
            b.time = barTimeText(m);
            b.hourMinute = m / 60 * 100 + m % 60;
            b.timeKey = minuteTimeKey(d.year(), d.month(), d.day(), m);
            b.open = b.high = b.low = b.close = 10.0f + (m % 30) * 0.01f;
            b.volume = 100;
            b.amount = 1000;
            bars.append(b);
        }
    }
    return bars;
}

} // namespace

KELVANE_BENCH("pages.training")
{
    const KLineList minutes = oneMinuteBars(100000);
    int hours = 0;
    const Bench::Timing t = Bench::measure([&] { hours = StoneRoom::aggregateMinuteBars(minutes, 60).size(); }, Runs);
    Bench::report(QStringLiteral("100000 one-minute bars to 60 minutes"), t.median, QStringLiteral("ms"),
                  QStringLiteral("%1 bars; median of %2; fastest %3 ms; target 20 ms")
                      .arg(hours)
                      .arg(Runs)
                      .arg(t.fastest, 0, 'f', 3));
}
