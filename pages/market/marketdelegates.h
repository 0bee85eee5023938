#pragma once

// The item delegates of the market list tables. Each draws a marker bar at
// the left of the name cell (column 1) in the colour the model gives at
// MarketTableModel::NameColorRole, behind it a halo in the skin's halo
// colour while the model's OpenedAtLimitRole is true, and moves the name
// right to clear it. The buy-point monitor's and the ladder page's delegates
// also paint the model's background colour and keep it visible under the
// selection (a blend of background and highlight). GUI thread only.

#include <QStyledItemDelegate>

// What the three share: the marker of the name cell and, when asked, the
// model's background kept visible under the selection.
class MarkedNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Column 1 with a valid marker colour.
    static bool hasMark(const QModelIndex &index);
    // Whether this delegate marks the cell; hasMark unless narrowed.
    virtual bool marks(const QModelIndex &index) const { return hasMark(index); }

protected:
    MarkedNameDelegate(bool modelBackground, QObject *parent);
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool modelBackground;
};

// The limit-up page's two boards.
class LimitupTableDelegate : public MarkedNameDelegate
{
    Q_OBJECT
public:
    explicit LimitupTableDelegate(QObject *parent = nullptr) : MarkedNameDelegate(false, parent) {}
};

// The buy-point monitor's four tables.
class FightTableDelegate : public MarkedNameDelegate
{
    Q_OBJECT
public:
    explicit FightTableDelegate(QObject *parent = nullptr) : MarkedNameDelegate(true, parent) {}
};

// The ladder page's model tables and its ladder.
class ModelPageTableDelegate : public MarkedNameDelegate
{
    Q_OBJECT
public:
    explicit ModelPageTableDelegate(QObject *parent = nullptr) : MarkedNameDelegate(true, parent) {}
};

// The market page's two relation tables: marks only inside a table named
// "marketReasonListView" or "marketIndustryListView" (its parent).
class MarketTableDelegate : public MarkedNameDelegate
{
    Q_OBJECT
public:
    explicit MarketTableDelegate(QObject *parent = nullptr) : MarkedNameDelegate(true, parent) {}
    bool marks(const QModelIndex &index) const override;
};

// The marker rectangle of a name cell at the UI scale: the cell moved in
// by 3 design pixels on the left and 4 at top and bottom, 4 wide (each at
// least 1, 1 and 2 pixels).
QRect nameMarkerRect(const QRect &cell);
