// Entry points of the room's features that come next. Each does nothing yet;
// the feature that owns it moves it to its own file.

#include "histroypage.h"

#include "pairview.h"

// Limit-up and energy panels.
void HistroyPage::reloadEnergyList() {}
void HistroyPage::refreshHisLimitupTable() {}

void HistroyPage::showlimitup(const QString &date)
{
    Q_UNUSED(date)
}

void HistroyPage::showenergy(const QString &date)
{
    Q_UNUSED(date)
}

void HistroyPage::onEnergyRowChanged(const QModelIndex &current)
{
    Q_UNUSED(current)
}

void HistroyPage::scrollHisLimitupToRow(int row)
{
    Q_UNUSED(row)
}

void HistroyPage::scrollEnergyToRow(int row)
{
    Q_UNUSED(row)
}

void HistroyPage::editLimitupNote(const QModelIndex &index)
{
    Q_UNUSED(index)
}

// Notes editor.
void HistroyPage::showcontent(const QString &note)
{
    Q_UNUSED(note)
}

// Followed pools.
void HistroyPage::openStrategySquare() {}
void HistroyPage::loadFollowCache() {}
