#include "testmain.h"

#include "overlayfixtures.h"

#include "mainindicators.h"
#include "period.h"
#include "subchartindicators.h"

#include <QJsonObject>
#include <QTest>

#include <cmath>

// A bar an indicator cannot value (a minute without a trade whose range is
// nil, a close that is no number) leaves a gap at that bar; the lines go on
// after it. Before, one such bar blanked the rest of a pane's line: a
// one-minute chart whose oldest minute saw no trade showed no TDW at all.

namespace {

using OverlayFixtures::NaN;

// Sixty traded bars swinging between about 9.5 and 11, each with a range.
KLineList tradedBars()
{
    KLineList bars;
    for (int i = 0; i < 60; ++i) {
        const double mid = 10.2 + 0.6 * std::sin(i / 4.0) + 0.2 * std::sin(i / 1.7);
        bars.append(OverlayFixtures::dayBar(i, mid - 0.05, mid + 0.12, mid - 0.14, mid + 0.03, 5000 + 100 * i));
    }
    return bars;
}

QVector<int> unvalued(const QVector<double> &series)
{
    QVector<int> out;
    for (int i = 0; i < series.size(); ++i) {
        if (!std::isfinite(series[i]))
            out.append(i);
    }
    return out;
}

// "n bars: first .. last" of the bars without a value, for the failure text.
QByteArray described(const QVector<int> &bars)
{
    QByteArray out = QByteArray::number(bars.size()) + " bars";
    if (!bars.isEmpty())
        out += ": " + QByteArray::number(bars.first()) + (bars.size() > 1 ? " .. " + QByteArray::number(bars.last()) : QByteArray());
    return out;
}

#define COMPARE_GAPS(got, want)                                                                                        \
    QVERIFY2((got) == (want), QByteArray("without a value " + described(got) + ", expected " + described(want)).constData())

} // namespace

class IndicatorGapsTest : public QObject
{
    Q_OBJECT

private slots:
    // The oldest bar or a run of bars with no range at the top of the TDW
    // window: no value there, the power line from the next bar on.
    void tdwAfterABarWithoutRange_data()
    {
        QTest::addColumn<int>("flatFrom");
        QTest::addColumn<int>("flatTo");
        QTest::addColumn<QVector<int>>("gaps");
        QTest::newRow("oldest bar at one price (a minute without trades, a listing day)") << 0 << 0 << QVector<int>{0};
        // Kept as flat bars at the day's high: the tenth has no range left.
        QTest::newRow("ten bars at one price at the top") << 30 << 39 << QVector<int>{39};
        QTest::newRow("every bar with a range (control)") << -1 << -1 << QVector<int>{};
    }
    void tdwAfterABarWithoutRange()
    {
        QFETCH(int, flatFrom);
        QFETCH(int, flatTo);
        QFETCH(QVector<int>, gaps);
        KLineList bars = tradedBars();
        for (int i = flatFrom; i >= 0 && i <= flatTo; ++i)
            bars[i] = OverlayFixtures::dayBar(i, 12.0, 12.0, 12.0, 12.0, 0);
        const SubChartResults r = recomputeIndicator(bars, {}, QStringLiteral("tdw_top_bottom"), {});
        COMPARE_GAPS(unvalued(r[0]), gaps);
        // Rising and falling parts together are the line wherever the line
        // and the bar before it have a value.
        for (int i = 1; i < bars.size(); ++i) {
            if (std::isfinite(r[0][i]) && std::isfinite(r[0][i - 1]))
                QVERIFY(std::isfinite(r[2][i]) != std::isfinite(r[4][i]));
        }
    }

    // A close that is no number: a gap at that bar, and past it every line
    // is the one over the bars without it.
    void aCloseWithoutANumber_data()
    {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<int>("bad");
        QTest::addColumn<QVector<int>>("gaps");
        QTest::newRow("MACD") << "macd" << 20 << QVector<int>{20};
        QTest::newRow("MACD, every close a number (control)") << "macd" << -1 << QVector<int>{};
        QTest::newRow("RSI") << "rsi" << 20 << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20};
        QTest::newRow("short covering") << "short_covering" << 20 << QVector<int>{20};
        QTest::newRow("main force control") << "main_force_control" << 20 << QVector<int>{0, 20, 21};
        QTest::newRow("oldest close, MACD") << "macd" << 0 << QVector<int>{0};
    }
    void aCloseWithoutANumber()
    {
        QFETCH(QString, typeId);
        QFETCH(int, bad);
        QFETCH(QVector<int>, gaps);
        KLineList bars = tradedBars();
        KLineList without = bars;
        if (bad >= 0) {
            bars[bad].close = float(NaN);
            without.removeAt(bad);
        }
        const SubChartResults r = recomputeIndicator(bars, {}, typeId, {});
        COMPARE_GAPS(unvalued(r[0]), gaps);
        const SubChartResults w = recomputeIndicator(without, {}, typeId, {});
        for (size_t s = 0; s < r.size(); ++s) {
            if (r[s].isEmpty())
                continue;
            QVERIFY2(std::abs(r[s].last() - w[s].last()) < 1e-9 || (std::isnan(r[s].last()) && std::isnan(w[s].last())),
                     qPrintable(QStringLiteral("series %1: %2 against %3").arg(s).arg(r[s].last()).arg(w[s].last())));
        }
    }

    // Every line of every indicator, main chart and panes, still has its
    // last value after a close that is no number early in the bars.
    void noLineEndsAtABadClose_data()
    {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<bool>("pane");
        for (const MainIndicatorType &type : mainIndicatorTypes())
            QTest::newRow(qPrintable(type.typeId)) << type.typeId << false;
        for (const char *type : {"rsi", "macd", "chip_follow", "main_force_control", "mystery_fund", "short_covering",
                                 "tdw_top_bottom"})
            QTest::newRow(type) << QString::fromLatin1(type) << true;
    }
    void noLineEndsAtABadClose()
    {
        QFETCH(QString, typeId);
        QFETCH(bool, pane);
        KLineList good;
        for (int round = 0; round < 4; ++round)
            good += tradedBars();
        for (int i = 0; i < good.size(); ++i)
            good[i] = OverlayFixtures::dayBar(i, good[i].open, good[i].high, good[i].low, good[i].close, good[i].volume);
        KLineList bad = good;
        bad[60].close = float(NaN);
        const QVector<double> shares(good.size(), 1e6);
        const auto lastValues = [&](const KLineList &bars) {
            QVector<double> out;
            if (pane) {
                for (const QVector<double> &s : recomputeIndicator(bars, shares, typeId, {}))
                    out << (s.isEmpty() ? NaN : s.last());
            } else {
                IndicatorInstance instance;
                instance.typeId = typeId;
                instance.instanceId = makeInstanceId(typeId);
                MainIndicatorInputs inputs{bars, shares, PeriodDay};
                for (const OverlayLine &line : computeMainOverlays(inputs, {instance}, ChanOverlayInputs()).lines)
                    out << (line.values.isEmpty() ? NaN : line.values.last());
            }
            return out;
        };
        const QVector<double> control = lastValues(good);
        const QVector<double> withBad = lastValues(bad);
        QCOMPARE(withBad.size(), control.size());
        for (int i = 0; i < control.size(); ++i)
            QVERIFY2(std::isfinite(withBad[i]) == std::isfinite(control[i]), qPrintable(QString::number(i)));
    }
};

KELVANE_TEST(IndicatorGapsTest)

#include "tst_indicatorgaps.moc"
