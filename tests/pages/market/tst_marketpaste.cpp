#include "testmain.h"

#include "fileusewatch.h"
#include "globals.h"
#include "marketfixture.h"
#include "marketpage.h"
#include "pasteprobe.h"
#include "serverendpoints.h"

#include <QSettings>
#include <QTextEdit>

// The stock description box under the market tables shows plain text and
// takes plain text: a copy from a web page pasted into it gives its words and
// opens nothing its HTML names.
class StockDescriptionPasteTest : public QObject
{
    Q_OBJECT
private slots:
    void pageCopyGivesWordsAndReadsNothing()
    {
        uiScaleFactor = 1.0;
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = MarketFixture::closedGatewayPort();
        MarketFixture::pointBarServerNowhere();
        OutsideHtml::Scene scene;
        QVERIFY(scene.isValid());
        {
            MarketPage page;
            page.show();
            auto *box = page.findChild<QTextEdit *>(QStringLiteral("textEdit_hottext"));
            QVERIFY(box);
            const PasteProbe::Result result = PasteProbe::paste(box, scene);
            QVERIFY2(result.used.isEmpty(), qPrintable(QStringLiteral("read: ") + result.used.join(QLatin1Char(' '))));
            QCOMPARE(result.text, PasteProbe::copiedWords());
        }
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
        chartSettings->remove(QStringLiteral("Market/embedded_nav"));
    }
};

KELVANE_TEST(StockDescriptionPasteTest)
#include "tst_marketpaste.moc"
