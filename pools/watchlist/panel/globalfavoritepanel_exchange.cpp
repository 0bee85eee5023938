// The watchlist panel's exchange with the outside: 通达信 and 同花顺 block
// files, and stocks, pools and tactic pools dropped on its columns.

#include "globalfavoritepanel.h"

#include "blockfiles.h"
#include "dragpayloads.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "lightfiledialog.h"
#include "pooltable.h"
#include "prompts.h"
#include "stocktable.h"
#include "watchpoolfiles.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace {

// The parts between double semicolons are separate choices in the file box; import and export
// share them.
const QString tdxFilter = QStringLiteral("通达信板块文件 (*.blk *.ebk);;BLK文件 (*.blk);;EBK文件 (*.ebk);;所有文件 (*.*)");

// Accepts a null pointer, so callers need not test the mime data first.
bool hasFormat(const QMimeData *data, const char *type)
{
    return data && data->hasFormat(QString::fromLatin1(type));
}

} // namespace

// ---------------------------------------------------------------------------
// Block files

void GlobalFavoritePanel::importIntoActivePool(bool ths)
{
    // The target is fixed as the active pool after the file box closes, not when it opens.
    if (!validPool(active)) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("请先激活一个股票池"));
        return;
    }
    Prompts::FileBoxLook look;
    look.styleSheet = lightFileDialogStyleSheet();
    QString title;
    QString filter;
    QString start = QDir::currentPath();
    if (ths) {
        title = QStringLiteral("导入同花顺板块文件");
        filter = QStringLiteral("同花顺板块文件 (*.sel *.ini *.ebk);;SEL文件 (*.sel);;INI文件 (*.ini);;EBK文件 (*.ebk);;"
                                "所有文件 (*.*)");
    } else {
        title = QStringLiteral("导入通达信板块文件");
        filter = tdxFilter;
        // Starts in the block folder under the configured directory, or in the current directory
        // when none is set.
        if (!tdxDirPath.isEmpty())
            start = QDir(tdxDirPath.value()).filePath(QStringLiteral("T0002/blocknew"));
    }
    const QStringList files = Prompts::instance().getStyledOpenFileNames(this, title, start, filter, look);
    // The pools may have been reloaded while the box was open.
    if (files.isEmpty() || !validPool(active))
        return;

    const int pool = active;
    const QString block = pools.at(pool).blockName;
    // The full list from the file is the base, not the loaded codes. Entries beyond the load limit
    // would otherwise vanish when the list is saved.
    QStringList existing;
    QString readError;
    if (!readPoolForEdit(block, &existing, &readError)) {
        warnUnsaved(this, QStringLiteral("导入失败，读取股票池时出错"), readError);
        return;
    }
    // Repeats are looked up in a set: a file of 100,000 codes must not
    // freeze the window.
    QSet<QString> held(existing.cbegin(), existing.cend());
    BlockImportReport report;
    report.poolName = pools.at(pool).displayName;
    report.limit = maxLoadCount();
    for (const QString &path : files) {
        QString error;
        const QStringList codes = importBlockFile(path, &error);
        // A file that gives an error or no codes is noted by name, and the remaining files are
        // still read.
        if (!error.isEmpty() || codes.isEmpty()) {
            report.failedFiles << QFileInfo(path).fileName();
            continue;
        }
        for (const QString &raw : codes) {
            const QString code = raw.trimmed();
            if (code.isEmpty())
                continue;
            QString name;
            bool usable = false;
            {
                // The lock covers one lookup at a time, so a long import does not keep writers of
                // the stock table waiting. The name is copied out while it is held, because the
                // entry must not be touched afterwards.
                QReadLocker lock(&stockTableLock);
                const auto it = stockMap.find(code);
                if (it != stockMap.end()) {
                    name = it->second.name.trimmed();
                    // A code must be known with a name and a price above 0; otherwise it is
                    // reported as invalid.
                    usable = !name.isEmpty() && it->second.price > 0;
                }
            }
            // A code the pool file cannot hold would be lost at the write.
            if (!usable || tdxBlockLine(code).isEmpty())
                report.invalid << code;
            else if (held.contains(code))
                report.duplicates << code + QLatin1Char(' ') + name;
            else if (existing.size() < report.limit) {
                // The list grows as codes are added, so the limit holds across all chosen files:
                // with a limit of 100 and 98 codes held, five new ones give 2 added and 3 over.
                existing << code;
                // Added codes count as held at once, so a repeat in a later file is reported as a
                // duplicate.
                held.insert(code);
                ++report.added;
            } else
                report.overflow << code + QLatin1Char(' ') + name;
        }
    }
    // With nothing added the file is not written and just the summary appears.
    if (report.added > 0) {
        QString reason;
        if (!savePoolFile(block, existing, &reason)) {
            warnUnsaved(this, QStringLiteral("导入失败，写入股票池时出错"), reason);
            return;
        }
        // The pool is found by its file name again, not by the index taken before the import.
        refreshPoolPage(indexOfBlockName(block));
        refreshWatchlistMarks();
    }
    const QStringList lines = blockImportSummary(report);
    // An empty summary gets its own text. Otherwise the box is a warning when nothing was added
    // and plain information when something was.
    if (lines.isEmpty())
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("没有可导入的股票"));
    else if (report.added == 0)
        Prompts::instance().warning(this, QStringLiteral("提示"), lines.join(QLatin1Char('\n')));
    else
        Prompts::instance().information(this, QStringLiteral("提示"), lines.join(QLatin1Char('\n')));
}

void GlobalFavoritePanel::exportActivePool(bool ths)
{
    if (!validPool(active))
        return;
    const QString block = pools.at(active).blockName;
    QStringList codes;
    QString readError;
    // Reads the file, so stocks beyond the load limit are exported too.
    if (!readPoolForEdit(block, &codes, &readError)) {
        warnUnsaved(this, QStringLiteral("导出失败，读取股票池时出错"), readError);
        return;
    }
    if (codes.isEmpty()) {
        Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("当前股票池没有股票可导出"));
        return;
    }
    // The display name is cleaned again before it serves as the suggested file name.
    const QString start = QDir::currentPath() + QLatin1Char('/') + cleanPoolName(pools.at(active).displayName);
    const QString path =
        ths ? getSaveBlockFileName(this, QStringLiteral("导出同花顺板块文件"), start,
                                   QStringLiteral("同花顺板块文件 (*.sel *.ini);;SEL文件 (*.sel);;INI文件 (*.ini);;所有文件 (*.*)"),
                                   QStringLiteral("sel"))
            : getSaveBlockFileName(this, QStringLiteral("导出通达信板块文件"), start, tdxFilter, QStringLiteral("blk"));
    if (path.isEmpty())
        return;
    QString error;
    int written = 0;
    // The message gives the count reported by the writer, which need not equal the size of the
    // list. The codes were read before the save box opened, so a reload meanwhile does not change
    // the export.
    if (exportBlockFile(path, codes, ths, &error, &written)) {
        Prompts::instance().information(
            this, QStringLiteral("提示"),
            QStringLiteral("成功导出 %1 只股票到文件：\n%2").arg(QString::number(written), path));
    } else {
        Prompts::instance().warning(this, QStringLiteral("提示"), error.isEmpty() ? QStringLiteral("导出失败") : error);
    }
}

// ---------------------------------------------------------------------------
// Drops

bool GlobalFavoritePanel::dropFavStock(const QMimeData *data, int pool)
{
    // Codes that are not six characters long are refused silently; false lets the caller try other
    // payloads.
    FavStockPayload payload;
    if (!readFavStockPayload(data, &payload) || payload.code.size() != 6)
        return false;
    // An index's bar carries the digits of a stock: 科创50 would add 000688.
    if (isIndexName(payload.name)) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("无效的股票代码：%1").arg(payload.code));
        return false;
    }
    // A drop outside the columns has no valid index, so the user picks a pool. Cancelling gives −1
    // and nothing is added.
    if (!validPool(pool))
        pool = choosePool(active);
    return pool >= 0 && addCodeToPool(pool, payload.code);
}

bool GlobalFavoritePanel::dropFavoritePool(const QMimeData *data, int target)
{
    QString blockName;
    QString displayName;
    QStringList codes;
    if (!parseFavoritePoolPayload(data, &blockName, &displayName, &codes))
        return false;
    // The payload's file name must belong to a column shown here; its codes are not used, since
    // the move just changes the order.
    const int source = indexOfBlockName(blockName);
    // Onto itself or onto the next column the order stays.
    if (source < 0 || !validPool(target) || target == source || target == source + 1)
        return false;
    // The target's index serves as insertion position: column 0 dropped on column 3 lands in front
    // of it, at index 2.
    movePoolColumn(source, target);
    return true;
}

// False means the payload was not readable or the pool not valid. Once it is read the result is
// true even if nothing was added or the save failed, because the user has been told by then.
bool GlobalFavoritePanel::appendTacticsPool(const QMimeData *data, int pool)
{
    QString name;
    QStringList codes;
    if (!readTacticsPoolPayload(data, &name, &codes) || !validPool(pool))
        return false;
    const QString block = pools.at(pool).blockName;
    const QString poolName = pools.at(pool).displayName;
    QStringList merged;
    QString readError;
    if (!readPoolForEdit(block, &merged, &readError)) {
        warnUnsaved(this, QStringLiteral("导入失败，读取自选池%1时出错。").arg(poolName), readError);
        return true;
    }
    QSet<QString> held(merged.cbegin(), merged.cend());
    // A load limit of 50 stays 50, one of 500 becomes 100. The file's full list is measured
    // against it, so a pool already holding 120 stocks takes none.
    const int limit = std::min(maxLoadCount(), 100);
    int added = 0;
    int duplicates = 0;
    int invalid = 0;
    int over = 0;
    // Repeats within the payload are skipped without being counted, so the duplicates in the
    // summary are stocks the pool already had. Codes of another length bypass this check and are
    // counted at each occurrence.
    QSet<QString> seen;
    for (const QString &code : codes) {
        if (code.size() == 6) {
            if (seen.contains(code))
                continue;
            seen.insert(code);
        }
        // Counted invalid too: a code the pool file cannot hold (starting
        // with 4 or 8) would be lost at the write.
        if (tdxBlockLine(code).isEmpty())
            ++invalid;
        else if (held.contains(code))
            ++duplicates;
        else if (merged.size() < limit) {
            merged << code;
            held.insert(code);
            ++added;
        } else
            ++over;
    }
    const QString shownName = name.isEmpty() ? QStringLiteral("未命名节点") : name;
    // Zero counts are left out, so the text names just what happened, such as 3 added and 2
    // filtered.
    QStringList parts;
    if (added > 0)
        parts << QStringLiteral("成功追加 %1 只").arg(added);
    if (duplicates > 0)
        parts << QStringLiteral("重复过滤 %1 只").arg(duplicates);
    if (invalid > 0)
        parts << QStringLiteral("无效代码 %1 只").arg(invalid);
    if (over > 0)
        parts << QStringLiteral("超出上限 %1 只").arg(over);
    const QString detail = parts.join(QStringLiteral("，"));
    // Nothing new means no write; the message gives the reasons, or a general text when the
    // payload had no codes.
    if (added == 0) {
        Prompts::instance().information(
            this, QStringLiteral("提示"),
            QStringLiteral("策略池%1导入到自选池%2失败：%3。")
                .arg(shownName, poolName, detail.isEmpty() ? QStringLiteral("没有可导入的股票") : detail));
        return true;
    }
    QString reason;
    if (!savePoolFile(block, merged, &reason)) {
        warnUnsaved(this, QStringLiteral("导入失败，自选池%1写入异常。").arg(poolName), reason);
        return true;
    }
    // The column is refreshed after the save, then made active, and the marks are updated before
    // the message box opens.
    refreshPoolPage(pool);
    markActivePool(pool);
    refreshWatchlistMarks();
    Prompts::instance().information(
        this, QStringLiteral("提示"),
        QStringLiteral("已将策略池%1中的股票追加到自选池%2末尾：%3。").arg(shownName, poolName, detail));
    return true;
}

// Serves the title strip as well as the rest of the column. False leaves the event to the widget's
// own handling, which matters for row drags inside a table.
bool GlobalFavoritePanel::handleDragEvent(QObject *watched, QEvent *event, int pool)
{
    const bool onTitle = watched->property("xFavoritePoolTitle").toBool();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QMimeData *data = drag->mimeData();
        // A pool can be dropped on a title strip only; a tactic pool or a stock is also taken over
        // the table, without a tint there.
        if (onTitle && hasFormat(data, FavoritePoolMimeType)) {
            setDropHighlight(pool);
        } else if (hasFormat(data, TacticsPoolMimeType)) {
            if (onTitle)
                setDropHighlight(pool);
        } else if (!hasFormat(data, FavStockMimeType)) {
            return false;
        }
        // Qt delivers a drop only where the drag was accepted, so leaving this out would block the
        // drop itself.
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        if (!onTitle)
            return false;
        setDropHighlight(-1);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *data = drop->mimeData();
        // The pool payload is tried first and just on the strip. The next kinds are tried only
        // while nothing has taken the drop, so one drop is not handled twice.
        bool taken = onTitle && dropFavoritePool(data, pool);
        if (!taken && hasFormat(data, FavStockMimeType))
            taken = dropFavStock(data, pool);
        if (!taken && hasFormat(data, TacticsPoolMimeType))
            taken = appendTacticsPool(data, pool);
        if (!taken)
            return false;
        // A drop is not followed by a DragLeave, so the tint has to be cleared here.
        setDropHighlight(-1);
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}
