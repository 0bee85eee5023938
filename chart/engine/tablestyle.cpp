/*
 * Gives a table view its fixed look in a single pass, with the font, header and row sizes scaled
 * by the global UI factor. It keeps no state and sets absolute values, so a second call replaces
 * the first.
 */
#include "tablestyle.h"

#include "globals.h"

#include <QFont>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

void applyStockTableStyle(QTableView *view, int fontPixelSize)
{
    if (!view)
        return;
    // A factor of zero or less counts as 1, so the sizes below cannot collapse.
    const double s = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    QHeaderView *header = view->horizontalHeader();
    QFont font;
    font.setWeight(75);
    // QFont refuses a pixel size below 1, hence the floor: 13 at scale 1.25 gives 16.25, cut to
    // 16.
    font.setPixelSize(std::max(1, int(fontPixelSize * s)));
    header->setFont(font);
    header->setSortIndicatorShown(false);

    QHeaderView *rows = view->verticalHeader();
    rows->setMinimumSectionSize(int(21 * s));
    rows->setDefaultSectionSize(int(23 * s));
    rows->hide();

    header->setFixedHeight(int(30 * s));

    view->setAlternatingRowColors(true);
    view->setShowGrid(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setCornerButtonEnabled(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setLineWidth(0);
    view->setMidLineWidth(0);
}
