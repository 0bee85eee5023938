#include "chartbenchdata.h"

#include "kchartwidget.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace ChartBenchData {

namespace {

QVector<double> movingAverage(const KLineList &bars, int period)
{
    QVector<double> out(bars.size(), std::numeric_limits<double>::quiet_NaN());
    double sum = 0;
    for (int i = 0; i < bars.size(); ++i) {
        sum += bars.at(i).close;
        if (i >= period)
            sum -= bars.at(i - period).close;
        if (i >= period - 1)
            out[i] = sum / period;
    }
    return out;
}

} // namespace

KLineList dayBars(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    KLineList bars;
    bars.reserve(n);
    QDate day(1990, 1, 2);
    double close = 20.0;
    for (int i = 0; i < n; ++i) {
        while (day.dayOfWeek() > 5)
            day = day.addDays(1);
        const double open = close * (1 + (random.generateDouble() - 0.5) * 0.02);
        close = std::max(1.0, open * (1 + (random.generateDouble() - 0.5) * 0.06));
        ChartShow::KLineData bar;
        bar.date = day.toString(QStringLiteral("yyyy-MM-dd"));
        bar.timeKey = qint64(day.year()) * 10000 + day.month() * 100 + day.day();
        bar.open = float(open);
        bar.close = float(close);
        bar.high = float(std::max(open, close) * (1 + random.generateDouble() * 0.02));
        bar.low = float(std::min(open, close) * (1 - random.generateDouble() * 0.02));
        bar.volume = 100000 + random.bounded(900000);
        bar.amount = float(bar.volume * close);
        bars.append(bar);
        day = day.addDays(1);
    }
    return bars;
}

void applyAllOverlays(KChartWidget *chart, const KLineList &bars)
{
    const int n = bars.size();

    QVector<OverlayLine> lines;
    const struct { int period; QColor color; } averages[] = {
        {5, QColor(255, 255, 255)}, {20, QColor(255, 215, 0)}, {60, QColor(255, 0, 255)}};
    for (const auto &a : averages) {
        OverlayLine line;
        line.id = QStringLiteral("ma-%1").arg(a.period);
        line.name = QStringLiteral("MA%1").arg(a.period);
        line.values = movingAverage(bars, a.period);
        line.color = a.color;
        lines << line;
    }
    // A wave drawn through its turns: the closes every eighth bar, joined.
    OverlayLine wave;
    wave.id = QStringLiteral("wave_line-1");
    wave.name = QStringLiteral("波浪");
    wave.values = QVector<double>(n, std::numeric_limits<double>::quiet_NaN());
    for (int i = 0; i < n; ++i)
        wave.values[i] = bars.at(i - i % 8).close + (bars.at(std::min(n - 1, i - i % 8 + 8)).close
                                                     - bars.at(i - i % 8).close) * (i % 8) / 8.0;
    wave.color = QColor(0, 200, 255);
    wave.width = 2;
    lines << wave;
    chart->setWaveLines(lines);

    // A fill between the 20- and 60-bar averages, coloured by which is on top.
    OverlayBand band;
    band.id = QStringLiteral("vegas-1/band");
    band.upper = lines.at(1).values;
    band.lower = lines.at(2).values;
    band.states.resize(n);
    for (int i = 0; i < n; ++i)
        band.states[i] = band.upper.at(i) >= band.lower.at(i) ? 1 : -1;
    band.colorPositive = QColor(255, 80, 80, 60);
    band.colorNegative = QColor(80, 200, 80, 60);
    chart->setOverlayBoxes({band});

    BarColorMark marks;
    marks.id = QStringLiteral("limit_up_color_mark-1");
    marks.marks = QVector<int>(n, 0);
    for (int i = 0; i < n; i += 17)
        marks.marks[i] = (i / 17) % 2 ? 1 : -1;
    marks.colorPositive = QColor(255, 0, 255);
    marks.colorNegative = QColor(0, 128, 255);
    chart->setBarColorMarks({marks});

    QVector<OverlayLabel> labels;
    for (int i = 25; i < n; i += 50) {
        OverlayLabel top;
        top.id = QStringLiteral("tarrow/%1").arg(i);
        top.barIndex = i;
        top.price = bars.at(i).high;
        top.text = QStringLiteral("顶");
        top.color = QColor(255, 80, 80);
        top.above = true;
        labels << top;
        OverlayLabel note = top;
        note.barIndex = i + 10 < n ? i + 10 : i;
        note.price = bars.at(note.barIndex).low;
        note.text = QStringLiteral("9");
        note.above = false;
        note.leader = true;
        note.leftAligned = true;
        note.color = QColor(0, 255, 255);
        labels << note;
    }
    chart->setTextLabels(labels);

    QVector<TradeMarker> trades;
    for (int i = 10; i < n; i += 40) {
        TradeMarker m;
        m.barIndex = i;
        m.side = (i / 40) % 2;
        TradeMark t;
        t.side = m.side;
        t.time = QDateTime(QDate::fromString(bars.at(i).date, QStringLiteral("yyyy-MM-dd")), QTime(10, 0))
                     .toSecsSinceEpoch();
        t.price = bars.at(i).close;
        t.quantity = 1000;
        m.trades = {t};
        trades << m;
    }
    chart->setTradeMarkers(trades);

    QVector<XdxrEvent> events;
    for (int i = 120; i < n; i += 250) {
        XdxrEvent e;
        e.date = bars.at(i).date;
        e.cashDividend = 1.5;
        e.bonusRatio = i % 500 ? 0 : 3;
        events << e;
    }
    chart->setExRightsEvents(events);

    chart->setBandsEnabled(true);
    chart->setDailyBandsVisible(true);
    chart->setIntradayBandVisible(true);
    chart->setWatermarkText(QStringLiteral("600519"), QStringLiteral("贵州茅台"));
    chart->setNoticeText(QStringLiteral("已加载 %1 根K线").arg(n));
}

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

} // namespace ChartBenchData
