#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"
#include "scriptedprompts.h"

#include <QTemporaryDir>

using namespace WatchlistTest;

// A pool line of seven digits is a 通达信 block line only when its first digit
// is a market digit of the pools (1 Shanghai, 0 Shenzhen), as the block import
// reads it. "4300470" or "2000001" (a file placed by hand, another market's
// digit) are a longer number: read as their last six they showed 300470 and
// 平安银行 (000001), and every edit of the pool rewrote them as those stocks'
// lines ("0300470", "0000001").
class MarketDigitLinesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        resetWatchlist();
        setStocks({{"600000", "浦发银行", 1, 10, 9.9f},
                   {"600001", "股600001", 1, 10, 9.9f},
                   {"300470", "股300470", 1, 10, 9.9f},
                   {"000001", "平安银行", 1, 10, 9.9f}});
    }
    void cleanup() { unpinClocks(); }

    void aLineOfAnotherMarketDigitNamesNoStock_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("lines"); // after 600001 is added
        QTest::newRow("panel: 4 before 300470") << "panel" << QByteArray("1600000\r\n4300470\r\n")
                                                << QStringList{"600000"}
                                                << QStringList{"1600000", "4300470", "1600001"};
        QTest::newRow("panel: 2 before 000001") << "panel" << QByteArray("2000001\r\n1600000\r\n")
                                                << QStringList{"600000"}
                                                << QStringList{"2000001", "1600000", "1600001"};
        QTest::newRow("pop-up: 4 before 300470") << "popup" << QByteArray("1600000\r\n4300470\r\n")
                                                 << QStringList{"600000"}
                                                 << QStringList{"1600000", "4300470", "1600001"};
        QTest::newRow("control: panel, 0 before 300470") << "panel" << QByteArray("1600000\r\n0300470\r\n")
                                                         << QStringList{"600000", "300470"}
                                                         << QStringList{"1600000", "0300470", "1600001"};
        QTest::newRow("control: pop-up, 0 before 000001") << "popup" << QByteArray("0000001\r\n")
                                                          << QStringList{"000001"}
                                                          << QStringList{"0000001", "1600001"};
    }
    void aLineOfAnotherMarketDigitNamesNoStock()
    {
        QFETCH(QString, road);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, lines);
        writeRaw(QStringLiteral("qrfav_a"), file);
        ScriptedPrompts prompts;
        if (road == QLatin1String("panel")) {
            auto panel = shownPanel(10);
            QVERIFY(panel);
            QCOMPARE(panel->poolRecords().at(0).codes.join(QLatin1Char(',')), shown.join(QLatin1Char(',')));
            QVERIFY(panel->addCodeToPool(0, QStringLiteral("600001")));
        } else {
            ActiveFavoriteSidePopup popup;
            popup.resize(300, 300);
            popup.setPool(QStringLiteral("qrfav_a"), QStringLiteral("a"));
            QCOMPARE(popup.loadedCodes().join(QLatin1Char(',')), shown.join(QLatin1Char(',')));
            QVERIFY(popup.addStock(QStringLiteral("600001")));
        }
        QCOMPARE(rawLines(QStringLiteral("qrfav_a")).join(QLatin1Char(',')), lines.join(QLatin1Char(',')));
    }
};

KELVANE_TEST(MarketDigitLinesTest)

#include "tst_marketdigitlines.moc"
