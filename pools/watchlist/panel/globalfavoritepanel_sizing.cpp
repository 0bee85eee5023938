// The widths of the watchlist panel's pool columns: the arrangement, the
// widening of the active column and the sizes kept in the settings.

#include "globalfavoritepanel.h"

#include "favoritepooltablewidget.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "poolscale.h"
#include "poolcolumnsizing.h"
#include "watchpoolkeys.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

// The width of a folded column is that of its title label, with a scaled default for an index or a
// pool that has none.
int GlobalFavoritePanel::collapsedWidth(int index) const
{
    if (validPool(index) && pools.at(index).label)
        return pools.at(index).label->width();
    return poolScaled(24, 26);
}

// The width at which the column shows its whole table, held between the two scaled bounds. At a
// scale of 1 these are 180 and 360, so a content of 420 gives 360. The index must be valid, as it
// is not checked here.
int GlobalFavoritePanel::preferredColumnWidth(int index) const
{
    const WatchPoolRecord &r = pools.at(index);
    if (!r.label || !r.table)
        return poolScaled(180, 220);
    int content = 2 * r.table->frameWidth() + r.label->width() + 10
        + r.table->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < r.table->columnCount(); ++c)
        content += r.table->columnWidth(c);
    return std::max(poolScaled(160, 180), std::min(poolScaled(240, 360), content));
}

void GlobalFavoritePanel::autoArrangeColumns()
{
    if (!splitter || pools.isEmpty())
        return;
    QVector<int> collapsed, preferred;
    for (int i = 0; i < pools.size(); ++i) {
        collapsed.append(collapsedWidth(i));
        preferred.append(preferredColumnWidth(i));
    }
    // The bounds must match those in preferredColumnWidth, or columns would be counted as fitting
    // at widths they cannot get.
    const QVector<int> sizes
        = arrangePoolColumns(splitter->width(), collapsed, preferred, poolScaled(160, 180), poolScaled(240, 360));
    splitter->setSizes(sizes.toList());
    sizesSettled = true;
    savePoolSizes();
}

// Each call starts the 40 ms wait afresh, so a run of calls closer together than that arranges
// only after the last.
void GlobalFavoritePanel::scheduleAutoArrange()
{
    if (arrangeTimer)
        arrangeTimer->start(40);
    else
        autoArrangeColumns();
}

void GlobalFavoritePanel::setActivePool(int index)
{
    markActivePool(index);
    if (!splitter || !validPool(index))
        return;
    QList<int> sizes = splitter->sizes();
    // Without one size per pool, the indexes below would point at the wrong columns.
    if (sizes.size() != pools.size())
        return;
    // One pixel above the folded width still counts as folded.
    const auto isOpen = [&](int i) { return sizes.at(i) > collapsedWidth(i) + 1; };
    if (isOpen(index))
        return;
    // The first open column to the right gives its width, else the nearest
    // open one to the left.
    int donor = -1;
    for (int i = index + 1; i < sizes.size() && donor < 0; ++i) {
        if (isOpen(i))
            donor = i;
    }
    for (int i = index - 1; i >= 0 && donor < 0; --i) {
        if (isOpen(i))
            donor = i;
    }
    if (donor < 0)
        return;
    // The total stays the same: a donor of 300 that folds to 24 gives 276, and a folded column of
    // 24 becomes 300.
    const int gain = sizes.at(donor) - collapsedWidth(donor);
    if (gain <= 0)
        return;
    sizes[donor] = collapsedWidth(donor);
    sizes[index] += gain;
    splitter->setSizes(sizes);
    savePoolSizes();
    // Again once the splitter has laid out the new width: the rows per page
    // follow the table's size.
    refreshPoolPage(index);
    QPointer<FavoritePoolTableWidget> table = pools.at(index).table;
    // The pools may be rebuilt before this runs, so the index counts only if it still has the same
    // table.
    QTimer::singleShot(0, this, [this, index, table] {
        if (table && validPool(index) && pools.at(index).table == table)
            refreshPoolPage(index);
    });
}

// False tells the caller that no stored sizes were applied. They are used whole or not at all: a
// different number of pools or a single bad value rejects the list before the splitter is touched.
bool GlobalFavoritePanel::restorePoolSizes()
{
    if (pools.isEmpty())
        return true;
    if (!tradeSettings || !splitter)
        return false;
    const QVariantList stored = tradeSettings->value(WatchPoolKeys::poolSizes).toList();
    if (stored.size() != pools.size())
        return false;
    QList<int> sizes;
    for (const QVariant &v : stored) {
        bool ok = false;
        const int size = v.toInt(&ok);
        if (!ok || size < 0)
            return false;
        sizes.append(size);
    }
    splitter->setSizes(sizes);
    return true;
}

void GlobalFavoritePanel::savePoolSizes()
{
    if (!tradeSettings || !splitter)
        return;
    QVariantList sizes;
    for (int size : splitter->sizes())
        sizes.append(size);
    tradeSettings->setValue(WatchPoolKeys::poolSizes, sizes);
}
