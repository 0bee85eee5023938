// The energy table (one year of trading days) and the limit-up history
// table that follows it: year and day navigation and the links between
// the two tables.

#include "histroypage.h"

#include <QTimer>

#include "clock.h"
#include "tablesort.h"
#include <QHeaderView>

#include "coloredtableview.h"
#include "energylist.h"
#include "globals.h"
#include "guardscope.h"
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
    // The rows the table shows: the main window may have loaded another
    // day into the list without showing it (a refill that stopped). This
    // table's columns stay those of the limit-up lists whatever the limit-up
    // page shows.
    std::vector<LimitupRow> rows = hisLimitupModel->rows();
    sortLimitupRowsByColumn(rows, column, toggleSharedSort(column), false);
    showLimitupRows(std::move(rows));
}

const LimitupRow *HistroyPage::shownLimitupRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != hisLimitupModel)
        return nullptr;
    const int row = hisLimitupModel->sourceRow(index.row());
    return row < 0 ? nullptr : &hisLimitupModel->rows()[size_t(row)];
}

void HistroyPage::showLimitupRows(std::vector<LimitupRow> rows)
{
    hisLimitupRows = rows;
    // A reset makes the tactic stock's row current: no pick of the user's,
    // so the charts (and a replay on them) stay where they are.
    GuardScope quiet(limitupTableLoading);
    hisLimitupModel->setRows(std::move(rows));
    hisLimitupTable->viewport()->update();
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
    const bool read = loadLimitupDay(date);
    limitupTableLoading = false;
    // A day not read leaves the table on its own day.
    if (!read)
        return;
    selectedEnergyDate = limitupDateText = date;
    emit showhistrylimitup(3);
}

void HistroyPage::showlimitup(const QString &date)
{
    limitupTableLoading = true;
    const bool read = loadLimitupDay(date);
    limitupTableLoading = false;
    if (!read)
        return;
    // The main window steps 上一日 and 下一日 from the day the table shows.
    shownLimitupDate = limitupDateText = date;
    emit showhistrylimitup(2);
}

bool HistroyPage::loadLimitupDay(const QString &date)
{
    // The table keeps the day it shows: an empty one would read as a day
    // without limit-ups.
    if (!limitupStore->loadLimitupGroups(date, hisLimitupRows)) {
        if (!limitupReadWarningPending) {
            // Told once back in the event loop: a replay step or a click
            // that asked is not held up by the box.
            limitupReadWarningPending = true;
            QTimer::singleShot(0, this, [this, date] {
                limitupReadWarningPending = false;
                Prompts::instance().warning(
                    this, QStringLiteral("提示"),
                    QStringLiteral("%1的涨停数据未能读出（数据库被占用或无法读取），仍显示原来的内容，请稍后重试。")
                        .arg(date));
            });
        }
        return false;
    }
    hisLimitupModel->setRows(hisLimitupRows);
    hisLimitupTable->viewport()->update();
    const QString code = tacticCode.trimmed();
    if (!code.isEmpty()) {
        for (size_t i = 0; i < hisLimitupRows.size(); ++i) {
            if (hisLimitupRows[i].code.trimmed() == code) {
                scrollTableToRow(hisLimitupTable, int(i));
                return true;
            }
        }
    }
    hisLimitupTable->clearSelection();
    hisLimitupTable->setCurrentIndex(QModelIndex());
    return true;
}

void HistroyPage::refreshHisLimitupTable()
{
    // As showLimitupRows: a refresh never moves the charts.
    GuardScope quiet(limitupTableLoading);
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
    const LimitupRow *shown = shownLimitupRow(index);
    if (!shown)
        return;
    LimitupRow row = *shown;
    // The note as stored now, while the row holds this stock: the table's
    // rows are a copy from when the day was loaded.
    QString storedCode;
    bool found = false;
    if (!limitupStore->readLimitupContent(row.id, &storedCode, &row.content, &found)) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("涨停笔记未能读出（数据库被占用或无法读取），请稍后再试。"));
        return;
    }
    if (!found || storedCode.left(6) != row.code) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("这条涨停记录已不在数据库中。"));
        return;
    }
    const double scale = uiScaleFactor > 0 ? uiScaleFactor : 1.0;
    QDialog dialog(this);
    dialog.setWindowTitle(row.name);
    dialog.resize(int(300 * scale), int(200 * scale));
    auto *layout = new QVBoxLayout(&dialog);
    auto *edit = new QTextEdit(&dialog);
    // The note is plain text: a paste or a drop takes a copy's words, never
    // its markup, whose pictures and style sheets would be read from disk
    // or a share.
    edit->setAcceptRichText(false);
    edit->setMinimumSize(int(300 * scale) - 10, int(200 * scale) - 50);
    if (row.content.isEmpty())
        edit->setPlaceholderText(QStringLiteral("请输入内容"));
    else
        edit->setPlainText(row.content);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(edit, 0, Qt::AlignCenter);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    const qint32 rowId = row.id;
    QString text;
    // A text the store refuses is said so and stays in the dialog, to be
    // confirmed again or given up.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        text = edit->toPlainText();
        if (limitupStore->updateLimitupContent(text, rowId, storedCode))
            break;
        Prompts::instance().warning(this, QStringLiteral("保存失败"),
                                    QStringLiteral("涨停笔记未能保存（数据库被占用或无法写入，或这条涨停已删除）。\n"
                                                   "文字仍在编辑框中：可再次确定，或关闭放弃。"));
    }
    // Stored by its id, into the rows the table shows now: they may have
    // been reloaded while the dialog was open.
    std::vector<LimitupRow> rows = hisLimitupModel->rows();
    for (LimitupRow &r : rows) {
        if (r.id == rowId)
            r.content = text;
    }
    showLimitupRows(std::move(rows));
}
