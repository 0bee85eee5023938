#include "bench.h"

#include "netbars.h"

#include <QDataStream>
#include <QDate>

namespace {

QByteArray dayRecords(int n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    QDate d(1990, 1, 1);
    for (int i = 0; i < n; ++i, d = d.addDays(1)) {
        const qint32 price = 1000 + i % 500;
        out << qint32(d.year() * 10000 + d.month() * 100 + d.day()) << price << price + 20 << price - 20
            << price + 5 << float(1e7f) << quint32(100000 + i) << quint32(0);
    }
    return bytes;
}

QByteArray minuteRecords(int n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    QDate d(2000, 1, 3);
    for (int i = 0; i < n; ++i) {
        if (i % 240 == 0)
            d = d.addDays(1);
        const quint16 packed = quint16((d.year() - 1990) << 9 | d.month() << 5 | d.day());
        const float p = 10.0f + (i % 100) * 0.01f;
        out << packed << quint16(570 + i % 240) << p << p + 0.05f << p - 0.05f << p + 0.01f << 1e5f
            << quint32(1000 + i) << quint32(0);
    }
    return bytes;
}

} // namespace

KELVANE_BENCH("feeds.bars")
{
    const int n = 100000;
    const QByteArray day = dayRecords(n);
    const QByteArray minute = minuteRecords(n);
    KLineList dayBars;
    const double dayMs = Bench::timeMs(5, [&] { dayBars = decodeNetBars(4, day); });
    Bench::report(QStringLiteral("day records decoded per second"), n / (dayMs / 1000.0), QStringLiteral("/s"));
    const double minuteMs = Bench::timeMs(5, [&] { decodeNetBars(9, minute); });
    Bench::report(QStringLiteral("minute records decoded per second"), n / (minuteMs / 1000.0),
                  QStringLiteral("/s"));
    const char *const names[] = {"week", "month", "quarter", "year"};
    for (int period = 6; period <= 9; ++period) {
        const double ms = Bench::timeMs(5, [&] { aggregateBars(dayBars, period); });
        Bench::report(QStringLiteral("day bars aggregated to %1 per second").arg(QLatin1String(names[period - 6])),
                      n / (ms / 1000.0), QStringLiteral("/s"));
    }
}
