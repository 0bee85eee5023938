// The energy table (one year of trading days) and the limit-up history
// table that follows it: year and day navigation and the links between
// the two tables.

#include "histroypage.h"

#include "clock.h"
#include "tablesort.h"
#include <QHeaderView>

#include "coloredtableview.h"
#include "energylist.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroytablecolordelegate.h"
#include "limituprow.h"
#include "prompts.h"
#include "stocksqlmng.h"

#include <QDate>
#include <QDialog>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

void HistroyPage::connectEnergyPanel()
{
    limitupStore = new StockSqlMng(this);
    hisLimitupTable->setItemDelegate(new HistroyTableColorDelegate(hisLimitupTable));
    energyTable->setItemDelegate(new HistroyTableColorDelegate(energyTable));
    connect(previousYearButton, &QPushButton::clicked, this, &HistroyPage::showPreviousEnergyYear);
    connect(nextYearButton, &QPushButton::clicked, this, &HistroyPage::showNextEnergyYear);
    connect(hotDaysSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &HistroyPage::setEnergyHotDays);
    connect(hotStartSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &HistroyPage::setEnergyHotStartOffset);
    connect(previousDayButton, &QPushButton::clicked, this, [this] { emit showhistrylimitup(0); });
    connect(nextDayButton, &QPushButton::clicked, this, [this] { emit showhistrylimitup(1); });
    connect(energyRebuildButton, &QPushButton::clicked, this, [this] { emit showhistrylimitup(4); });
    connect(hisLimitupTable->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column) { sortHisLimitupRows(column); });
}

void HistroyPage::sortHisLimitupRows(int column)
{
    // This table's columns stay those of the limit-up lists whatever the
    // limit-up page shows.
    sortLimitupRowsByColumn(hisLimitupRows, column, toggleSharedSort(column), false);
    refreshHisLimitupTable();
}

void HistroyPage::reloadEnergyList()
{
    energyModel->loadRows();
    energyRowsByYear.clear();
    for (const EnergyRow &row : energyModel->allRows()) {
        const QDate date = QDate::fromString(row.date, QStringLiteral("yyyy-MM-dd"));
        energyRowsByYear[date.isValid() ? date.year() : 0].push_back(row);
    }
    energyYear = energyNavYear = Clock::now().date().year();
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
    energyYear = energyNavYear = it->first;
    energyModel->setRows(it->second);
}

void HistroyPage::onEnergyRowChanged(const QModelIndex &current)
{
    if (!current.isValid() || current.row() < 0)
        return;
    const auto it = energyRowsByYear.find(energyYear);
    if (it == energyRowsByYear.end() || current.row() >= int(it->second.size())
        || current.row() >= int(energyModel->rows().size()))
        return;
    const QString date = energyModel->rows()[size_t(current.row())].date;
    limitupTableLoading = true;
    loadLimitupDay(date);
    limitupTableLoading = false;
    selectedEnergyDate = date;
    emit showhistrylimitup(3);
}

void HistroyPage::showlimitup(const QString &date)
{
    shownLimitupDate = date;
    limitupTableLoading = true;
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
                scrollTableToRow(hisLimitupTable, int(i));
                return;
            }
        }
    }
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

void HistroyPage::setEnergyHotDays(int days)
{
    if (tradeSettings)
        tradeSettings->setValue(QStringLiteral("StoneRoom/EnergyHotDays"), days);
    if (energyModel)
        energyModel->setHotDays(days);
}

void HistroyPage::setEnergyHotStartOffset(int offset)
{
    if (tradeSettings)
        tradeSettings->setValue(QStringLiteral("StoneRoom/EnergyHotStartOffset"), offset);
    if (energyModel)
        energyModel->setHotStartOffset(offset);
}

void HistroyPage::editLimitupNote(const QModelIndex &index)
{
    // The model shows hisLimitupRows in their order.
    if (!index.isValid() || index.row() >= int(hisLimitupRows.size()))
        return;
    const int r = index.row();
    const double scale = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    QDialog dialog(this);
    dialog.setWindowTitle(hisLimitupRows[r].name);
    dialog.resize(int(300 * scale), int(200 * scale));
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QTextEdit(&dialog);
    edit->setMinimumSize(int(300 * scale) - 10, int(200 * scale) - 50);
    if (hisLimitupRows[r].content.isEmpty())
        edit->setPlaceholderText(QStringLiteral("请输入内容"));
    else
        edit->setPlainText(hisLimitupRows[r].content);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(edit, 0, Qt::AlignCenter);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    const qint32 rowId = hisLimitupRows[r].id;
    QString text;
    // A text the store refuses is said so and stays in the dialog, to be
    // confirmed again or given up.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        text = edit->toPlainText();
        if (limitupStore->updateLimitupContent(text, rowId))
            break;
        Prompts::instance().warning(this, QStringLiteral("保存失败"),
                                    QStringLiteral("涨停笔记未能保存（数据库被占用或无法写入，或这条涨停已删除）。\n"
                                                   "文字仍在编辑框中：可再次确定，或关闭放弃。"));
    }
    // Stored by its id: the rows may have been reloaded while the dialog
    // was open.
    for (LimitupRow &row : hisLimitupRows) {
        if (row.id == rowId)
            row.content = text;
    }
    refreshHisLimitupTable();
}
