/*
 * Checks what the Favorites tree keeps and shows for its pools: mark colours, icons, ids, order,
 * share marks, names, check boxes and painted lines. A test writes its own tree file, opens the
 * store and adds rows if it needs them, then builds a FavHost and compares the items, the tables,
 * the file or a picture of the viewport. The order matters, because the tree is loaded while the
 * host is being built. init deletes both files and applies skin 1, whose dark colours the expected
 * values assume.
 */
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "testmain.h"
#include "treeicons.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace FavFixture;

namespace {

// Reads by row id, not by place in the tree: entry n is the place of the row added n-th. {3, 1, 2}
// means that the first row added now stands third. A row whose order was never written is NULL in
// the table and comes back as -1.
QVector<int> sortOrders(int poolId)
{
    QVector<int> orders;
    QSqlQuery query(favDb);
    query.exec(QStringLiteral("select sort_order from %1 order by id").arg(poolTableName(poolId)));
    while (query.next())
        orders << (query.value(0).isNull() ? -1 : query.value(0).toInt());
    return orders;
}

} // namespace

class FavoritesTreeTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        // Skin colours are global and one test switches them, so the dark skin is set again ahead
        // of each test.
        applySkinColors(1);
    }
    void cleanup() { closeFavDatabase(); }

    void markNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("colour");
        // The name is trimmed and put in lower case before it is stored, so " RED " is kept as
        // "red".
        QTest::newRow("blanks and capitals") << QStringLiteral(" RED ") << QStringLiteral("red") << QColor("#e04f5f");
        QTest::newRow("default is no mark") << QStringLiteral("default") << QString() << QColor();
        QTest::newRow("empty") << QString() << QString() << QColor();
        QTest::newRow("white") << QStringLiteral("white") << QStringLiteral("white") << QColor("#f3f4f6");
        // An unknown name is still stored on the pool. It has no colour, so the icon stays as if
        // there were no mark.
        QTest::newRow("unknown has no colour") << QStringLiteral("pink") << QStringLiteral("pink") << QColor();
    }
    void markNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QColor, colour);
        // Called with the raw name, so the colour lookup must cope with blanks and capitals itself
        // and not count on setItemMarkColor having tidied it.
        QCOMPARE(markColorFromName(name), colour);
        writeTreeFile(treeXml(FavFixture::pool(0, QStringLiteral("根"))));
        FavHost host;
        auto *pool = find(host.tree, QStringLiteral("根"));
        host.tree->setItemMarkColor(pool, name);
        QCOMPARE(pool->markColor, stored);
        // Without a valid mark colour the pool's icon has the usual blue, #3ea6ff.
        const QColor icon = colour.isValid() ? colour : QColor(0x3e, 0xa6, 0xff);
        QVERIFY(iconIs(pool, QStringLiteral(":/icon/svg/folder-plus.svg"), icon, host.tree->iconSize()));
    }

    // Icons follow kind, expansion, share state and mark; the light skin
    // paints them #404040 and leaves the text colour to the style sheet.
    void iconsAndColours()
    {
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"),
                                   pool(1, QStringLiteral("子")) + pool(2, QStringLiteral("共享"), QByteArray(),
                                                                         {{QStringLiteral("Shared"), 1}}))));
        openStore();
        addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, {}, {}, {}});
        FavHost host;
        Favorites *tree = host.tree;
        const QSize size = tree->iconSize();
        QCOMPARE(size, QSize(14, 14));
        auto *root = find(tree, QStringLiteral("根"));
        auto *sub = find(tree, QStringLiteral("子"));
        auto *shared = find(tree, QStringLiteral("共享"));
        auto *leaf = find(tree, QStringLiteral("2024-05-06 浦发银行"));
        QVERIFY(root && sub && shared && leaf);
        const QColor pool(0x3e, 0xa6, 0xff);
        QVERIFY(iconIs(leaf, QStringLiteral(":/icon/svg/stick.svg"), QColor(0xd0, 0xd4, 0xda), size));
        QCOMPARE(leaf->foreground(0).color(), QColor(0xd0, 0xd4, 0xda));
        QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/folder-plus.svg"), pool, size));
        // Expansion is kept twice: by the view, and in the item's own expanded field, which must
        // follow setExpanded along with the icon.
        root->setExpanded(true);
        QVERIFY(root->expanded);
        QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/folder-open.svg"), pool, size));
        QVERIFY(iconIs(shared, QStringLiteral(":/icon/svg/link.svg"), pool, size));
        shared->setExpanded(true); // a shared pool keeps its icon whatever its expansion
        QVERIFY(iconIs(shared, QStringLiteral(":/icon/svg/link.svg"), pool, size));

        // New skin colours do not concern items already built until refreshItemStyles goes over
        // them.
        applySkinColors(0);
        tree->refreshItemStyles();
        const QColor grey(0x40, 0x40, 0x40);
        QVERIFY(iconIs(leaf, QStringLiteral(":/icon/svg/stick.svg"), grey, size));
        // An invalid role means that the item has no text colour of its own. In the dark skin
        // above the leaf does carry one, equal to its icon's colour.
        QVERIFY(!leaf->data(0, Qt::ForegroundRole).isValid());
        // A mark wins over the skin: the icon turns green although the light skin would paint it
        // grey.
        tree->setItemMarkColor(sub, QStringLiteral("green"));
        QVERIFY(iconIs(sub, QStringLiteral(":/icon/svg/folder-plus.svg"), QColor("#3fb36d"), size));
        applySkinColors(1);
    }

    void nodeIdsAndPaths()
    {
        openStore();
        {
            // The block ends this host before the tree file is written and the store is opened
            // again. With no pools and no tables numbering starts at 0.
            FavHost empty;
            QCOMPARE(empty.tree->nextNodeId(), 0);
        }
        writeTreeFile(treeXml(pool(0, QStringLiteral("根策略池"), pool(1, QStringLiteral("子策略池"))) +
                              pool(3, QStringLiteral("三"))));
        openStore();
        FavHost host;
        // Ids 0, 1 and 3 are taken by pools, so the lowest gap, 2, is next; the highest id plus
        // one would have been 4.
        QCOMPARE(host.tree->nextNodeId(), 2);
        // A table left by a pool that is gone is never handed to a new one.
        QVERIFY(Favorites::ensurePoolTable(favDb, poolTableName(2)));
        // Now 2 is blocked by a table and 3 by a pool, which leaves 4. A new pool on table 2 would
        // have taken over the old pool's rows.
        QCOMPARE(host.tree->nextNodeId(), 4);
        QCOMPARE(Favorites::poolPath(find(host.tree, QStringLiteral("子策略池"))),
                 QStringLiteral("根策略池/子策略池"));
        QCOMPARE(Favorites::poolPath(find(host.tree, QStringLiteral("三"))), QStringLiteral("三"));
    }

    // Moves among siblings: leaves rewrite their pool's sort order, a root
    // pool does not move.
    void moves()
    {
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池")))));
        openStore();
        // The rows have no day, so their leaves read "对标：" plus the name, and the code doubles as
        // the name. They are added without a sort order.
        for (const char *code : {"600000", "000001", "300750"})
            addRow(1, {QLatin1String(code), QLatin1String(code), QString(), QString(), {}, {}, {}, {}});
        ScriptedPrompts prompts;
        FavHost host;
        Favorites *tree = host.tree;
        auto *pool1 = find(tree, QStringLiteral("池"));
        const QString a = QStringLiteral("对标：600000"), b = QStringLiteral("对标：000001"),
                      c = QStringLiteral("对标：300750");
        QCOMPARE(childTexts(pool1), QStringList({a, b, c}));

        tree->setCurrentItem(find(tree, a));
        // The argument picks the distance: true moves by one place, false goes right to the first
        // or last place.
        tree->moveItemUp(true); // first place: nothing
        QCOMPARE(childTexts(pool1), QStringList({a, b, c}));
        QCOMPARE(sortOrders(1), QVector<int>({-1, -1, -1}));
        tree->moveItemUp(false); // already first: stays, but the order is written
        QCOMPARE(sortOrders(1), QVector<int>({1, 2, 3}));
        QCOMPARE(tree->currentItem(), static_cast<QTreeWidgetItem *>(find(tree, a))); // a moved node stays current
        // From a, b, c the first leaf goes to the end, giving b, c, a. By row id, that is a third,
        // b first and c second: {3, 1, 2}.
        tree->moveItemDown(false);
        QCOMPARE(childTexts(pool1), QStringList({b, c, a}));
        QCOMPARE(sortOrders(1), QVector<int>({3, 1, 2}));
        tree->setCurrentItem(find(tree, c));
        tree->moveItemUp(true);
        QCOMPARE(childTexts(pool1), QStringList({c, b, a}));
        tree->setCurrentItem(find(tree, c));
        // One step up and one step down cancel out, so both the tree and the stored order must
        // match the state before the two moves.
        tree->moveItemDown(true);
        QCOMPARE(childTexts(pool1), QStringList({b, c, a}));
        QCOMPARE(sortOrders(1), QVector<int>({3, 1, 2}));

        tree->setCurrentItem(find(tree, QStringLiteral("根")));
        tree->moveItemDown(false);
        // A count of one also proves that the leaf moves above, including those at the first
        // place, brought no message.
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts.calls().last().title, QStringLiteral("失败"));
        QCOMPARE(prompts.calls().last().text, QStringLiteral("无法移动根策略池！"));
    }

    void shareDirtyReachesSharedAncestors()
    {
        const QVariantMap shared = {{QStringLiteral("Shared"), 1}, {QStringLiteral("ShareId"), QStringLiteral("s1")}};
        // Two shared pools with an unshared one, 中, between them: marking has to go on past a
        // parent that is not shared to reach the root.
        writeTreeFile(treeXml(
            pool(0, QStringLiteral("根"),
                 pool(1, QStringLiteral("中"), pool(2, QStringLiteral("下"), QByteArray(), shared)), shared)));
        openStore();
        addRow(2, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QString(), QString(), {}, {}, {}, {}});
        FavHost host;
        auto *root = find(host.tree, QStringLiteral("根"));
        auto *middle = find(host.tree, QStringLiteral("中"));
        auto *low = find(host.tree, QStringLiteral("下"));
        QVERIFY(!root->data(0, ShareDirtyRole).toBool());
        // Starts at a leaf and climbs. 下 and 根 are marked, while 中 is passed over and keeps its
        // plain folder icon.
        host.tree->markShareDirty(find(host.tree, QStringLiteral("对标：浦发银行")));
        QVERIFY(root->data(0, ShareDirtyRole).toBool());
        QVERIFY(low->data(0, ShareDirtyRole).toBool());
        QVERIFY(!middle->data(0, ShareDirtyRole).toBool());
        const QSize size = host.tree->iconSize();
        // The sync icon takes the place of the link icon that a shared pool has while nothing is
        // waiting.
        QVERIFY(iconIs(root, QStringLiteral(":/icon/svg/synchronize.svg"), QColor(0x3e, 0xa6, 0xff), size));
        QVERIFY(iconIs(middle, QStringLiteral(":/icon/svg/folder-plus.svg"), QColor(0x3e, 0xa6, 0xff), size));
    }

    // Renaming in place: an emptied name keeps the old one and writes
    // nothing; a new name is kept and written.
    void renameInPlace()
    {
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"))));
        openStore();
        FavHost host;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        auto *root = find(host.tree, QStringLiteral("根"));
        // editItem makes a line edit inside the viewport, which is how the lambda finds it; Return
        // commits the text as a user would. The window must be visible for this.
        const auto rename = [&](const QString &text) {
            host.tree->editItem(root, 0);
            auto *editor = host.tree->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::qWait(0); // the closed editor goes; the next edit finds its own
        };
        // Deleting the file turns its existence into the test: still missing after the emptied
        // name, there again after the real one.
        QFile::remove(treeFile());
        rename(QString());
        QCOMPARE(root->text(0), QStringLiteral("根"));
        QCOMPARE(root->name, QStringLiteral("根"));
        QVERIFY(!QFile::exists(treeFile()));
        rename(QStringLiteral("短线"));
        QCOMPARE(root->name, QStringLiteral("短线"));
        QVERIFY(readFile(treeFile()).contains("Name=\"短线\""));
    }

    void checkReachesBranch()
    {
        // 丙 starts unchecked under 根 while its siblings have no such setting, so a branch update
        // that runs when it should not would show on it.
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"),
                                   pool(1, QStringLiteral("甲"), pool(2, QStringLiteral("乙"))) +
                                       pool(3, QStringLiteral("丙"), QByteArray(), {{QStringLiteral("Check"), 0}}))));
        openStore();
        FavHost host;
        auto *root = find(host.tree, QStringLiteral("根"));
        QCOMPARE(find(host.tree, QStringLiteral("丙"))->checkState(1), Qt::Unchecked);
        // Expanding changes the icon, not the stored flags below.
        root->setExpanded(true);
        // To a tree widget a new icon is an item change just like a new check state, so expanding
        // must not be taken for a click on the root's box.
        QCOMPARE(find(host.tree, QStringLiteral("丙"))->checkState(1), Qt::Unchecked);
        // The state goes down through the whole branch, 乙 two levels below included.
        root->setCheckState(1, Qt::Unchecked);
        for (const char *name : {"甲", "乙", "丙"})
            QCOMPARE(find(host.tree, QString::fromUtf8(name))->checkState(1), Qt::Unchecked);
        // Checking goes downwards but not sideways: 乙 below 甲 follows, its sibling 丙 stays
        // unchecked.
        find(host.tree, QStringLiteral("甲"))->setCheckState(1, Qt::Checked);
        QCOMPARE(find(host.tree, QStringLiteral("乙"))->checkState(1), Qt::Checked);
        QCOMPARE(find(host.tree, QStringLiteral("丙"))->checkState(1), Qt::Unchecked);
    }

    // Painting: the red dashed drop line and the skin's guide lines.
    void painting()
    {
        // Both parents are stored expanded, since 孙 needs a row on screen for its guide lines to
        // be measured.
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("子"), pool(2, QStringLiteral("孙")),
                                                            {{QStringLiteral("Expand"), 1}}),
                                   {{QStringLiteral("Expand"), 1}})));
        openStore();
        FavHost host;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        auto *grandChild = find(host.tree, QStringLiteral("孙"));
        const QModelIndex index = host.tree->indexFromItem(grandChild);
        const QRect row = host.tree->visualRect(index);
        host.tree->setDropLine(host.tree->indexFromItem(find(host.tree, QStringLiteral("子"))), false);
        const QImage image = host.tree->viewport()->grab().toImage();
        // The drop line under 子 is the top row edge of 孙.
        const QRect subRow = host.tree->visualRect(host.tree->indexFromItem(find(host.tree, QStringLiteral("子"))));
        // Counts red pixels along the last pixel row of 子, where the line is drawn. The line is
        // dashed, so a third of the width is asked for and not the full width.
        int red = 0;
        for (int x = 0; x < image.width(); ++x)
            red += image.pixelColor(x, subRow.bottom()) == QColor(Qt::red);
        QVERIFY2(red > image.width() / 3, qPrintable(QString::number(red)));
        // Two guide lines left of 孙 (depth 2), in the dark skin's colour.
        const int step = host.tree->indentation();
        // A guide line runs down the middle of each indentation step. With a step of 20, for
        // example, the two lines would be at x = 10 and x = 30. Widget coordinates serve as image
        // pixels here, which needs a device pixel ratio of 1.
        for (int level = 0; level < 2; ++level)
            QCOMPARE(image.pixelColor(step / 2 + level * step, row.center().y()), QColor(0x60, 0x00, 0x00));
    }
};

KELVANE_TEST(FavoritesTreeTest)
#include "tst_favoritestree.moc"
