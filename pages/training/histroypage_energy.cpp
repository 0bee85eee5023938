// The energy table (one year of trading days) and the limit-up history
// table that follows it: year and day navigation and the links between
// the two tables.

#include "histroypage.h"

#include "coloredtableview.h"
#include "energylist.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroytablecolordelegate.h"
#include "limituprow.h"
#include "prompts.h"
#include "stocksqlmng.h"

#include <QDate>
#include <QItemSelectionModel>
#include <QPushButton>

// Ties the energy table, whose rows are grouped by calendar year, to the limit-up table of a
// single day. reloadEnergyList fills the groups, and a year step or showenergy then hands one
// group to the model. energyNavYear is where the buttons have walked to, energyYear the year whose
// rows are on screen. Choosing an energy row loads that day through loadLimitupDay. This method
// must run before a day is loaded, because it creates limitupStore.
void HistroyPage::connectEnergyPanel()
{
    limitupStore = new StockSqlMng(this);
    // setItemDelegate takes no ownership, so each delegate gets its table as parent and is deleted
    // with it.
    hisLimitupTable->setItemDelegate(new HistroyTableColorDelegate(hisLimitupTable));
    energyTable->setItemDelegate(new HistroyTableColorDelegate(energyTable));
    connect(previousYearButton, &QPushButton::clicked, this, &HistroyPage::showPreviousEnergyYear);
    connect(nextYearButton, &QPushButton::clicked, this, &HistroyPage::showNextEnergyYear);
    // The number tells the receiver what happened: 0 and 1 are the day buttons, 4 the rebuild
    // button; showlimitup sends 2 and onEnergyRowChanged 3.
    connect(previousDayButton, &QPushButton::clicked, this, [this] { emit showhistrylimitup(0); });
    connect(nextDayButton, &QPushButton::clicked, this, [this] { emit showhistrylimitup(1); });
    connect(energyRebuildButton, &QPushButton::clicked, this, [this] { emit showhistrylimitup(4); });
}

void HistroyPage::reloadEnergyList()
{
    energyModel->loadRows();
    energyRowsByYear.clear();
    for (const EnergyRow &row : energyModel->allRows()) {
        const QDate date = QDate::fromString(row.date, QStringLiteral("yyyy-MM-dd"));
        // Rows with an unreadable date are kept under key 0, the key showenergy falls back to when
        // the text has no leading year.
        energyRowsByYear[date.isValid() ? date.year() : 0].push_back(row);
    }
    energyYear = energyNavYear = QDate::currentDate().year();
    // The [] adds an empty group if the current year has no rows, which is why the lookups below
    // also test for empty().
    energyModel->setRows(energyRowsByYear[energyYear]);
}

void HistroyPage::showPreviousEnergyYear()
{
    stepEnergyYear(-1);
}

void HistroyPage::showNextEnergyYear()
{
    stepEnergyYear(1);
}

// With rows for 2022 and 2024 and 2024 shown, the first step back warns about 2023, the second
// shows 2022.
void HistroyPage::stepEnergyYear(int delta)
{
    // The buttons walk on past empty years, but the year shown stays the
    // one whose rows are on screen, so clicks on them keep working.
    energyNavYear += delta;
    const auto it = energyRowsByYear.find(energyNavYear);
    if (it == energyRowsByYear.end() || it->second.empty()) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("尚未建立%1年的数据！").arg(energyNavYear));
        return;
    }
    energyYear = energyNavYear;
    energyModel->setRows(it->second);
}

void HistroyPage::showenergy(const QString &date)
{
    bool ok = false;
    const int year = date.section(QLatin1Char('-'), 0, 0).toInt(&ok);
    energyModel->setScrollDate(date);
    const auto it = energyRowsByYear.find(ok ? year : 0);
    if (it == energyRowsByYear.end() || it->second.empty())
        return; // the shown year and its rows stay as they are
    // Both years are set, so the next year step starts from the year now shown.
    energyYear = energyNavYear = it->first;
    energyModel->setRows(it->second);
}

void HistroyPage::onEnergyRowChanged(const QModelIndex &current)
{
    if (!current.isValid() || current.row() < 0)
        return;
    const auto it = energyRowsByYear.find(energyYear);
    // The index must fit the model's rows as well as the group, because the date is read from the
    // model.
    if (it == energyRowsByYear.end() || current.row() >= int(it->second.size())
        || current.row() >= int(energyModel->rows().size()))
        return;
    const QString date = energyModel->rows()[size_t(current.row())].date;
    limitupTableLoading = true;
    loadLimitupDay(date);
    limitupTableLoading = false;
    // Stored before the signal, so directly connected slots already read the new date.
    selectedEnergyDate = date;
    emit showhistrylimitup(3);
}

void HistroyPage::showlimitup(const QString &date)
{
    shownLimitupDate = date;
    limitupTableLoading = true;
    // Goes out after shownLimitupDate is set but before the load, so hisLimitupRows still holds
    // the earlier rows.
    emit showhistrylimitup(2);
    loadLimitupDay(date);
    limitupTableLoading = false;
}

void HistroyPage::loadLimitupDay(const QString &date)
{
    limitupStore->loadLimitupGroups(date, hisLimitupRows);
    hisLimitupModel->setRows(hisLimitupRows);
    hisLimitupTable->viewport()->update();
    const QString code = tacticCode.trimmed();
    if (!code.isEmpty()) {
        for (size_t i = 0; i < hisLimitupRows.size(); ++i) {
            if (hisLimitupRows[i].code.trimmed() == code) {
                // The position in hisLimitupRows is used as the table row, so the model must keep
                // that order.
                scrollTableToRow(hisLimitupTable, int(i));
                return;
            }
        }
    }
    // Without a match no row may stay marked; clearSelection alone would leave the current index
    // in place.
    hisLimitupTable->clearSelection();
    hisLimitupTable->setCurrentIndex(QModelIndex());
}

void HistroyPage::refreshHisLimitupTable()
{
    hisLimitupModel->setRows(hisLimitupRows);
    hisLimitupTable->viewport()->update();
}

void HistroyPage::scrollTableToRow(QAbstractItemView *table, int row)
{
    if (!table || !table->model())
        return;
    const QModelIndex index = table->model()->index(row, 0);
    if (!index.isValid())
        return;
    // Replaces the old selection with the whole row and emits currentChanged if the current index
    // moves.
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void HistroyPage::scrollHisLimitupToRow(int row)
{
    scrollTableToRow(hisLimitupTable, row);
}

void HistroyPage::scrollEnergyToRow(int row)
{
    scrollTableToRow(energyTable, row);
}
