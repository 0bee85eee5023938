// Clicks on the tree and the stock waiting to be added.

#include "favorites.h"

#include "clock.h"
#include "customtreewidgetitem.h"
#include "globals.h"
#include "prompts.h"
#include "stocksqlmng.h"

#include <QDate>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {

// How long the click that made a node current stays answered.
constexpr qint64 kClickSuppressMs = 300;

// Monotonic: a wall clock set back must not swallow clicks until it catches up.
qint64 nowMs()
{
    return Clock::monotonicMs();
}

} // namespace

void Favorites::onCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    Q_UNUSED(previous)
    if (!treeNode(current))
        return;
    lastCurrentIndex = indexFromItem(current, 0);
    suppressClickUntil = nowMs() + kClickSuppressMs;
    pendingClickIndex = lastCurrentIndex;
    pendingClickColumn = 0;
    clickDelayTimer->start(0);
}

void Favorites::onItemClicked(QTreeWidgetItem *item, int column)
{
    // The click that made the node current, and any further click on it
    // within the window (a double click), was scheduled already.
    if (suppressClickUntil >= 0 && nowMs() < suppressClickUntil && indexFromItem(item, 0) == lastCurrentIndex)
        return;
    suppressClickUntil = -1;
    if (!treeNode(item))
        return;
    pendingClickIndex = indexFromItem(item, 0);
    pendingClickColumn = column;
    clickDelayTimer->start(0);
}

void Favorites::onPendingClick()
{
    if (!pendingClickIndex.isValid())
        return;
    if (QTreeWidgetItem *item = itemFromIndex(pendingClickIndex))
        checkself(item, pendingClickColumn);
}

void Favorites::checkself(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    auto *node = treeNode(item);
    if (!node || !containsNode(node))
        return;
    poolPickedInTree = true;
    lastClickedItem = node;
    const quint64 click = ++clickCount;

    if (!node->isStock) {
        tacticPoolTable = poolTableName(node->id);
        tacticPoolItem = node;
        tacticIsStock = false;
        emit showcontent(node->desc);
        return;
    }

    if (auto *pool = treeNode(node->parent()); pool && !pool->isStock) {
        tacticPoolTable = poolTableName(pool->id);
        tacticPoolItem = pool;
        tacticIsStock = true;
    }
    // Copies: the handlers below may run an event loop (a box about the
    // previous note's save) in which the tree is rebuilt or another node
    // is clicked.
    const QString code = node->code;
    const QString text = node->name;
    const QString date = node->date;
    // The clicked stock is the pending one, code and name together: an add
    // with no code typed must not pair it with the last add's name.
    tacticCode = code;
    tacticName = stockLeafName(node);
    tacticItemText = text;
    tacticStartDay = date;
    tacticEndDay = date;
    tacticRowId = node->id;
    // Still this click's node: no other click ran and the node was not
    // deleted (which forgets it as the clicked one).
    const auto stillPicked = [this, click] { return clickCount == click && lastClickedItem; };

    // Outside programs read the day from the date file; only a real day
    // goes there.
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        dataFile.writeTellInfo(day.toString(QStringLiteral("yyyyMMdd")));

    emit showcontent(fetchStockPlan().text);
    if (!stillPicked())
        return;
    emit showenergy(date);
    if (!stillPicked())
        return;

    ChartCmd cmd;
    cmd.command = QStringLiteral("SHOW_HISTORY");
    cmd.code = code;
    // The bare name: the text after the last blank (empty parts kept).
    cmd.name = text.split(QLatin1Char(' ')).constLast();
    cmd.date = date;
    pendingChartCmd = cmd;
    chartCmdFromPool = 1;
    emit tellChart(chartCmdWindowId, pendingChartCmd);
    if (!stillPicked())
        return;
    emit linknet(code, 0);
}

bool Favorites::addPendingStock()
{
    addStoreError.clear();
    auto *pool = containsNode(tacticPoolItem) ? tacticPoolItem : nullptr;
    if (!pool || pool->isStock) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("请选择策略池节点再操作！"));
        return false;
    }
    // A root pool's rows are never read back: they would vanish at the next
    // start.
    if (!pool->parent()) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("根节点不能创建战法！"));
        return false;
    }
    tacticPoolTable = poolTableName(pool->id);
    tacticPoolName = poolPath(pool);
    if (!poolPickedInTree
        && !Prompts::instance().confirmOkCancel(nullptr, QStringLiteral("添加到训练池"),
                                                QStringLiteral("确认添加到") + tacticPoolName + QStringLiteral("吗？")))
        return false;
    // The answer may have taken the pool away.
    if (tacticPoolItem != pool)
        return false;
    tacticStartDay = tacticDate;
    tacticEndDay = tacticDate;
    if (updateKeysOrIsExit())
        return false;
    // A refusal the user is not told of loses the stock and its typed note
    // without a word.
    const auto refused = [this](const QString &why) {
        addStoreError = why.isEmpty() ? QStringLiteral("数据库写入失败") : why;
        Prompts::instance().warning(
            this, QStringLiteral("添加失败"),
            QStringLiteral("策略池数据库无法写入，股票未添加：%1 %2\n%3").arg(tacticCode, tacticName, addStoreError));
        return false;
    };
    if (!ensurePoolTable(favDb, tacticPoolTable)) {
        qDebug() << "Error: Fail to create table." << favDb.lastError().text();
        return refused(favDb.lastError().text());
    }
    StockRecord record;
    record.code = tacticCode;
    record.name = tacticName;
    record.startDay = tacticDate;
    record.endDay = tacticDate;
    record.plan = tacticNote;
    int rowId = 0;
    if (!insertStockRow(favDb, tacticPoolTable, record, tacticPoolName, rowId))
        return refused(favDb.lastError().text());
    addPendingLeaf(QString::number(rowId));
    // The new leaf stands last, and stays there after a restart: a row
    // without a sort order would be read back first.
    QSqlQuery order(favDb);
    order.prepare(QStringLiteral("UPDATE ") + tacticPoolTable + QStringLiteral(" SET sort_order = ? WHERE id = ?"));
    order.addBindValue(pool->childCount());
    order.addBindValue(rowId);
    if (!order.exec())
        qDebug() << "更新排序顺序失败：" << order.lastError().text();
    // Every road that adds through here changes the shared pool's document.
    markShareDirty(pool);
    return true;
}

void Favorites::addPendingLeaf(const QString &rowId)
{
    auto *pool = containsNode(tacticPoolItem) ? tacticPoolItem : nullptr;
    if (!pool)
        return;
    pool->addChild(newStockLeaf(rowId.toInt(), tacticCode, tacticDate, tacticName));
}

CustomTreeWidgetItem *Favorites::newStockLeaf(int rowId, const QString &code, const QString &day, const QString &name)
{
    auto *leaf = new CustomTreeWidgetItem;
    leaf->kind = QStringLiteral("stock");
    leaf->id = rowId;
    leaf->isStock = true;
    leaf->code = code;
    leaf->date = day;
    leaf->name = stockLeafText(day, name);
    leaf->setText(0, leaf->name);
    leaf->setToolTip(0, singleDayToolTip());
    setItemForeground(leaf);
    updateItemIcon(leaf, iconSize());
    return leaf;
}
