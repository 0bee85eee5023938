#include "markettables.h"

#include "globals.h"
#include "stockrowmodel.h"
#include "stocktable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QReadLocker>
#include <QTableView>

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
    QReadLocker lock(&stockTableLock);
    return s->code;
}
