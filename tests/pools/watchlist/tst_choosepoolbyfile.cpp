#include "testmain.h"
#include "watchlistfixture.h"

#include "dragpayloads.h"
#include "scriptedprompts.h"

#include <QMimeData>

using namespace WatchlistTest;

namespace {

// Picks the entry at a place of the list, as a user picks a line of the box,
// whatever its text; meanwhile runs inside the box first.
class PickAtPrompts : public ScriptedPrompts
{
public:
    int place = -1;
    QStringList shown;
    std::function<void()> meanwhile;

    bool getItem(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                 int current, QString *chosen) override
    {
        ScriptedPrompts::getItem(parent, title, label, items, current, chosen);
        shown = items;
        if (auto run = std::exchange(meanwhile, {}))
            run();
        if (place < 0 || place >= items.size())
            return false;
        *chosen = items.at(place);
        return true;
    }
};

} // namespace

// A stock dropped with no column asks for the pool by its shown name. Two
// files may show one name (qrfav_.blk and qrfav_自选池.blk are both 自选池):
// the pool the user picks is the one the stock goes to, and so it is when the
// columns were read again while the box was open.
class ChoosePoolByFileTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        resetWatchlist();
        setStocks({{"600000", "浦发银行", 1, 10, 9.9f}, {"600001", "股600001", 1, 10, 9.9f}});
    }
    void cleanup() { unpinClocks(); }

    void theStockGoesToThePoolPicked_data()
    {
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("reorderMeanwhile");
        QTest::addColumn<QString>("receiver");
        QTest::newRow("two files show 自选池, the second picked")
            << QStringList{"qrfav_", "qrfav_自选池"} << 1 << false << "qrfav_自选池";
        QTest::newRow("columns reordered while the box was open")
            << QStringList{"qrfav_a", "qrfav_b"} << 1 << true << "qrfav_b";
        QTest::newRow("control: two names, the second picked")
            << QStringList{"qrfav_a", "qrfav_b"} << 1 << false << "qrfav_b";
        QTest::newRow("control: two files show 自选池, the first picked")
            << QStringList{"qrfav_", "qrfav_自选池"} << 0 << false << "qrfav_";
    }
    void theStockGoesToThePoolPicked()
    {
        QFETCH(QStringList, blocks);
        QFETCH(int, place);
        QFETCH(bool, reorderMeanwhile);
        QFETCH(QString, receiver);
        for (const QString &block : blocks)
            writePool(block, {"600000"});
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", blocks);
        PickAtPrompts prompts;
        prompts.place = place;
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QCOMPARE(blockOrder(*panel), blocks);
        GlobalFavoritePanel *p = panel.get();
        if (reorderMeanwhile) {
            // The second column moved in front of the first: the panel reads its
            // columns again in the new order.
            prompts.meanwhile = [p, blocks] {
                tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", QStringList{blocks.at(1), blocks.at(0)});
                p->loadPools();
            };
        }
        QMimeData data;
        data.setData(QString::fromLatin1(FavStockMimeType), favStockPayload("600001", "股600001", QString()));
        QVERIFY(panel->dropFavStock(&data, -1));
        QCOMPARE(prompts.shown.size(), blocks.size());
        for (const QString &block : blocks) {
            const QStringList expected = block == receiver ? QStringList{"1600000", "1600001"} : QStringList{"1600000"};
            QVERIFY2(rawLines(block) == expected, qPrintable(block + ": " + rawLines(block).join(',')));
        }
    }
};

KELVANE_TEST(ChoosePoolByFileTest)

#include "tst_choosepoolbyfile.moc"
