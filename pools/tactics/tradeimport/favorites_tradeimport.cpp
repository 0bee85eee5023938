// 导入交割单: trade records from a broker export or an import-line file into
// a sub-pool, one saved stock per stock and trading day.

#include "favorites.h"

#include "customtreewidgetitem.h"
#include "lightfiledialog.h"
#include "prompts.h"
#include "tradeimport.h"
#include "tradestext.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString fileCaption(Favorites::TradeImportSource source)
{
    switch (source) {
    case Favorites::TradeImportSource::Ths:
        return QStringLiteral("选择同花顺交易记录文件");
    case Favorites::TradeImportSource::Tdx:
        return QStringLiteral("选择通达信交易记录文件");
    case Favorites::TradeImportSource::Custom:
        break;
    }
    return QStringLiteral("选择自定义交割单文件");
}

// What a file that yields no import line is told.
QString noLinesMessage(Favorites::TradeImportSource source)
{
    switch (source) {
    case Favorites::TradeImportSource::Ths:
        return QStringLiteral("同花顺交易记录格式识别失败或无有效买卖记录");
    case Favorites::TradeImportSource::Tdx:
        return QStringLiteral("通达信交易记录格式识别失败或无有效买卖记录");
    case Favorites::TradeImportSource::Custom:
        break;
    }
    return QStringLiteral("文件内容为空");
}

// The two broker exports come back as one built "code|name|trades" line per stock, already summed
// per minute and side. A custom file's lines pass unchecked and are judged one by one in
// importTradeLines.
QStringList importLinesOf(Favorites::TradeImportSource source, const QString &text)
{
    switch (source) {
    case Favorites::TradeImportSource::Ths:
        return parseThsTradeRecords(text);
    case Favorites::TradeImportSource::Tdx:
        return parseTdxTradeRecords(text);
    case Favorites::TradeImportSource::Custom:
        break;
    }
    // Splits at each single break: "\r\n" leaves an empty part between, which SkipEmptyParts
    // drops. A line of blanks survives here and is passed over later.
    static const QRegularExpression breaks(QStringLiteral("[\r\n]"));
    return text.split(breaks, Qt::SkipEmptyParts);
}

} // namespace

void Favorites::importTradeRecords(TradeImportSource source)
{
    Prompts &prompts = Prompts::instance();
    auto *target = treeNode(currentItem());
    if (!target || target->isStock) {
        prompts.warning(this, QStringLiteral("提示"), QStringLiteral("请选择子策略池节点再操作！"));
        return;
    }
    // A root pool's rows are never read back.
    if (!target->parent()) {
        prompts.warning(this, QStringLiteral("提示"), QStringLiteral("根节点不能导入交割单！"));
        return;
    }
    // Kept because the pointer may not outlive the file box: the pool is looked up again by id
    // afterwards, and the import ends silently if it is gone.
    const int poolId = target->id;
    const QString path = getOpenFileNameLight(this, fileCaption(source), QDir::currentPath(),
                                              QStringLiteral("文本文件 (*.txt *.csv);;所有文件 (*.*)"));
    if (path.isEmpty())
        return;
    // The file box ran an event loop.
    if (!(target = poolById(poolId)))
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompts.warning(this, QStringLiteral("错误"), QStringLiteral("无法打开文件:\n%1").arg(file.errorString()));
        return;
    }
    // A wrong pick (a huge file, a device that never ends) is not read whole.
    QByteArray bytes;
    // size() can report 0 for a device, so the read has its own cap. Asking for one byte above the
    // limit tells a source that is too long from one of exactly 16 MiB.
    if (file.size() <= kMaxTradeFileBytes)
        bytes = file.read(kMaxTradeFileBytes + 1);
    if (file.size() > kMaxTradeFileBytes || bytes.size() > kMaxTradeFileBytes) {
        prompts.warning(this, QStringLiteral("错误"), noLinesMessage(source));
        return;
    }
    file.close();

    const QStringList lines = importLinesOf(source, decodeTradeFile(bytes));
    if (lines.isEmpty()) {
        prompts.warning(this, QStringLiteral("错误"), noLinesMessage(source));
        return;
    }
    if (!ensurePoolTable(favDb, poolTableName(target->id))) {
        prompts.warning(this, QStringLiteral("错误"), QStringLiteral("无法创建策略池表"));
        return;
    }
    const TradeImportCounts counts = importTradeLines(target, lines);
    if (!counts.unread.isEmpty()) {
        prompts.warning(this, QStringLiteral("错误"),
                        QStringLiteral("导入失败：") + stockNamesUnreadText(counts.unread)
                            + QStringLiteral("\n未导入任何记录"));
        return;
    }
    prompts.information(this, QStringLiteral("完成"),
                        QStringLiteral("成功导入%1条，跳过%2条，失败%3条")
                            .arg(counts.imported)
                            .arg(counts.skipped)
                            .arg(counts.failed));
}

// Stores the lines in one transaction. A bad line only raises a count, but an unanswered name
// lookup or a failed commit undoes every row. After a commit, each non-blank line stands in
// exactly one of imported, skipped and failed.
Favorites::TradeImportCounts Favorites::importTradeLines(CustomTreeWidgetItem *pool, const QStringList &lines)
{
    TradeImportCounts counts;
    const QString table = pool ? poolTableName(pool->id) : QString();
    if (!containsNode(pool) || pool->isStock || !isPoolTableName(table) || !favDb.transaction()) {
        for (const QString &line : lines)
            counts.failed += line.trimmed().isEmpty() ? 0 : 1;
        return counts;
    }
    const QString folderName = poolPath(pool);
    QSqlQuery duplicate(favDb);
    // A table name cannot be a bound value, so it is joined into the SQL, once isPoolTableName has
    // passed it.
    duplicate.prepare(QStringLiteral("SELECT 1 FROM ") + table
                      + QStringLiteral(" WHERE code=? AND startday=? AND endday=? LIMIT 1"));
    // Leaves stay out of the tree until the commit, so the early returns after the loop must
    // delete them.
    QList<QTreeWidgetItem *> leaves;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        QString code;
        QString trades;
        if (!splitImportLine(line, code, trades) || !isSixDigitCode(code)) {
            ++counts.failed;
            continue;
        }
        // The name field of the line is not used: splitImportLine drops it, and the lookup by code
        // supplies the stored name.
        QString name;
        // Unanswered is no unknown stock: the import stops and stores
        // nothing, rather than count the rest as skipped.
        if (!readStockName(code, name, &counts.unread))
            break;
        if (name.isEmpty()) {
            ++counts.skipped;
            continue;
        }
        QString normalized;
        QString error;
        QString day;
        // Trades holding only "," normalize to an empty text without error; tradeDayOfTrades then
        // refuses it. The day is that of the last record: with records on 2024-01-02 and then
        // 2024-01-05, the row gets 2024-01-05.
        if (!normalizeTradesText(trades, normalized, error) || !tradeDayOfTrades(normalized, day)) {
            ++counts.failed;
            continue;
        }
        // The values fill the three "?" in order, the day twice because a row gets the same start
        // and end day here. Rows inserted earlier in this transaction are found too, so a repeated
        // line is skipped.
        duplicate.addBindValue(code);
        duplicate.addBindValue(day);
        duplicate.addBindValue(day);
        if (duplicate.exec() && duplicate.next()) {
            ++counts.skipped;
            continue;
        }
        StockRecord record;
        record.code = code;
        record.name = name;
        record.startDay = day;
        record.endDay = day;
        record.trades = normalized;
        int rowId = 0;
        if (!insertStockRow(favDb, table, record, folderName, rowId)) {
            ++counts.failed;
            continue;
        }
        leaves << newStockLeaf(rowId, code, day, name);
        ++counts.imported;
    }
    // Closes the last SELECT, which may still stand on a row: some drivers refuse to end a
    // transaction while a statement is open.
    duplicate.finish();
    if (!counts.unread.isEmpty()) {
        favDb.rollback();
        qDeleteAll(leaves);
        counts.imported = 0;
        return counts;
    }
    if (!favDb.commit()) {
        // Nothing is stored: say so, and show no leaf for a row that is not
        // there.
        qDebug() << "trade import not stored:" << favDb.lastError().text();
        favDb.rollback();
        qDeleteAll(leaves);
        // Rows counted as imported become failures: 5 imported, 2 skipped, 1 failed turns into 0,
        // 2, 6.
        counts.failed += counts.imported;
        counts.imported = 0;
        return counts;
    }
    // The pool owns the leaves from here on. The sort order is written after this, with the new
    // leaves in place.
    pool->addChildren(leaves);
    writeSortOrder(pool, table);
    pool->expanded = true;
    pool->setExpanded(true);
    updateItemIcon(pool, iconSize());
    saveTree();
    if (counts.imported > 0)
        markShareDirty(pool);
    return counts;
}
