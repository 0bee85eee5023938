#include "testmain.h"

#include "chartview.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "globals.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketchartwindow.h"
#include "marketlists.h"
#include "marketpage.h"
#include "serverendpoints.h"
#include "smoothradiobutton.h"

#include <QCheckBox>
#include <QDateTime>
#include <QJsonArray>
#include <QPainter>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

qint64 dayStart(const QDate &d)
{
    // Midnight is in the machine's local time zone, so the milliseconds differ between zones.
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

// 60 weekdays of bars of one stock from 2024-01-02 on.
QJsonArray gatewayDays(const QString &market, const QString &code)
{
    QJsonArray days;
    for (QDate d(2024, 1, 2); days.size() < 60; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        // Weekends add nothing, so the size before the append is the bar's index: closes run from
        // 8.00 on the first bar to 8 + 0.05 * 59 = 10.95 on the sixtieth.
        const double c = 8 + 0.05 * days.size();
        days.append(FakeKlineGateway::bar(market, code, "1d", dayStart(d), c, c + 0.2, c - 0.2, c, 5000, 40000, true));
    }
    return days;
}

} // namespace

// After a login, a stock clicked on the limit-up board with 多周期 ticked
// shows in all four views of the market chart window, with the gateway's
// bars.
class MarketChartRouteTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after the test function even when a check ended it early, so neither
    // settings nor globals leak into a later test. Removing "chat" drops the whole group, the
    // layout mode included.
    void cleanup()
    {
        for (const char *key : {"Server/gateway", "Server/gatewayport", "Server/barport"})
            tradeSettings->remove(QLatin1String(key));
        for (const char *key : {"Market/embedded_nav", "chat"})
            chartSettings->remove(QLatin1String(key));
        serverEndpoints = ServerEndpoints();
        dayLimitupRows.clear();
    }

    void limitUpClickReachesTheFourViews()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        gw.setHistory("sh", "600000", "1d", gatewayDays("sh", "600000"));
        FakeBarServer barServer; // nothing: the charts are the gateway's
        QVERIFY(barServer.listen());

        LoginHarness h;
        tradeSettings->setValue("Server/barport", barServer.port());
        tradeSettings->setValue("Server/gateway", "127.0.0.1");
        tradeSettings->setValue("Server/gatewayport", gw.port());
        tradeSettings->sync();
        chartSettings->setValue("chat/market_layout_mode", 4);
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        w.resize(1000, 760);
        auto *market = w.findChild<MarketPage *>();
        QVERIFY(market && market->isVisible());

        market->multiPeriodBox->setChecked(true);
        MarketChartWindow *charts = market->chartWindow();
        QVERIFY(charts && charts->isVisible());
        QCOMPARE(charts->layoutModeValue(), 4);
        // Waiting here makes a failed connection show up as such, not later as charts without
        // bars.
        QTRY_VERIFY_WITH_TIMEOUT(charts->gatewayClient()->isConnected(), 10000);

        LimitupRow row;
        row.code = QStringLiteral("600000");
        row.name = QStringLiteral("浦发银行");
        row.inc = 10.0f;
        row.boards = QStringLiteral("首板");
        // Must be set before the radio button's click, after which the board is expected to hold
        // exactly this row.
        dayLimitupRows = {row};
        LimitUpPage *limitUp = market->limitUpPage;
        market->rightTabWidget->setCurrentWidget(limitUp);
        limitUp->yesterdayRadio->click();
        QCOMPARE(limitUp->boardModel->rowCount(), 1);
        QTableView *board = limitUp->limitupView;
        // Item views take mouse events on their viewport, and visualRect() is in viewport
        // coordinates.
        QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::NoModifier,
                          board->visualRect(board->model()->index(0, 1)).center());

        QCOMPARE(charts->currentCode(), QStringLiteral("600000"));
        const QList<ChartView *> views = charts->allViews();
        QCOMPARE(views.size(), 4);
        for (ChartView *view : views) {
            // Bars arrive some time after the click, so the count is retried; the last close is
            // read only once all 60 are there.
            QTRY_COMPARE_WITH_TIMEOUT(view->barCount(), 60, 10000);
            QCOMPARE(view->code(), QStringLiteral("600000"));
            QCOMPARE(view->barsForAdjustType().last().close, float(8 + 0.05 * 59));
        }
        QCOMPARE(market->currentCode(), QStringLiteral("600000"));

        // Page and window side by side, for a person to look at.
        const QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            charts->resize(900, 760);
            QTest::qWait(300);
            const QPixmap left = w.grab();
            const QPixmap right = charts->grab();
            // Widths add and the taller height wins: 1000 and 900 wide give 1900 at a pixel ratio
            // of 1.
            QPixmap both(left.width() + right.width(), std::max(left.height(), right.height()));
            both.fill(Qt::black);
            QPainter painter(&both);
            painter.drawPixmap(0, 0, left);
            painter.drawPixmap(left.width(), 0, right);
            painter.end();
            QVERIFY(both.save(dir + QStringLiteral("/55-market-chart-window.png")));
        }

        // The page lets go of the window only after events run, so the box is checked once the
        // pointer is null.
        charts->close();
        QTRY_VERIFY(!market->chartWindow());
        QVERIFY(!market->multiPeriodBox->isChecked());
    }
};

KELVANE_TEST(MarketChartRouteTest)

#include "tst_marketchartroute.moc"
