#include "testmain.h"
#include "marketwindowtestsupport.h"

#include "bonusweek.h"

#include "chartpagekeys.h"
#include "chartstockheader.h"
#include "chartview.h"
#include "clock.h"
#include "embeddednavchartpanel.h"
#include "kchartwidget.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace MarketWindowTest;

namespace {

// Price, change and percent as the header shows them, one text.
QString figuresOf(const ChartStockHeader *header)
{
    return QStringList{header->priceLabel()->text(), header->changeLabel()->text(),
                       header->percentLabel()->text()}
        .join(QLatin1Char(' '));
}

// The view shows bars at the adjustment, as a feed hands them over.
void showBars(ChartView *view, int adjust)
{
    view->setRealtimeRequestMode(false);
    view->setHistoryBars(BonusWeek::bars());
    view->chartWidget()->setAdjustType(adjust);
}

// The market page's embedded chart, in a window of its own.
struct Panel
{
    Panel() : window(new QWidget)
    {
        window->resize(1000, 700);
        auto *layout = new QVBoxLayout(window.get());
        panel = new EmbeddedNavChartPanel(QStringLiteral("Market/adjusted_headers"), window.get());
        layout->addWidget(panel);
    }
    std::unique_ptr<QWidget> window;
    EmbeddedNavChartPanel *panel = nullptr;
};

} // namespace

// A chart page's header shows the price 600000 trades at with its own
// change, or a bar's close with that bar's change, both of the prices the
// chart shows: never the 后复权 close (21.00) beside the live change, nor
// against the traded previous close. Today 10.50 from 10.00 (bonusweek.h).
class AdjustedHeadersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        StockSqlMng::closeDatabase();
        const QString db = StockDbFixture::create(TestSupport::programDir());
        QVERIFY(!db.isEmpty());
        QVERIFY(StockDbFixture::exec(db, BonusWeek::eventSql()));
        StockSqlMng().openDatabase();
        StockSqlMng().loadStocks();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
        wjfRealtimeEnabled = false;
        applySkinColors(1);
        Clock::pin(QDateTime(BonusWeek::friday, QTime(10, 0)));
        setRecord(false, QStringLiteral("600000"), QStringLiteral("浦发银行"), 10, 10.5f);
    }
    void cleanup()
    {
        resetEndpoints();
        Clock::pin(QDateTime());
    }

    void todaysFiguresWhateverTheAdjustment_data()
    {
        QTest::addColumn<bool>("marketWindow");
        QTest::addColumn<int>("adjust");
        QTest::addColumn<QString>("shown");
        const QString traded = QStringLiteral("10.50 +0.50 (+5.00%)");
        QTest::newRow("embedded panel, 后复权") << false << int(AdjustBackward) << traded;
        QTest::newRow("多周期 window, 后复权") << true << int(AdjustBackward) << traded;
        QTest::newRow("control: embedded panel, 前复权") << false << int(AdjustForward) << traded;
        QTest::newRow("control: embedded panel, 不复权") << false << int(AdjustNone) << traded;
        QTest::newRow("control: 多周期 window, 前复权") << true << int(AdjustForward) << traded;
        QTest::newRow("control: 多周期 window, 不复权") << true << int(AdjustNone) << traded;
    }
    void todaysFiguresWhateverTheAdjustment()
    {
        QFETCH(bool, marketWindow);
        QFETCH(int, adjust);
        QFETCH(QString, shown);
        if (marketWindow) {
            auto w = makeWindow();
            w->setStock(QStringLiteral("600000"), QString(), QString());
            ChartView *view = w->focusedView();
            QVERIFY(view);
            showBars(view, adjust);
            QCOMPARE(figuresOf(w->stockHeaderStrip()), shown);
        } else {
            Panel p;
            p.panel->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
            ChartView *view = p.panel->view();
            QVERIFY(view);
            showBars(view, adjust);
            QCOMPARE(figuresOf(p.panel->stockHeader()), shown);
        }
    }

    // A day stepped back to shows its close and its change of the prices
    // the chart shows: under 后复权 20.40 against 20.00.
    void aDayBeforeKeepsTheChartsPrices_data()
    {
        QTest::addColumn<bool>("marketWindow");
        QTest::newRow("embedded panel") << false;
        QTest::newRow("多周期 window") << true;
    }
    void aDayBeforeKeepsTheChartsPrices()
    {
        QFETCH(bool, marketWindow);
        const QString adjusted = QStringLiteral("20.40 +0.40 (+2.00%)");
        if (marketWindow) {
            auto w = makeWindow();
            w->setStock(QStringLiteral("600000"), QString(), QString());
            ChartView *view = w->focusedView();
            QVERIFY(view);
            showBars(view, AdjustBackward);
            QVERIFY(runKeyWizardViewCommand(view, QStringLiteral("前一日")));
            QCOMPARE(figuresOf(w->stockHeaderStrip()), adjusted);
        } else {
            Panel p;
            p.panel->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
            ChartView *view = p.panel->view();
            QVERIFY(view);
            showBars(view, AdjustBackward);
            QVERIFY(runKeyWizardViewCommand(view, QStringLiteral("前一日")));
            QCOMPARE(figuresOf(p.panel->stockHeader()), adjusted);
        }
    }

    // With KELVANE_SHOTS naming a folder: the embedded panel and the 多周期
    // window under 后复权 at 1280x800 and 1920x1080, for a person to look
    // at: 172-<size>-<what>.png.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS names no folder");
        const auto save = [&](QWidget *widget, const QString &name) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(widget->grab().save(QDir(dir).filePath(QStringLiteral("172-%1.png").arg(name))));
        };
        for (const QSize &size : {QSize(1280, 800), QSize(1920, 1080)}) {
            const QString tag = QStringLiteral("%1x%2-").arg(size.width()).arg(size.height());
            Panel p;
            p.window->resize(size);
            p.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(p.window.get()));
            p.panel->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
            showBars(p.panel->view(), AdjustBackward);
            save(p.window.get(), tag + QStringLiteral("panel"));
            auto w = makeWindow();
            w->resize(size);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            w->setStock(QStringLiteral("600000"), QString(), QString());
            showBars(w->focusedView(), AdjustBackward);
            save(w.get(), tag + QStringLiteral("window"));
        }
    }
};

KELVANE_TEST(AdjustedHeadersTest)
#include "tst_adjustedheaders.moc"
