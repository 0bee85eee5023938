#include "markettables.h"

#include "globals.h"

#include <QItemSelectionModel>
#include <QTableView>

bool sortAscending = false;
bool userSorted = false;
int lastSortColumn = 0;

bool toggleSharedSort(int column)
{
    sortAscending = !sortAscending;
    userSorted = true;
    lastSortColumn = column;
    return sortAscending;
}

int marketPx(double n)
{
    return int(n * uiScaleFactor);
}

void restoreRowQuietly(QTableView *view, int row, bool &quiet)
{
    QItemSelectionModel *selection = view->selectionModel();
    if (!selection)
        return;
    quiet = true;
    const QModelIndex index = view->model()->index(row, 0);
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clear();
    quiet = false;
}
