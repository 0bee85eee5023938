#include "testmain.h"

#include "fakeklinegateway.h"
#include "globals.h"
#include "klinegatewayclient.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketchartwindow.h"
#include "serverendpoints.h"

#include <QPointer>
#include <QSettings>
#include <QTest>

// The market chart window reaches the K-line gateway of the market server
// the web API names, whether it was opened before or after the login.
class MarketWindowGatewayTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        for (const char *key : {"Server/gateway", "Server/gatewayport"})
            tradeSettings->remove(QLatin1String(key));
        serverEndpoints = ServerEndpoints();
        marketServerHost.clear();
    }

    void followsTheMarketServer()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        LoginHarness h;
        // Configured apart from the market server the web API names, by a
        // loopback address: no name is looked up, and the fake listens only
        // on 127.0.0.1.
        tradeSettings->setValue("Server/gateway", "127.0.0.2");
        tradeSettings->setValue("Server/gatewayport", gw.port());
        tradeSettings->sync();
        QPointer<MarketChartWindow> before;
        h.onBuilt = [&before](MainWindow &w) {
            before = new MarketChartWindow(&w);
            before->setAttribute(Qt::WA_DeleteOnClose);
        };
        QVERIFY(h.build());
        QVERIFY(before);
        const QString named = KlineGatewayClient::urlForHost(QStringLiteral("127.0.0.1"), gw.port());
        QVERIFY(h.login());
        QCOMPARE(before->gatewayClient()->url(), named);
        QTRY_VERIFY_WITH_TIMEOUT(before->gatewayClient()->isConnected(), 10000);

        auto *after = new MarketChartWindow(&h.window());
        after->setAttribute(Qt::WA_DeleteOnClose);
        QCOMPARE(after->gatewayClient()->url(), named);
        after->close();
        before->close();
    }
};

KELVANE_TEST(MarketWindowGatewayTest)

#include "tst_marketwindowgateway.moc"
