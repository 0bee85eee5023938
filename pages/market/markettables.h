#pragma once

// What the tables of the market list pages share: the header-sort state
// every table toggles, the silent restore of a table's current row after a
// refresh, and sizes in design pixels. GUI thread only.

#include "tablesort.h" // the shared header-sort state

#include <vector>

class LimitupRowModel;
class QCheckBox;
class QModelIndex;
class StockRowModel;
struct Stock;
class QComboBox;
class QLabel;
class QString;
class QTableView;
class QWidget;

// n design pixels at the UI scale, truncated toward zero.
int marketPx(double n);

// Makes row of the view current without a word (UserPick, userpick.h: the
// selection model's signals are held, and quiet is true meanwhile for the
// page's handlers). A row outside the model leaves no current row, and no
// later focus-in makes one current.
void restoreRowQuietly(QTableView *view, int row, bool &quiet);
// Watches a table of the market lists for good (UserPick::watch): a
// focus-in makes no row current, and every refill, filter or header sort
// keeps the user's stock current by its code without announcing it (none
// current once it is gone). Only a click or a key on a row reaches the
// page's row handler; a click on the kept row picks it again when the
// order box holds another stock.
void watchStockTable(QTableView *view, const StockRowModel *model);
void watchStockTable(QTableView *view, const LimitupRowModel *model);
// After a refill: makes the row that shows stock current, quietly as above,
// so a refresh keeps the stock the user chose rather than its row number.
// False (and no current row) when the model no longer shows it.
bool restoreStockQuietly(QTableView *view, const StockRowModel *model, const Stock *stock, bool &quiet);
// The view row that shows stock; -1 when none does.
int viewRowOfStock(const StockRowModel *model, const Stock *stock);
// The same for the limit-up row models, whose rows name their stock by
// code: the code of a view row (empty for none), and the restore by code.
QString codeAtLimitupRow(const LimitupRowModel *model, int viewRow);
bool restoreCodeQuietly(QTableView *view, const LimitupRowModel *model, const QString &code, bool &quiet);

// What a key on a list did to the stock it was pressed on.
enum class ListKeyMove { None, Remove, ToEnd, ToFront };
// The stocks the model shows, in view order: the picture a key acts on.
std::vector<Stock *> shownStocks(const StockRowModel *model);
// The view row to make current after a key on a list the model now shows
// afresh. The list may have changed under the user since the view was last
// filled, so the row is not kept by number: the key's move is applied to
// picture (what the view showed when the key came) at row, and the stock the
// picture then holds at that row is looked up in the model as it is now, or
// else the nearest of the picture still shown, the ones after it first. With
// clamp a row past the picture's end takes its last row. -1 when none.
int rowAfterListKey(const StockRowModel *model, std::vector<Stock *> picture, int row, ListKeyMove move,
                    bool clamp);

// The stock a view row of the model shows (mapped through the shown rows),
// or nullptr for an invalid index or a row not shown.
Stock *stockAtViewRow(const StockRowModel *model, const QModelIndex &index);
// Its code, read under the stock table's lock; empty when the row shows none.
QString codeAtViewRow(const StockRowModel *model, const QModelIndex &index);

// A check box the skins' sheets draw as a surface box (xSurfaceCheck).
QCheckBox *makeSurfaceCheck(const QString &text, QWidget *parent);
// A label in the pages' "modelLabel" style.
QLabel *makeModelLabel(const QString &text, QWidget *parent);
// Gives the combo a list-view drop-down in normal weight; a pixel size above
// 0 sets its font size too.
void useListPopup(QComboBox *combo, int pixelSize = 0);
