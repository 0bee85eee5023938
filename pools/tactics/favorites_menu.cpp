// The tree's context menu: every command apart from clicks, renaming and
// drag and drop.

#include "favorites.h"

#include "customtreewidgetitem.h"
#include "desktopservices.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "prompts.h"
#include "serverendpoints.h"
#include "tdxblockfile.h"
#include "treeicons.h"
#include "webapistate.h"

#include <QCursor>
#include <QDebug>
#include <QMenu>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

const QString kTip = QStringLiteral("提示");

// The tables of pool and every pool below it.
void collectBranchTables(QTreeWidgetItem *item, QStringList &tables)
{
    auto *node = treeNode(item);
    if (!node || node->isStock)
        return;
    tables << poolTableName(node->id);
    for (int i = 0; i < node->childCount(); ++i)
        collectBranchTables(node->child(i), tables);
}

} // namespace

// What an entry needs of the menu's node: nothing (a new root pool, the help
// page), the node as the current item, or its pool as the current pool.
Favorites::MenuNodeUse Favorites::menuNodeUse(MenuCommand command)
{
    switch (command) {
    case MenuCommand::NewRootPool:
    case MenuCommand::Tutorial:
        return MenuNodeUse::None;
    case MenuCommand::AddStock:
    case MenuCommand::ImportPool:
    case MenuCommand::ImportBlock:
    case MenuCommand::ExportList:
    case MenuCommand::ExportTree:
    case MenuCommand::ImportExcel:
    case MenuCommand::ExportExcel:
        return MenuNodeUse::Pool;
    case MenuCommand::NewSubPool:
    case MenuCommand::UpdateReservePool:
    case MenuCommand::MoveTop:
    case MenuCommand::MoveUp:
    case MenuCommand::MoveDown:
    case MenuCommand::MoveBottom:
    case MenuCommand::DeleteStock:
    case MenuCommand::DeletePool:
    case MenuCommand::ImportThs:
    case MenuCommand::ImportTdx:
    case MenuCommand::ImportCustom:
    case MenuCommand::ExportBlock:
    case MenuCommand::Share:
    case MenuCommand::SyncShare:
    case MenuCommand::Unshare:
        break;
    }
    return MenuNodeUse::Item;
}

void openTutorialPage()
{
    const QString next = QStringLiteral("/post/37");
    const QUrl url(loginToken.isEmpty() ? serverEndpoints.siteBase + next : buildTokenLoginUrl(next));
    DesktopServices::openUrl(url);
}

void Favorites::buildContextMenu()
{
    treeMenu = new QMenu(this);
    const auto add = [this](QMenu *menu, const QString &text, MenuCommand command) {
        QAction *action = menu->addAction(text);
        menuCommands.insert(action, command);
    };
    add(treeMenu, QStringLiteral("新建根策略池"), MenuCommand::NewRootPool);
    add(treeMenu, QStringLiteral("新建子策略池"), MenuCommand::NewSubPool);
    add(treeMenu, QStringLiteral("添加股票"), MenuCommand::AddStock);
    add(treeMenu, QStringLiteral("更新备标池"), MenuCommand::UpdateReservePool);
    markColorMenu = treeMenu->addMenu(QStringLiteral("标注"));
    const QSize swatch(14, 14);
    for (const MarkColorEntry &entry : markColorEntries()) {
        QAction *action = markColorMenu->addAction(markColorSwatchIcon(markColorFromName(entry.name), swatch),
                                                   entry.label);
        action->setCheckable(true);
        markColorActions.insert(action, entry.name);
    }
    treeMenu->addSeparator();
    add(treeMenu, QStringLiteral("移到顶部"), MenuCommand::MoveTop);
    add(treeMenu, QStringLiteral("上 移"), MenuCommand::MoveUp);
    add(treeMenu, QStringLiteral("下 移"), MenuCommand::MoveDown);
    add(treeMenu, QStringLiteral("移到尾部"), MenuCommand::MoveBottom);
    treeMenu->addSeparator();
    add(treeMenu, QStringLiteral("删除股票"), MenuCommand::DeleteStock);
    add(treeMenu, QStringLiteral("删除策略池"), MenuCommand::DeletePool);
    treeMenu->addSeparator();
    add(treeMenu, QStringLiteral("导入策略池"), MenuCommand::ImportPool);
    add(treeMenu, QStringLiteral("导入通达信板块"), MenuCommand::ImportBlock);
    QMenu *trades = treeMenu->addMenu(QStringLiteral("导入交割单"));
    add(trades, QStringLiteral("同花顺交易记录"), MenuCommand::ImportThs);
    add(trades, QStringLiteral("通达信交易记录"), MenuCommand::ImportTdx);
    add(trades, QStringLiteral("自定义交割单"), MenuCommand::ImportCustom);
    add(trades, QStringLiteral("帮助教程"), MenuCommand::Tutorial);
    add(treeMenu, QStringLiteral("导出策略池"), MenuCommand::ExportList);
    add(treeMenu, QStringLiteral("导出通达信板块"), MenuCommand::ExportBlock);
    add(treeMenu, QStringLiteral("导出完整树结构"), MenuCommand::ExportTree);
    treeMenu->addSeparator();
    add(treeMenu, QStringLiteral("导入Excel"), MenuCommand::ImportExcel);
    add(treeMenu, QStringLiteral("生成Excel"), MenuCommand::ExportExcel);
    treeMenu->addSeparator();
    add(treeMenu, QStringLiteral("分享策略池"), MenuCommand::Share);
    add(treeMenu, QStringLiteral("同步分享"), MenuCommand::SyncShare);
    add(treeMenu, QStringLiteral("取消分享"), MenuCommand::Unshare);
    connect(this, &QWidget::customContextMenuRequested, this, &Favorites::popMenu);
}

// Every entry acts on the node the menu opened on, never on one clicked
// earlier: a search may have made another leaf current with the tree's
// signals blocked, and the tree may change while the menu or a question of
// its entry is open. That node is the current one: the right button's press
// has made the node under the mouse current, and from the keyboard the
// current node is the one shown.
void Favorites::popMenu(const QPoint &)
{
    QTreeWidgetItem *target = currentItem();
    menuRunning = true;
    menuOnNode = target != nullptr;
    menuTarget = QPersistentModelIndex(indexFromItem(target, 0));
    auto *node = treeNode(target);
    markColorMenu->menuAction()->setVisible(node != nullptr);
    const QString colour = node && !node->markColor.isEmpty() ? node->markColor : QStringLiteral("default");
    for (auto it = markColorActions.cbegin(); it != markColorActions.cend(); ++it) {
        const bool on = it.value() == colour;
        it.key()->setChecked(on);
        // The skins' menu style draws no check beside an icon: bold shows it.
        QFont font = markColorMenu->font();
        font.setBold(on);
        it.key()->setFont(font);
    }
    if (QAction *chosen = ChartMenus::runMenu(treeMenu, QCursor::pos()))
        onTreeMenuClicked(chosen);
    menuRunning = false;
    menuOnNode = false;
    menuTarget = QPersistentModelIndex();
}

bool Favorites::takeMenuNode(MenuNodeUse use)
{
    if (!menuRunning)
        return true;
    // A persistent index, not the node's address: a node made meanwhile may
    // have the address of one that was deleted.
    const bool gone = menuOnNode && !menuTarget.isValid();
    CustomTreeWidgetItem *node = menuOnNode && !gone ? treeNode(itemFromIndex(menuTarget)) : nullptr;
    if (use == MenuNodeUse::None)
        return true;
    // The menu was about a node that is no longer shown, or about none while
    // one is current now: what it offered is not what is there.
    if (gone || (!menuOnNode && currentItem())) {
        qInfo().noquote() << QStringLiteral("策略池菜单：菜单所指的节点已不在树中，未执行");
        return false;
    }
    if (!node)
        return true;
    // The entries work on the current item or the current pool: the menu's
    // node becomes current again if something else did meanwhile, and its
    // pool the current pool by the click the right button's press brings.
    if (currentItem() != node) {
        const QSignalBlocker quiet(this);
        setCurrentItem(node);
    }
    auto *pool = node->isStock ? treeNode(node->parent()) : node;
    if (use == MenuNodeUse::Pool && pool && tacticPoolItem != pool)
        checkself(node, 0);
    return true;
}

void Favorites::markCurrentItem()
{
    if (QTreeWidgetItem *item = currentItem())
        markShareDirty(item);
}

void Favorites::onTreeMenuClicked(QAction *action)
{
    Prompts &prompts = Prompts::instance();
    if (markColorActions.contains(action)) {
        if (!takeMenuNode(MenuNodeUse::Item))
            return;
        auto *node = treeNode(currentItem());
        if (!node)
            return;
        if (node->isStock) {
            updateStockMarkColor(node, markColorActions.value(action));
            return;
        }
        setItemMarkColor(node, markColorActions.value(action));
        saveTree();
        markShareDirty(node);
        return;
    }
    if (!menuCommands.contains(action))
        return;
    const MenuCommand command = menuCommands.value(action);
    if (!takeMenuNode(menuNodeUse(command)))
        return;
    auto *current = treeNode(currentItem());
    auto *pool = containsNode(tacticPoolItem) ? tacticPoolItem : nullptr;
    switch (command) {
    case MenuCommand::NewRootPool:
        // Refused while the store cannot say which ids its tables hold.
        if (addRootPoolItem()) {
            saveTree();
            markCurrentItem();
        }
        break;
    case MenuCommand::NewSubPool:
        // Refused at the depth limit: then nothing changed to save or share.
        if (current && !current->isStock && addSubPoolItem(current)) {
            saveTree();
            markShareDirty(current);
        }
        break;
    case MenuCommand::AddStock:
        if (!pool || pool->isStock) {
            prompts.warning(this, kTip, QStringLiteral("请选择策略池节点再操作！"));
        } else if (!pool->parent()) {
            prompts.warning(this, kTip, QStringLiteral("根节点不能创建战法！"));
        } else {
            // A stock added marks its pool; a dialog closed without one
            // changed nothing.
            showAddStockDialog();
        }
        break;
    case MenuCommand::UpdateReservePool:
        updateReservePool();
        break;
    case MenuCommand::MoveTop:
        moveItemUp(false);
        break;
    case MenuCommand::MoveUp:
        moveItemUp(true);
        break;
    case MenuCommand::MoveDown:
        moveItemDown(true);
        break;
    case MenuCommand::MoveBottom:
        moveItemDown(false);
        break;
    case MenuCommand::DeleteStock:
        deleteClickedStock();
        break;
    case MenuCommand::DeletePool:
        deleteCurrentPool();
        break;
    // Each import marks the pool it added to; one that added nothing
    // changed nothing.
    case MenuCommand::ImportPool:
        importStrategyFile();
        break;
    case MenuCommand::ImportBlock:
        importTdxBlock();
        break;
    case MenuCommand::ImportThs:
        importTradeRecords(TradeImportSource::Ths);
        break;
    case MenuCommand::ImportTdx:
        importTradeRecords(TradeImportSource::Tdx);
        break;
    case MenuCommand::ImportCustom:
        importTradeRecords(TradeImportSource::Custom);
        break;
    case MenuCommand::Tutorial:
        openTutorialPage();
        break;
    case MenuCommand::ExportList:
        exportPoolList(pool);
        break;
    case MenuCommand::ExportBlock:
        exportTdxBlock();
        break;
    case MenuCommand::ExportTree:
        exportPoolTree(pool);
        break;
    case MenuCommand::ImportExcel:
        importExcelPaste();
        break;
    case MenuCommand::ExportExcel:
        exportCsv(pool);
        break;
    case MenuCommand::Share:
        sharePool();
        break;
    case MenuCommand::SyncShare:
        syncSharedPool();
        break;
    case MenuCommand::Unshare:
        unsharePool();
        break;
    }
}

void Favorites::updateReservePool()
{
    Prompts &prompts = Prompts::instance();
    auto *pool = treeNode(currentItem());
    if (!pool || pool->isStock) {
        prompts.warning(this, kTip, QStringLiteral("请选择策略池节点再操作！"));
        return;
    }
    // A root pool's rows are never read back.
    if (!pool->parent()) {
        prompts.warning(this, kTip, QStringLiteral("根节点不能创建战法！"));
        return;
    }
    const QPersistentModelIndex asked(indexFromItem(pool, 0));
    if (!prompts.confirm(this, QStringLiteral("更新备标池"),
                         QStringLiteral("当前策略池将被替换成最新备标池股票，原有收藏会被删除")))
        return;
    // The question ran an event loop: the pool may have left the tree, and
    // a new node may have its address.
    if (!asked.isValid()) {
        qInfo().noquote() << QStringLiteral("更新备标池：询问期间策略池已不在树中，未更新");
        return;
    }
    QStringList codes;
    for (const QString &raw : readTdxBlockFile(QStringLiteral("bbc"))) {
        const QString code = raw.trimmed();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    if (codes.isEmpty()) {
        prompts.warning(this, kTip, QStringLiteral("bbc.blk 未读取到股票"));
        return;
    }

    // Drop, create and fill in one transaction: a failure keeps the old
    // pool, its sub-pools and their rows.
    const QString table = poolTableName(pool->id);
    const QString path = poolPath(pool);
    QStringList tables;
    collectBranchTables(pool, tables);
    struct NewRow
    {
        int id;
        QString code;
        QString name;
    };
    QList<NewRow> added;
    QString unread;
    bool ok = favDb.transaction();
    for (const QString &t : qAsConst(tables)) {
        if (!ok)
            break;
        QSqlQuery drop(favDb);
        ok = isPoolTableName(t) && drop.exec(QStringLiteral("drop table if exists ") + t);
    }
    ok = ok && ensurePoolTable(favDb, table);
    for (const QString &code : qAsConst(codes)) {
        if (!ok)
            break;
        if (code.size() != 6)
            continue;
        StockRecord record;
        record.code = code;
        // A database that cannot answer names no stock after its code: the
        // whole refill is given up and the old pool kept.
        if (!(ok = readStockName(code, record.name, &unread)))
            break;
        if (record.name.isEmpty())
            record.name = code;
        record.startDay = currentDataDate.value();
        record.endDay = currentDataDate.value();
        int rowId = 0;
        ok = insertStockRow(favDb, table, record, path, rowId);
        added.append({rowId, code, record.name});
    }
    if (!ok || !favDb.commit()) {
        qDebug() << "更新备标池失败：" << favDb.lastError().text();
        favDb.rollback();
        prompts.warning(this, kTip,
                        unread.isEmpty() ? QStringLiteral("更新失败：无法写入策略池数据库，原有股票保留")
                                         : QStringLiteral("更新失败：") + stockNamesUnreadText(unread)
                                               + QStringLiteral("\n原有股票保留"));
        return;
    }

    // Children go with their subtrees; their destructors forget them.
    qDeleteAll(pool->takeChildren());
    // Its table now holds these rows alone, read or not before.
    pool->stocksUnread = false;
    for (const NewRow &row : qAsConst(added))
        pool->addChild(newStockLeaf(row.id, row.code, currentDataDate.value(), row.name));
    pool->setExpanded(true);
    setPoolExpanded(pool, true);
    saveTree();
    markShareDirty(pool);
    prompts.information(this, kTip, QStringLiteral("更新完成"));
}

void Favorites::deleteClickedStock()
{
    CustomTreeWidgetItem *leaf = treeNode(currentItem());
    if (!leaf || !leaf->isStock) {
        Prompts::instance().warning(this, QStringLiteral("失败"), QStringLiteral("当前节点不是战法票！"));
        markCurrentItem();
        return;
    }
    // A row the store keeps would come back at the next start: the leaf
    // stays, and the user is told.
    QString error;
    if (!deleteStockRow(leaf, &error)) {
        qDebug() << "删除股票记录失败, code=" << leaf->code;
        Prompts::instance().warning(this, QStringLiteral("删除失败"),
                                    QStringLiteral("策略池数据库无法写入，股票未删除：\n%1").arg(error));
        return;
    }
    QTreeWidgetItem *pool = leaf->parent();
    removeCurrentNodeQuietly(leaf);
    if (pool)
        markShareDirty(pool);
}

void Favorites::deleteCurrentPool()
{
    auto *node = treeNode(currentItem());
    // Removing a leaf here would keep its row, and the stock would come back.
    if (node && node->isStock) {
        Prompts::instance().warning(this, kTip, QStringLiteral("当前节点是股票，请用“删除股票”删除。"));
        return;
    }
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    if (node && !unreadBranchSeenBeforeDelete(node))
        return;
    if (node) {
        // A table the store keeps would show its stocks in the next pool
        // given this id: the pool stays, and the user is told.
        QString error;
        if (!dropBranchTables(node, &error)) {
            Prompts::instance().warning(this, QStringLiteral("删除失败"),
                                        QStringLiteral("策略池数据库无法写入，策略池未删除：\n%1").arg(error));
            return;
        }
        removeCurrentNodeQuietly(node);
    }
    saveTree();
    if (parent)
        markShareDirty(parent);
}

bool Favorites::unreadBranchSeenBeforeDelete(CustomTreeWidgetItem *node)
{
    // Deleted without a question, a pool goes as it is shown: one shown
    // without the stocks the store could not give goes with them unseen.
    if (unreadPoolsIn(node) == 0)
        return true;
    const int shownBefore = stockLeavesIn(node);
    readUnreadPools();
    if (unreadPoolsIn(node) > 0) {
        Prompts::instance().warning(
            this, QStringLiteral("删除失败"),
            QStringLiteral("策略池数据库无法读取，策略池<<%1>>的股票未能读出，未删除。\n请稍后重试。").arg(node->name));
        return false;
    }
    if (stockLeavesIn(node) == shownBefore)
        return true;
    node->setExpanded(true);
    Prompts::instance().warning(this, kTip,
                                QStringLiteral("策略池<<%1>>中的股票刚刚读出，未删除，请查看后再删除。").arg(node->name));
    return false;
}

int Favorites::stockLeavesIn(QTreeWidgetItem *item)
{
    int leaves = 0;
    for (int i = 0; item && i < item->childCount(); ++i) {
        auto *child = treeNode(item->child(i));
        leaves += child && child->isStock ? 1 : stockLeavesIn(child);
    }
    return leaves;
}

void Favorites::removeCurrentNodeQuietly(QTreeWidgetItem *node)
{
    // Qt would make a neighbour current, and a stock that becomes current
    // is shown and sent to 通达信 and the order box as if clicked: the user
    // picked none of them. No node stays current.
    const QSignalBlocker quiet(this);
    delete node;
    setCurrentItem(nullptr);
    viewport()->update();
}
