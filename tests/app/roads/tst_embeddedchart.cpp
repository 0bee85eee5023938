/*
 * Plays the user's part on the market page against two fakes on the loopback address: a gateway
 * holding 120 day bars of 600000 and a bar server given none. The fakes listen first, their ports
 * go into the trade settings, and only then is the window built and logged in. Typed keys pass
 * from the chart view to the wizard, whose choice sets the panel's stock; its bars then come from
 * the gateway. The settings are shared by the whole process, so cleanup takes back what would
 * reach later tests.
 */
#include "testmain.h"

#include "chartpagefeed.h"
#include "chartview.h"
#include "embeddednavchartpanel.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "globals.h"
#include "keywizard.h"
#include "klinegatewayclient.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "serverendpoints.h"

#include <QApplication>
#include <QDebug>
#include <QJsonObject>
#include <QDateTime>
#include <QJsonArray>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {

qint64 dayStart(const QDate &d)
{
    return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

// After a login the market page's embedded chart takes what is typed over
// it: the key wizard opens, Enter shows the stock with the gateway's bars,
// and the gateway's live bars move the chart.
class EmbeddedChartEndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, also one that stopped at a failed check.
    void cleanup()
    {
        for (const char *key : {"Server/gateway", "Server/gatewayport"})
            tradeSettings->remove(QLatin1String(key));
        chartSettings->remove(QStringLiteral("Market/embedded_nav"));
        serverEndpoints = ServerEndpoints();
    }

    void typedCodeOpensTheWizardAndShowsTheStock()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        QJsonArray days;
        QDate d(2024, 1, 2);
        // Counts the bars made and not the days passed, so weekends leave no gap in the number.
        // Closes rise from 8.00 to 8 + 0.01 * 119 = 9.19.
        while (days.size() < 120) {
            if (d.dayOfWeek() <= 5) {
                const double c = 8 + 0.01 * days.size();
                days.append(FakeKlineGateway::bar("sh", "600000", "1d", dayStart(d), c, c + 0.2, c - 0.2, c, 5000,
                                                  40000, true));
            }
            // Stands outside the weekday check: inside it, the first Saturday would repeat for
            // ever.
            d = d.addDays(1);
        }
        gw.setHistory("sh", "600000", "1d", days);

        // The bar server has nothing for the stock: the chart is the gateway's.
        FakeBarServer barServer;
        QVERIFY(barServer.listen());

        LoginHarness h;
        tradeSettings->setValue("Server/barport", barServer.port());
        tradeSettings->setValue("Server/gateway", "127.0.0.1");
        tradeSettings->setValue("Server/gatewayport", gw.port());
        tradeSettings->sync();
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();

        auto *panel = w.findChild<EmbeddedNavChartPanel *>(QStringLiteral("marketLeftEmbeddedChartPage"));
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(panel->feed()->gatewayClient()->isConnected(), 10000);
        QCOMPARE(panel->currentCode(), QStringLiteral("999999"));
        auto *wizard = w.findChild<KeyWizard *>();
        QVERIFY(wizard);
        QVERIFY(!wizard->isVisible());

        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        panel->view()->setFocus();
        // The key that opens the wizard must not be lost: it goes to the chart, yet the wizard's
        // line starts with it.
        QTest::keyClick(panel->view(), Qt::Key_6);
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->lineEdit()->text(), QStringLiteral("6"));
        // The user goes on typing once the wizard has come up.
        QTRY_COMPARE(QApplication::activeWindow(), wizard);
        QTest::keyClicks(wizard->lineEdit(), QStringLiteral("00000"));
        // Enter is pressed with nothing picked from the list, so the stock wanted has to be the
        // first match.
        QCOMPARE(wizard->matchedEntries().first().code, QStringLiteral("600000"));
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Return);

        QVERIFY(!wizard->isVisible());
        QCOMPARE(panel->currentCode(), QStringLiteral("600000"));
        QCOMPARE(panel->currentName(), QStringLiteral("浦发银行"));
        ChartView *view = panel->view();
        // Waits without failing at once, so that a timeout can print the gateway's messages before
        // the compare below ends the test.
        if (!QTest::qWaitFor([view] { return view->barCount() == 120; }, 10000)) {
            for (const QJsonObject &m : gw.messages())
                qWarning() << m;
        }
        QCOMPARE(view->barCount(), 120);
        const ChartShow::KLineData last = view->barsForAdjustType().last();

        // A live bar of the last day with a new close.
        const QDate lastDay = QDate::fromString(last.date, QStringLiteral("yyyy-MM-dd"));
        QVERIFY(lastDay.isValid());
        // Carries the start of the last bar's own day, so it must replace that bar: the close goes
        // from 9.19 to 11.5 and the count stays 120.
        gw.pushBar(FakeKlineGateway::bar("sh", "600000", "1d", dayStart(lastDay), last.open, 12, last.low, 11.5,
                                         9000, 90000, false));
        QTRY_COMPARE_WITH_TIMEOUT(double(view->barsForAdjustType().last().close), 11.5, 5000);
        QCOMPARE(view->barCount(), 120);

        // Escape hides the wizard from anywhere.
        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        panel->view()->setFocus();
        // A letter opens the wizard just as a digit does.
        QTest::keyClick(panel->view(), Qt::Key_A);
        QVERIFY(wizard->isVisible());
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Escape);
        QVERIFY(!wizard->isVisible());
    }
};

KELVANE_TEST(EmbeddedChartEndToEndTest)

#include "tst_embeddedchart.moc"
