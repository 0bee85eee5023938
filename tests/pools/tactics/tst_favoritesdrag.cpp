/*
 * Sends mouse, drag and drop events to the strategy pool tree and compares the leaves, stored rows
 * and messages that result. Before each test, init rebuilds the tree file and the store, with
 * three stocks in 池 and none in 池二. A payload is wrapped by mimeOf and goes through dropAt, which
 * hovers before it drops; moveAt first marks a leaf as the one being dragged. Points are taken
 * from the rows on screen, so tests that drop at a point need a ShownHost, while the others can do
 * with a FavHost.
 */
#include "dragpayloads.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSqlQuery>
#include <QTest>

using namespace FavFixture;

namespace {

// The format tells the tree what is being dropped: kPoolMime goes with a watchlist pool and
// kStockMime with a single stock. kTacticsMime is the format a dragged branch carries out of the
// tree.
const QString kPoolMime = QString::fromLatin1(FavoritePoolMimeType);
const QString kStockMime = QString::fromLatin1(FavStockMimeType);
const QString kTacticsMime = QString::fromLatin1(TacticsPoolMimeType);

// 根 holds 池 (three dated stocks) and the empty 池二.
QByteArray sampleTree()
{
    // The pools are written as expanded because a row under a collapsed parent has no rectangle,
    // and the tests aim at leaves through theirs.
    const QVariantMap open = {{QStringLiteral("Expand"), 1}};
    return treeXml(pool(0, QStringLiteral("根"),
                        pool(1, QStringLiteral("池"), QByteArray(), open) + pool(2, QStringLiteral("池二"), QByteArray(), open),
                        open));
}

// The codes of pool id's rows in sort order.
QStringList storedCodes(int poolId)
{
    // Reads the table and not the tree, so a check on both catches a change that reached only one
    // of them. A query that fails, as on a table not yet made, gives the same empty list as a
    // table without rows. Equal sort_order values fall back to the id.
    QStringList codes;
    QSqlQuery query(favDb);
    if (query.exec(QStringLiteral("select code from %1 order by sort_order, id").arg(poolTableName(poolId))))
        while (query.next())
            codes << query.value(0).toString();
    return codes;
}

// Title and text are joined as "提示/..." so that one comparison covers both, the number of messages
// and their order. Other kinds of prompt are left out.
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList out;
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        out << call.title + QLatin1Char('/') + call.text;
    return out;
}

// A shown host whose rows have their places.
struct ShownHost : FavHost
{
    // Row rectangles are settled only once the window is laid out, so it is shown and exposed
    // before a test asks for a point. The waiting events are run here so that they cannot change
    // the selection in the middle of a test.
    ShownHost()
    {
        widget()->show();
        QTest::qWaitForWindowExposed(widget());
        QCoreApplication::processEvents(); // the start-up click
    }
    QPoint centre(const QString &text) { return tree->visualItemRect(find(tree, text)).center(); }
    // One pixel below the row's top edge, which is above its middle at any usual row height. A
    // drop here puts the leaf before the row.
    QPoint upperHalf(const QString &text) { return tree->visualItemRect(find(tree, text)).topLeft() + QPoint(20, 1); }
    // A point under the last row of the tree.
    QPoint belowAll() { return QPoint(20, tree->viewport()->height() - 4); }
};

// An empty format leaves the payload out and an empty text leaves the text out, so moveAt can
// build data with the marker alone. The events keep only a pointer to the data, so the caller must
// hold the result until the drop has returned.
std::unique_ptr<QMimeData> mimeOf(const QString &format, const QByteArray &payload, const QString &text = {})
{
    auto mime = std::make_unique<QMimeData>();
    if (!format.isEmpty())
        mime->setData(format, payload);
    if (!text.isEmpty())
        mime->setText(text);
    return mime;
}

// Hovers, then drops at pos; whether the drop was taken.
bool dropAt(TestFavorites *tree, const QMimeData *mime, const QPoint &pos)
{
    // The hover comes first, as in a real drag, because it sets the drop line (dropIndex and
    // dropAbove). Both events use the same point and offer copy as well as move, so one helper
    // serves stocks from outside and the tree's own leaves.
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    tree->dragMoveEvent(&move);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    tree->dropEvent(&drop);
    // Qt creates a drop event as ignored, so true means that the tree accepted it.
    return drop.isAccepted();
}

// Drags the tree's own leaf text to pos.
bool moveAt(ShownHost &host, const QString &text, const QPoint &pos)
{
    // No real drag runs here, so the state it would leave is set by hand: the source is the tree
    // itself and dragItem is the leaf. dropsFromSelf stays true afterwards, and a test that goes
    // on to a foreign drop has to clear it.
    host.tree->dropsFromSelf = true;
    host.tree->dragItem = find(host.tree, text);
    const auto mime = mimeOf({}, {}, QString::fromLatin1(FavDragMarker));
    return dropAt(host.tree, mime.get(), pos);
}

QByteArray watchPool(const QString &display, const QStringList &codes)
{
    // The block name is fixed and differs from the display names in use, so a message that says
    // 自选一 shows that the display name was taken.
    return favoritePoolPayload(QStringLiteral("blk"), display, codes);
}

} // namespace

class FavoritesDragTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The stock database is made once for the whole run. The drops take names from it and use
        // it to tell known codes from unknown ones; 300750, 600000 and 002009 are in it, 999999 is
        // not.
        StockDbFixture::create(TestSupport::programDir());
        StockSqlMng().openDatabase();
    }
    void cleanupTestCase()
    {
        StockSqlMng::closeDatabase();
    }
    void init()
    {
        // Both files go before anything is opened, so no leaf or row of an earlier test is left.
        // The tree file must be written before a test builds its host, which reads it.
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        currentDataDate = QStringLiteral("2024-05-08");
        writeTreeFile(sampleTree());
        QVERIFY(openStore());
        // The only row with trades, plan and mark colour; moveToAnotherPool follows these three
        // into the other pool. The numbers 1, 2 and 3 in these rows fix the starting order 600000,
        // 000001, 300750.
        addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), QStringLiteral("trades"), QStringLiteral("<p>计划</p>"), 1,
                   QStringLiteral("red")});
        addRow(1, {QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, {}, 2, {}});
        addRow(1, {QStringLiteral("300750"), QStringLiteral("宁德时代"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, {}, 3, {}});
    }
    void cleanup()
    {
        // Closed here so that the next init does not remove a file that is still open. The data
        // day is a global and would otherwise carry over.
        closeFavDatabase();
        currentDataDate.clear();
    }

    // A left drag of a leaf carries the leaf; of a pool, the distinct
    // six-character codes of its branch; an empty pool only the marker.
    // Short moves and other buttons start nothing.
    void dragStart()
    {
        // With its space trimmed this code repeats the 600000 in 池, and the next one has five
        // characters. The branch of 根 thus holds five leaves but yields three codes.
        addRow(2, {QStringLiteral(" 600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-07"),
                   QStringLiteral("2024-05-07"), {}, {}, 1, {}});
        addRow(2, {QStringLiteral("60000"), QStringLiteral("短码"), QStringLiteral("2024-05-07"),
                   QStringLiteral("2024-05-07"), {}, {}, 2, {}});
        ShownHost host;
        auto *tree = host.tree;
        QWidget *vp = tree->viewport();
        // Just past the distance at which Qt takes a press and move for a drag: 12 pixels with the
        // usual distance of 10. The 1 used below stays under it.
        const int far = QApplication::startDragDistance() + 2;
        const auto drag = [&](const QString &text, Qt::MouseButton button, int distance) {
            const QPoint at = host.centre(text);
            QTest::mousePress(vp, button, {}, at);
            // Built by hand because a move has to report the button as still held; the button that
            // caused the event is none.
            QMouseEvent move(QEvent::MouseMove, at + QPoint(distance, 0), Qt::NoButton, button, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            QTest::mouseRelease(vp, button, {}, at + QPoint(distance, 0));
        };

        drag(QStringLiteral("2024-05-06 浦发银行"), Qt::RightButton, far);
        drag(QStringLiteral("2024-05-06 浦发银行"), Qt::LeftButton, 1);
        QVERIFY(tree->drags.isEmpty());

        drag(QStringLiteral("2024-05-06 浦发银行"), Qt::LeftButton, far);
        QCOMPARE(tree->drags.size(), 1);
        QCOMPARE(tree->drags[0].text, QStringLiteral("FAV_DRAG"));
        // The name in the payload is the leaf's whole text, day included, and not the bare stock
        // name.
        QCOMPARE(tree->drags[0].data.value(kStockMime),
                 QByteArray(R"({"code":"600000","date":"2024-05-06","name":"2024-05-06 浦发银行"})"));
        QCOMPARE(tree->drags[0].image, QSize(80, 16));
        // The hot spot is the middle of the 80 by 16 image.
        QCOMPARE(tree->drags[0].hotSpot, QPoint(40, 8));
        // The dragged leaf is forgotten once the drag is over, so a later drop cannot move it by
        // mistake.
        QVERIFY(!tree->dragItem);

        drag(QStringLiteral("根"), Qt::LeftButton, far);
        // drags keeps growing over the test, so index 1 is the second drag. The codes come in tree
        // order, those of 池 first, and the repeat from 池二 is gone.
        QCOMPARE(tree->drags[1].data.value(kTacticsMime),
                 QByteArray(R"({"codes":["600000","000001","300750"],"name":"根"})"));
        QVERIFY(!tree->drags[1].data.contains(kStockMime));

        // Deletes the leaf but not its row in the store. 池二 still shows the leaf with the
        // five-character code, so no code counts and the drag has no pool payload. This also shows
        // that the codes are gathered from the leaves and not from the table.
        delete find(tree, QStringLiteral("2024-05-07 浦发银行"));
        drag(QStringLiteral("池二"), Qt::LeftButton, far);
        QCOMPARE(tree->drags.size(), 3);
        QCOMPARE(tree->drags[2].text, QStringLiteral("FAV_DRAG"));
        QVERIFY(!tree->drags[2].data.contains(kTacticsMime));
    }

    // The tree's reader of a watchlist pool: a bare block name from an
    // older writer, values trimmed, empty codes dropped.
    void favoritePoolReader()
    {
        QString block, display;
        QStringList codes;
        // Text that is not JSON is taken whole, once trimmed, as the block name; display name and
        // codes stay empty.
        auto mime = mimeOf(kPoolMime, " 自选股A \n");
        QVERIFY(Favorites::parseFavoritePoolPayload(mime.get(), &block, &display, &codes));
        QCOMPARE(block, QStringLiteral("自选股A"));
        QVERIFY(display.isEmpty() && codes.isEmpty());
        mime = mimeOf(kPoolMime, R"({"blockName":" b ","displayName":" 名 ","codes":[" 600000 ",""]})");
        QVERIFY(Favorites::parseFavoritePoolPayload(mime.get(), &block, &display, &codes));
        // Compares both names at once: "b" and "名", each without its spaces.
        QCOMPARE(block + display, QStringLiteral("b名"));
        QCOMPARE(codes, QStringList{QStringLiteral("600000")});
        // Nothing is left after trimming, so there is no block name and the reader returns false.
        mime = mimeOf(kPoolMime, "  ");
        QVERIFY(!Favorites::parseFavoritePoolPayload(mime.get(), &block, &display, &codes));
    }

    // At most 30 distinct non-empty codes, of any length; repeats count once.
    void dropCodeLimit()
    {
        ScriptedPrompts prompts;
        FavHost host;
        QStringList thirty;
        for (int i = 0; i < 30; ++i)
            thirty << QString::number(600000 + i);
        // 33 entries, but " 600000" trims to a repeat and the last two are blank, which leaves
        // exactly 30 and passes.
        QVERIFY(host.tree->checkDropCodes(thirty + QStringList{QStringLiteral(" 600000"), QString(), QStringLiteral(" ")},
                                          true));
        QVERIFY(prompts.calls().isEmpty());
        // "60" is the 31st distinct code: it counts here although it is too short to be imported.
        // With false as the last argument the refusal shows no message.
        QVERIFY(!host.tree->checkDropCodes(thirty + QStringList{QStringLiteral("60")}, false));
        QVERIFY(prompts.calls().isEmpty());

        // Through a drop: refused with the message, nothing stored.
        auto *sub = find(host.tree, QStringLiteral("池二"));
        QVERIFY(!host.tree->importWatchPoolDrop(sub, thirty + QStringList{QStringLiteral("60")}, QStringLiteral("自选"),
                                                currentDataDate.value(), true));
        QCOMPARE(messages(prompts), QStringList{QStringLiteral(
                                        "提示/当前自选股股票池超过30只，不能直接拖入策略池，请先精简后再试。")});
        QCOMPARE(sub->childCount(), 0);
        QVERIFY(storedCodes(2).isEmpty());
    }

    // Known six-character codes are added once each, with the data day;
    // a second drop of the same pool adds nothing.
    void watchPoolDrop()
    {
        ScriptedPrompts prompts;
        ShownHost host;
        // Six codes come down to three: 300750 stays, " 600000" is trimmed and its repeat dropped,
        // 60000 is too short, 999999 is unknown and 002009 stays. The leaves and rows below keep
        // this order.
        const auto mime = mimeOf(kPoolMime, watchPool(QStringLiteral("自选一"),
                                                      {QStringLiteral("300750"), QStringLiteral(" 600000"),
                                                       QStringLiteral("600000"), QStringLiteral("60000"),
                                                       QStringLiteral("999999"), QStringLiteral("002009")}));
        QVERIFY(dropAt(host.tree, mime.get(), host.centre(QStringLiteral("池二"))));
        QCOMPARE(messages(prompts), QStringList{QStringLiteral(
                                        "完成/已将自选池自选一中的3只股票导入到策略池，日期为2024-05-08。")});
        auto *sub = find(host.tree, QStringLiteral("池二"));
        QCOMPARE(childTexts(sub), (QStringList{QStringLiteral("2024-05-08 宁德时代"), QStringLiteral("2024-05-08 浦发银行"),
                                               QStringLiteral("2024-05-08 跌停股份")}));
        QCOMPARE(storedCodes(2), (QStringList{QStringLiteral("300750"), QStringLiteral("600000"), QStringLiteral("002009")}));
        QVERIFY(readFile(treeFile()).contains("池二"));
        // The drop line must be gone after the drop, or it would stay painted on a row.
        QVERIFY(!host.tree->dropIndex.isValid());

        // A leaf stands for its pool; everything is there already.
        QVERIFY(!dropAt(host.tree, mime.get(), host.centre(QStringLiteral("2024-05-08 宁德时代"))));
        QCOMPARE(messages(prompts).last(),
                 QStringLiteral("提示/自选池自选一中可导入的股票都已存在于当前策略池，或股票无效。"));
        QCOMPARE(sub->childCount(), 3);
        QCOMPARE(storedCodes(2).size(), 3);
    }

    // Each refusal and its message; nothing is stored.
    void watchPoolRefusals()
    {
        ScriptedPrompts prompts;
        ShownHost host;
        // This payload is good in itself, so where it is refused the cause is the target or the
        // data day.
        const auto valid = mimeOf(kPoolMime, watchPool({}, {QStringLiteral("300750")}));
        QVERIFY(!dropAt(host.tree, valid.get(), host.centre(QStringLiteral("根"))));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示/根节点不能创建战法！"));

        // A bare block name is readable but brings no codes, so the refusal is about the stocks
        // and not the format.
        const auto bare = mimeOf(kPoolMime, "blk");
        QVERIFY(!dropAt(host.tree, bare.get(), host.centre(QStringLiteral("池二"))));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示/该自选池没有可导入的有效股票。"));

        // Spaces alone count as no day.
        currentDataDate = QStringLiteral("  ");
        QVERIFY(!dropAt(host.tree, valid.get(), host.centre(QStringLiteral("池二"))));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示/最新数据日期为空，无法导入到策略池。"));

        // The day is still blank, so a drop that found a pool here would add a fourth message. The
        // count staying at 3 shows that a drop under the last row ends before that, without a
        // word.
        QVERIFY(!dropAt(host.tree, valid.get(), host.belowAll()));
        QCOMPARE(messages(prompts).size(), 3);
        QCOMPARE(find(host.tree, QStringLiteral("池二"))->childCount(), 0);
        QVERIFY(storedCodes(2).isEmpty());
    }

    // An insert that fails half-way stores nothing and takes back the
    // leaves appended so far.
    void watchPoolDropRollsBack()
    {
        ScriptedPrompts prompts;
        ShownHost host;
        // 池二 has no rows yet, and the trigger can only be put on a table that exists.
        QVERIFY(Favorites::ensurePoolTable(favDb, poolTableName(2)));
        QSqlQuery query(favDb);
        // Only 002009 is refused, and it comes second, so 300750 has already been inserted when
        // the failure strikes. Both the row and its leaf must then be taken back.
        QVERIFY(query.exec(QStringLiteral("create trigger refuse before insert on Folder2 when new.code='002009' "
                                          "begin select raise(abort, 'read only'); end")));
        const auto mime = mimeOf(kPoolMime, watchPool(QStringLiteral("自选"), {QStringLiteral("300750"), QStringLiteral("002009")}));
        QVERIFY(!dropAt(host.tree, mime.get(), host.centre(QStringLiteral("池二"))));
        QCOMPARE(messages(prompts), QStringList{QStringLiteral("错误/导入失败：写入策略池记录失败")});
        QCOMPARE(find(host.tree, QStringLiteral("池二"))->childCount(), 0);
        QVERIFY(storedCodes(2).isEmpty());
    }

    // A single stock dropped from the chart or a watchlist.
    void stockDrop_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("payload");
        // This one column also settles whether the drop is accepted and whether a row is stored.
        QTest::addColumn<QString>("leaf");    // the leaf added to 池二, empty for none
        QTest::addColumn<QString>("message"); // empty for none

        QTest::newRow("root pool") << "根" << favStockPayload("300750", "宁德时代", "2024-05-09") << ""
                                   << "提示/根节点不能创建战法！";
        // The stock database knows 300750, so its name wins over the 别名 in the payload. The
        // payload's name is used only for an unknown code, as in the next row.
        QTest::newRow("name from stockinfo") << "池二" << favStockPayload("300750", "别名", "2024-05-09")
                                             << "2024-05-09 宁德时代" << "";
        QTest::newRow("unknown, payload name") << "池二" << favStockPayload("999999", "新股", "2024-05-09")
                                               << "2024-05-09 新股" << "";
        QTest::newRow("unknown, no name") << "池二" << favStockPayload("999999", "", "2024-05-09") << ""
                                          << "提示/找不到该股票！";
        // A payload that cannot be used, from here to "not JSON", is refused without a message.
        QTest::newRow("no real day") << "池二" << favStockPayload("300750", "宁德时代", "2024-13-40") << "" << "";
        QTest::newRow("no day") << "池二" << favStockPayload("300750", "宁德时代", "") << "" << "";
        QTest::newRow("five characters") << "池二" << favStockPayload("30075", "宁德时代", "2024-05-09") << "" << "";
        QTest::newRow("not JSON") << "池二" << QByteArray("300750") << "" << "";
        // An index chart's bar carries the index's digits: 上证指数 is not 平安银行.
        QTest::newRow("index bar") << "池二" << favStockPayload("000001", "上证指数", "2024-05-09") << "" << "";
        QTest::newRow("stock of the same digits") << "池二" << favStockPayload("000001", "平安银行", "2024-05-09")
                                                  << "2024-05-09 平安银行" << "";
    }
    void stockDrop()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, payload);
        QFETCH(QString, leaf);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        ShownHost host;
        const auto mime = mimeOf(kStockMime, payload);
        QCOMPARE(dropAt(host.tree, mime.get(), host.centre(target)), !leaf.isEmpty());
        QCOMPARE(messages(prompts), message.isEmpty() ? QStringList() : QStringList{message});
        // Always looks at 池二, also when the target is 根, so a refused stock that landed there
        // would be noticed.
        QCOMPARE(childTexts(find(host.tree, QStringLiteral("池二"))), leaf.isEmpty() ? QStringList() : QStringList{leaf});
        QCOMPARE(storedCodes(2).size(), leaf.isEmpty() ? 0 : 1);
    }

    // Onto a leaf the stock goes into the leaf's pool, where the same day
    // is a duplicate.
    void stockDropOnLeaf()
    {
        ScriptedPrompts prompts;
        ShownHost host;
        // No name in the payload: 002009 is known, so the drop still succeeds.
        const auto mime = mimeOf(kStockMime, favStockPayload("002009", {}, "2024-05-09"));
        QVERIFY(dropAt(host.tree, mime.get(), host.centre(QStringLiteral("2024-05-06 平安银行"))));
        QCOMPARE(find(host.tree, QStringLiteral("池"))->childCount(), 4);
        // Same code and same day as the leaf just added, so 池 stays at four leaves and four rows.
        QVERIFY(!dropAt(host.tree, mime.get(), host.centre(QStringLiteral("2024-05-06 平安银行"))));
        QCOMPARE(prompts.calls().last().title, QStringLiteral("添加失败"));
        QCOMPARE(storedCodes(1).size(), 4);
    }

    // Within a pool: onto the upper half of a row, below the last row, onto
    // itself; a dragged pool shows the line but moves nothing.
    void moveWithinPool()
    {
        ScriptedPrompts prompts;
        ShownHost host;
        auto *sub = find(host.tree, QStringLiteral("池"));
        const QString pf = QStringLiteral("2024-05-06 浦发银行"), pa = QStringLiteral("2024-05-06 平安银行"),
                      nd = QStringLiteral("2024-05-06 宁德时代");
        // 宁德时代 is last and goes before 浦发银行. storedCodes reads by sort_order, so the second
        // comparison shows that the new order was written and not only displayed.
        QVERIFY(moveAt(host, nd, host.upperHalf(pf)));
        QCOMPARE(childTexts(sub), (QStringList{nd, pf, pa}));
        QCOMPARE(storedCodes(1), (QStringList{QStringLiteral("300750"), QStringLiteral("600000"), QStringLiteral("000001")}));

        // The last row on screen belongs to 池二, yet the leaf goes to the end of its own pool. A
        // stock or watchlist pool from outside has no such home and is refused at this point.
        QVERIFY(moveAt(host, nd, host.belowAll()));
        QCOMPARE(childTexts(sub), (QStringList{pf, pa, nd}));
        QCOMPARE(storedCodes(1), (QStringList{QStringLiteral("600000"), QStringLiteral("000001"), QStringLiteral("300750")}));

        QVERIFY(!moveAt(host, pf, host.centre(pf)));
        QVERIFY(!moveAt(host, QStringLiteral("池二"), host.centre(pa)));
        QCOMPARE(childTexts(sub), (QStringList{pf, pa, nd}));

        // Another program's marker text is read as a payload: it has none.
        host.tree->dropsFromSelf = false;
        // dragItem is set and the text is the right marker, so only dropsFromSelf tells this drop
        // from a move. The order must stay as it was.
        host.tree->dragItem = find(host.tree, nd);
        const auto foreign = mimeOf({}, {}, QStringLiteral("FAV_DRAG"));
        QVERIFY(!dropAt(host.tree, foreign.get(), host.upperHalf(pf)));
        QCOMPARE(childTexts(sub), (QStringList{pf, pa, nd}));
        QVERIFY(prompts.calls().isEmpty());
    }

    // Into another pool the row goes along whole (plan, trades, mark) and
    // survives a restart; a stock the pool holds for the same days stays.
    void moveToAnotherPool()
    {
        // Same code and same days as the 平安银行 leaf in 池, so that the second move below meets a
        // duplicate.
        addRow(2, {QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, {}, 1, {}});
        {
            // The block ends the first host before the store is closed, so what the second host
            // shows can come only from the files.
            ScriptedPrompts prompts;
            ShownHost host;
            QVERIFY(moveAt(host, QStringLiteral("2024-05-06 浦发银行"), host.centre(QStringLiteral("池二"))));
            QVERIFY(!moveAt(host, QStringLiteral("2024-05-06 平安银行"), host.centre(QStringLiteral("池二"))));
            QVERIFY(prompts.calls().isEmpty());
            // 600000 has left 池, while the refused 000001 is still in both tables; a refused move
            // must not delete its source row.
            QCOMPARE(storedCodes(1), (QStringList{QStringLiteral("000001"), QStringLiteral("300750")}));
            QCOMPARE(storedCodes(2), (QStringList{QStringLiteral("000001"), QStringLiteral("600000")}));
        }
        closeFavDatabase();
        FavHost host;
        auto *moved = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        QVERIFY(moved);
        QCOMPARE(moved->parent()->text(0), QStringLiteral("池二"));
        QCOMPARE(moved->markColor, QStringLiteral("red"));
        StockRecord record;
        // The leaf's id has to be that of the row in the new pool's table, since the record is
        // looked up there by it.
        QVERIFY(fetchStockRecord(favDb, poolTableName(2), moved->id, record));
        QCOMPARE(record.plan, QStringLiteral("<p>计划</p>"));
        QCOMPARE(record.trades, QStringLiteral("trades"));
        QCOMPARE(record.markColor, QStringLiteral("red"));
        QCOMPARE(find(host.tree, QStringLiteral("池"))->childCount(), 2);
    }

    // Leaving takes the drop line away.
    void dragLeaveClearsLine()
    {
        ShownHost host;
        const auto mime = mimeOf(kStockMime, favStockPayload("300750", {}, "2024-05-09"));
        // Sent without a drop, so the line is still there to be cleared. The centre of a pool's
        // row gives dropAbove false, which lets the last check see it return to true.
        QDragMoveEvent move(host.centre(QStringLiteral("池二")), Qt::CopyAction, mime.get(), Qt::LeftButton,
                            Qt::NoModifier);
        host.tree->dragMoveEvent(&move);
        QVERIFY(move.isAccepted());
        QCOMPARE(QModelIndex(host.tree->dropIndex), host.tree->indexFromItem(find(host.tree, QStringLiteral("池二"))));
        QVERIFY(!host.tree->dropAbove);
        QDragLeaveEvent leave;
        host.tree->dragLeaveEvent(&leave);
        QVERIFY(!host.tree->dropIndex.isValid());
        QVERIFY(host.tree->dropAbove);
    }
};

KELVANE_TEST(FavoritesDragTest)
#include "tst_favoritesdrag.moc"
