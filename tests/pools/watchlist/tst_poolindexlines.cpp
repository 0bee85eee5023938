/*
 * Writes a pool file byte for byte, with or without an index line among the stocks, makes one edit
 * through the panel or the side pop-up, and compares the file's raw lines. Each data row names its
 * edit, and a single test body turns that name into the call. Raw lines are needed because
 * loadPoolFile() leaves the index out. The second pool, qrfav_b, is there as the target of the
 * move.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"
#include "dragpayloads.h"
#include "scriptedprompts.h"

#include <QMimeData>

using namespace WatchlistTest;

// A pool file may hold an index's line (1000001 上证指数, a file copied from
// 通达信): the pools show no index, but an edit of the pool's stocks keeps
// that line in the file, after as many stock lines as stood before it.
class PoolIndexLinesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        resetWatchlist();
        setStocks({{"600000", "浦发银行", 1, 10, 9.9f},
                   {"600001", "邯郸钢铁", 1, 10, 9.9f},
                   {"000002", "万科A", 1, 10, 9.9f}});
    }
    void cleanup() { unpinClocks(); }

    void editsKeepAnIndexLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("lines");
        // A line is one digit and a six-digit code. Without its first digit the index line reads
        // 000001, which is also a stock's code, so a reader that drops the digit too early would
        // show a stock.
        const QByteArray withIndex("1600000\r\n1000001\r\n0000002\r\n");
        const QByteArray plain("1600000\r\n0000002\r\n");
        QTest::newRow("panel: add") << withIndex << "add" << QStringList{"1600000", "1000001", "0000002", "1600001"};
        // One stock line stood before the index. With 600000 gone, 000002 moves up to be that one
        // line, so the index now follows it.
        QTest::newRow("panel: remove") << withIndex << "remove" << QStringList{"0000002", "1000001"};
        QTest::newRow("panel: 顶置") << withIndex << "top" << QStringList{"0000002", "1000001", "1600000"};
        QTest::newRow("panel: moved to another pool") << withIndex << "move" << QStringList{"0000002", "1000001"};
        QTest::newRow("panel: tactic pool appended")
            << withIndex << "tactics" << QStringList{"1600000", "1000001", "0000002", "1600001"};
        QTest::newRow("pop-up: add") << withIndex << "popup" << QStringList{"1600000", "1000001", "0000002", "1600001"};
        // No stock stood before this index, so it stays first, and its spelling is not turned into
        // the digit form.
        QTest::newRow("SH prefix kept as written")
            << QByteArray("SH000001\n1600000\n") << "add" << QStringList{"SH000001", "1600000", "1600001"};
        QTest::newRow("control: no index line") << plain << "add" << QStringList{"1600000", "0000002", "1600001"};
    }
    void editsKeepAnIndexLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, edit);
        QFETCH(QStringList, lines);
        writeRaw("qrfav_a", file);
        writePool("qrfav_b", {"600519"});
        // Fixes the columns' order, since the calls below address the pools by index 0 and 1.
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", QStringList{"qrfav_a", "qrfav_b"});
        ScriptedPrompts prompts;
        auto panel = shownPanel(10);
        QVERIFY(panel);
        // The pool shows its stocks, and no stock of the index's digits.
        QVERIFY(!panel->poolRecords().at(0).codes.contains("000001"));
        if (edit == QLatin1String("add")) {
            QVERIFY(panel->addCodeToPool(0, "600001"));
        } else if (edit == QLatin1String("remove")) {
            QVERIFY(panel->removeStock(0, "600000"));
        } else if (edit == QLatin1String("top")) {
            QVERIFY(panel->moveCodeToEdge(0, "000002", false));
        } else if (edit == QLatin1String("move")) {
            QVERIFY(panel->moveStockToPool(0, 0, 1, 0));
            QCOMPARE(loadPoolFile("qrfav_b", 0), (QStringList{"600000", "600519"}));
        } else if (edit == QLatin1String("tactics")) {
            QMimeData data;
            data.setData(QString::fromLatin1(TacticsPoolMimeType), tacticsPoolPayload("t", {"600001"}));
            QVERIFY(panel->appendTacticsPool(&data, 0));
        } else if (edit == QLatin1String("popup")) {
            ActiveFavoriteSidePopup popup;
            // The pop-up is given the pool by block name and edits it without going through the
            // panel, so it has to keep the index line as well.
            popup.resize(300, 300);
            popup.setPool("qrfav_a", "a");
            QVERIFY(popup.addStock("600001"));
        }
        QCOMPARE(rawLines("qrfav_a"), lines);
        QVERIFY(!loadPoolFile("qrfav_a", 0).contains("000001"));
    }
};

KELVANE_TEST(PoolIndexLinesTest)

#include "tst_poolindexlines.moc"
