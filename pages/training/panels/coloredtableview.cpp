/*
 * Builds a plain table whose parent, if given, deletes it.
 */
#include "coloredtableview.h"

ColoredTableView::ColoredTableView(QWidget *parent)
    : QTableView(parent)
{
}
