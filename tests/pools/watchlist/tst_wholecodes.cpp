#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"
#include "dragpayloads.h"
#include "scriptedprompts.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>

using namespace WatchlistTest;

// A stock comes into a watchlist pool only by its whole code. Six digits cut
// out of a longer number are another stock's: 0002594 is 比亚迪 (002594) with
// 通达信's market digit, its first six digits 000259; 1000001 is 上证指数,
// its last six 平安银行. Typed or dropped text is a code only when it is six
// digits.
class WholeCodesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        resetWatchlist();
        // Every stock a wrong cut could name, with a name and a stored price
        // so that the import would take it.
        std::vector<Stock> records;
        int id = 1;
        for (const char *code : {"000259", "002594", "000001", "000300", "003001", "600300", "600000", "600001"}) {
            Stock s;
            s.id = id++;
            s.code = QString::fromLatin1(code);
            s.name = QStringLiteral("股") + s.code;
            s.price = 10;
            s.currentPrice = 10;
            records.push_back(std::move(s));
        }
        replaceStockTable(std::move(records), size_t(id));
    }
    void cleanup() { unpinClocks(); }

    void blockImportTakesACodeWhole_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("pool");
        QTest::newRow("market digit and code, then the name") << QByteArray("0002594 比亚迪\r\n")
                                                                << QStringList{"002594"};
        QTest::newRow("上证指数's block line and name") << QByteArray("1000001 上证指数\r\n") << QStringList();
        QTest::newRow("沪深300's block line, a comma, the name") << QByteArray("1000300,沪深300\r\n")
                                                                 << QStringList();
        QTest::newRow("eight digits end the line") << QByteArray("销售 16003001\r\n") << QStringList();
        QTest::newRow("a code and a digit more inside text") << QByteArray("备注 6003001 x\r\n") << QStringList();
        QTest::newRow("control: a block line alone") << QByteArray("0002594\r\n") << QStringList{"002594"};
        QTest::newRow("control: Shanghai block line, then the name") << QByteArray("1600000 浦发银行\r\n")
                                                                      << QStringList{"600000"};
        QTest::newRow("control: a code inside text") << QByteArray("浦发银行 600000 备注\r\n")
                                                     << QStringList{"600000"};
        QTest::newRow("control: a long number, then a code") << QByteArray("16003001 600001\r\n")
                                                              << QStringList{"600001"};
    }
    void blockImportTakesACodeWhole()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, pool);
        writePool(QStringLiteral("qrfav_a"), {});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.blk"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(line);
        file.close();
        ScriptedPrompts prompts;
        prompts.queuePaths({path});
        panel->importIntoActivePool(false);
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_a"), 0).join(QLatin1Char(',')), pool.join(QLatin1Char(',')));
    }

    // A pool file's line is read as its last six characters: those of a
    // longer number ("16003001", a file placed by hand) are no stock, shown
    // as none and kept as written, where they used to add 003001 and be
    // rewritten as its line.
    void aPoolLineIsTakenWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("lines"); // after 600001 is added
        QTest::newRow("eight digits") << QByteArray("1600000\r\n16003001\r\n") << QStringList{"600000"}
                                      << QStringList{"1600000", "16003001", "1600001"};
        QTest::newRow("a name, then eight digits") << QByteArray("销售 16003001\r\n1600000\r\n")
                                                   << QStringList{"600000"}
                                                   << QStringList{"销售 16003001", "1600000", "1600001"};
        QTest::newRow("control: block lines") << QByteArray("1600000\r\n0002594\r\n")
                                              << QStringList{"600000", "002594"}
                                              << QStringList{"1600000", "0002594", "1600001"};
    }
    void aPoolLineIsTakenWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, lines);
        writeRaw(QStringLiteral("qrfav_a"), file);
        ScriptedPrompts prompts;
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QCOMPARE(panel->poolRecords().at(0).codes.join(QLatin1Char(',')), shown.join(QLatin1Char(',')));
        QVERIFY(panel->addCodeToPool(0, QStringLiteral("600001")));
        QCOMPARE(rawLines(QStringLiteral("qrfav_a")).join(QLatin1Char(',')), lines.join(QLatin1Char(',')));
    }

    // The first round's mends against each other and this one: a pool file
    // with another case of its suffix, holding an index's line and a longer
    // number, moved from and imported into, keeps both lines in that file
    // and makes no second file.
    void theMendsTogether()
    {
        const QString folder = GlobalFavoritePanel::poolsDirPath();
        QDir().mkpath(folder);
        {
            QFile f(folder + QStringLiteral("qrfav_a.BLK"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("1000001\r\n1600000\r\n16003001\r\n0000300\r\n");
        }
        writePool(QStringLiteral("qrfav_b"), {});
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", QStringList{"qrfav_a", "qrfav_b"});
        ScriptedPrompts prompts;
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QCOMPARE(blockOrder(*panel), (QStringList{"qrfav_a", "qrfav_b"}));
        QCOMPARE(panel->poolRecords().at(0).codes, (QStringList{"600000", "000300"}));
        QVERIFY(panel->moveStockToPool(0, 0, 1, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("i.blk"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1000001 上证指数\r\n0002594 比亚迪\r\n1600001\r\n");
        file.close();
        prompts.queuePaths({path});
        panel->markActivePool(0);
        panel->importIntoActivePool(false);
        // Each kept line after as many stock lines as stood before it.
        QCOMPARE(rawLines(QStringLiteral("qrfav_a")),
                 (QStringList{"1000001", "0000300", "16003001", "0002594", "1600001"}));
        QCOMPARE(rawLines(QStringLiteral("qrfav_b")), QStringList{"1600000"});
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("qrfav_a.blk")));
        QCOMPARE(blockOrder(*panel), (QStringList{"qrfav_a", "qrfav_b"}));
    }

    // 添加股票 typed, a stock dropped, a tactic pool dropped, the pop-up's
    // 添加股票: each takes six digits only; "6abcde" was written as 16abcde.
    void aTypedCodeIsSixDigits_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("lines");
        const QStringList before{"1600000"};
        QTest::newRow("添加股票: letters after the 6") << "typed" << "6abcde" << before;
        QTest::newRow("添加股票: a blank inside") << "typed" << "6 0000" << before;
        QTest::newRow("stock dropped: letters after the 0") << "drop" << "0abcde" << before;
        QTest::newRow("tactic pool dropped") << "tactics" << "3x0750" << before;
        QTest::newRow("pop-up 添加股票") << "popup" << "6abcde" << before;
        QTest::newRow("control: 添加股票 600001") << "typed" << "600001" << QStringList{"1600000", "1600001"};
        QTest::newRow("control: stock dropped 600001") << "drop" << "600001" << QStringList{"1600000", "1600001"};
        QTest::newRow("control: pop-up 600001") << "popup" << "600001" << QStringList{"1600000", "1600001"};
    }
    void aTypedCodeIsSixDigits()
    {
        QFETCH(QString, road);
        QFETCH(QString, code);
        QFETCH(QStringList, lines);
        writePool(QStringLiteral("qrfav_a"), {"600000"});
        ScriptedPrompts prompts;
        auto panel = shownPanel(10);
        QVERIFY(panel);
        if (road == QLatin1String("typed")) {
            prompts.queueText(code);
            panel->promptAddStock();
        } else if (road == QLatin1String("drop")) {
            QMimeData data;
            data.setData(QString::fromLatin1(FavStockMimeType), favStockPayload(code, QStringLiteral("x"), QString()));
            panel->dropFavStock(&data, 0);
        } else if (road == QLatin1String("tactics")) {
            QMimeData data;
            data.setData(QString::fromLatin1(TacticsPoolMimeType), tacticsPoolPayload("t", {code}));
            panel->appendTacticsPool(&data, 0);
        } else {
            ActiveFavoriteSidePopup popup;
            popup.resize(300, 300);
            popup.setPool("qrfav_a", "a");
            popup.addStock(code);
        }
        QCOMPARE(rawLines(QStringLiteral("qrfav_a")).join(QLatin1Char(',')), lines.join(QLatin1Char(',')));
    }
};

KELVANE_TEST(WholeCodesTest)

#include "tst_wholecodes.moc"
