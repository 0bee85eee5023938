/*
 * Drives a hosted ChartView through small user actions and checks what reaches the screen, the
 * settings and the disk. Texts and prices come from the global stock table and share counts from a
 * database, both filled once before the first test; the information bar and the crosshair box
 * combine them with the bar they refer to. Widget signals are emitted directly in place of clicks
 * and drags, and looks are checked by counting pixels in grabbed images. Skin, scale, settings and
 * the 通达信 folder are process-wide, so a test must set them before it builds its view, and they
 * outlive it unless reset.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartview.h"
#include "crosshairinfowidget.h"
#include "globals.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "subchartwidget.h"
#include "timeaxiswidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QSettings>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using ViewFixtures::HostedView;

namespace {

// Stocks of these tests alone: the share counts are read once per code and
// process, so codes other test classes use would bring their answers.
const QString SharesCode = QStringLiteral("605499");
// Gets an entry in the stock table but no row in SHARE_EVENT, so its industry is known while its
// float value is not.
const QString NoSharesCode = QStringLiteral("605388");

// Puts a stock into the global table, replacing an entry with the same code. The write lock is
// needed because the table is shared. Both price fields get the same number, so the expected float
// value does not depend on which of them is read.
void putStock(const QString &code, const QString &industry, const QString &concept, float price)
{
    Stock s;
    s.code = code;
    s.industry = industry;
    s.nvt2arrs = concept;
    s.price = price;
    s.currentPrice = price;
    QWriteLocker lock(&stockTableLock);
    stockMap[code] = s;
}

// The text drawn right after a label of the information bar, with its colour.
InfoBarSegment afterLabel(const InfoBarWidget *bar, const QString &label)
{
    const QVector<InfoBarSegment> parts = bar->segments();
    // Stops one short of the end, since a label in last place has no text after it.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        if (parts.at(i).text == label)
            return parts.at(i + 1);
    }
    // A text naming the missing label instead of an empty one, so that a failed comparison says
    // which label was not found.
    return InfoBarSegment{-1, QStringLiteral("<no %1>").arg(label), QColor()};
}

QString floatValueShown(const ChartView *v)
{
    return afterLabel(v->infoBarWidget(), QStringLiteral("流通市值：")).text;
}

// Value of the first line with this label in the crosshair box, or a text naming the label when
// there is none.
QString boxLine(const CrosshairInfoWidget *box, const QString &label)
{
    const QVector<CrosshairInfoLine> lines = box->valueLines();
    for (const CrosshairInfoLine &line : lines) {
        if (line.label == label)
            return line.value;
    }
    return QStringLiteral("<no %1>").arg(label);
}

// Delivers a move at the real cursor position, so QCursor::setPos has to come first. The event is
// sent by hand and handled before the call returns, which spares the test from waiting for the
// window system. No button is pressed: this is hovering, not dragging.
void sendMouseMove(QWidget *w)
{
    const QPoint local = w->mapFromGlobal(QCursor::pos());
    QMouseEvent move(QEvent::MouseMove, local, QCursor::pos(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

bool crosshairShown(const KChartWidget *chart)
{
    // A hidden crosshair is recognised by a negative x.
    return chart->getCrosshairX() >= 0;
}

QPoint globalCentre(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

} // namespace

class ChartViewSmallActionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. The rows have to exist before a view asks for
    // the shares, because the answer is kept for the whole process. The two events join up: the
    // second starts from the 123000000 shares the first ends with.
    void initTestCase()
    {
        // 1.23 × 10^8 float shares from before the bars, 2 × 10^8 from 2020-06-01.
        const QString db = StockDbFixture::create(TestSupport::programDir());
        QVERIFY(!db.isEmpty());
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into SHARE_EVENT (SYMBOL,DATE,PRE_SHARES,POST_SHARES) "
                                                        "values ('SH605499','2019-12-02',100000000,123000000),"
                                                        "('SH605499','2020-06-01',123000000,200000000)")));
        putStock(SharesCode, QStringLiteral("饮料制造"), QStringLiteral("预制菜"), 10.00f);
        putStock(NoSharesCode, QStringLiteral("纺织"), QStringLiteral("新材料"), 8.00f);
    }

    // Qt Test calls this after each test and each data row, also after a failed one, so a skin or
    // scale set in a test does not leak into the next.
    void cleanup()
    {
        applySkinColors(1);
        qApp->setProperty("uiScale", 1.0);
    }

    // Float value = price × float shares of the bar the strip refers to:
    // the last bar in view, or the crosshair bar.
    void infoBarShowsIndustryConceptAndFloatValue()
    {
        HostedView h(QStringLiteral("extras"), QSize(900, 560));
        ChartView *v = h.view;
        v->setSymbol(SharesCode, QStringLiteral("测试饮料"));
        v->showBarsNow(SharesCode, PeriodDay, ViewFixtures::dayBars(240));
        const InfoBarWidget *bar = v->infoBarWidget();
        QCOMPARE(afterLabel(bar, QStringLiteral("行业：")).text, QStringLiteral("饮料制造"));
        QCOMPARE(afterLabel(bar, QStringLiteral("最新概念：")).text, QStringLiteral("预制菜"));
        // 10.00 × 200000000 = 2000000000, and 亿 is 10^8, which gives 20.
        QCOMPARE(floatValueShown(v), QStringLiteral("20亿")); // latest bars: 2 × 10^8

        // Scrolled back to spring 2020: the last bar in view counts.
        v->chartWidget()->setViewRange(0, 80);
        // Bar 79 is the last in view and lies before 2020-06-01: 10.00 × 123000000 = 1230000000,
        // or 12.3亿, shown without the fraction.
        QCOMPARE(floatValueShown(v), QStringLiteral("12亿"));

        // The crosshair bar counts while the crosshair is on.
        KChartWidget *chart = v->chartWidget();
        // Bar 200 is outside the view of bars 0 to 79. The index passed in decides, not the pixel
        // position, so the value changes to that of the later share count.
        chart->setCrosshair(200, 10.0, chart->width() / 2, chart->height() / 2);
        QCOMPARE(floatValueShown(v), QStringLiteral("20亿"));
        chart->hideCrosshair();
        QCOMPARE(floatValueShown(v), QStringLiteral("12亿"));
    }

    void infoBarWithoutShareDataOrForAnIndex()
    {
        HostedView h(QStringLiteral("extras_none"));
        ChartView *v = h.view;
        v->setSymbol(NoSharesCode, QStringLiteral("无股本"));
        v->showBarsNow(NoSharesCode, PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(afterLabel(v->infoBarWidget(), QStringLiteral("行业：")).text, QStringLiteral("纺织"));
        // The price of 8.00 is known, but without shares there is no product to show, so a dash
        // text stands in for the number.
        QCOMPARE(floatValueShown(v), QStringLiteral("--"));

        // A code the stock table does not know: no texts, no price.
        v->setSymbol(QStringLiteral("600999"), QStringLiteral("未知"));
        v->showBarsNow(QStringLiteral("600999"), PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(afterLabel(v->infoBarWidget(), QStringLiteral("行业：")).text, QStringLiteral("--"));
        QCOMPARE(floatValueShown(v), QStringLiteral("--"));

        // The name makes this an index, so industry, concept and float value are left out
        // altogether instead of being shown as dashes.
        v->setSymbol(QStringLiteral("000300"), QStringLiteral("沪深300"));
        v->showBarsNow(QStringLiteral("000300"), PeriodDay, ViewFixtures::dayBars(60));
        const QVector<InfoBarSegment> parts = v->infoBarWidget()->segments();
        QCOMPARE(parts.size(), 1); // the period label alone
        QCOMPARE(parts.first().text, QStringLiteral("日线"));
    }

    // The last row uses the light skin on purpose: its own colour #483d8b differs from the
    // fallback #00a2fa, so the fallback can be told apart. With the dark or gray skin both would
    // look the same.
    void conceptTakesTheSkinsFirstColourText_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("accent"); // empty: the skin's own
        QTest::addColumn<QString>("expected");
        QTest::newRow("light") << 0 << QString() << "#483d8b";
        QTest::newRow("dark") << 1 << QString() << "#00a2fa";
        QTest::newRow("gray") << 2 << QString() << "#00a2fa";
        QTest::newRow("a text naming no colour") << 0 << "nocolour" << "#00a2fa";
    }

    void conceptTakesTheSkinsFirstColourText()
    {
        QFETCH(int, skin);
        QFETCH(QString, accent);
        QFETCH(QString, expected);
        // The order counts: first the skin, then the replaced accent text, then the view. Applying
        // the skin last would put its own text back.
        applySkinColors(skin);
        if (!accent.isEmpty())
            skinColorTable.accentText = accent;
        HostedView h(QStringLiteral("extras_colour"));
        h.view->setSymbol(SharesCode, QStringLiteral("测试饮料"));
        h.view->showBarsNow(SharesCode, PeriodDay, ViewFixtures::dayBars(60));
        // QColor::name() gives lower-case #rrggbb, so the expected texts have to be written that
        // way.
        QCOMPARE(afterLabel(h.view->infoBarWidget(), QStringLiteral("最新概念：")).color.name(), expected);
    }

    // Bars 10 and 200 lie on either side of the share event of 2020-06-01, so the box must show
    // two different counts. It is read right after setCrosshair, without running the event loop,
    // so the update has to be immediate.
    void crosshairBoxShowsTheSharesOfTheCrosshairBar()
    {
        HostedView h(QStringLiteral("box_shares"), QSize(900, 560));
        ChartView *v = h.view;
        v->setSymbol(SharesCode, QStringLiteral("测试饮料"));
        v->showBarsNow(SharesCode, PeriodDay, ViewFixtures::dayBars(240));
        KChartWidget *chart = v->chartWidget();
        CrosshairInfoWidget *box = v->crosshairInfoWidget();
        const QString label = QStringLiteral("流通股：");

        chart->setCrosshair(10, 10.0, 100, 100);
        const QString early = boxLine(box, label);
        chart->setCrosshair(200, 10.0, 120, 100);
        const QString late = boxLine(box, label);
        QVERIFY2(early != late && early != QStringLiteral("--") && late != QStringLiteral("--"),
                 qPrintable(early + QLatin1Char(' ') + late));
        // Only the leading digits of 1.23 × 10^8 are compared, which leaves the unit and the
        // number of decimals open.
        QVERIFY2(early.startsWith(QStringLiteral("1.2")), qPrintable(early));
        // The next bar falls under the same share event, so another bar alone must not change the
        // number.
        chart->setCrosshair(11, 10.0, 100, 100);
        QCOMPARE(boxLine(box, label), early);

        // Gone with the crosshair: the box holds 0 shares.
        chart->hideCrosshair();
        // Calls the slot directly to make the box build its lines again after the crosshair has
        // gone.
        box->onCrosshairChanged(QPointF(10, 10.0), 100);
        QCOMPARE(boxLine(box, label), QStringLiteral("--"));
    }

    // Needs an exposed window and the real cursor, because the view decides by where the cursor is
    // and not by which widget got the event. Over the chart or a pane the crosshair stays; over
    // the time axis or the information bar it goes.
    void crosshairHidesWhenTheCursorLeavesChartAndPanes()
    {
        HostedView h(QStringLiteral("outside"), QSize(900, 560));
        ChartView *v = h.view;
        v->setSymbol(SharesCode, QStringLiteral("测试饮料"));
        v->showBarsNow(SharesCode, PeriodDay, ViewFixtures::dayBars(120));
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        KChartWidget *chart = v->chartWidget();
        SubChartWidget *pane = v->subChartWidgets().first();

        chart->setCrosshair(50, 10.0, 200, 100);
        QCursor::setPos(globalCentre(pane));
        sendMouseMove(pane);
        QVERIFY(crosshairShown(chart));
        QCursor::setPos(globalCentre(chart));
        sendMouseMove(chart);
        QVERIFY(crosshairShown(chart));

        // Into the time axis, a watched strip outside chart and panes.
        QCursor::setPos(globalCentre(v->timeAxisWidget()));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(v->timeAxisWidget(), &enter);
        QVERIFY(!crosshairShown(chart));

        // Leaving the chart: checked once the pending events are handled.
        chart->setCrosshair(50, 10.0, 200, 100);
        QCursor::setPos(globalCentre(v->infoBarWidget()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart, &leave);
        // Still shown right after the Leave event, which proves that the check is put off.
        // QTRY_VERIFY then runs the event loop until the crosshair is hidden or its time is up.
        QVERIFY(crosshairShown(chart));
        QTRY_VERIFY(!crosshairShown(chart));
    }

    void drawStyleAndDockOffsetAreRemembered()
    {
        {
            // The inner block destroys this view before the second one is built, so the values
            // found later can only come through the settings.
            HostedView h(QStringLiteral("remember"));
            emit h.view->chartWidget()->lastDrawStyleChanged(QColor(QStringLiteral("#12ab34")), 3, Qt::DashLine);
            // On disk at once, without waiting for the event loop.
            QFile file(QDir(TestSupport::programDir()).filePath(QStringLiteral("config_chart.ini")));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY2(text.contains("LastColor=#12ab34"), text.constData());
            QVERIFY(text.contains("LastLineWidth=3"));
            // Qt::DashLine has the value 2; the pen style is stored as a number.
            QVERIFY(text.contains("LastPenStyle=2"));

            emit h.view->crosshairInfoWidget()->dockOffsetChanged(QPoint(40, 25));
            QCOMPARE(chartSettings->value(QStringLiteral("Chart/CrosshairInfoDockOffset")).toPoint(), QPoint(40, 25));
        }
        HostedView again(QStringLiteral("remember_again"));
        KChartWidget *chart = again.view->chartWidget();
        // Nothing was set on this view, so building it must be what loads the stored style and
        // offset.
        QCOMPARE(chart->lastDrawStyleColor(), QColor(QStringLiteral("#12ab34")));
        QCOMPARE(chart->lastDrawStyleWidth(), 3);
        QCOMPARE(int(chart->lastDrawStylePen()), int(Qt::DashLine));
        QVERIFY(again.view->crosshairInfoWidget()->hasDockOffset());
        QCOMPARE(again.view->crosshairInfoWidget()->dockOffset(), QPoint(40, 25));
    }

    // Walks one stock through the pool file: added, refused as a duplicate, skipped for an index
    // and failed for want of a folder. A temporary folder takes the place of the configured one,
    // whose path is put back at the end.
    void reservePoolTakesTheStockOnce()
    {
        QTemporaryDir tdx;
        QVERIFY(QDir(tdx.path()).mkpath(QStringLiteral("T0002/blocknew")));
        const QString savedTdx = tdxDirPath.value();
        tdxDirPath = tdx.path() + QLatin1Char('/');
        ScriptedPrompts prompts;
        HostedView h(QStringLiteral("bbc"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        const QString blk = tdx.filePath(QStringLiteral("T0002/blocknew/bbc.blk"));

        v->setSymbol(QStringLiteral("SH600000"), QStringLiteral("浦发银行"));
        emit chart->requestAddToBbc();
        QCOMPARE(chart->currentNoticeText(), QStringLiteral("已添加到备标池"));
        QFile file(blk);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The code is written with a 1 in front of 600000. trimmed() drops the line end, so the
        // comparison covers the entry alone and also shows that the file holds just one.
        QCOMPARE(file.readAll().trimmed(), QByteArray("1600000"));
        file.close();

        emit chart->requestAddToBbc();
        // A duplicate and a failed write share one notice, so the text alone does not tell them
        // apart.
        QCOMPARE(chart->currentNoticeText(), QStringLiteral("备标池已存在或写入失败"));

        // An index is no stock for the pool: nothing written, nothing said.
        v->setSymbol(QStringLiteral("399300"), QStringLiteral("沪深300"));
        emit chart->requestAddToBbc();
        QVERIFY(chart->currentNoticeText().isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("1600000"));
        file.close();

        // Without the 通达信 folder the write fails and says so.
        tdxDirPath = tdx.filePath(QStringLiteral("missing")) + QLatin1Char('/');
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        emit chart->requestAddToBbc();
        QCOMPARE(chart->currentNoticeText(), QStringLiteral("备标池已存在或写入失败"));

        tdxDirPath = savedTdx;
        // None of the four requests may open a dialog; their outcome is told in the chart's notice
        // or not at all.
        QVERIFY(prompts.calls().isEmpty());
    }

    // Checks the handles as drawn, in an image of the whole host. Each seam must show exactly two
    // rows of the handle colour: none means that the style did not apply, more that something
    // beside the handle has the same colour.
    void graySplitterHandles()
    {
        applySkinColors(2);
        HostedView h(QStringLiteral("gray_split"), QSize(900, 560));
        ChartView *v = h.view;
        // Adds a second pane, since a splitter with a single part has no handle to look at.
        emit v->chartWidget()->requestAddSubchart();
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        const QImage shot = h.host->grab().toImage();
        // Rows of the handle colour where two parts of a splitter meet, in
        // a column away from any text.
        for (QSplitter *splitter : {v->mainSplitterWidget(), v->subSplitterWidget()}) {
            // Without this a splitter with one part would skip the loop and pass unchecked.
            QVERIFY(splitter->count() >= 2);
            for (int i = 1; i < splitter->count(); ++i) {
                const QWidget *below = splitter->widget(i);
                // Top edge of the lower part in host coordinates, because the image was taken of
                // the host. Pixels and widget coordinates agree at a device pixel ratio of 1.
                const QPoint at = below->mapTo(h.host.get(), QPoint(below->width() / 3, 0));
                int rows = 0;
                // Scans twelve rows, six above the edge and six from it downwards, so the handle
                // is found without knowing its exact offset.
                for (int y = at.y() - 6; y < at.y() + 6; ++y)
                    rows += shot.pixelColor(at.x(), y) == QColor(QStringLiteral("#3A3A3A"));
                QVERIFY2(rows == 2, qPrintable(QStringLiteral("%1 above %2: %3 rows")
                                                   .arg(i)
                                                   .arg(below->metaObject()->className())
                                                   .arg(rows)));
            }
        }
    }

    void lightCheckedTemplateButton()
    {
        applySkinColors(0);
        ScriptedPrompts prompts;
        HostedView h(QStringLiteral("light_button"), QSize(900, 560));
        ChartView *v = h.view;
        // The answer has to be queued first: createTemplate asks for a name and takes it from the
        // script.
        prompts.queueText(QStringLiteral("趋势"));
        v->createTemplate();
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        const QList<QAbstractButton *> buttons = v->templateButtonGroupObject()->buttons();
        QCOMPARE(buttons.size(), 1);
        QAbstractButton *button = buttons.first();
        QVERIFY(button->isChecked());
        const QImage image = button->grab().toImage();
        // One pixel in from the corner lies clear of the text and shows the background.
        QCOMPARE(image.pixelColor(1, 1).name(), QStringLiteral("#dcdcdc"));
        int black = 0;
        for (int y = 0; y < image.height(); ++y) {
            // The background #dcdcdc has a gray value of 220, so only the dark text falls below
            // 40. Counting more than ten such pixels keeps the check independent of the font and
            // its smoothed edges.
            for (int x = 0; x < image.width(); ++x)
                black += qGray(image.pixel(x, y)) < 40;
        }
        QVERIFY2(black > 10, qPrintable(QString::number(black)));
        QVERIFY(button->styleSheet().contains(QStringLiteral("QToolButton:checked{background:#dcdcdc;color:#000000;")));
        QVERIFY(button->styleSheet().contains(QStringLiteral("font-weight:600")));
    }

    void iconButtonsAtUiScaleOneAndAHalf()
    {
        // Set before the view is built, so that the strip is laid out with it.
        qApp->setProperty("uiScale", 1.5);
        HostedView h(QStringLiteral("scaled"), QSize(900, 560));
        QWidget *bar = h.view->templateBarWidget();
        // At 1.5 a height of 20 becomes 30; in the same way icons of 16 become 24.
        QCOMPARE(bar->height(), 30);
        // Direct children only: tool buttons nested deeper in the strip are not counted.
        const QList<QToolButton *> icons = bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(icons.size(), 2);
        for (QToolButton *button : icons) {
            QCOMPARE(button->size(), QSize(30, 30));
            QCOMPARE(button->iconSize(), QSize(24, 24));
            // QIcon hands out a smaller pixmap when it has nothing large enough, so an exact 24
            // shows that the icon was made for this scale.
            QCOMPARE(button->icon().pixmap(QSize(24, 24)).size(), QSize(24, 24));
        }
    }

    // Screens to look at: a view with its template strip, two panes, a
    // colour scheme and the watermark, in the three skins.
    void screenshots_data()
    {
        // The scheme column is the id written as the active one, while the skin is chosen apart
        // from it. The rows show that a scheme keeps its colours under different skins.
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("scheme");
        QTest::newRow("dark, built-in") << 1 << "default";
        QTest::newRow("dark, green up filled") << 1 << "custom";
        QTest::newRow("light, green up filled") << 0 << "custom";
        QTest::newRow("light, built-in") << 0 << "default";
        QTest::newRow("gray, green up filled") << 2 << "custom";
    }

    void screenshots()
    {
        QFETCH(int, skin);
        QFETCH(QString, scheme);
        applySkinColors(skin);
        const QJsonObject custom{{"id", "custom"},          {"name", "绿涨"},    {"upColor", "#00c853"},
                                 {"downColor", "#ff5252"}, {"upFill", true},   {"upFillColor", "#00c853"}};
        // The custom scheme is stored for the default rows too; ActiveId alone picks which is
        // used. Settings are written before the view is built so that it starts with them.
        chartSettings->setValue(QStringLiteral("Chart/KLineColorSchemes/SchemesJson"),
                                QJsonDocument(QJsonArray{custom}).toJson(QJsonDocument::Compact));
        chartSettings->setValue(QStringLiteral("Chart/KLineColorSchemes/ActiveId"), scheme);
        tradeSettings->setValue(QStringLiteral("Setup/StockWatermarkOpacity"), 30);
        ScriptedPrompts prompts;
        HostedView h(QStringLiteral("shots_%1_%2").arg(skin).arg(scheme), QSize(1000, 620));
        ChartView *v = h.view;
        v->setShowPeriodLabel(true);
        v->setSymbol(SharesCode, QStringLiteral("测试饮料"));
        prompts.queueText(QStringLiteral("趋势"));
        v->createTemplate();
        emit v->chartWidget()->requestAddSubchart();
        v->showBarsNow(SharesCode, PeriodDay, ViewFixtures::dayBars(240));
        // One pane from the start and one from the request above.
        QCOMPARE(v->subChartWidgets().size(), 2);
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        const QImage shot = h.host->grab().toImage();
        // Images are saved only if the variable names a folder; the checks run either way. Skin
        // and scheme are part of the file name, so the rows do not overwrite each other.
        const QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            shot.save(QDir(dir).filePath(QStringLiteral("chartview_look_skin%1_%2.png").arg(skin).arg(scheme)));

        // The up colour of the scheme is on the chart.
        const QImage chart = v->chartWidget()->grab().toImage();
        // 0, 0xc8, 0x53 is the #00c853 of the custom scheme; the built-in one uses pure red.
        // Pixels must match exactly, so smoothed edges do not count.
        const QColor up = scheme == QStringLiteral("custom") ? QColor(0, 0xc8, 0x53) : QColor(Qt::red);
        int n = 0;
        for (int y = 0; y < chart.height(); ++y) {
            for (int x = 0; x < chart.width(); ++x)
                n += chart.pixelColor(x, y) == up;
        }
        QVERIFY2(n > 50, qPrintable(QString::number(n)));
        // Removes the opacity again, since the settings object outlives the test.
        tradeSettings->remove(QStringLiteral("Setup/StockWatermarkOpacity"));
    }
};

// As the class sits in a .cpp file, its moc code has to be included after it.
KELVANE_TEST(ChartViewSmallActionsTest)
#include "tst_chartviewsmallactions.moc"
