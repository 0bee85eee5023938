/*
 * Makes repeatable chart input and loads a chart with overlays built from it. The bar makers step
 * a date past weekends, and the two random ones pass a single generator and a running close
 * through nextBar, so seed and length fix the whole series. The point, leg and hub helpers turn
 * bar indexes into JSON, chanAnswer assembles them into one answer, and applyAllOverlays has that
 * answer turned into lines, bands and labels before handing everything to the chart. Overlay
 * positions are indexes into the bars passed in, so the chart is expected to show those same bars.
 */
#include "chartbenchdata.h"

#include "clock.h"

#include "chantheorysettings.h"
#include "chartindicatorcontroller.h"
#include "indicatorseries.h"
#include "kchartwidget.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace ChartBenchData {

namespace {

// The price follows the text of kind: anything containing 顶 takes the bar's high, everything else
// its low. That is why 顶分型 and 底分型 work here as well as the bare words. i must be a valid index.
QJsonObject pointAt(const KLineList &bars, int i, const QString &kind)
{
    return QJsonObject{{QStringLiteral("ts"), bars[i].timeKey},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("value"), double(kind.contains(QStringLiteral("顶")) ? bars[i].high
                                                                                              : bars[i].low)}};
}

// An upward leg runs from the low of one bar to the high of the other, a downward leg from high to
// low. Legs chained with alternating directions therefore join: each starts at the very point
// where the previous one ended.
QJsonObject legOf(const KLineList &bars, int from, int to, bool up)
{
    return QJsonObject{{QStringLiteral("start"), pointAt(bars, from, up ? QStringLiteral("底") : QStringLiteral("顶"))},
                       {QStringLiteral("end"), pointAt(bars, to, up ? QStringLiteral("顶") : QStringLiteral("底"))},
                       {QStringLiteral("direction"), up ? QStringLiteral("向上") : QStringLiteral("向下")}};
}

// Spreads count hubs evenly and takes both price bounds from each hub's first bar alone. count
// must not be zero, as it divides the number of bars. With 5,000 bars, count 50 and span 40, step
// is 100 and the hubs cover bars 0 to 40, 100 to 140 and so on; an end past the data is moved to
// the last bar.
QJsonArray hubsOf(const KLineList &bars, int count, int span)
{
    QJsonArray hubs;
    const int step = bars.size() / count;
    for (int i = 0; i < count; ++i) {
        const int s = i * step;
        const int e = qMin(s + span, bars.size() - 1);
        hubs.append(QJsonObject{{QStringLiteral("start"), pointAt(bars, s, QStringLiteral("底"))},
                                {QStringLiteral("end"), pointAt(bars, e, QStringLiteral("顶"))},
                                {QStringLiteral("zg"), double(bars[s].high)},
                                {QStringLiteral("zd"), double(bars[s].low)},
                                {QStringLiteral("id"), i + 1}});
    }
    return hubs;
}

// The next bar of a random walk: open within move / 6 of the last close, close
// within move / 2 of the open, wicks up to move / 3 beyond the body.
ChartShow::KLineData nextBar(QRandomGenerator &random, double &close, double move)
{
    // The order of the random draws is part of the result: adding, dropping or moving one changes
    // the later bars for the same seed. With move 0.06 and a last close of 20, the open lies
    // between 19.8 and 20.2.
    const double open = close * (1 + (random.generateDouble() - 0.5) * move / 3);
    // Written back through the reference in double, so the next bar continues from the unrounded
    // close and not from the float stored in the bar. The floor of 1 stops a long fall from
    // running towards zero.
    close = std::max(1.0, open * (1 + (random.generateDouble() - 0.5) * move));
    ChartShow::KLineData bar;
    bar.open = float(open);
    bar.close = float(close);
    // The factor is at least 1 here and at most 1 for the low, so the wicks always enclose the
    // body.
    bar.high = float(std::max(open, close) * (1 + random.generateDouble() * move / 3));
    bar.low = float(std::min(open, close) * (1 - random.generateDouble() * move / 3));
    bar.volume = 100000 + random.bounded(900000);
    bar.amount = float(bar.volume * close);
    return bar;
}

} // namespace

KLineList minuteBars(int n, quint32 seed)
{
    QRandomGenerator random(seed);
    KLineList bars;
    bars.reserve(n);
    QDate day(2010, 1, 4);
    double close = 20.0;
    while (bars.size() < n) {
        while (day.dayOfWeek() > 5)
            day = day.addDays(1);
        // The second condition lets the last day stop part-way, so exactly n bars come out even
        // when n is no multiple of 240.
        for (int k = 0; k < 240 && bars.size() < n; ++k) {
            // Minutes since midnight, with the midday break skipped: k 0 gives 571 (09:31), k 119
            // gives 690 (11:30), k 120 jumps to 781 (13:01) and k 239 ends at 900 (15:00).
            const int minutes = k < 120 ? 9 * 60 + 31 + k : 13 * 60 + 1 + (k - 120);
            ChartShow::KLineData bar = nextBar(random, close, 0.006);
            bar.date = barDateText(day.year(), day.month(), day.day());
            bar.time = barTimeText(minutes);
            bar.timeKey = minuteTimeKey(day.year(), day.month(), day.day(), minutes);
            // The clock time as a decimal number: minute 571 becomes 9 * 100 + 31 = 931.
            bar.hourMinute = minutes / 60 * 100 + minutes % 60;
            bars.append(bar);
        }
        day = day.addDays(1);
    }
    return bars;
}

QJsonObject chanAnswer(const KLineList &bars)
{
    // Proportions of a real answer: over 5,000 bars about 800 bis, 100
    // segments, 60 centres and 1,600 fractals.
    const int n = bars.size();
    QJsonArray bis, segments, fractals;
    const int biCount = n * 4 / 25, segCount = n / 50, fractalCount = n * 8 / 25;
    // Below 500 bars the segment hub count n / 500 would be zero and hubsOf would divide by it, so
    // short input gets an empty object.
    if (biCount < 1 || segCount < 1 || n < 500)
        return {};
    // Rounded down, so the legs may stop short of the end: 5,000 bars give 800 legs of 6 bars, the
    // last ending at bar 4,800. The loop needs both limits, one to keep the end index valid and
    // one to cap the count.
    const int biStep = n / biCount;
    for (int i = 0; i + biStep < n && bis.size() < biCount; i += biStep)
        bis.append(legOf(bars, i, i + biStep, (i / biStep) % 2 == 0));
    const int segStep = n / segCount;
    for (int i = 0; i + segStep < n && segments.size() < segCount; i += segStep)
        segments.append(legOf(bars, i, i + segStep, (i / segStep) % 2 == 0));
    const int fStep = n / fractalCount;
    for (int i = 0; i < n && fractals.size() < fractalCount; i += fStep) {
        // i / fStep is the fractal's running number: even ones are bottoms, odd ones tops, and
        // every third one, from the first, has macd_match set.
        QJsonObject f = pointAt(bars, i, (i / fStep) % 2 ? QStringLiteral("顶分型") : QStringLiteral("底分型"));
        f.insert(QStringLiteral("strength"), QStringLiteral("2"));
        f.insert(QStringLiteral("macd_match"), (i / fStep) % 3 == 0);
        fractals.append(f);
    }
    return QJsonObject{{QStringLiteral("bis"), bis},
                       {QStringLiteral("segments"), segments},
                       {QStringLiteral("bi_hubs"), hubsOf(bars, n / 100, 40)},
                       {QStringLiteral("segment_hubs"), hubsOf(bars, n / 500, 200)},
                       {QStringLiteral("fractals"), fractals}};
}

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
        ChartShow::KLineData bar = nextBar(random, close, 0.06);
        bar.date = day.toString(QStringLiteral("yyyy-MM-dd"));
        // The date as a decimal number, 1990-01-02 giving 19900102; the year is widened first so
        // the sum is made in 64 bits.
        bar.timeKey = qint64(day.year()) * 10000 + day.month() * 100 + day.day();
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
        line.values = smaOfCloses(bars, a.period);
        line.color = a.color;
        lines << line;
    }
    // A wave drawn through its turns: the closes every eighth bar, joined.
    OverlayLine wave;
    wave.id = QStringLiteral("wave_line-1");
    wave.name = QStringLiteral("波浪");
    wave.values = QVector<double>(n, std::numeric_limits<double>::quiet_NaN());
    // Straight interpolation between turns eight bars apart. Bar 11 lies between turns 8 and 16
    // and gets the close of bar 8 plus 3/8 of the difference. The cap at n - 1 keeps the
    // right-hand turn inside the data.
    for (int i = 0; i < n; ++i)
        wave.values[i] = bars.at(i - i % 8).close + (bars.at(std::min(n - 1, i - i % 8 + 8)).close
                                                     - bars.at(i - i % 8).close) * (i % 8) / 8.0;
    wave.color = QColor(0, 200, 255);
    wave.width = 2;
    lines << wave;

    // A fill between the 20- and 60-bar averages, coloured by which is on top.
    OverlayBand band;
    band.id = QStringLiteral("vegas-1/band");
    // Picked by position, so the band depends on the order of averages above: index 1 is the
    // 20-bar line and index 2 the 60-bar one.
    band.upper = lines.at(1).values;
    band.lower = lines.at(2).values;
    band.states.resize(n);
    // A comparison with NaN is false, so a bar lacking either average would get -1.
    for (int i = 0; i < n; ++i)
        band.states[i] = band.upper.at(i) >= band.lower.at(i) ? 1 : -1;
    band.colorPositive = QColor(255, 80, 80, 60);
    band.colorNegative = QColor(80, 200, 80, 60);

    BarColorMark marks;
    marks.id = QStringLiteral("limit_up_color_mark-1");
    // Zero leaves a bar unmarked; the sign of any other value selects the positive or negative
    // colour.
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
        // Copied from top, so it keeps the same id, and only the fields set below differ. It sits
        // ten bars further on, or on the same bar when that would run past the end.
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

    // The Chan analysis, every part on, appended after the indicators' records
    // as a rebuild does.
    QVector<OverlayBand> bands{band};
    const ChanTheoryStyle style;
    ChartIndicatorController::buildChanApiOverlays(
        chanAnswer(bars), bars, Qt::black, true, true, true, true, true, style.fractalTopTextColor,
        style.fractalBottomTextColor, style.biColor, style.biWidth, style.biPenStyle, style.segmentUpColor,
        style.segmentDownColor, style.segmentWidth, style.segmentPenStyle, style.biHubColor, style.segmentHubColor,
        lines, bands, labels);
    // Lines, bands and labels are handed over only now, because the call above adds to all three
    // lists.
    chart->setWaveLines(lines);
    chart->setOverlayBoxes(bands);
    chart->setTextLabels(labels);

    QVector<TradeMarker> trades;
    for (int i = 10; i < n; i += 40) {
        TradeMarker m;
        m.barIndex = i;
        m.side = (i / 40) % 2;
        TradeMark t;
        t.side = m.side;
        // Needs dates written as yyyy-MM-dd, the form dayBars produces.
        t.time = Clock::at(QDate::fromString(bars.at(i).date, QStringLiteral("yyyy-MM-dd")), QTime(10, 0))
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

// Uses no random numbers: the price depends on the minute alone, which makes each day's bars alike
// apart from their dates.
KLineList sessionMinuteBars(int n, QDate first)
{
    KLineList bars;
    bars.reserve(n);
    for (QDate d = first; bars.size() < n; d = d.addDays(1)) {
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
            // Flat bars that climb from 10.00 to 10.29 and start again every half hour; 09:31 is
            // minute 571, and 571 % 30 = 1 gives 10.01.
            b.open = b.high = b.low = b.close = 10.0f + (m % 30) * 0.01f;
            b.volume = 100;
            b.amount = 1000;
            bars.append(b);
        }
    }
    return bars;
}

} // namespace ChartBenchData
