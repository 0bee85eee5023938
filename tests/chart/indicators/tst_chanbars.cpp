/*
 * Checks two steps behind the chan overlay: folding bars whose ranges contain one another into
 * merged bars, and finding the bar that a JSON point refers to. Qt Test runs a plain slot once for
 * each row that its _data partner adds, and the rows spell out the expected bars and indexes by
 * hand. Calls to the tested functions carry a leading :: because slots of the same name would
 * otherwise hide them inside the class.
 */
#include "chanbars.h"
#include "overlayfixtures.h"
#include "testmain.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

using namespace OverlayFixtures;

using HighLow = QVector<QPair<double, double>>;

class TestChanBars : public QObject
{
    Q_OBJECT

private slots:
    void mergeInclusiveBars_data()
    {
        QTest::addColumn<HighLow>("input");
        QTest::addColumn<HighLow>("merged");
        QTest::addColumn<QVector<int>>("lastIndex");
        QTest::addColumn<QVector<int>>("out");

        // With no earlier bar to give a direction, the first merge counts as rising and takes the
        // higher of each edge: {10, 5} with {9, 6} gives max(10, 9) = 10 and max(5, 6) = 6.
        QTest::newRow("inside bar while rising keeps the higher low")
            << HighLow{{10, 5}, {9, 6}, {11, 7}} << HighLow{{10, 6}, {11, 7}} << QVector<int>{1, 2}
            << QVector<int>{0, 0, 1};
        // {8, 3} is below {10, 5} on both edges, so the direction is falling and {7, 4} folds in
        // by the lower of each edge: min(8, 7) = 7 and min(3, 4) = 3.
        QTest::newRow("inside bar while falling keeps the lower high and low")
            << HighLow{{10, 5}, {8, 3}, {7, 4}} << HighLow{{10, 5}, {7, 3}} << QVector<int>{0, 2}
            << QVector<int>{0, 1, 1};
        QTest::newRow("holding bar while rising takes the higher high")
            << HighLow{{10, 5}, {12, 4}} << HighLow{{12, 5}} << QVector<int>{1} << QVector<int>{0, 0};
        QTest::newRow("equal highs count as inclusion")
            << HighLow{{10, 5}, {10, 7}, {9, 4}} << HighLow{{10, 7}, {9, 4}} << QVector<int>{1, 2}
            << QVector<int>{0, 0, 1};
        QTest::newRow("one bar") << HighLow{{10, 5}} << HighLow{{10, 5}} << QVector<int>{0} << QVector<int>{0};
        QTest::newRow("no bars") << HighLow{} << HighLow{} << QVector<int>{} << QVector<int>{};
    }

    void mergeInclusiveBars()
    {
        QFETCH(HighLow, input);
        QFETCH(HighLow, merged);
        QFETCH(QVector<int>, lastIndex);
        QFETCH(QVector<int>, out);

        QVector<int> gotOut{7, 7, 7, 7, 7}; // cleared first
        const QVector<MergedBar> got = ::mergeInclusiveBars(barsOfHighLow(input), gotOut);
        // A failed QCOMPARE leaves the slot, so matching sizes here keep the indexing of merged
        // and lastIndex in the loop within range.
        QCOMPARE(got.size(), merged.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(double(got[i].bar.high), merged[i].first);
            QCOMPARE(double(got[i].bar.low), merged[i].second);
            QCOMPARE(got[i].lastIndex, lastIndex[i]);
        }
        QCOMPARE(gotOut, out);
    }

    // An absorbed bar hands over its time text and close; the rest stays the first bar's.
    void mergeKeepsTheFirstBarsFields()
    {
        // Both bars span 10 to 5, so the second is absorbed. Their opens, closes and volumes
        // differ so that each check tells whose value survived: volume must stay 100, not become
        // 200 or the sum 300.
        KLineList bars{dayBar(0, 7, 10, 5, 8, 100), dayBar(1, 6, 10, 5, 9, 200)};
        bars[0].time = QStringLiteral("09:31");
        bars[1].time = QStringLiteral("09:32");
        QVector<int> out;
        const QVector<MergedBar> merged = ::mergeInclusiveBars(bars, out);
        QCOMPARE(merged.size(), 1);
        const ChartShow::KLineData &m = merged[0].bar;
        QCOMPARE(m.time, QStringLiteral("09:32"));
        QCOMPARE(m.close, 9.0f);
        QCOMPARE(merged[0].lastIndex, 1);
        QCOMPARE(m.date, bars[0].date);
        QCOMPARE(m.timeKey, bars[0].timeKey);
        QCOMPARE(m.open, 7.0f);
        QCOMPARE(m.volume, qint64(100));
        QCOMPARE(m.high, 10.0f);
        QCOMPARE(m.low, 5.0f);
    }

    void chanPointBarIndex_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("bar");

        // Time map: 1700000000 -> 3, 1700000000123 -> 4, 20240105 -> 5; date map below.
        QTest::newRow("empty point") << QByteArray("{}") << -1;
        QTest::newRow("time 0 only") << QByteArray(R"({"ts":0})") << -1;
        QTest::newRow("mid_kline_ts before ts") << QByteArray(R"({"mid_kline_ts":1700000000,"ts":20240105})") << 3;
        QTest::newRow("mid object's mid_kline_ts before its ts")
            << QByteArray(R"({"mid":{"mid_kline_ts":20240105,"ts":1700000000}})") << 5;
        QTest::newRow("own ts when mid holds nothing") << QByteArray(R"({"mid":{},"ts":1700000000})") << 3;
        // The text is trimmed and tried whole first, which finds bar 4. Dividing by 1000 first
        // would give 1700000000 and the wrong bar 3.
        QTest::newRow("millisecond text found as is")
            << QByteArray(R"({"ts":" 1700000000123 "})") << 4;
        QTest::newRow("millisecond text found divided by 1000")
            << QByteArray(R"({"ts":"1700000000999"})") << 3;
        QTest::newRow("fraction dropped") << QByteArray(R"({"ts":1700000000.7})") << 3;
        // 20240103 is no key of the time map, so the answer comes from the date map.
        QTest::newRow("date number from mid lands on the day's last bar")
            << QByteArray(R"({"mid":{"ts":20240103}})") << 2;
        QTest::newRow("epoch seconds fall on a shown day") << QByteArray(R"({"ts":1704247200})") << 2;
        // Divided by 1000 this is 1704247200, whose local day 2024-01-03 becomes the date key
        // 20240103 and so bar 2.
        QTest::newRow("epoch milliseconds fall on a shown day") << QByteArray(R"({"ts":1704247200000})") << 2;
        QTest::newRow("text that is no number") << QByteArray(R"({"ts":"soon"})") << -1;
        QTest::newRow("day not shown") << QByteArray(R"({"ts":20230101})") << -1;
        QTest::newRow("mid that is no object") << QByteArray(R"({"mid":5})") << -1;
    }

    void chanPointBarIndex()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, bar);
        // 1704247200 is 2024-01-03 10:00 in Shanghai, the zone the tests run in.
        QCOMPARE(QDateTime::fromSecsSinceEpoch(1704247200).date(), QDate(2024, 1, 3));
        const QHash<qint64, int> byTime{{1700000000LL, 3}, {1700000000123LL, 4}, {20240105LL, 5}};
        const QHash<int, int> byDate{{20240102, 0}, {20240103, 2}};
        QCOMPARE(::chanPointBarIndex(QJsonDocument::fromJson(point).object(), byTime, byDate), bar);
    }
};

KELVANE_TEST(TestChanBars)
#include "tst_chanbars.moc"
