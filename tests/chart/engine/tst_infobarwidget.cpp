/*
 * Checks the strip above a chart: which texts it lays out, which bar it refers to, what it paints
 * and what a drag from it carries. A new chart and strip are built before every test and joined by
 * two signal connections. The tests then change the state of either one and read the strip's
 * segments, bar index, attributes or a grabbed image. The drag tests use a subclass that stands in
 * for the blocking drag call, keeps what the drag carried and answers with a drop action set by
 * the test. The strip holds a pointer to the chart, so the chart is built first and released last.
 */
#include "testmain.h"

#include "chartfixtures.h"
#include "infobarwidget.h"
#include "kchartwidget.h"

#include <QDrag>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPointer>
#include <QWindow>
#include <QTest>

#include <functional>
#include <utility>

#include <memory>

using ChartFixtures::dayBars;

namespace {

// One-minute bars of 2024-01-05 from 09:30 on, as the bar server sends them:
// no date text, the day packed in the time key.
KLineList minuteBars(int n)
{
    KLineList bars;
    for (int i = 0; i < n; ++i) {
        ChartShow::KLineData b;
        // Minutes since midnight: i = 0 gives 570, which is 09:30, and i = 29 gives 599, which is
        // 09:59. QTime::addSecs wraps at midnight, so from n = 871 on the time text would start
        // again at 00:00 under the same day.
        const int minutes = 9 * 60 + 30 + i;
        b.timeKey = minuteTimeKey(2024, 1, 5, minutes);
        b.time = QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm"));
        b.open = b.close = b.high = b.low = 10.0f;
        bars.append(b);
    }
    return bars;
}

// Drops position and colour and keeps the order, so a test can compare a whole line in one
// QCOMPARE.
QStringList texts(const QVector<InfoBarSegment> &segments)
{
    QStringList out;
    for (const InfoBarSegment &s : segments)
        out << s.text;
    return out;
}

} // namespace

// The strip's texts, the bar it refers to and its paint, on a chart of 300 day bars.
class InfoBarWidgetTest : public QObject
{
    Q_OBJECT
private slots:
    // The chart gets its period and bars before the strip is attached. The strip's own period is
    // left at its default, which the segment tests rely on when they expect 日线 as the first text.
    // Strips that a test builds itself are not covered by these two connections and need their own
    // if they are to follow the crosshair.
    void init()
    {
        chart.reset(new KChartWidget);
        chart->setProperty("xPeriodId", 5);
        chart->resize(800, 400);
        chart->setBars(dayBars(300));
        bar.reset(new InfoBarWidget(chart.get()));
        bar->resize(800, 24);
        connect(chart.get(), &KChartWidget::crosshairChanged, bar.get(), &InfoBarWidget::onCrosshairChanged);
        connect(chart.get(), &KChartWidget::viewChanged, bar.get(), &InfoBarWidget::onViewChanged);
    }
    void cleanup()
    {
        // The strip goes first because it was given a raw pointer to the chart.
        bar.reset();
        chart.reset();
    }

    void construction()
    {
        QCOMPARE(bar->minimumHeight(), 18);
        // Without mouse tracking Qt delivers move events only while a button is held, which is all
        // that a drag needs.
        QVERIFY(!bar->hasMouseTracking());
    }

    void periodLabels_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("label");
        QTest::newRow("one minute") << 0 << "1分钟";
        QTest::newRow("five minutes") << 1 << "5分钟";
        QTest::newRow("fifteen minutes") << 2 << "15分钟";
        QTest::newRow("thirty minutes") << 3 << "30分钟";
        QTest::newRow("sixty minutes") << 4 << "60分钟";
        QTest::newRow("day") << 5 << "日线";
        QTest::newRow("week") << 6 << "周线";
        QTest::newRow("month") << 7 << "月线";
        QTest::newRow("quarter") << 8 << "季线";
        QTest::newRow("year") << 9 << "年线";
        // Ids outside 0 to 9 must not give an empty label: 11 lies past the table and -1 before
        // it, and both fall back to the day label.
        QTest::newRow("unknown id reads as day") << 11 << "日线";
        QTest::newRow("negative id reads as day") << -1 << "日线";
    }
    void periodLabels()
    {
        QFETCH(int, period);
        QFETCH(QString, label);
        QCOMPARE(infoBarPeriodLabel(period), label);
        // Index mode leaves the period as the only segment, so the label can be compared as a list
        // of one and its left inset of 6 px read from the first entry.
        bar->setIndexMode(true);
        bar->setPeriodId(period);
        const QVector<InfoBarSegment> segments = bar->segments();
        QCOMPARE(texts(segments), QStringList{label});
        QCOMPARE(segments.at(0).x, 6);
        QCOMPARE(segments.at(0).color, QColor(180, 180, 180));
    }

    void stockSegments()
    {
        bar->setStock(QStringLiteral("SH600000"), QStringLiteral("浦发银行"));
        // The blanks around the industry are there to be trimmed: the expected text has none. The
        // invalid QColor asks for the default concept colour, checked below as #00a2fa.
        bar->setExtraInfo(QStringLiteral(" 银行 "), QStringLiteral("数字货币"), QStringLiteral("2400.5亿"), QColor());
        QVector<InfoBarSegment> segments = bar->segments();
        QCOMPARE(texts(segments), (QStringList{"日线", "行业：", "银行", "最新概念：", "数字货币", "流通市值：",
                                               "2400.5亿"}));
        QCOMPARE(segments.at(2).color, QColor("#ffb20c"));
        QCOMPARE(segments.at(4).color, QColor("#00a2fa"));
        QCOMPARE(segments.at(6).color, QColor(255, 255, 255));
        // Each segment starts where the previous one ended, plus the gaps before
        // the three groups.
        for (int i = 1; i < segments.size(); ++i)
            QVERIFY(segments.at(i).x > segments.at(i - 1).x);
        const int gapBeforeIndustry = segments.at(1).x - segments.at(0).x;
        // The metrics use the strip as paint device so that the resolution matches the strip's own
        // layout. The second segment must start at the width of the period label plus a 10 px gap.
        QFontMetrics fm(QFont(QStringLiteral("JetBrains Mono"), 9), bar.get());
        QCOMPARE(gapBeforeIndustry, fm.horizontalAdvance(QStringLiteral("日线")) + 10);

        bar->setThemeMode(1);
        // A valid concept colour replaces the default one in the light theme too, while the label,
        // industry and value colours come from the theme.
        bar->setExtraInfo(QStringLiteral("银行"), QStringLiteral("数字货币"), QStringLiteral("2400.5亿"),
                          QColor(Qt::magenta));
        segments = bar->segments();
        QCOMPARE(segments.at(0).color, QColor(96, 96, 96));
        QCOMPARE(segments.at(2).color, QColor("#404040"));
        QCOMPARE(segments.at(4).color, QColor(Qt::magenta));
        QCOMPARE(segments.at(6).color, QColor(32, 32, 32));
    }

    // A strip narrower than its line keeps the market value whole: the
    // labels shorten first, then the industry and concept names, and at
    // last only the period and the value show.
    void narrowStripKeepsTheValue_data()
    {
        QTest::addColumn<int>("extra"); // px past the full line; negative: short
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("namesWhole");
        const QStringList full{"日线", "行业：", "最新概念：", "流通市值："};
        const QStringList brief{"日线", "行业：", "概念：", "市值："};
        // The extra width counts from the right edge of the last text, so 0 means an exact fit
        // that still shows the long labels. One pixel less already switches to the short ones.
        QTest::newRow("room for the whole line") << 0 << full << true;
        QTest::newRow("a pixel short") << -1 << brief << true;
        QTest::newRow("short labels do not suffice") << -160 << brief << false;
        QTest::newRow("hardly room for the value") << -300 << QStringList{"日线", "市值："} << false;
    }
    void narrowStripKeepsTheValue()
    {
        QFETCH(int, extra);
        QFETCH(QStringList, labels);
        QFETCH(bool, namesWhole);
        bar->setStock(QStringLiteral("SH600570"), QStringLiteral("恒生电子"));
        const QString concept = QStringLiteral("华为概念+信创+数字货币");
        bar->setExtraInfo(QStringLiteral("IT服务"), concept, QStringLiteral("712亿"), QColor());
        // Measured while the strip is still 800 px wide. The full line has to fit in that width,
        // or the length computed below would be that of a line already shortened.
        const QVector<InfoBarSegment> whole = bar->segments();
        const QFontMetrics fm(bar->barFont(), bar.get());
        const int line = whole.last().x + fm.horizontalAdvance(whole.last().text);
        bar->resize(line + extra, 24);
        bar->show();
        const QVector<InfoBarSegment> segments = bar->segments();
        QStringList shownLabels; // in the label colour
        for (const InfoBarSegment &part : segments) {
            // The default theme draws the period and the group labels in this grey and the names
            // and the value in other colours, so the filter keeps just the labels, with the period
            // first.
            if (part.color == QColor(180, 180, 180))
                shownLabels << part.text;
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(segments.last().text, QStringLiteral("712亿"));
        // The right edge of the value is checked and not only its text, since a value laid out
        // past the strip's width would be cut off when painted.
        QVERIFY2(segments.last().x + fm.horizontalAdvance(segments.last().text) <= bar->width(),
                 qPrintable(QStringLiteral("%1 of %2 (line %3)").arg(segments.last().x).arg(bar->width()).arg(line)));
        // Seven segments are the period plus three pairs of label and text. The size is tested
        // first because the shortest form has fewer, and at(4) would then be out of range.
        const bool names = segments.size() == 7 && segments.at(2).text == QStringLiteral("IT服务")
                           && segments.at(4).text == concept;
        QCOMPARE(names, namesWhole);
    }

    void emptyTextsShowDashes()
    {
        // A null text and one of blanks only are treated alike: trimming comes before the test for
        // empty, so both show as dashes.
        bar->setExtraInfo(QString(), QStringLiteral("   "), QString(), QColor());
        QCOMPARE(texts(bar->segments()),
                 (QStringList{"日线", "行业：", "--", "最新概念：", "--", "流通市值：", "--"}));
    }

    void indexModeShowsOnlyThePeriod()
    {
        bar->setExtraInfo(QStringLiteral("银行"), QStringLiteral("数字货币"), QStringLiteral("1亿"), QColor());
        bar->setPeriodId(0);
        bar->setIndexMode(true);
        QCOMPARE(texts(bar->segments()), QStringList{"1分钟"});
        // Index mode hides the other texts without discarding them. Turning it off brings back all
        // seven segments with no new call to setExtraInfo.
        bar->setIndexMode(false);
        QCOMPARE(bar->segments().size(), 7);
    }

    void shownBar()
    {
        // The last bar in view while there is no crosshair.
        QCOMPARE(bar->shownBarIndex(), 299);
        // The window starts at bar 50 and has 100 slots, so its last bar is 50 + 100 - 1 = 149.
        // Bars run on to 299 and fill the window, and the blank count passed here does not lower
        // the result.
        chart->setViewState(50, 100, 10);
        QCOMPARE(bar->shownBarIndex(), 149);
        chart->setCrosshair(60, 10.0, chart->indexToX(60), 100);
        QCOMPARE(bar->shownBarIndex(), 60);
        // A crosshair index past the data gives the last bar of the data, 299, and not the last
        // one in view, which is still 149.
        chart->setCrosshair(1000, 10.0, 700, 100); // beyond the data
        QCOMPARE(bar->shownBarIndex(), 299);
        chart->hideCrosshair();
        QCOMPARE(bar->shownBarIndex(), 149);

        // With no bars there is no index to give, so the result is -1. A strip without a chart
        // must answer the same way, and it has no segments, not even the period.
        chart->setBars(KLineList());
        QCOMPARE(bar->shownBarIndex(), -1);
        InfoBarWidget unattached(nullptr);
        QCOMPARE(unattached.shownBarIndex(), -1);
        QVERIFY(unattached.segments().isEmpty());
    }

    void paint_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("border");
        QTest::newRow("dark") << 0 << QColor("#600000");
        QTest::newRow("light") << 1 << QColor("#dcdcdc");
        QTest::newRow("gray") << 2 << QColor("#3A3A3A");
    }
    void paint()
    {
        QFETCH(int, theme);
        QFETCH(QColor, border);
        // The fill is opaque and matches no border colour of the rows, so a border pixel and a
        // background pixel can't be mistaken for one another.
        const QColor fill(theme == 1 ? "#ffffff" : "#151515");
        bar->setThemeMode(theme);
        bar->setBackgroundColor(fill);
        bar->setTopBorderVisible(true);
        QImage image = bar->grab().toImage();
        // The border is one line along row 0. Reading that row again after the border is switched
        // off must give the fill.
        QCOMPARE(QColor(image.pixel(100, 0)), border);
        QVERIFY(rowHasInk(image, fill));

        // Without bars only the background and the border are left.
        chart->setBars(KLineList());
        image = bar->grab().toImage();
        QCOMPARE(QColor(image.pixel(100, 0)), border);
        QVERIFY(!rowHasInk(image, fill));
        bar->setTopBorderVisible(false);
        image = bar->grab().toImage();
        QCOMPARE(QColor(image.pixel(100, 0)), fill);
    }

    void translucentBackground()
    {
        bar->setBackgroundColor(QColor(0, 0, 0, 100));
        QVERIFY(bar->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(bar->testAttribute(Qt::WA_NoSystemBackground));
        QVERIFY(!bar->autoFillBackground());
        // An invalid colour must leave the translucent state alone, and the check after it would
        // fail if the colour were taken as an opaque one.
        bar->setBackgroundColor(QColor()); // ignored
        QVERIFY(bar->testAttribute(Qt::WA_TranslucentBackground));
        bar->setBackgroundColor(QColor(Qt::white));
        QVERIFY(!bar->testAttribute(Qt::WA_TranslucentBackground));
        // Qt sets WA_NoSystemBackground along with WA_TranslucentBackground but does not clear it
        // along with it, so going back to an opaque colour has to reset both, and both are
        // checked.
        QVERIFY(!bar->testAttribute(Qt::WA_NoSystemBackground));
    }

    void dragDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("expected");
        const qint64 key0930 = minuteTimeKey(2024, 1, 5, 9 * 60 + 30);
        // The two sources disagree on purpose: the text says 2023-12-29 and the key 2024-01-05, so
        // the result shows which one was used.
        QTest::newRow("date text wins") << "2023-12-29" << key0930 << 0 << "2023-12-29";
        QTest::newRow("minute bar from its key") << "" << key0930 << 0 << "2024-01-05";
        QTest::newRow("sixty-minute bar from its key") << "" << key0930 << 4 << "2024-01-05";
        // Day bars carry a plain decimal key, not a packed one. Unpacking 20240105 would give a
        // wrong day, so a day bar without date text yields an empty string.
        QTest::newRow("day bar without a date") << "" << qint64(20240105) << 5 << "";
        // The upper part of the key holds the day of the month in the low 5 bits, the month in the
        // next 4 and the year field from bit 9 up. Four bits can hold 13, so an impossible month
        // can be packed and must come out as an empty date. The lower 16 bits stay zero here.
        QTest::newRow("month 13 in the key") << "" << (qint64(quint16((34 << 9) | (13 << 5) | 5)) << 16) << 0 << "";
        QTest::newRow("day 0 in the key") << "" << (qint64(quint16((34 << 9) | (1 << 5) | 0)) << 16) << 0 << "";
        // Day and month are each within their own range here. Only a check of the whole date finds
        // that February has no 31st.
        QTest::newRow("31 February in the key") << "" << minuteTimeKey(2024, 2, 31, 600) << 1 << "";
    }
    void dragDate()
    {
        QFETCH(QString, date);
        QFETCH(qint64, key);
        QFETCH(int, period);
        QFETCH(QString, expected);
        ChartShow::KLineData b;
        b.date = date;
        b.timeKey = key;
        QCOMPARE(infoBarDragDate(b, period), expected);
    }

    void payloadOfAMinuteBar()
    {
        const KLineList bars = minuteBars(1);
        const QByteArray payload = favStockPayload(QStringLiteral("SH600000"), QStringLiteral("浦发银行"),
                                                       infoBarDragDate(bars.at(0), 0));
        // The payload is compact JSON. The test can look for blanks in the raw bytes because none
        // of the three values contains one.
        QVERIFY(!payload.contains('\n') && !payload.contains(' '));
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(payload, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonObject returns its keys sorted, so this order says nothing about the order in which
        // they were written.
        QCOMPARE(object.keys(), (QStringList{"code", "date", "name"}));
        QCOMPARE(object.value("code").toString(), QStringLiteral("SH600000"));
        QCOMPARE(object.value("name").toString(), QStringLiteral("浦发银行"));
        QCOMPARE(object.value("date").toString(), QStringLiteral("2024-01-05"));
        QVERIFY(payload.contains(QStringLiteral("浦发银行").toUtf8()));
    }

    void dragTheStock()
    {
        chart->setProperty("xPeriodId", 0);
        chart->setBars(minuteBars(30));
        RecordingInfoBar strip(chart.get());
        strip.resize(600, 24);
        // The bars have no date text, so the expected 2024-01-05 can only come from the time key,
        // which is unpacked for minute periods. Under the day id the date would be empty.
        strip.setPeriodId(0);
        strip.setStock(QStringLiteral("SH600000"), QStringLiteral("浦发银行"));
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        // The native window exists only once the strip has been shown, so this pointer is fetched
        // after the wait. Events sent through it take the normal path from window to widget.
        QWindow *window = strip.windowHandle();
        const int far = QApplication::startDragDistance();
        const QPoint press(20, 10);

        // Shorter than the start distance: nothing.
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        // One pixel under the start distance must not start a drag. The next move covers exactly
        // that distance and must, so the limit itself counts as far enough.
        QTest::mouseMove(window, press + QPoint(far - 1, 0));
        QCOMPARE(strip.drags.size(), 0);

        QTest::mouseMove(window, press + QPoint(far, 0));
        QCOMPARE(strip.drags.size(), 1);
        // This refers to an element of the strip's vector, which may move when a further drag is
        // appended. Use it only before the next drag.
        const RecordingInfoBar::Drag &drag = strip.drags.first();
        QCOMPARE(drag.formats, QStringList{FavStockMimeType});
        QCOMPARE(drag.payload, favStockPayload(QStringLiteral("SH600000"), QStringLiteral("浦发银行"),
                                                   QStringLiteral("2024-01-05")));
        QCOMPARE(drag.hotSpot, QPoint(12, drag.pixmapSize.height() / 2));
        QVERIFY(drag.pixmapSize.width() >= 120 && drag.pixmapSize.height() >= 20);

        // The drop was refused: holding the button on starts no second drag.
        QTest::mouseMove(window, press + QPoint(far + 20, 5));
        QCOMPARE(strip.drags.size(), 1);
        QTest::mouseRelease(window, Qt::LeftButton, {}, press + QPoint(far + 20, 5));

        // A fresh press may drag again; an accepted drop blocks nothing.
        strip.answer = Qt::CopyAction;
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        QTest::mouseMove(window, press + QPoint(far, 1));
        QTest::mouseMove(window, press + QPoint(far + 5, 1));
        // One drag from the first press and two from this one. The accepted drop leaves the press
        // usable, so the second move, still beyond the start distance, starts another drag,
        // whereas after a refused drop it started none.
        QCOMPARE(strip.drags.size(), 3);
        QTest::mouseRelease(window, Qt::LeftButton, {}, press + QPoint(far + 5, 1));

        // Without a stock code there is nothing to drag.
        strip.setStock(QString(), QString());
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        // The move is twice the start distance, so it is the empty code and not a short move that
        // keeps the count at 3.
        QTest::mouseMove(window, press + QPoint(far * 2, 0));
        QCOMPARE(strip.drags.size(), 3);
        QTest::mouseRelease(window, Qt::LeftButton, {}, press + QPoint(far * 2, 0));
    }

    // The drag runs an event loop: the view holding the strip may close in
    // it, and nothing of the strip is touched after (the sanitizer build
    // reports the write to the freed strip).
    void aViewClosedDuringTheDragLeavesTheStripAlone()
    {
        chart->setProperty("xPeriodId", 0);
        chart->setBars(minuteBars(30));
        auto *view = new QWidget;
        // The strip is a child of the view, so deleting the view deletes the strip as well, while
        // its own mouse handler is still running.
        auto *strip = new RecordingInfoBar(chart.get(), view);
        strip->resize(600, 24);
        strip->setPeriodId(0);
        strip->setStock(QStringLiteral("SH600000"), QStringLiteral("浦发银行"));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QPointer<QWidget> closed(view);
        strip->meanwhile = [view] { delete view; };
        const QPoint press(20, 10);
        QTest::mousePress(strip, Qt::LeftButton, {}, press);
        // A move event names no button of its own and lists the left one among those held.
        // sendEvent is synchronous, so the drag and the deletion inside it are over when it
        // returns.
        QMouseEvent moved(QEvent::MouseMove, press + QPoint(QApplication::startDragDistance(), 0), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &moved);
        // The QPointer is null only if the view was deleted, which proves that the drag began and
        // its step ran. Without this check the test would pass even if no drag had started.
        QVERIFY(!closed);
    }

    // An index's digits are a stock's too: the strip over an index hands
    // nothing to the pools; the stock of the same digits still drags.
    void dragOfAnIndex_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("index");
        QTest::newRow("科创50 is not 国城矿业") << "000688" << "科创50" << true;
        // This row and the next share the code 000001, and the flag passed to setIndexMode is what
        // decides between them.
        QTest::newRow("上证指数 is not 平安银行") << "000001" << "上证指数" << true;
        QTest::newRow("平安银行 drags") << "000001" << "平安银行" << false;
    }
    void dragOfAnIndex()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, index);
        RecordingInfoBar strip(chart.get());
        strip.resize(600, 24);
        strip.setStock(code, name);
        strip.setIndexMode(index);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QWindow *window = strip.windowHandle();
        const QPoint press(20, 10);
        // Well past the start distance, so a missing drag in the index rows can't be put down to a
        // move that was too short.
        const QPoint moved = press + QPoint(QApplication::startDragDistance() + 5, 0);
        QTest::mousePress(window, Qt::LeftButton, {}, press);
        QTest::mouseMove(window, moved);
        QTest::mouseRelease(window, Qt::LeftButton, {}, moved);
        if (index) {
            QCOMPARE(strip.drags.size(), 0);
            return;
        }
        ChartShow::KLineData shown;
        // The expected date is read from the chart at the index the strip reports. These are day
        // bars, so their date text goes into the payload as it stands.
        QVERIFY(chart->barAt(strip.shownBarIndex(), shown));
        QCOMPARE(strip.drags.size(), 1);
        QCOMPARE(strip.drags.first().payload, favStockPayload(code, name, shown.date));
    }

    void dragOfADayBarWithoutADateStartsNothing()
    {
        KLineList bars = dayBars(5);
        // Index 4 is the last of the five bars and so the one the strip refers to while there is
        // no crosshair.
        bars[4].date.clear();
        chart->setBars(bars);
        RecordingInfoBar strip(chart.get());
        strip.resize(600, 24);
        strip.setStock(QStringLiteral("SZ000001"), QStringLiteral("平安银行"));
        connect(chart.get(), &KChartWidget::crosshairChanged, &strip, &InfoBarWidget::onCrosshairChanged);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QWindow *window = strip.windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(20, 10));
        QTest::mouseMove(window, QPoint(60, 10));
        QCOMPARE(strip.drags.size(), 0);
        // The crosshair on a dated bar gives the drag its date.
        chart->setCrosshair(2, 10.0, chart->indexToX(2), 50);
        // The button is still down from the first press. A move that found no date does not use
        // the press up, so the same press starts a drag as soon as the crosshair rests on a dated
        // bar.
        QTest::mouseMove(window, QPoint(70, 10));
        QCOMPARE(strip.drags.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(strip.drags.first().payload).object().value("date").toString(),
                 bars.at(2).date);
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(70, 10));
    }

private:
    // Keeps what each drag carried instead of running it, and answers with a
    // chosen drop action.
    class RecordingInfoBar : public InfoBarWidget
    {
    public:
        using InfoBarWidget::InfoBarWidget;
        // Holds copies of what the drag carried, so a test can compare them after the QDrag itself
        // is gone.
        struct Drag
        {
            QStringList formats;
            QByteArray payload;
            QPoint hotSpot;
            QSize pixmapSize;
        };
        QVector<Drag> drags;
        Qt::DropAction answer = Qt::IgnoreAction;
        std::function<void()> meanwhile; // runs once while the next drag is on

    protected:
        Qt::DropAction execDrag(QDrag *drag) override
        {
            // Recorded before the step below runs, because that step may destroy this strip and
            // its vector.
            drags.append({drag->mimeData()->formats(),
                          drag->mimeData()->data(QString::fromLatin1(FavStockMimeType)), drag->hotSpot(),
                          drag->pixmap().size()});
            // The answer is copied to a local because the strip may be gone once the step has run,
            // and reading the member then would touch freed memory.
            const Qt::DropAction given = answer;
            // The exchange empties the member and moves the callable into a local. It therefore
            // runs for one drag only and stays alive even when it deletes the strip that held it.
            if (auto step = std::exchange(meanwhile, {}))
                step();
            return given;
        }
    };

    // Whether the middle row holds anything but the fill.
    static bool rowHasInk(const QImage &image, const QColor &fill)
    {
        // For the 24 px strip this is row 12, well clear of the border in row 0. The comparison is
        // exact, so a faint antialiased pixel counts as ink. The fill must be opaque, since QColor
        // built from a pixel value drops the alpha.
        const int y = image.height() / 2;
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) != fill)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the strip, declared second, goes before the chart
    // it points to even if cleanup has not run.
    std::unique_ptr<KChartWidget> chart;
    std::unique_ptr<InfoBarWidget> bar;
};
KELVANE_TEST(InfoBarWidgetTest)

#include "tst_infobarwidget.moc"
