/*
 * Helpers that tie table views to their row models: they translate a view row into a stock or code
 * and put the current row back after a list has changed. Lookups go through the model's sourceRow,
 * since the view's order can differ from that of rows(). For a list key, shownStocks is taken
 * before the change and rowAfterListKey reads it against the model afterwards; the row it gives
 * can go to restoreRowQuietly. A row of -1 means none throughout.
 */
#include "markettables.h"

#include "globals.h"
#include "limituprowmodel.h"
#include "stockrowmodel.h"
#include "stocktable.h"
#include "userpick.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QReadLocker>
#include <QTableView>

#include <algorithm>

int marketPx(double n)
{
    return int(n * uiScaleFactor);
}

// Handlers can test quiet to tell this move from the user's own. It ends as false whatever it was
// before, so a nested call would end an outer quiet stretch early.
void restoreRowQuietly(QTableView *view, int row, bool &quiet)
{
    quiet = true;
    UserPick::setCurrentRowQuietly(view, row);
    quiet = false;
}

// The lambda keeps the model pointer and looks the code up when asked, so the model must outlive
// the watch.
void watchStockTable(QTableView *view, const StockRowModel *model)
{
    UserPick::watch(view, [model](int row) { return codeAtViewRow(model, model->index(row, 0)); },
                    UserPick::ClickOnCurrent::PicksAgain);
}

void watchStockTable(QTableView *view, const LimitupRowModel *model)
{
    UserPick::watch(view, [model](int row) { return codeAtLimitupRow(model, row); },
                    UserPick::ClickOnCurrent::PicksAgain);
}

// Compares pointers, not codes; a null stock skips the loop and gives -1.
int viewRowOfStock(const StockRowModel *model, const Stock *stock)
{
    for (int r = 0; stock && r < model->rowCount(); ++r)
        if (stockAtViewRow(model, model->index(r, 0)) == stock)
            return r;
    return -1;
}

bool restoreStockQuietly(QTableView *view, const StockRowModel *model, const Stock *stock, bool &quiet)
{
    const int row = viewRowOfStock(model, stock);
    restoreRowQuietly(view, row, quiet);
    return row >= 0;
}

std::vector<Stock *> shownStocks(const StockRowModel *model)
{
    std::vector<Stock *> out;
    for (int r = 0; r < model->rowCount(); ++r)
        out.push_back(stockAtViewRow(model, model->index(r, 0)));
    return out;
}

// Works on its own copy of the picture. With A B C D, removing row 1 leaves A C D and lands on C.
// Removing row 3 lands on C with clamp, and gives -1 without it.
int rowAfterListKey(const StockRowModel *model, std::vector<Stock *> picture, int row, ListKeyMove move,
                    bool clamp)
{
    if (row < 0 || size_t(row) >= picture.size())
        return -1;
    const auto it = picture.begin() + row;
    switch (move) {
    case ListKeyMove::Remove: picture.erase(it); break;
    case ListKeyMove::ToEnd: std::rotate(it, it + 1, picture.end()); break;
    case ListKeyMove::ToFront: std::rotate(picture.begin(), it, it + 1); break;
    case ListKeyMove::None: break;
    }
    const int count = int(picture.size());
    const int at = clamp ? std::min(row, count - 1) : row;
    if (at < 0 || at >= count)
        return -1;
    // Stocks the model no longer shows are passed over, first downwards, then upwards from the
    // landing place.
    for (int i = at; i < count; ++i) {
        const int r = viewRowOfStock(model, picture[size_t(i)]);
        if (r >= 0)
            return r;
    }
    for (int i = at - 1; i >= 0; --i) {
        const int r = viewRowOfStock(model, picture[size_t(i)]);
        if (r >= 0)
            return r;
    }
    return -1;
}

QString codeAtLimitupRow(const LimitupRowModel *model, int viewRow)
{
    const int row = viewRow < 0 ? -1 : model->sourceRow(viewRow);
    return row < 0 ? QString() : model->rows()[size_t(row)].code;
}

bool restoreCodeQuietly(QTableView *view, const LimitupRowModel *model, const QString &code, bool &quiet)
{
    int row = -1;
    // The first match ends the search; an empty code matches nothing and passes -1 on.
    for (int r = 0; !code.isEmpty() && r < model->rowCount() && row < 0; ++r)
        if (codeAtLimitupRow(model, r) == code)
            row = r;
    restoreRowQuietly(view, row, quiet);
    return row >= 0;
}

QCheckBox *makeSurfaceCheck(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setProperty("xSurfaceCheck", true);
    return box;
}

QLabel *makeModelLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("modelLabel"));
    return label;
}

void useListPopup(QComboBox *combo, int pixelSize)
{
    auto *popup = new QListView(combo);
    QFont font = popup->font();
    font.setBold(false);
    // A pixelSize of 0 or less keeps the popup's own font size.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    popup->setFont(font);
    combo->setView(popup);
}

Stock *stockAtViewRow(const StockRowModel *model, const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    const int row = model->sourceRow(index.row());
    return row < 0 ? nullptr : model->rows()[size_t(row)];
}

QString codeAtViewRow(const StockRowModel *model, const QModelIndex &index)
{
    const Stock *s = stockAtViewRow(model, index);
    if (!s)
        return QString();
    // The lock is held until the returned copy is made, so a caller must not already hold it for
    // writing.
    QReadLocker lock(&stockTableLock);
    return s->code;
}
