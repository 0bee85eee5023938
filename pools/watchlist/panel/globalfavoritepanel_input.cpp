// The watchlist panel's answers to the user inside its columns: rows,
// headers, keys, wheel, focus and menus, and the editing of a pool's stocks.

#include "globalfavoritepanel.h"

#include "clock.h"
#include "dragpayloads.h"
#include "favoritepooltablewidget.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "pooltable.h"
#include "prompts.h"
#include "stocktable.h"
#include "watchpoolfiles.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>


// ---------------------------------------------------------------------------
// Rows and headers

void GlobalFavoritePanel::activateRow(int pool, int row)
{
    // An index that names no pool changes nothing. Past this check the time is stamped and the
    // pool made active even when the row has no code; only the signal depends on one.
    if (!validPool(pool))
        return;
    // Holds the automatic sort back while the user works in the pool.
    pools[pool].lastPagingMs = Clock::monotonicMs();
    markActivePool(pool);
    const QString code = pools.at(pool).table ? poolCodeAt(pools.at(pool).table, row) : QString();
    if (!code.isEmpty())
        emit stockActivated(code, poolStockName(code), QString());
}

// Asks for a replay of the pressed stock, but only while Ctrl is held. The arguments carry no
// modifiers, so they are read from the application at the moment of the press.
void GlobalFavoritePanel::onCellPressed(int pool, int row)
{
    if (!(QApplication::keyboardModifiers() & Qt::ControlModifier) || !validPool(pool) || !pools.at(pool).table)
        return;
    const QString code = poolCodeAt(pools.at(pool).table, row);
    if (!code.isEmpty())
        emit replayRequested(code, poolStockName(code));
}

// Sections are the columns in the order of setUpPoolTable: 0 is the code, 3 the percentage. A
// click on another header only makes its pool active.
void GlobalFavoritePanel::onHeaderClicked(int pool, int section)
{
    markActivePool(pool);
    if (section == 0) {
        // Back to the file's order.
        setAutoSortByPct(false);
        refreshPoolPage(pool);
    } else if (section == 3) {
        // Sorts once and leaves the automatic sort's setting as it is. The fill comes second,
        // because the sort changes which stock belongs to which row.
        sortPoolByPct(pool);
        fillPoolQuotes(pool);
    }
}

void GlobalFavoritePanel::showHeaderMenu(int pool, const QPoint &globalPos)
{
    markActivePool(pool);
    QMenu menu(this);
    QAction *autoSort = menu.addAction(QStringLiteral("自动涨幅排序"));
    autoSort->setCheckable(true);
    // Read before the menu runs, since choosing a checkable action flips its own tick. The value
    // written below is the opposite of what the user saw when the menu opened.
    const bool on = autoSortByPct();
    autoSort->setChecked(on);
    if (ChartMenus::runMenu(&menu, globalPos) != autoSort)
        return;
    setAutoSortByPct(!on);
    reloadPoolTables();
}

void GlobalFavoritePanel::pageBy(int pool, int delta)
{
    if (!validPool(pool))
        return;
    // Stops at both ends instead of wrapping: on the last of 3 pages (page 2), a delta of 1 gives
    // clamp(3, 0, 2) = 2, and the call ends without a refresh. std::clamp needs its bounds in
    // order, so pageCount must be at least 1.
    const int page = std::clamp(pools.at(pool).page + delta, 0, pageCount(pool) - 1);
    if (page == pools.at(pool).page)
        return;
    pools[pool].page = page;
    refreshPoolPage(pool);
}

void GlobalFavoritePanel::clearPoolSelection(int pool)
{
    if (!validPool(pool) || !pools.at(pool).table)
        return;
    // Quietly: a row that stops being current activates nothing.
    FavoritePoolTableWidget *table = pools.at(pool).table;
    const QSignalBlocker quiet(table);
    table->clearSelection();
    table->setCurrentItem(nullptr);
    table->viewport()->update();
}

// ---------------------------------------------------------------------------
// Filtered events of the columns

bool GlobalFavoritePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The tool strip belongs to no pool. Its content is placed by hand, so it has to follow each
    // resize of the strip here.
    if (watched == toolStrip) {
        if (event->type() == QEvent::Resize)
            toolContent->setGeometry(toolStrip->rect());
        return QWidget::eventFilter(watched, event);
    }
    // A watched widget tells its pool by this property. ok stays false when the property is
    // missing or no number, and the event then takes the default way.
    bool ok = false;
    const QVariant indexProperty = watched->property("xFavoritePoolIndex");
    const int pool = indexProperty.isValid() ? indexProperty.toInt(&ok) : -1;
    if (!ok)
        return QWidget::eventFilter(watched, event);
    // The property can name an index that is no longer valid. The table is then null and unseen is
    // false, so the cases below have to cope with both.
    FavoritePoolTableWidget *table = validPool(pool) ? pools.at(pool).table : nullptr;
    // The panel closed or the column folded to its title strip while its
    // table had the focus: a key typed now would act out of sight.
    const bool unseen = table && poolViewUnseen(table);

    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return handleDragEvent(watched, event, pool) || QWidget::eventFilter(watched, event);
    case QEvent::MouseButtonPress:
        // Returning false lets the widget handle the press itself, so the row under the mouse is
        // still selected after the pool has become active and the table has taken the focus.
        markActivePool(pool);
        if (table)
            table->setFocus(Qt::MouseFocusReason);
        return false;
    case QEvent::FocusIn:
        if (!unseen)
            markActivePool(pool);
        return false;
    case QEvent::FocusOut: {
        QPointer<QWidget> container = validPool(pool) ? pools.at(pool).container : nullptr;
        // Put off until the event loop turns, when the new focus widget is known. By then the
        // pools may have been rebuilt, so the same index could stand for another column: the
        // guarded pointer and the comparison with the current container make the late call do
        // nothing in that case.
        QTimer::singleShot(0, this, [this, pool, container] {
            if (!container || !validPool(pool) || pools.at(pool).container != container)
                return;
            // The focus only moved within the column.
            const QWidget *focus = QApplication::focusWidget();
            // With no focus widget at all, as when another application comes to the front, this
            // test fails and the selection is cleared too.
            if (focus && (focus == container || container->isAncestorOf(focus)))
                return;
            clearPoolSelection(pool);
        });
        return false;
    }
    // Folding a column shrinks its table, and this is where the table gives up a focus it holds at
    // zero width or height.
    case QEvent::Resize:
        if (watched == table)
            dropUnseenFocus(table);
        return false;
    case QEvent::KeyPress: {
        // Swallows the key, so that Delete cannot remove a stock from a table the user does not
        // see.
        if (unseen)
            return true;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Delete:
            // removeSelectedStock and switchActivePoolBy take no pool and work from the active
            // one. The pool that got the key must therefore become active first.
            markActivePool(pool);
            removeSelectedStock();
            return true;
        case Qt::Key_Home:
            markActivePool(pool);
            showEdgePage(pool, false);
            return true;
        case Qt::Key_End:
            markActivePool(pool);
            showEdgePage(pool, true);
            return true;
        case Qt::Key_Left:
            markActivePool(pool);
            switchActivePoolBy(-1, true);
            return true;
        case Qt::Key_Right:
            markActivePool(pool);
            switchActivePoolBy(1, true);
            return true;
        case Qt::Key_PageUp:
            markActivePool(pool);
            pageBy(pool, -1);
            return true;
        case Qt::Key_PageDown:
            markActivePool(pool);
            pageBy(pool, 1);
            return true;
        default:
            // Other keys go on to the table, which moves the current row with Up and Down itself.
            return false;
        }
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Only the sign counts: deltas of -120 and -360 both turn one page. A purely horizontal
        // movement has y = 0 and is passed on.
        const int dy = wheel->angleDelta().y();
        if (dy == 0)
            return false;
        markActivePool(pool);
        // Towards the user turns to the next page.
        pageBy(pool, dy < 0 ? 1 : -1);
        wheel->accept();
        return true;
    }
    case QEvent::ContextMenu: {
        // The menu key over a table out of sight.
        if (unseen)
            return true;
        const QPoint global = static_cast<QContextMenuEvent *>(event)->globalPos();
        markActivePool(pool);
        // The event may also come from another watched widget of the column, where a row makes no
        // sense. rowAt wants viewport coordinates, hence the mapping, and gives -1 below the last
        // row; both cases end in the pool's own menu.
        if (table && (watched == table || watched == table->viewport())) {
            const int row = table->rowAt(table->viewport()->mapFromGlobal(global).y());
            if (row >= 0) {
                showRowMenu(pool, row, global);
                return true;
            }
        }
        showPoolMenu(pool, global);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Menus

void GlobalFavoritePanel::addBlockMenus(QMenu *menu)
{
    // The data tells runBlockAction what to do: bit 1 export, bit 0 同花顺.
    QMenu *import = menu->addMenu(QStringLiteral("导入"));
    import->addAction(QStringLiteral("导入通达信板块"))->setData(0);
    import->addAction(QStringLiteral("导入同花顺板块"))->setData(1);
    QMenu *exportMenu = menu->addMenu(QStringLiteral("导出"));
    exportMenu->addAction(QStringLiteral("导出通达信板块"))->setData(2);
    exportMenu->addAction(QStringLiteral("导出同花顺板块"))->setData(3);
}

// Returns whether the choice was a block entry, so that a caller can go on to test its own
// actions. No choice, or an action without a number as data, leaves ok false and runs nothing.
bool GlobalFavoritePanel::runBlockAction(const QAction *chosen)
{
    bool ok = false;
    const int what = chosen ? chosen->data().toInt(&ok) : -1;
    if (!ok || what < 0 || what > 3)
        return false;
    // Data 3 has both bits set and exports with true; data 0 has neither and imports with false.
    if (what & 2)
        exportActivePool(what & 1);
    else
        importIntoActivePool(what & 1);
    return true;
}

// A menu takes its pool and stock when it opens and acts on them when the
// user chooses: quotes re-sort the rows, and other views rewrite the pool,
// while the menu is open.
void GlobalFavoritePanel::showRowMenu(int pool, int row, const QPoint &globalPos)
{
    // The row is checked against the table's present count, as the rows may have changed since the
    // position was worked out.
    if (!validPool(pool) || !pools.at(pool).table || row < 0 || row >= pools.at(pool).table->rowCount())
        return;
    markActivePool(pool);
    FavoritePoolTableWidget *table = pools.at(pool).table;
    table->setCurrentCell(row, 0);
    table->selectRow(row);
    // The block name and the code outlast a re-sort or a rebuild of the pools; the pool index and
    // the row do not.
    const QString block = pools.at(pool).blockName;
    const QString code = poolCodeAt(table, row);
    QMenu menu(this);
    QAction *add = menu.addAction(QStringLiteral("新增股票"));
    QAction *remove = menu.addAction(QStringLiteral("删除股票"));
    menu.addSeparator();
    QAction *top = menu.addAction(QStringLiteral("顶置"));
    QAction *bottom = menu.addAction(QStringLiteral("放到最后"));
    menu.addSeparator();
    addBlockMenus(&menu);
    QAction *chosen = ChartMenus::runMenu(&menu, globalPos);
    if (!chosen || runBlockAction(chosen))
        return;
    // From here on, pool is the index the block has now, which can differ from the one the menu
    // opened with.
    pool = indexOfBlockName(block);
    if (!validPool(pool)) {
        qInfo().noquote() << QStringLiteral("自选池%1已不在，未执行").arg(poolDisplayName(block));
        return;
    }
    if (chosen == add) {
        // promptAddStock starts from the active pool, which may have changed while the menu was
        // open.
        markActivePool(pool);
        promptAddStock();
    } else if (chosen == remove) {
        removeStock(pool, code);
    } else if (chosen == top) {
        moveCodeToEdge(pool, code, false);
    } else if (chosen == bottom) {
        moveCodeToEdge(pool, code, true);
    }
}

// The block actions work on the active pool, so the pool is made active before the menu opens.
void GlobalFavoritePanel::showPoolMenu(int pool, const QPoint &globalPos)
{
    markActivePool(pool);
    QMenu menu(this);
    addBlockMenus(&menu);
    runBlockAction(ChartMenus::runMenu(&menu, globalPos));
}

// ---------------------------------------------------------------------------
// Editing

bool GlobalFavoritePanel::addCodeToActivePool(const QString &code)
{
    return validPool(active) && addCodeToPool(active, code);
}

// Returns true only once the file holds the new code. The list is read from the file for this edit
// instead of taken from the pool's copy in memory, so stocks that another view has added are kept.
// Each refusal leaves the file as it was.
bool GlobalFavoritePanel::addCodeToPool(int pool, const QString &code)
{
    const QString c = code.trimmed();
    if (!validPool(pool) || c.isEmpty())
        return false;
    // A code the file cannot hold would be dropped at the write.
    if (tdxBlockLine(c).isEmpty()) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("无效的股票代码：%1").arg(c));
        return false;
    }
    const QString block = pools.at(pool).blockName;
    QStringList list;
    QString reason;
    if (!readPoolForEdit(block, &list, &reason)) {
        warnUnsaved(this, QStringLiteral("添加失败"), reason);
        return false;
    }
    if (list.contains(c)) {
        Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("股票已存在"));
        markActivePool(pool);
        return false;
    }
    const int limit = maxLoadCount();
    // The limit counts the stocks in the file: with a limit of 200, a file of 199 takes one more
    // and a file of 200 refuses.
    if (list.size() >= limit) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("当前股票池最多只允许加载 %1 只股票，超出的股票已丢弃。").arg(limit));
        markActivePool(pool);
        return false;
    }
    list.append(c);
    // list is a local copy, so a failed write leaves nothing to undo in the panel.
    if (!savePoolFile(block, list, &reason)) {
        Prompts::instance().information(this, QStringLiteral("提示"),
                                        withSaveReason(QStringLiteral("添加失败，可能是代码无效或已存在"), reason));
        return false;
    }
    markActivePool(pool);
    refreshPoolPage(pool);
    refreshWatchlistMarks();
    return true;
}

void GlobalFavoritePanel::promptAddStock()
{
    if (!validPool(active))
        return;
    // The pool active when asked: the box runs an event loop, in which the
    // pools may be read again or another made active.
    const QString block = pools.at(active).blockName;
    QString text;
    if (!Prompts::instance().getText(this, QStringLiteral("添加股票"), QStringLiteral("股票代码："), &text))
        return;
    text = text.trimmed();
    if (text.isEmpty())
        return;
    // Looked up again by name after the box closes. If the pool has gone meanwhile, the typed code
    // is dropped with a line in the log and does not land in another pool.
    const int pool = indexOfBlockName(block);
    if (!validPool(pool)) {
        qInfo().noquote() << QStringLiteral("自选池%1已不在，未添加").arg(poolDisplayName(block));
        return;
    }
    addCodeToPool(pool, text);
}

// Goes by the current row, not by the selection. After clearPoolSelection no row is current, so
// Delete removes nothing.
void GlobalFavoritePanel::removeSelectedStock()
{
    if (!validPool(active) || !pools.at(active).table)
        return;
    FavoritePoolTableWidget *table = pools.at(active).table;
    const int row = table->currentRow();
    if (row < 0 || !table->item(row, 0))
        return;
    removeStock(active, table->item(row, 0)->text().trimmed());
}

// Works by code, so it removes the right stock even when the rows have been re-sorted since the
// user chose. Returns true only when the file was written without the code.
bool GlobalFavoritePanel::removeStock(int pool, const QString &code)
{
    if (!validPool(pool) || code.isEmpty())
        return false;
    const QString block = pools.at(pool).blockName;
    QStringList list;
    QString reason;
    if (!readPoolForEdit(block, &list, &reason)) {
        warnUnsaved(this, QStringLiteral("移除股票失败"), reason);
        return false;
    }
    // Another view may have removed the stock already. That is worth a log line, not a message
    // box, and the file is not written again.
    if (!list.contains(code)) {
        qInfo().noquote() << QStringLiteral("自选池%1已没有%2，未删除").arg(pools.at(pool).displayName, code);
        return false;
    }
    list.removeAll(code);
    if (!savePoolFile(block, list, &reason)) {
        warnUnsaved(this, QStringLiteral("移除股票失败"), reason);
        return false;
    }
    // The index is looked up again by name, because the pools may have been read anew since it was
    // passed in.
    refreshPoolPage(indexOfBlockName(block));
    refreshWatchlistMarks();
    return true;
}

// Takes the order of the rows as they stand in the table and writes it to the pool's file. It is
// meant to run after rows have moved; when the file cannot be read, the refresh puts the rows
// back.
bool GlobalFavoritePanel::applyPageOrder(int pool)
{
    if (!validPool(pool) || !pools.at(pool).table)
        return false;
    WatchPoolRecord &r = pools[pool];
    QStringList held;
    QString reason;
    if (!readPoolForEdit(r.blockName, &held, &reason)) {
        warnUnsaved(this, QStringLiteral("调整顺序失败"), reason);
        refreshPoolPage(pool);
        return false;
    }
    // Changes r.codes in place as well as returning the new file list, so the pool's copy has the
    // new order before the write.
    const QStringList file = takePageOrder(r.table, firstRowOfPage(pool), r.codes, held);
    if (!savePoolFile(r.blockName, file, &reason)) {
        // The write's notice put the rows back in the file's order.
        warnUnsaved(this, QStringLiteral("调整顺序失败"), reason);
        return false;
    }
    refreshWatchlistMarks();
    return true;
}

void GlobalFavoritePanel::startStockDrag(FavoritePoolTableWidget *table, int row)
{
    if (!table)
        return;
    // The table must still be the one its pool uses; a table left over from an earlier set of
    // columns starts no drag.
    bool ok = false;
    const int pool = table->property("xFavoritePoolIndex").toInt(&ok);
    if (!ok || !validPool(pool) || pools.at(pool).table != table)
        return;
    const QString code = poolCodeAt(table, row);
    if (code.size() != 6)
        return;
    const QTableWidgetItem *nameItem = table->item(row, 1);
    QString name = nameItem ? nameItem->text().trimmed() : QString();
    // "--" marks a stock the table does not know: it is no name.
    if (name.isEmpty() || name == QLatin1String("--"))
        name = poolStockName(code);
    // The drag takes ownership of the mime data, and Qt deletes the drag itself once it has ended,
    // so neither is deleted here.
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(FavStockMimeType), favStockPayload(code, name, currentDataDate.value().trimmed()));
    auto *drag = new QDrag(table);
    drag->setMimeData(mime);
    execDrag(drag);
}

// Returns only when the drag has ended. Copying is the only action offered, so a drop target
// cannot take the stock as a move.
Qt::DropAction GlobalFavoritePanel::execDrag(QDrag *drag)
{
    return drag->exec(Qt::CopyAction);
}
