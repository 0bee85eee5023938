#pragma once

// The trading page's two read-only tables: PositionList shows the open and
// submitted positions (positionRecords), HistradeList the closed trades (the
// page's histories). Each keeps its own copy of the records, replaced by the
// shell after every change through setPositions. GUI thread only.

#include "positionrecord.h"

#include <QAbstractTableModel>

#include <vector>

// What the two tables share: the copy of the records, the columns and their
// titles (horizontal display role only).
class PositionRecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    PositionRecordModel(const QStringList &titles, QObject *parent);

    // Resets the model with a copy of records.
    void setPositions(const std::vector<PositionRecord> &records);
    const std::vector<PositionRecord> &positions() const { return records; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // The record of the index's row, or nullptr for an index outside the
    // rows or columns.
    const PositionRecord *recordAt(const QModelIndex &index) const;

    std::vector<PositionRecord> records;

private:
    QStringList titles;
};

// 13 columns: 创 mark, 订单号, 名称, 盈亏, 买入价, 数量, 战法, 状态, 买入时间,
// 卖出模型, 当前价, 下破价, 涨幅. 当前价 and 涨幅 are read from the position's
// stock at every call (under the stock table's read lock), so they follow
// the quotes without a reset; a position whose stock id has no stock, or
// one of another code (positionstock.h), shows both empty.
class PositionList : public PositionRecordModel
{
    Q_OBJECT
public:
    explicit PositionList(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// 11 columns: 创 mark, 订单号, 名称, 盈亏, 买入, 卖出, 数量, 战法, 买入时间,
// 卖出时间, 卖出模型.
class HistradeList : public PositionRecordModel
{
    Q_OBJECT
public:
    explicit HistradeList(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
