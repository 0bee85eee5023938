// Pools as files: the program's list and tree files, the older headerless
// list, 通达信 block files, CSV and rows pasted from a spreadsheet.

#include "favorites.h"

#include "customtreewidgetitem.h"
#include "globals.h"
#include "inerttextdocument.h"
#include "outsidehtml.h"
#include "lightfiledialog.h"
#include "lightsavedialog.h"
#include "markettime.h"
#include "prompts.h"
#include "savefile.h"
#include "stocktable.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QSqlError>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kTip = QStringLiteral("提示");
const QString kError = QStringLiteral("错误");
const QString kDone = QStringLiteral("完成");
const QString kFormatError = QStringLiteral("文件格式错误");

// Null for a code that stockMap does not hold, which the imports here treat as a stock to pass
// over, not as an error. The pointer leads into the map itself, so it is good only while that
// entry stays there.
const Stock *knownStock(const QString &code)
{
    const auto it = stockMap.find(code);
    return it == stockMap.end() ? nullptr : &it->second;
}

// name with each of chars replaced by "_".
QString fileNameOf(QString name, const QString &chars)
{
    for (const QChar c : chars)
        name.replace(c, QLatin1Char('_'));
    return name;
}

// The nine characters Windows does not allow in a file name. With them fileNameOf turns a pool
// named "a/b:c" into "a_b_c", so the name cannot change the folder either.
const QString kNameChars = QStringLiteral("\\/:*?\"<>|");

QString inHome(const QString &fileName)
{
    return QDir::homePath() + QLatin1Char('/') + fileName;
}

// An ending in kept is accepted in either case, anything else gets suffix added behind it. With
// kept ".st" and ".dat" and suffix ".st", "a.DAT" stays as it is, while "a" becomes "a.st" and
// "a.txt" becomes "a.txt.st".
QString withSuffix(const QString &path, const QStringList &kept, const QString &suffix)
{
    for (const QString &s : kept)
        if (path.endsWith(s, Qt::CaseInsensitive))
            return path;
    return path + suffix;
}

// The plan and trades of a leaf's row; Missing when it has no pool or row.
StockRowRead leafRow(CustomTreeWidgetItem *leaf, StockRecord &record)
{
    // A row is found by two ids: the parent's picks the table, the leaf's picks the row, so leaf
    // 12 below pool 7 is row 12 of "Folder7". Callers must keep Missing (there is no row) apart
    // from Failed (the row could not be read), as only Failed stops an export.
    auto *pool = treeNode(leaf->parent());
    if (!pool || pool->isStock)
        return StockRowRead::Missing;
    return readStockRecord(favDb, poolTableName(pool->id), leaf->id, record);
}

// An export that could not read every stock's note and trades writes
// nothing: a file without them would pass for the user's copy of the pool.
void warnUnreadExport(QWidget *parent, int unread)
{
    Prompts::instance().warning(
        parent, kError,
        QStringLiteral("导出失败：有%1只股票的记录（战法说明、交易记录）无法读取，未写入文件。\n请稍后重试。").arg(unread));
}

// Whether the pool (with branch, every pool below it too) shows the stocks
// the store holds, read again now where the store could not give them
// before; a warning when not: the file would pass for the pool without them.
bool stocksReadForExport(Favorites *tree, CustomTreeWidgetItem *pool, bool branch)
{
    // The retry has to come before the test, or an export would be refused for a lock that is gone
    // by now.
    tree->readUnreadPools();
    // Without branch, an unread sub-pool does not matter: the block and CSV exports write only the
    // pool's direct leaves.
    if (branch ? Favorites::unreadPoolsIn(pool) == 0 : !pool->stocksUnread)
        return true;
    Prompts::instance().warning(
        tree, kError, QStringLiteral("导出失败：策略池数据库无法读取，策略池<<%1>>的股票未能读出，未写入文件。\n请稍后重试。")
                          .arg(pool->name));
    return false;
}

// The pool's own stock leaves, in order.
QList<CustomTreeWidgetItem *> directLeaves(QTreeWidgetItem *pool)
{
    QList<CustomTreeWidgetItem *> leaves;
    for (int i = 0; i < pool->childCount(); ++i) {
        auto *leaf = treeNode(pool->child(i));
        if (leaf && leaf->isStock)
            leaves << leaf;
    }
    return leaves;
}

// A plan without "<" holds no tags and is returned untouched; sent through setHtml it would lose
// its line breaks, which HTML treats as spaces.
QString plainPlan(const QString &plan)
{
    if (!plan.contains(QLatin1Char('<')))
        return plan;
    InertTextDocument doc; // an imported note's style sheet or image is not read
    doc.setHtml(boundedOutsideHtml(plan));
    return doc.toPlainText();
}

enum class ExportWrite { Done, CannotOpen, Failed };

// Replaces path with bytes whole, or leaves the file the user picked as it
// was (a full disk must not empty it); reason says why it failed.
ExportWrite writeExportFile(const QString &path, const QByteArray &bytes, QString &reason)
{
    // The two failures are kept apart because callers word them differently: CannotOpen means that
    // nothing was begun, Failed that the write or the final commit went wrong. reason is set only
    // for these two.
    WholeFileWriter writer(path);
    if (!writer.open()) {
        reason = writer.errorString();
        return ExportWrite::CannotOpen;
    }
    // commit runs only after a full write, so bytes that were cut short never take the place of
    // the old file.
    if (!writer.write(bytes) || !writer.commit()) {
        reason = writer.errorString();
        return ExportWrite::Failed;
    }
    return ExportWrite::Done;
}

QString withReason(const QString &message, const QString &reason)
{
    // Both places are filled by one arg call. With two calls in a row, a "%2" inside message,
    // which may carry a path, would be taken for the place of the reason.
    return QStringLiteral("%1\n错误信息：%2").arg(message, reason);
}

// The list and CSV exports' last step: ask where (the pool's name with
// suffix in the home folder), write the bytes whole, say how it went. The
// two say an incomplete write in words of their own.
void saveStockExport(QWidget *parent, const QString &poolName, const QString &suffix, const QString &filter,
                     const QByteArray &bytes, int count, const std::function<QString(const QString &, qint64)> &incomplete)
{
    // Takes the pool's name and the finished bytes rather than the node: the file box runs an
    // event loop, in which the pool could be deleted. count comes from the caller and is only
    // shown.
    Prompts &prompts = Prompts::instance();
    QString path = getSaveFileNameLight(parent, QStringLiteral("选择保存位置"),
                                        inHome(fileNameOf(poolName, kNameChars) + suffix), filter);
    // An empty path means the user cancelled, which ends the export without a message.
    if (path.isEmpty())
        return;
    path = withSuffix(path, {suffix}, suffix);
    QString reason;
    const ExportWrite result = writeExportFile(path, bytes, reason);
    if (result == ExportWrite::CannotOpen) {
        prompts.warning(parent, kError, QStringLiteral("无法创建文件：\n%1\n错误信息：%2").arg(path, reason));
        return;
    }
    if (result == ExportWrite::Done)
        prompts.information(
            parent, kTip, QStringLiteral("策略池<<%1>>共导出%2只股票到文件：\n%3").arg(poolName).arg(count).arg(path));
    else // nothing reached the file
        prompts.warning(parent, kError, withReason(incomplete(path, 0), reason));
}

} // namespace

// ---- shared steps ----

bool Favorites::readImportFile(CustomTreeWidgetItem *pool, const QString &caption, const QString &dir,
                               const QString &filter, QByteArray &bytes)
{
    Prompts &prompts = Prompts::instance();
    // The id is copied before the file box opens. Afterwards pool may be a dead pointer, so it is
    // only compared, never followed, until poolById has shown that the same node still stands
    // under that id.
    const int poolId = pool->id;
    const QString path = getOpenFileNameLight(this, caption, dir, filter);
    // The file box ran an event loop: the pool must still be the current one.
    if (path.isEmpty() || poolById(poolId) != pool || tacticPoolItem != pool)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts.warning(this, kError, QStringLiteral("无法打开文件:\n%1").arg(file.errorString()));
        return false;
    }
    // A wrong pick (a huge file, a device that never ends) is not read whole.
    if (file.size() <= kMaxPoolFileBytes)
        bytes = file.read(kMaxPoolFileBytes + 1);
    // Both sizes are tested because a device may report size 0 and still deliver data without end.
    // The read above asks for one byte more than the limit, so a file of exactly the limit passes
    // and a longer stream shows itself by that extra byte.
    if (file.size() > kMaxPoolFileBytes || bytes.size() > kMaxPoolFileBytes) {
        prompts.warning(this, kError, kFormatError);
        return false;
    }
    return true;
}

// Gives the current pool, or null after the user has been told why, so callers return without a
// message of their own. Exports may start at a root pool, imports may not. tacticPoolItem is
// looked up in the tree before it is followed.
CustomTreeWidgetItem *Favorites::exchangePool(bool forImport)
{
    auto *pool = containsNode(tacticPoolItem) ? tacticPoolItem : nullptr;
    if (!pool || pool->isStock) {
        Prompts::instance().warning(this, kTip,
                                    forImport ? QStringLiteral("请选择策略池节点后再导入")
                                              : QStringLiteral("请选择策略池节点后再导出"));
        return nullptr;
    }
    // A root pool's rows are never read back.
    if (forImport && !pool->parent()) {
        Prompts::instance().warning(this, kTip, QStringLiteral("根节点不能创建战法！"));
        return nullptr;
    }
    return pool;
}

Favorites::ImportedStock Favorites::importStock(CustomTreeWidgetItem *pool, const QString &code, const QString &day,
                                                const QString &plan, const QString &trades,
                                                QList<QTreeWidgetItem *> &created)
{
    // The tests that need no store come first, so an unknown code or a bad day never creates a
    // table. Skipped lets the caller go on with the next record; Failed must make it stop and roll
    // back. The caller has to have a transaction open, as finishImport later commits or undoes the
    // rows written here.
    const Stock *stock = knownStock(code);
    if (!stock)
        return ImportedStock::Skipped;
    // Another user's file: its day goes into the tables, the date file and
    // the CSV export, so it is a day or nothing (a stock without a day).
    if (!day.isEmpty() && !MarketTime::isDayText(day))
        return ImportedStock::Skipped;
    const QString table = poolTableName(pool->id);
    if (!ensurePoolTable(favDb, table))
        return ImportedStock::Failed;
    // The day is passed as both start and end, as imported stocks are one-day rows. Rows inserted
    // earlier in the same transaction are seen too, so a file that lists a code twice for
    // "2024-01-05" adds it once.
    if (stockRowExists(favDb, table, code, day, day))
        return ImportedStock::Skipped;
    StockRecord record;
    record.code = code;
    // The name comes from stockMap and not from the file, so an imported stock reads like one
    // added by hand.
    record.name = stock->name;
    record.startDay = day;
    record.endDay = day;
    record.plan = plan;
    record.trades = trades;
    int rowId = 0;
    if (!insertStockRow(favDb, table, record, poolPath(pool), rowId))
        return ImportedStock::Failed;
    // The leaf is made only after the insert has given its row id, by which leafRow finds the row
    // again. Adding it to created lets finishImport take it out of the tree if a later record
    // fails.
    auto *leaf = newStockLeaf(rowId, code, day, stock->name);
    pool->addChild(leaf);
    created << leaf;
    return ImportedStock::Added;
}

// Ends the transaction that the caller began, and keeps tree and store in step: either the rows
// are committed and the nodes stay, or both go. A commit that fails is handled like a failed
// record. After false, the nodes in created are deleted, and the caller must not touch pointers to
// them.
bool Favorites::finishImport(bool failed, QList<QTreeWidgetItem *> &created)
{
    if (!failed && favDb.commit())
        return true;
    qDebug() << "pool import rolled back:" << favDb.lastError().text();
    // The nodes go last to first. Deleting a parent also deletes its children, so in the other
    // order the later entries of created would be deleted twice.
    favDb.rollback();
    // Children were made after their parents.
    for (int i = created.size() - 1; i >= 0; --i)
        delete created.at(i);
    created.clear();
    Prompts::instance().warning(this, kError, QStringLiteral("导入失败：写入策略池数据库失败，未导入任何记录"));
    return false;
}

// ---- list and tree files ----

void Favorites::gatherTreeRecords(QTreeWidgetItem *item, int level, QVector<PoolTreeRecord> &out, int *unread)
{
    // Writes a node before its children, with levels counted from the exported pool. A pool P with
    // stock a and sub-pool S, which holds stock b, gives P 0, a 1, S 1, b 2. importPoolTree
    // rebuilds the tree from this order and these levels alone, so neither may change.
    auto *node = treeNode(item);
    if (!node)
        return;
    PoolTreeRecord record;
    record.level = level;
    record.isStock = node->isStock;
    record.name = node->name;
    record.desc = node->desc;
    // Stocks the store could not give are missing below the pool.
    if (!node->isStock && node->stocksUnread && unread)
        ++*unread;
    if (node->isStock) {
        record.code = node->code;
        record.date = node->date;
        auto *pool = treeNode(node->parent());
        StockRecord row;
        // The parent is tested before its id is used. A leaf without a usable parent counts as
        // Missing and is still written, with an empty plan and no trades; only Failed adds to
        // unread, and that makes exportPoolTree stop.
        const StockRowRead read = pool && !pool->isStock
                                      ? readStockRecord(favDb, poolTableName(pool->id), node->id, row)
                                      : StockRowRead::Missing;
        if (!pool || pool->isStock) {
            qDebug() << "导出股票plan/trades失败: parent为null, code=" << node->code;
        } else if (read != StockRowRead::Found) {
            qDebug() << "导出股票plan/trades失败: fetchStockRecord失败, table=" << poolTableName(pool->id)
                     << " id=" << node->id;
            if (read == StockRowRead::Failed && unread)
                ++*unread;
        } else {
            record.plan = row.plan;
            record.trades = row.trades;
        }
    }
    out.append(record);
    for (int i = 0; i < node->childCount(); ++i)
        gatherTreeRecords(node->child(i), level + 1, out, unread);
}

void Favorites::exportPoolList(CustomTreeWidgetItem *pool)
{
    if (!containsNode(pool) || pool->isStock) {
        Prompts::instance().warning(this, kTip, QStringLiteral("请选择策略池节点后再导出"));
        return;
    }
    // Asked for the whole branch, as stocks of sub-pools belong in the list as well.
    if (!stocksReadForExport(this, pool, true))
        return;
    QList<CustomTreeWidgetItem *> leaves;
    collectStockLeaves(pool, leaves);
    QVector<PoolListRecord> records;
    int unread = 0;
    for (CustomTreeWidgetItem *leaf : qAsConst(leaves)) {
        StockRecord row;
        const StockRowRead read = leafRow(leaf, row);
        // A leaf without a row is left out of the list, while the tree and CSV exports write it
        // without a plan. A record has no field for its pool, so importPoolList puts the stocks
        // straight into the current pool.
        if (read == StockRowRead::Found)
            records.append({leaf->date, leaf->code, row.plan, row.trades});
        unread += read == StockRowRead::Failed ? 1 : 0;
    }
    if (unread > 0) {
        warnUnreadExport(this, unread);
        return;
    }
    const QByteArray bytes = poolListFileBytes(records);
    // Name and bytes are copied out of the pool before the first box opens, since the node may be
    // gone when a box returns. An empty pool is no error here: the user is told, and a file
    // without records can still be saved.
    const QString poolName = pool->name;
    Prompts &prompts = Prompts::instance();
    if (records.isEmpty())
        prompts.information(this, kTip, QStringLiteral("策略池<<%1>>中没有股票，将导出空文件").arg(poolName));

    saveStockExport(this, poolName, QStringLiteral(".dat"), QStringLiteral("数据文件 (*.dat);;所有文件 (*)"), bytes,
                    records.size(), [&bytes](const QString &, qint64 written) {
                        return QStringLiteral("文件写入不完全，预期写入%1字节，实际写入%2字节").arg(bytes.size()).arg(written);
                    });
}

void Favorites::exportPoolTree(CustomTreeWidgetItem *pool)
{
    if (!containsNode(pool) || pool->isStock) {
        Prompts::instance().warning(this, kTip, QStringLiteral("请选择策略池节点后再导出"));
        return;
    }
    if (!stocksReadForExport(this, pool, true))
        return;
    QVector<PoolTreeRecord> records;
    int unread = 0;
    gatherTreeRecords(pool, 0, records, &unread);
    if (unread > 0) {
        warnUnreadExport(this, unread);
        return;
    }
    // From here on only copies are used: shown and records stay valid even if the pool is deleted
    // while the file box is open.
    const QString shown = pool->text(0);
    Prompts &prompts = Prompts::instance();
    if (records.isEmpty())
        prompts.information(this, kTip, QStringLiteral("策略池<<%1>>中没有节点，将导出空树结构").arg(shown));

    QString path = getSaveFileNameLight(this, QStringLiteral("选择保存位置"),
                                        inHome(fileNameOf(shown, kNameChars) + QStringLiteral("_树结构.st")),
                                        QStringLiteral("战法树文件 (*.st);;数据文件 (*.dat);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    path = withSuffix(path, {QStringLiteral(".st"), QStringLiteral(".dat")}, QStringLiteral(".st"));
    const QByteArray bytes = poolTreeFileBytes(records);
    QString reason;
    const ExportWrite result = writeExportFile(path, bytes, reason);
    if (result == ExportWrite::CannotOpen) {
        prompts.warning(this, kError, QStringLiteral("无法创建文件：\n%1").arg(reason));
        return;
    }
    if (result == ExportWrite::Failed) {
        prompts.warning(this, kError, withReason(QStringLiteral("文件写入不完整：\n%1").arg(path), reason));
        return;
    }
    // The exported pool counts as well. A pool with one sub-pool and three stocks is reported as 2
    // pools and 3 stocks; importing that file reports 1 pool, because its top pool merges into the
    // current one.
    int pools = 0;
    for (const PoolTreeRecord &r : qAsConst(records))
        pools += r.isStock ? 0 : 1;
    prompts.information(this, kTip,
                        QStringLiteral("策略池<<%1>>导出完成，包含%2个策略池节点和%3只股票，保存到：\n%4")
                            .arg(shown)
                            .arg(pools)
                            .arg(records.size() - pools)
                            .arg(path));
}

// Picks the reader by what poolFileKind finds in the bytes, not by the file's ending, so a ".dat"
// may hold a list, a tree or the older headerless form.
void Favorites::importStrategyFile()
{
    Prompts &prompts = Prompts::instance();
    CustomTreeWidgetItem *pool = exchangePool(true);
    if (!pool)
        return;
    QByteArray bytes;
    if (!readImportFile(pool, QStringLiteral("选择要导入的策略池文件"), QDir::currentPath(),
                        QStringLiteral("战法文件 (*.st *.dat);;所有文件 (*.*)"), bytes))
        return;
    if (bytes.isEmpty()) {
        prompts.warning(this, kError, QStringLiteral("选择的文件为空"));
        return;
    }
    const PoolFileKind kind = poolFileKind(bytes);
    if (kind == PoolFileKind::Legacy) {
        importLegacyList(bytes);
        return;
    }
    QDataStream in(bytes);
    // QDataStream reads big-endian unless told otherwise, so the order must be set before a reader
    // takes its first number. The records start at byte 36, behind the part skipped here.
    in.setByteOrder(QDataStream::LittleEndian);
    in.skipRawData(4 + 32);
    if (kind == PoolFileKind::List)
        importPoolList(in);
    else
        importPoolTree(in, kind == PoolFileKind::TreeV2);
}

// False means only that the bytes could not be read as records. Once they could, the result is
// true, even when nothing was imported; the user has been told of the outcome by then.
bool Favorites::importPoolList(QDataStream &in)
{
    Prompts &prompts = Prompts::instance();
    QVector<PoolListRecord> records;
    if (!readPoolListRecords(in, records)) {
        prompts.warning(this, kError, kFormatError);
        return false;
    }
    if (records.isEmpty()) {
        prompts.information(this, kTip, QStringLiteral("文件中没有可导入的记录"));
        return true;
    }
    CustomTreeWidgetItem *pool = exchangePool(true);
    if (!pool)
        return true;
    const QString table = poolTableName(pool->id);
    if (!ensurePoolTable(favDb, table)) {
        prompts.warning(this, kError, QStringLiteral("无法创建策略池表"));
        return true;
    }
    // All records share one transaction, so a file goes in whole or not at all, and there is one
    // commit instead of one for each stock.
    if (!favDb.transaction()) {
        prompts.warning(this, kError, QStringLiteral("无法创建策略池表"));
        return true;
    }
    QList<QTreeWidgetItem *> created;
    bool failed = false;
    for (const PoolListRecord &r : qAsConst(records)) {
        if (importStock(pool, r.code, r.date, r.plan, r.trades, created) == ImportedStock::Failed) {
            failed = true;
            break;
        }
    }
    if (!finishImport(failed, created))
        return true;
    // Sort order and tree file are written only after the commit. Before it, a rollback could
    // leave them naming leaves that no longer exist.
    writeSortOrder(pool, table);
    saveTree();
    // A file whose stocks the pool holds already changed nothing.
    if (!created.isEmpty())
        markShareDirty(pool);
    prompts.information(this, kDone, QStringLiteral("成功导入%1条股票记录").arg(created.size()));
    return true;
}

// Reads and checks all records before the tree or the store is touched. As in importPoolList,
// false stands only for bytes that cannot be read.
bool Favorites::importPoolTree(QDataStream &in, bool withTrades)
{
    Prompts &prompts = Prompts::instance();
    QVector<PoolTreeRecord> records;
    if (!readPoolTreeRecords(in, withTrades, records)) {
        prompts.warning(this, kError, kFormatError);
        return false;
    }
    if (records.isEmpty()) {
        prompts.warning(this, kError, QStringLiteral("文件内容为空"));
        return true;
    }
    CustomTreeWidgetItem *pool = exchangePool(true);
    if (!pool)
        return true;
    // The file fits the limit alone, but not below a pool this deep.
    if (nodeDepth(pool) + poolTreeRecordsDepth(records) > kMaxPoolDepth) {
        prompts.warning(this, kError,
                        QStringLiteral("导入失败：导入后策略池将超过%1层，未导入任何记录").arg(kMaxPoolDepth));
        return true;
    }
    if (!favDb.transaction()) {
        prompts.warning(this, kError, QStringLiteral("无法创建策略池表"));
        return true;
    }
    // The open path from the current pool downwards: entry 0 is that pool, entry n the last pool
    // read at level n.
    QList<CustomTreeWidgetItem *> stack = {pool};
    QList<CustomTreeWidgetItem *> changed;
    QSet<CustomTreeWidgetItem *> changedSet;
    QList<QTreeWidgetItem *> created;
    int pools = 0;
    int stocks = 0;
    bool failed = false;
    // A large tree adds thousands of pools; their ids come from one look.
    beginNodeIdBatch();
    for (const PoolTreeRecord &r : qAsConst(records)) {
        // The exported pool itself merges into the current one.
        if (r.level <= 0)
            continue;
        // Cuts the path back to the parent of this record. With the path pool, A, B, a record of
        // level 2 leaves pool, A and goes below A; one of level 1 leaves just pool. As level is at
        // least 1 here, the path never runs empty. It is only shortened, so a level deeper than
        // the path lands below its last pool.
        while (stack.size() > r.level)
            stack.removeLast();
        CustomTreeWidgetItem *parent = stack.last();
        if (r.isStock) {
            const ImportedStock result = importStock(parent, r.code, r.date, r.plan, r.trades, created);
            if (result == ImportedStock::Failed) {
                failed = true;
                break;
            }
            if (result == ImportedStock::Added) {
                ++stocks;
                // The set keeps a pool from being listed again for each of its stocks; the list
                // gives the order in which the sort orders are written later.
                if (!changedSet.contains(parent)) {
                    changedSet.insert(parent);
                    changed << parent;
                }
            }
            continue;
        }
        CustomTreeWidgetItem *sub = addSubPoolItem(parent);
        if (!sub) {
            // Leaves the loop and does not return, so that endNodeIdBatch and the rollback in
            // finishImport still run.
            failed = true;
            break;
        }
        // Noted before anything else can fail, so that a rollback removes the sub-pool too, and
        // ahead of its children, as the deletion order in finishImport needs.
        created << sub;
        // Another user's file: its texts must not make fav.xml unreadable.
        sub->name = xmlSafeText(r.name);
        sub->desc = xmlSafeText(r.desc);
        sub->setText(0, sub->name);
        stack << sub;
        ++pools;
    }
    endNodeIdBatch();
    if (!finishImport(failed, created))
        return true;
    for (CustomTreeWidgetItem *p : qAsConst(changed))
        writeSortOrder(p, poolTableName(p->id));
    saveTree();
    // A new sub-pool is a change even if it came without stocks. The mark goes on the current
    // pool, below which all the new nodes hang.
    if (!created.isEmpty())
        markShareDirty(pool);
    prompts.information(this, kDone, QStringLiteral("成功导入%1个策略池节点和%2只股票").arg(pools).arg(stocks));
    return true;
}

// Unlike the other imports, this one opens no transaction: each stock is handed to addPendingStock
// by itself, and nothing here takes back those already added when a later one is refused.
bool Favorites::importLegacyList(const QByteArray &bytes)
{
    Prompts &prompts = Prompts::instance();
    QVector<LegacyPoolRecord> records;
    if (!readLegacyPoolRecords(bytes, records)) {
        prompts.warning(this, kError, kFormatError);
        return false;
    }
    for (const LegacyPoolRecord &r : qAsConst(records)) {
        const Stock *stock = knownStock(r.code);
        if (!stock)
            continue;
        // addPendingStock has no parameters and takes the stock from these fields, so all four are
        // set anew for each record; one left out would carry over from the record before.
        tacticCode = r.code;
        tacticName = stock->name;
        tacticNote = r.note;
        tacticDate = r.date;
        // The refusal is said; the rest would only wait on the same store.
        if (!addPendingStock() && !addStoreError.isEmpty())
            return true;
    }
    // Says how many records were decoded, which includes those whose code stockMap does not know.
    prompts.information(this, kDone, QStringLiteral("成功解码%1条股票记录").arg(records.size()));
    return true;
}

// ---- 通达信 block files ----

QString Favorites::dateFromPoolName(const QString &text)
{
    // The leading "::" reaches the free function. Without it the name would mean this member,
    // which would call itself without end.
    return ::dateFromPoolName(text);
}

void Favorites::exportTdxBlock()
{
    Prompts &prompts = Prompts::instance();
    // Works on the tree's current item, where the other exports are given their pool.
    auto *pool = treeNode(currentItem());
    if (!pool || pool->isStock) {
        prompts.warning(this, kError, QStringLiteral("请选择一个策略池节点进行导出！"));
        return;
    }
    if (!stocksReadForExport(this, pool, false))
        return;
    QByteArray bytes;
    const QList<CustomTreeWidgetItem *> leaves = directLeaves(pool);
    // A block holds a stock once, however many days the pool holds it on.
    QSet<QString> written;
    for (CustomTreeWidgetItem *leaf : leaves) {
        // Three leaves, two of them the same code on different days, give two lines, and the
        // message at the end counts these two. Only codes are written, so no row is read and no
        // unread count is needed.
        if (written.contains(leaf->code))
            continue;
        written.insert(leaf->code);
        bytes += tacticBlockLine(leaf->code).toUtf8() + "\r\n";
    }
    if (leaves.isEmpty()) {
        prompts.warning(this, kError, QStringLiteral("当前策略池下没有股票可以导出！"));
        return;
    }
    // A backslash in the name would reach into another folder.
    const QString name = fileNameOf(pool->name, kNameChars);
    const QString path = getSaveFileNameLightWithSuffix(
        this, QStringLiteral("导出通达信板块文件"), QDir::currentPath() + QLatin1Char('/') + name,
        QStringLiteral("通达信板块文件 (*.ebk *.blk);;EBK文件 (*.ebk);;BLK文件 (*.blk);;所有文件 (*.*)"),
        QStringLiteral("ebk"));
    if (path.isEmpty())
        return;
    QString reason;
    const ExportWrite result = writeExportFile(path, bytes, reason);
    if (result == ExportWrite::CannotOpen) {
        prompts.warning(this, kError, QStringLiteral("无法打开文件:\n%1").arg(reason));
        return;
    }
    if (result == ExportWrite::Failed) {
        prompts.warning(this, kError, withReason(QStringLiteral("文件写入不完整：\n%1").arg(path), reason));
        return;
    }
    prompts.information(this, kDone, QStringLiteral("成功导出%1只股票到文件:\n%2").arg(written.size()).arg(path));
}

// Works in two passes: first every line is turned into a known code, then the codes are stored in
// one transaction. The returns in the first pass therefore leave nothing to undo.
void Favorites::importTdxBlock()
{
    Prompts &prompts = Prompts::instance();
    CustomTreeWidgetItem *pool = exchangePool(true);
    if (!pool)
        return;
    QByteArray bytes;
    if (!readImportFile(pool, QStringLiteral("选择要导入的通达信板块文件"),
                        QDir(tdxDirPath.value()).filePath(QStringLiteral("T0002/blocknew")),
                        QStringLiteral("通达信板块文件 (*.ebk *.blk);;所有文件 (*.*)"), bytes))
        return;
    const QString text = QString::fromUtf8(bytes);
    QStringList codes;
    bool anyLine = false;
    for (const QString &line : splitExchangeLines(text)) {
        // Tells an empty file from one whose lines hold no usable code: the first is an error, the
        // second goes on and reports 0 stocks.
        anyLine = anyLine || !line.trimmed().isEmpty();
        const QString code = codeFromTdxBlockLine(line);
        if (code.isEmpty())
            continue;
        // Unanswered is no unknown stock: "0 imported" would be untrue.
        QString name;
        QString unread;
        if (!readStockName(code, name, &unread)) {
            prompts.warning(this, kError,
                            QStringLiteral("导入失败：") + stockNamesUnreadText(unread) + QStringLiteral("\n未导入任何记录"));
            return;
        }
        // A name that was read but is empty means an unknown stock, which is passed over. A failed
        // read has already ended the import above.
        if (!name.isEmpty())
            codes << code;
    }
    if (!anyLine) {
        prompts.warning(this, kError, QStringLiteral("文件内容为空"));
        return;
    }
    // A block line gives no day, so all the stocks get the one found in the pool's name. If that
    // is empty, importStock takes them as stocks without a day.
    const QString day = dateFromPoolName(pool->name);
    poolPickedInTree = true;
    if (!favDb.transaction()) {
        prompts.warning(this, kError, QStringLiteral("无法创建策略池表"));
        return;
    }
    QList<QTreeWidgetItem *> created;
    bool failed = false;
    for (const QString &code : qAsConst(codes)) {
        if (importStock(pool, code, day, QString(), QString(), created) == ImportedStock::Failed) {
            failed = true;
            break;
        }
    }
    if (!finishImport(failed, created))
        return;
    writeSortOrder(pool, poolTableName(pool->id));
    saveTree();
    if (!created.isEmpty())
        markShareDirty(pool);
    prompts.information(this, kDone, QStringLiteral("成功导入%1只股票").arg(created.size()));
}

// ---- CSV ----

void Favorites::exportCsv(CustomTreeWidgetItem *pool)
{
    Prompts &prompts = Prompts::instance();
    if (!containsNode(pool) || pool->isStock) {
        prompts.warning(this, kTip, QStringLiteral("请选择策略池节点后再导出"));
        return;
    }
    if (!stocksReadForExport(this, pool, false))
        return;
    QByteArray bytes = csvFileStart();
    const QList<CustomTreeWidgetItem *> leaves = directLeaves(pool);
    int unread = 0;
    for (CustomTreeWidgetItem *leaf : leaves) {
        StockRecord row;
        // A leaf without a row has no plan; one whose row cannot be read
        // fails the export.
        const StockRowRead read = leafRow(leaf, row);
        // The loop goes on after a failed row, so that the warning can give the full number of
        // unread stocks. The lines gathered until then are dropped.
        unread += read == StockRowRead::Failed ? 1 : 0;
        const QString plan = read == StockRowRead::Found ? plainPlan(row.plan) : QString();
        bytes += csvLine(leaf->date, leaf->code, csvStockName(leaf->name), plan);
    }
    if (unread > 0) {
        warnUnreadExport(this, unread);
        return;
    }
    const QString poolName = pool->name;
    // An empty pool ends the export here, whereas exportPoolList offers to save an empty file.
    if (leaves.isEmpty()) {
        prompts.warning(this, kTip, QStringLiteral("策略池<<%1>>中没有股票，导出失败！").arg(poolName));
        return;
    }
    saveStockExport(this, poolName, QStringLiteral(".csv"), QStringLiteral("CSV文件 (*.csv);;所有文件 (*)"), bytes,
                    leaves.size(), [](const QString &path, qint64) {
                        return QStringLiteral("文件写入不完整：\n%1").arg(path);
                    });
}

// ---- pasted spreadsheet rows ----

void Favorites::importExcelPaste()
{
    if (!exchangePool(true))
        return;
    const double scale = uiScaleFactor;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("导入外部战法数据"));
    dialog.setFixedSize(int(800 * scale), int(600 * scale));
    auto *layout = new QVBoxLayout(&dialog);
    // Counts from 0, while the spin box shows columns from 1, so 2 here is its 3. It is set by
    // hand because the box gets its first value before valueChanged is connected.
    excelNoteColumn = 2;

    auto *box = new QTextEdit(&dialog);
    box->setObjectName(QStringLiteral("excelPasteBox"));
    // Read as plain text: a paste takes the copy's text (a spreadsheet's
    // tab-separated rows), never its markup.
    box->setAcceptRichText(false);
    box->setMinimumWidth(int(800 * scale) - 20);
    box->setMinimumHeight(int(550 * scale));
    box->setPlaceholderText(QStringLiteral(
        "在Excel表中选中多行多列，如日期、代码和战法说明，用Ctrl+C复制，然后点击【预览】查看。\n"
        "注意：不要直接使用ctrl+V在此粘贴，否则操作无效！！！请使用【预览】检查再导入！！！\n"
        "外部数据每一行至少包含两列：模型日期和代码，战法说明或交易备注默认在第3列，按实际位置在下面调整。\n"
        "需要手工编辑，每列之间插入制表符间隔，可使用[Tab]键，每行用回车换行，否则输入无效\n"
        "要保留软件策略池富文本显示，请尽可能使用原生的策略池导入导出，这样显示样式才能保持不变！"));
    layout->addWidget(box, 0, Qt::AlignCenter);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("战法说明或备注所在列位置(不存在可忽略)："), &dialog));
    auto *column = new QSpinBox(&dialog);
    column->setObjectName(QStringLiteral("excelNoteColumn"));
    // Starts at 3 because the first two columns are taken by the day and the code.
    column->setRange(3, 20);
    column->setValue(3);
    column->setMaximumSize(int(50 * scale), int(25 * scale));
    row->addWidget(column);
    const auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, &dialog);
        b->setMaximumSize(int(60 * scale), int(25 * scale));
        row->addWidget(b);
        return b;
    };
    QPushButton *preview = button(QStringLiteral("预览"));
    QPushButton *import = button(QStringLiteral("导入"));
    QPushButton *close = button(QStringLiteral("关闭"));
    layout->addLayout(row);

    // Replaces the whole text of the box, including edits made by hand. The import button reads
    // the box and not the clipboard, so what is shown is what gets imported.
    connect(preview, &QPushButton::clicked, box,
            [box] { box->setPlainText(QApplication::clipboard()->text(QClipboard::Clipboard)); });
    // The dialog stays open after an import, so the column can be changed or other rows pasted
    // next.
    connect(import, &QPushButton::clicked, this, [this, box] { parseExcelPaste(box); });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(column, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) { excelNoteColumn = v - 1; });
    // The dialog lives on the stack and the buttons' handlers use it and its box, so this call has
    // to last until it is closed.
    execDialog(&dialog);
}

// Returns how many rows were added. Blank lines, lines that do not parse and unknown codes are
// passed over without a message and are not counted.
int Favorites::parseExcelPaste(QTextEdit *box)
{
    int count = 0;
    for (const QString &line : splitExchangeLines(box->toPlainText())) {
        ExcelPasteRow row;
        // Columns keep their places: a leading empty cell is not trimmed away.
        if (line.trimmed().isEmpty() || !parseExcelPasteLine(line, excelNoteColumn, row))
            continue;
        const Stock *stock = knownStock(row.code);
        if (!stock)
            continue;
        tacticCode = row.code;
        tacticName = stock->name;
        tacticNote = row.note;
        tacticDate = row.date;
        // Any refusal ends the loop, where importLegacyList goes on unless addStoreError is set.
        // Rows added before it stay, and the message below gives their number.
        if (!addPendingStock())
            break;
        ++count;
    }
    Prompts::instance().information(this, kDone, QStringLiteral("成功获取%1条股票记录").arg(count));
    return count;
}
